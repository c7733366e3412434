/*
 * Runs an ImGui context of its own for a set of dialogs and gets the result on screen. Input
 * handlers write into the context's IO, and BuildFrame turns that into one ImGui frame by calling
 * the open dialogs, then retires the closed ones. Draw makes the font texture, builds the frame
 * and submits it to SDL, while CopyFrame and FontTexels give out the same frame and atlas as plain
 * data. Other contexts may exist, so the drawing methods make this one current and put the
 * previous one back.
 */
#include "rex/ui/imgui_drawer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "rex/ui/keybinds.h"

namespace rex::ui {
namespace {

// ImGui's key slots hold the runtime's key numbers.
void map_keys(ImGuiIO& io) {
  // KeyMap tells ImGui which slot of KeysDown to read for its own keys. OnKeyDown and OnKeyUp
  // index KeysDown by virtual key, so both sides must use the same numbers.
  io.KeyMap[ImGuiKey_Tab] = vk::kTab;
  io.KeyMap[ImGuiKey_LeftArrow] = vk::kLeft;
  io.KeyMap[ImGuiKey_RightArrow] = vk::kRight;
  io.KeyMap[ImGuiKey_UpArrow] = vk::kUp;
  io.KeyMap[ImGuiKey_DownArrow] = vk::kDown;
  io.KeyMap[ImGuiKey_PageUp] = vk::kPageUp;
  io.KeyMap[ImGuiKey_PageDown] = vk::kPageDown;
  io.KeyMap[ImGuiKey_Home] = vk::kHome;
  io.KeyMap[ImGuiKey_End] = vk::kEnd;
  io.KeyMap[ImGuiKey_Insert] = vk::kInsert;
  io.KeyMap[ImGuiKey_Delete] = vk::kDelete;
  io.KeyMap[ImGuiKey_Backspace] = vk::kBack;
  io.KeyMap[ImGuiKey_Space] = vk::kSpace;
  io.KeyMap[ImGuiKey_Enter] = vk::kReturn;
  io.KeyMap[ImGuiKey_Escape] = vk::kEscape;
  io.KeyMap[ImGuiKey_A] = 'A';
  io.KeyMap[ImGuiKey_C] = 'C';
  io.KeyMap[ImGuiKey_V] = 'V';
  io.KeyMap[ImGuiKey_X] = 'X';
  io.KeyMap[ImGuiKey_Y] = 'Y';
  io.KeyMap[ImGuiKey_Z] = 'Z';
}

// ImGui numbers its buttons left 0, right 1, middle 2. Other buttons give -1, which the callers
// test before indexing MouseDown.
int mouse_index(int button) {
  switch (button) {
    case vk::kLButton: return 0;
    case vk::kRButton: return 1;
    case vk::kMButton: return 2;
    default: return -1;
  }
}

}  // namespace

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}
ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}
// Only marks the dialog: BuildFrame stops drawing it and removes it after the frame, so Close may
// be called from inside the dialog's own OnDraw.
void ImGuiDialog::Close() { closing_ = true; }

ImGuiDrawer::ImGuiDrawer(Window* window, int order, FontCallback fonts, StyleCallback style)
    : window_(window), order_(order), last_frame_(std::chrono::steady_clock::now()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the player's settings live in the settings file
  // Promises that draws honour VtxOffset, as both Render and CopyFrame do. It lets one list hold
  // more vertices than 16-bit indices can reach.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  map_keys(io);
  UIStyle ui_style;
  ImGui::StyleColorsDark();
  if (style) style(ImGui::GetStyle(), ui_style);
  // ImGui uses the atlas's first font unless told otherwise, so the built-in one goes in before
  // those of the callback.
  io.Fonts->AddFontDefault();
  if (fonts) fonts(*io.Fonts);
  if (previous) ImGui::SetCurrentContext(previous);
  // Comes last, so no input event can reach the drawer before its context exists.
  if (window_) window_->AddInputListener(this, order_);
}

ImGuiDrawer::~ImGuiDrawer() {
  if (window_) window_->RemoveInputListener(this);
  SetPresenter(nullptr);
  // Dialogs outliving the drawer must not reach back into it.
  for (ImGuiDialog* d : dialogs_) d->drawer_ = nullptr;
  // SetPresenter returns early when there is no presenter, so the texture is released here as
  // well; a second release does nothing.
  ReleaseFontTexture();
  ImGui::DestroyContext(context_);
}

// The font texture belongs to the old presenter's renderer, so a change drops it and the next Draw
// makes it anew. Setting the same presenter again keeps it.
void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) presenter_->RemoveUIDrawer(this);
  ReleaseFontTexture();
  presenter_ = presenter;
  if (presenter_) presenter_->AddUIDrawer(this, order_);
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  if (!HasDialog(dialog)) dialogs_.push_back(dialog);
}
void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) { std::erase(dialogs_, dialog); }
bool ImGuiDrawer::HasDialog(const ImGuiDialog* dialog) const {
  return std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end();
}

