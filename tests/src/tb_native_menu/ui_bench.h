/*
 * Runs ImGui dialogs without a window and lets a test examine the result as vertices or as pixels.
 * A test sends mouse and key events, calls Frame so that the dialogs see them and ImGui builds its
 * draw data, then asks RectsOfColour, VertexCount or Render, which read the data of that last
 * frame. All of these work in the drawer's own ImGui context and put the former one back, so a
 * test may hold other contexts. Pixel, Keep and PngBytes are static and need no bench.
 */
#pragma once
// Dialogs drawn headless on a drawer of their own: frames of any display
// size, scripted keys and mouse, the draw lists, and a picture of a frame
// from SDL's software renderer.
#include <SDL.h>
#include <png.h>
#include <imgui.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"
#include "tb_native_menu/overlays.h"

namespace tb::test {

// Corners in display pixels, top left and bottom right: x0 <= x1 and y0 <= y1 whichever vertex
// came first.
struct DrawnRect {
  float x0, y0, x1, y1;
};

class UiBench {
 public:
  UiBench() : drawer_(nullptr, 0, [](ImFontAtlas& atlas) { menu::AddMenuFonts(&atlas); }) {}

  rex::ui::ImGuiDrawer& drawer() { return drawer_; }

  // One frame of `dialogs` at w x h.
  void Frame(const std::vector<rex::ui::ImGuiDialog*>& dialogs, float w, float h) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_.context());
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(w, h);
    // A fixed step, so that sixty frames make one second of ImGui time however fast the test runs.
    io.DeltaTime = 1.0f / 60;
    // NewFrame needs a built atlas; asking for the pixels builds it, and the pixels themselves go
    // unused here.
    if (!io.Fonts->IsBuilt()) {
      unsigned char* pixels;
      int fw, fh;
      io.Fonts->GetTexDataAsRGBA32(&pixels, &fw, &fh);
    }
    ImGui::NewFrame();
    for (auto* d : dialogs)
      if (!d->closing()) d->OnDraw(io);
    ImGui::EndFrame();
    ImGui::Render();
    ImGui::SetCurrentContext(previous);
  }

  void MoveTo(float x, float y) {
    rex::ui::MouseEvent e;
    e.x = static_cast<int>(x), e.y = static_cast<int>(y);
    drawer_.OnMouseMove(e);
  }
  void Button(int key, bool down) {
    rex::ui::MouseEvent e;
    e.button = key;
    if (down) {
      drawer_.OnMouseDown(e);
    } else {
      drawer_.OnMouseUp(e);
    }
  }
  void Key(int key, bool down) {
    rex::ui::KeyEvent e;
    e.virtual_key = key;
    if (down) {
      drawer_.OnKeyDown(e);
    } else {
      drawer_.OnKeyUp(e);
    }
  }

  // Filled rectangles of one colour in the last frame's lists: the bounds of
  // each run of four vertices (AddRectFilled's quad) of that colour.
  std::vector<DrawnRect> RectsOfColour(ImU32 colour) {
    std::vector<DrawnRect> out;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_.context());
    ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; data && n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      // A match skips its four vertices, a miss moves on by one: eight vertices of the colour from
      // index 0 match at 0 and at 4 and give two rectangles. Only colours are compared, alpha
      // included, so glyph quads of that colour come back too.
      for (int i = 0; i + 3 < list->VtxBuffer.Size; ++i) {
        const ImDrawVert* v = &list->VtxBuffer[i];
        if (v[0].col != colour || v[1].col != colour || v[2].col != colour || v[3].col != colour) continue;
        DrawnRect r{v[0].pos.x, v[0].pos.y, v[0].pos.x, v[0].pos.y};
        for (int k = 1; k < 4; ++k) {
          r.x0 = std::min(r.x0, v[k].pos.x), r.y0 = std::min(r.y0, v[k].pos.y);
          r.x1 = std::max(r.x1, v[k].pos.x), r.y1 = std::max(r.y1, v[k].pos.y);
        }
        out.push_back(r);
        i += 3;
      }
    }
    ImGui::SetCurrentContext(previous);
    return out;
  }
  int VertexCount() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_.context());
    ImDrawData* data = ImGui::GetDrawData();
    const int n = data ? data->TotalVtxCount : 0;
    ImGui::SetCurrentContext(previous);
    return n;
  }

  // The last frame drawn by SDL's software renderer over a grey picture;
  // `texture_of` turns a drawer texture id into a texture of that renderer.
  SDL_Surface* Render(int w, int h, const std::function<SDL_Texture*(SDL_Renderer*, void*)>& texture_of = {}) {
    // This format keeps red in the lowest byte, as ImU32 does by default, so a value from Pixel
    // compares directly with an IM_COL32 one. The caller frees the returned surface with
    // SDL_FreeSurface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawColor(r, 60, 60, 60, 255);
    SDL_RenderClear(r);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(drawer_.context());
    unsigned char* pixels;
    int fw, fh;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &fw, &fh);
    SDL_Texture* font = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, fw, fh);
    SDL_UpdateTexture(font, nullptr, pixels, fw * 4);
    SDL_SetTextureBlendMode(font, SDL_BLENDMODE_BLEND);
    void* font_id = ImGui::GetIO().Fonts->TexID;
    ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; data && n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) continue;
        // ImGui gives two corners where SDL wants a size: (10, 20, 110, 70) becomes x 10, y 20, w
        // 100, h 50.
        SDL_Rect clip{int(cmd.ClipRect.x), int(cmd.ClipRect.y), int(cmd.ClipRect.z - cmd.ClipRect.x),
                      int(cmd.ClipRect.w - cmd.ClipRect.y)};
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(r, &clip);
        void* id = cmd.GetTexID();
        // With a null texture SDL fills the triangles in their vertex colours alone. Textures from
        // `texture_of` belong to this renderer and are destroyed with it below.
        SDL_Texture* t = id == font_id ? font : texture_of ? texture_of(r, id) : nullptr;
        // The command's indices count from VtxOffset, so the vertex pointer and the vertex count
        // are both shifted by it.
        const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
        SDL_RenderGeometryRaw(r, t, &v->pos.x, sizeof(ImDrawVert), reinterpret_cast<const SDL_Color*>(&v->col),
                              sizeof(ImDrawVert), &v->uv.x, sizeof(ImDrawVert),
                              list->VtxBuffer.Size - int(cmd.VtxOffset), list->IdxBuffer.Data + cmd.IdxOffset,
                              int(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    // SDL may keep drawing calls in a batch; presenting makes sure they have reached the surface
    // before it is returned.
    SDL_RenderPresent(r);
    SDL_DestroyTexture(font);
    SDL_DestroyRenderer(r);
    ImGui::SetCurrentContext(previous);
    return surface;
  }

  static uint32_t Pixel(SDL_Surface* s, int x, int y) {
    // The pitch is in bytes, hence the division by 4. Render's grey background reads as
    // 0xFF3C3C3C. x and y must lie inside the surface.
    return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
  }
  // Kept as a PNG for a person to look at when TB_UI_PICTURES names a folder.
  static void Keep(SDL_Surface* s, const std::string& name) {
    const char* folder = std::getenv("TB_UI_PICTURES");
    if (!folder) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(s->w);
    image.height = static_cast<png_uint_32>(s->h);
    image.format = PNG_FORMAT_RGBA;
    const auto file = std::filesystem::path(folder) / (name + ".png");
    png_image_write_to_file(&image, file.c_str(), 0, s->pixels, s->pitch, nullptr);
  }
  // A PNG file of one colour, for pictures the code under test reads.
  static std::string PngBytes(uint32_t w, uint32_t h, uint32_t abgr) {
    std::vector<uint32_t> texels(size_t(w) * h, abgr);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only stores the needed size; the second one writes the bytes.
    png_image_write_to_memory(&image, nullptr, &size, 0, texels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, texels.data(), 0, nullptr);
    return bytes;
  }

 private:
  rex::ui::ImGuiDrawer drawer_;
};

}  // namespace tb::test