// The flags are those ImGui worked out in its last NewFrame, so the answer can lag the input by a
// frame.
bool ImGuiDrawer::WantsInput() const {
  const ImGuiIO& io = context_->IO;
  return io.WantCaptureMouse || io.WantCaptureKeyboard;
}

void ImGuiDrawer::BuildFrame() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  auto now = std::chrono::steady_clock::now();
  // ImGui needs a positive time step; two frames within one clock tick would otherwise give 0.
  io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(now - last_frame_).count());
  last_frame_ = now;
  int w = 1280, h = 720;
  if (window_) {
    w = std::max<int>(1, int(window_->GetActualPhysicalWidth()));
    h = std::max<int>(1, int(window_->GetActualPhysicalHeight()));
  }
  io.DisplaySize = ImVec2(float(w), float(h));
  // NewFrame needs a built atlas, and asking for the texels builds it; the pixels themselves are
  // not used here.
  if (!io.Fonts->IsBuilt()) {
    unsigned char* pixels;
    int fw, fh;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &fw, &fh);
  }
  ImGui::NewFrame();
  // A copy is walked because OnDraw may open a dialog, which would grow dialogs_ and invalidate
  // its iterators. Such a dialog is first drawn in the next frame.
  auto dialogs = dialogs_;
  for (ImGuiDialog* d : dialogs)
    if (!d->closing_) d->OnDraw(io);
  ImGui::EndFrame();
  ImGui::Render();
  // Closed dialogs leave after the frame that closed them.
  for (ImGuiDialog* d : dialogs) {
    if (!d->closing_ || !HasDialog(d)) continue;
    RemoveDialog(d);
    d->drawer_ = nullptr;
    // Read before OnClose, so a dialog the drawer does not own is not touched again once its
    // OnClose has run.
    bool owned = d->deleted_on_close();
    d->OnClose();
    if (owned) delete d;
  }
  if (previous && previous != context_) ImGui::SetCurrentContext(previous);
}

// Flattens the last built frame into one vertex and one index array, with draws that point into
// them. Only draws using the font texture are taken; plain shapes are among them, as ImGui paints
// these from a white texel in the atlas.
void ImGuiDrawer::CopyFrame(UiFrame& out) {
  out.vertices.clear();
  out.indices.clear();
  out.draws.clear();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  const ImGuiIO& io = ImGui::GetIO();
  out.width = uint32_t(std::max(0.0f, io.DisplaySize.x));
  out.height = uint32_t(std::max(0.0f, io.DisplaySize.y));
  const ImDrawData* data = ImGui::GetDrawData();
  const ImTextureID font = io.Fonts->TexID;
  for (int n = 0; data && data->Valid && n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const uint32_t vertex_base = uint32_t(out.vertices.size()), index_base = uint32_t(out.indices.size());
    bool used = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0 || cmd.GetTexID() != font) continue;
      const ImVec2 at = data->DisplayPos;
      UiDraw d;
      // Rounding outwards keeps partly covered pixels: a clip from 10.4 to 20.2 becomes 10 to 21.
      d.clip_left = int32_t(std::floor(cmd.ClipRect.x - at.x));
      d.clip_top = int32_t(std::floor(cmd.ClipRect.y - at.y));
      d.clip_right = int32_t(std::ceil(cmd.ClipRect.z - at.x));
      d.clip_bottom = int32_t(std::ceil(cmd.ClipRect.w - at.y));
      if (d.clip_right <= d.clip_left || d.clip_bottom <= d.clip_top) continue;
      // With 100 vertices and 150 indices already joined, a command at index offset 6 and vertex
      // offset 0 gets first_index 156 and vertex_offset 100. Index values are copied unchanged, so
      // the consumer must add vertex_offset to them.
      d.first_index = index_base + cmd.IdxOffset;
      d.index_count = cmd.ElemCount;
      d.vertex_offset = vertex_base + cmd.VtxOffset;
      out.draws.push_back(d);
      used = true;
    }
    if (!used) continue;
    for (const ImDrawVert& v : list->VtxBuffer) out.vertices.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col});
    out.indices.insert(out.indices.end(), list->IdxBuffer.begin(), list->IdxBuffer.end());
  }
  if (previous && previous != context_) ImGui::SetCurrentContext(previous);
}

UiFont ImGuiDrawer::FontTexels() {
  UiFont font;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  context_->IO.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels || w <= 0 || h <= 0) return font;
  font.width = uint32_t(w);
  font.height = uint32_t(h);
  font.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  return font;
}

void ImGuiDrawer::Draw(Presenter& presenter) {
  SDL_Renderer* renderer = presenter.sdl_renderer();
  // The frame's draw lists take the font's texture as it is when they are
  // built: a texture made (or made again for another renderer) only after
  // them would leave them drawing with none, or with the one just destroyed.
  if (renderer) EnsureFontTexture(renderer);
  // Built even without an SDL renderer, so dialogs keep running and CopyFrame has a frame to take.
  BuildFrame();
  if (renderer) Render(renderer);
}

void ImGuiDrawer::ReleaseFontTexture() {
  if (font_texture_) SDL_DestroyTexture(font_texture_);
  font_texture_ = nullptr;
  font_renderer_ = nullptr;
}

void ImGuiDrawer::EnsureFontTexture(SDL_Renderer* renderer) {
  if (font_texture_ && font_renderer_ == renderer) return;
  ReleaseFontTexture();
  ImGuiIO& io = context_->IO;
  unsigned char* pixels;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // On a little-endian machine this packed format lies in memory as R, G, B, A, the byte order the
  // atlas gives.
  font_texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!font_texture_) return;
  SDL_UpdateTexture(font_texture_, nullptr, pixels, w * 4);
  SDL_SetTextureBlendMode(font_texture_, SDL_BLENDMODE_BLEND);
  font_renderer_ = renderer;
  io.Fonts->SetTexID(static_cast<ImTextureID>(font_texture_));
}

void ImGuiDrawer::Render(SDL_Renderer* renderer) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  EnsureFontTexture(renderer);
  ImDrawData* data = ImGui::GetDrawData();
  if (data && font_texture_) {
    SDL_Rect old_clip;
    SDL_bool had_clip = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderGetClipRect(renderer, &old_clip);
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      const ImDrawVert* vertices = list->VtxBuffer.Data;
      const ImDrawIdx* indices = list->IdxBuffer.Data;
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) {
          cmd.UserCallback(list, &cmd);
          continue;
        }
        SDL_Rect clip{int(cmd.ClipRect.x), int(cmd.ClipRect.y), int(cmd.ClipRect.z - cmd.ClipRect.x),
                      int(cmd.ClipRect.w - cmd.ClipRect.y)};
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(renderer, &clip);
        const ImDrawVert* v = vertices + cmd.VtxOffset;
        auto* texture = static_cast<SDL_Texture*>(cmd.GetTexID());
        // Position, colour and texture coordinates are interleaved in ImDrawVert, hence one stride
        // for all three. Indices count from v, so the vertex count is what remains past VtxOffset:
        // 70000 vertices at offset 65536 leave 4464.
        SDL_RenderGeometryRaw(renderer, texture, &v->pos.x, sizeof(ImDrawVert),
                              reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                              sizeof(ImDrawVert), list->VtxBuffer.Size - int(cmd.VtxOffset),
                              indices + cmd.IdxOffset, int(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    SDL_RenderSetClipRect(renderer, had_clip ? &old_clip : nullptr);
  }
  if (previous && previous != context_) ImGui::SetCurrentContext(previous);
}

void ImGuiDrawer::OnKeyDown(KeyEvent& e) {
  ImGuiIO& io = context_->IO;
  if (e.virtual_key > 0 && e.virtual_key < 512) io.KeysDown[e.virtual_key] = true;
  io.KeyShift = e.shift;
  io.KeyCtrl = e.ctrl;
  io.KeyAlt = e.alt;
  if (io.WantCaptureKeyboard && !dialogs_.empty()) e.handled = true;
}
// The release is recorded but not marked as handled, so taking the keyboard claims presses only.
void ImGuiDrawer::OnKeyUp(KeyEvent& e) {
  ImGuiIO& io = context_->IO;
  if (e.virtual_key > 0 && e.virtual_key < 512) io.KeysDown[e.virtual_key] = false;
  io.KeyShift = e.shift;
  io.KeyCtrl = e.ctrl;
  io.KeyAlt = e.alt;
}
void ImGuiDrawer::OnMouseDown(MouseEvent& e) {
  ImGuiIO& io = context_->IO;
  if (int i = mouse_index(e.button); i >= 0) io.MouseDown[i] = true;
  if (io.WantCaptureMouse) e.handled = true;
}
// Coordinates go in as they are, so they must be in the physical pixels BuildFrame uses for
// DisplaySize.
void ImGuiDrawer::OnMouseMove(MouseEvent& e) { context_->IO.MousePos = ImVec2(float(e.x), float(e.y)); }
void ImGuiDrawer::OnMouseUp(MouseEvent& e) {
  if (int i = mouse_index(e.button); i >= 0) context_->IO.MouseDown[i] = false;
}
void ImGuiDrawer::OnMouseWheel(MouseEvent& e) {
  // Added up, as several wheel events can come between two frames; ImGui clears the sum when a
  // frame ends.
  context_->IO.MouseWheel += float(e.wheel);
  if (context_->IO.WantCaptureMouse) e.handled = true;
}
void ImGuiDrawer::OnTextInput(const char* utf8) { context_->IO.AddInputCharactersUTF8(utf8); }

}  // namespace rex::ui
