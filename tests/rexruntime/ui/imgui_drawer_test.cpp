// The overlay drawer's frame and keys, headless (no window).
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rex/cvar.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/dialogs.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"
#include "support/scratch_folder.h"

namespace {

// A presenter over SDL's software renderer; one that paints draws its drawers
// as a window's paint does.
struct SoftwarePresenter : rex::ui::Presenter {
  SDL_Renderer* renderer = nullptr;
  bool paints = false;
  void SetWindow(rex::ui::Window*) override {}
  void SetGuestOutput(const uint32_t*, int, int) override {}
  void PaintFromUIThread() override {
    if (paints) DrawUI();
  }
  SDL_Renderer* sdl_renderer() const override { return renderer; }
};

// A frame built inside another ImGui user's frame hands that user its
// context back.
TEST(ImGuiDrawerTest, AFrameLeavesTheCallersContextCurrent) {
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  ImGuiContext* other = ImGui::CreateContext();
  for (ImGuiContext* before : {other, drawer.context()}) {
    ImGui::SetCurrentContext(before);
    drawer.BuildFrame();
    EXPECT_EQ(ImGui::GetCurrentContext(), before) << (before == other ? "another context" : "the drawer's");
  }
  ImGui::DestroyContext(other);
  ImGui::SetCurrentContext(nullptr);
}

// The plain form of a frame holds the font's runs, and only the draw lists
// that have one hand over their vertices.
TEST(ImGuiDrawerTest, APlainFrameTakesOnlyTheListsThatDrawWithTheFont) {
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  struct Boxes : rex::ui::ImGuiDialog {
    using ImGuiDialog::ImGuiDialog;
    void OnDraw(ImGuiIO&) override {
      ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(0x1234)), ImVec2(0, 0),
                                               ImVec2(5, 5));
      ImDrawList* list = ImGui::GetForegroundDrawList();
      list->AddRectFilled(ImVec2(10, 20), ImVec2(30, 40), IM_COL32_WHITE);
      // Clipped to one row, one column, a part of a pixel, and to nothing:
      // a run whose clip covers no pixel is left out.
      for (ImVec4 clip : {ImVec4(10, 20, 30, 21), ImVec4(10, 20, 11, 40), ImVec4(10.5f, 20.5f, 10.75f, 20.75f),
                          ImVec4(10, 20, 30, 20), ImVec4(10, 20, 10, 40)}) {
        list->PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
        list->AddRectFilled(ImVec2(10, 20), ImVec2(30, 40), IM_COL32_WHITE);
        list->PopClipRect();
      }
    }
    bool deleted_on_close() const override { return false; }
  } boxes(&drawer);
  drawer.BuildFrame();
  rex::ui::UiFrame frame;
  drawer.CopyFrame(frame);
  ASSERT_EQ(frame.draws.size(), 4u);
  const std::array<int32_t, 4> clips[] = {{0, 0, 1280, 720}, {10, 20, 30, 21}, {10, 20, 11, 40}, {10, 20, 11, 21}};
  for (size_t i = 0; i < 4; ++i) {
    const rex::ui::UiDraw& d = frame.draws[i];
    EXPECT_EQ((std::array<int32_t, 4>{d.clip_left, d.clip_top, d.clip_right, d.clip_bottom}), clips[i]) << i;
    EXPECT_EQ(d.first_index, 6 * i) << i;
    EXPECT_EQ(d.index_count, 6u) << i;
  }
  EXPECT_EQ(frame.vertices.size(), 24u) << "the picture's list hands over nothing";
  EXPECT_EQ(frame.indices.size(), 36u);
  ImGui::SetCurrentContext(nullptr);
}

// Painted through SDL's software renderer: text takes its glyphs from the
// font texture, so it shows only once the font's pixels are uploaded, and
// from the first frame on.
TEST(ImGuiDrawerTest, APaintedFrameDrawsWithTheUploadedFont) {
  SoftwarePresenter presenter;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* const first_renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(first_renderer, nullptr);
  presenter.renderer = first_renderer;
  SDL_SetRenderDrawColor(presenter.renderer, 0, 0, 0, 255);
  SDL_RenderClear(presenter.renderer);
  std::pair<SDL_Renderer*, SDL_Surface*> other{};
  {  // the drawer lets go of its font texture before the renderers go
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    struct Text : rex::ui::ImGuiDialog {
      using ImGuiDialog::ImGuiDialog;
      void OnDraw(ImGuiIO&) override {
        ImGui::GetForegroundDrawList()->AddText(ImVec2(4, 4), IM_COL32_WHITE, "WWWW");
      }
      bool deleted_on_close() const override { return false; }
    } text(&drawer);
    drawer.Draw(presenter);
    const auto pixel = [&](int x, int y) {
      return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    };
    int lit = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) lit += (pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 20) << "the glyphs' pixels";
    EXPECT_EQ(pixel(63, 63) & 0xFFFFFF, 0u) << "below the text";
    // The first frame already draws with the font: the next one looks the
    // same, and on the same renderer keeps the uploaded texture (a new one
    // would carry no mark, even at the old address).
    const auto pixels_of = [](SDL_Surface* s) {
      return std::vector<uint32_t>(static_cast<const uint32_t*>(s->pixels),
                                   static_cast<const uint32_t*>(s->pixels) + 64 * 64);
    };
    const std::vector<uint32_t> first = pixels_of(surface);
    auto* font = static_cast<SDL_Texture*>(drawer.context()->IO.Fonts->TexID);
    ASSERT_NE(font, nullptr);
    int mark = 0;
    SDL_SetTextureUserData(font, &mark);
    SDL_RenderClear(presenter.renderer);
    drawer.Draw(presenter);
    EXPECT_EQ(pixels_of(surface), first) << "the second frame";
    font = static_cast<SDL_Texture*>(drawer.context()->IO.Fonts->TexID);
    EXPECT_EQ(SDL_GetTextureUserData(font), &mark);
    // Another renderer gets a font texture of its own before the frame is built.
    SDL_Surface* other_surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(other_surface, nullptr);
    presenter.renderer = SDL_CreateSoftwareRenderer(other_surface);
    ASSERT_NE(presenter.renderer, nullptr);
    SDL_SetRenderDrawColor(presenter.renderer, 0, 0, 0, 255);
    SDL_RenderClear(presenter.renderer);
    drawer.Draw(presenter);
    EXPECT_EQ(pixels_of(other_surface), first) << "another renderer's first frame";
    other = {presenter.renderer, other_surface};
  }
  SDL_DestroyRenderer(other.first);
  SDL_FreeSurface(other.second);
  SDL_DestroyRenderer(first_renderer);
  SDL_FreeSurface(surface);
  ImGui::SetCurrentContext(nullptr);
}

// Made inside another ImGui user's frame, the drawer hands that user its
// context back.
TEST(ImGuiDrawerTest, MakingADrawerLeavesTheCallersContextCurrent) {
  ImGuiContext* other = ImGui::CreateContext();
  ImGui::SetCurrentContext(other);
  {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    EXPECT_EQ(ImGui::GetCurrentContext(), other);
  }
  ImGui::DestroyContext(other);
  ImGui::SetCurrentContext(nullptr);
}

// The debug overlay asks its provider for the frame's figures once a frame;
// without one it shows the overlay's own rate and asks nothing.
TEST(ImGuiDrawerTest, TheDebugOverlayReadsItsStatisticsProviderEachFrame) {
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  int asked = 0;
  {
    rex::ui::DebugOverlayDialog overlay(&drawer, [&asked] {
      ++asked;
      return rex::ui::FrameStatistics{16.7, 59.9, 42};
    });
    drawer.BuildFrame();
    drawer.BuildFrame();
    EXPECT_EQ(asked, 2);
  }
  rex::ui::DebugOverlayDialog plain(&drawer, {});
  EXPECT_NO_THROW(drawer.BuildFrame());
  EXPECT_EQ(asked, 2);
  ImGui::SetCurrentContext(nullptr);
}

// Each overlay closes the window it opened: what draws after it lands in the
// frame's own window, not inside the overlay's.
TEST(ImGuiDrawerTest, EachOverlayClosesItsOwnWindow) {
  using Make = std::function<std::unique_ptr<rex::ui::OverlayDialog>(rex::ui::ImGuiDrawer*)>;
  const std::pair<const char*, Make> overlays[] = {
      {"debug", [](auto* d) { return std::make_unique<rex::ui::DebugOverlayDialog>(d, nullptr); }},
      {"console", [](auto* d) { return std::make_unique<rex::ui::ConsoleDialog>(d, nullptr); }},
      {"settings", [](auto* d) { return std::make_unique<rex::ui::SettingsDialog>(d, "settings.toml"); }},
      {"achievements",
       [](auto* d) { return std::make_unique<rex::ui::AchievementsOverlayDialog>(d, nullptr, nullptr, nullptr); }},
      {"toast",
       [](auto* d) {
         auto toast = std::make_unique<rex::ui::AchievementToastDialog>(d, nullptr, nullptr);
         toast->Show(rex::system::AchievementEvent{});
         return toast;
       }},
  };
  struct After : rex::ui::OverlayDialog {
    using OverlayDialog::OverlayDialog;
    void OnDraw(ImGuiIO&) override { window = ImGui::GetCurrentWindowRead()->Name; }
    std::string window;
  };
  for (const auto& [name, make] : overlays) {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    auto overlay = make(&drawer);
    After after(&drawer);
    drawer.BuildFrame();
    EXPECT_EQ(after.window, "Debug##Default") << name;
  }
  ImGui::SetCurrentContext(nullptr);
}

// The settings overlay shows each setting as its name, then its value (read
// through ImGui's text log, which takes what the frame drew).
TEST(ImGuiDrawerTest, TheSettingsOverlayShowsEachSettingsNameThenItsValue) {
  tb::test::ScratchFolder scratch;
  const std::string log = (scratch / "overlay.txt").string();
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  struct LogStart : rex::ui::OverlayDialog {
    LogStart(rex::ui::ImGuiDrawer* d, std::string file) : OverlayDialog(d), file(std::move(file)) {}
    void OnDraw(ImGuiIO&) override { ImGui::LogToFile(-1, file.c_str()); }
    std::string file;
  } start(&drawer, log);
  rex::ui::SettingsDialog settings(&drawer, scratch / "settings.toml");
  drawer.BuildFrame();
  ImGui::SetCurrentContext(drawer.context());
  ImGui::LogFinish();
  ImGui::SetCurrentContext(nullptr);
  const auto flags = rex::cvar::ListFlags();
  const auto first = std::find_if(flags.begin(), flags.end(), [](const auto& f) { return !f.internal; });
  ASSERT_NE(first, flags.end());
  const std::string text = tb::test::ScratchFolder::Read(log);
  EXPECT_NE(text.find(first->name + " = " + first->value), std::string::npos) << text;
}

// Each key the overlay moves by reaches it as that key.
TEST(ImGuiDrawerTest, NavigationKeysReachTheOverlayAsThemselves) {
  namespace vk = rex::ui::vk;
  const std::pair<ImGuiKey, int> keys[] = {
      {ImGuiKey_Tab, vk::kTab},       {ImGuiKey_LeftArrow, vk::kLeft}, {ImGuiKey_RightArrow, vk::kRight},
      {ImGuiKey_UpArrow, vk::kUp},    {ImGuiKey_DownArrow, vk::kDown}, {ImGuiKey_PageUp, vk::kPageUp},
      {ImGuiKey_PageDown, vk::kPageDown}, {ImGuiKey_Home, vk::kHome}, {ImGuiKey_End, vk::kEnd},
      {ImGuiKey_Insert, vk::kInsert}, {ImGuiKey_Delete, vk::kDelete},  {ImGuiKey_Backspace, vk::kBack},
      {ImGuiKey_Space, vk::kSpace},   {ImGuiKey_Enter, vk::kReturn},   {ImGuiKey_Escape, vk::kEscape},
  };
  for (auto [key, code] : keys) {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    rex::ui::KeyEvent e;
    e.virtual_key = code;
    drawer.OnKeyDown(e);
    ImGui::SetCurrentContext(drawer.context());
    const ImGuiIO& io = ImGui::GetIO();
    ASSERT_GE(io.KeyMap[key], 0) << "key " << code;
    EXPECT_TRUE(io.KeysDown[io.KeyMap[key]]) << "key " << code;
    ImGui::SetCurrentContext(nullptr);
  }
}

TEST(ImGuiDrawerTest, AKeyPressCarriesEachModifierOnItsOwn) {
  const struct {
    bool shift, ctrl, alt;
  } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    rex::ui::KeyEvent e;
    e.virtual_key = 'A';
    e.shift = c.shift, e.ctrl = c.ctrl, e.alt = c.alt;
    drawer.OnKeyDown(e);
    ImGui::SetCurrentContext(drawer.context());
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_TRUE(io.KeysDown['A']);
    EXPECT_EQ(io.KeyShift, c.shift);
    EXPECT_EQ(io.KeyCtrl, c.ctrl);
    EXPECT_EQ(io.KeyAlt, c.alt);
    ImGui::SetCurrentContext(nullptr);
  }
}

// The buttons ImGui knows land on its own three; the wheel adds up its
// notches. Either is taken from the game only while ImGui wants the mouse.
TEST(ImGuiDrawerTest, MouseButtonsAndTheWheelReachImGui) {
  namespace vk = rex::ui::vk;
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  ImGuiIO& io = drawer.context()->IO;
  const std::pair<int, int> buttons[] = {{vk::kLButton, 0}, {vk::kRButton, 1}, {vk::kMButton, 2},
                                         {vk::kXButton1, -1}};
  for (auto [key, index] : buttons) {
    rex::ui::MouseEvent e;
    e.button = key;
    drawer.OnMouseDown(e);
    EXPECT_FALSE(e.handled) << key;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(io.MouseDown[i], i == index) << "button " << key << ", index " << i;
    drawer.OnMouseUp(e);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(io.MouseDown[i]) << "button " << key << " released, index " << i;
  }
  rex::ui::MouseEvent wheel;
  wheel.wheel = 3;
  wheel.button = 7;
  drawer.OnMouseWheel(wheel);
  EXPECT_FLOAT_EQ(io.MouseWheel, 3.0f);
  EXPECT_FALSE(wheel.handled);
  io.WantCaptureMouse = true;
  wheel.wheel = -1;
  drawer.OnMouseWheel(wheel);
  EXPECT_FLOAT_EQ(io.MouseWheel, 2.0f);
  EXPECT_TRUE(wheel.handled);
  rex::ui::MouseEvent press;
  press.button = vk::kLButton;
  drawer.OnMouseDown(press);
  EXPECT_TRUE(press.handled);
  ImGui::SetCurrentContext(nullptr);
}

// The drawer draws through the presenter it is handed, at its order among
// that presenter's drawers; handed another, it leaves the first, and its font
// texture is made again for the new one even on the same renderer.
TEST(ImGuiDrawerTest, TheDrawerDrawsThroughThePresenterItIsHandedAtItsOrder) {
  SoftwarePresenter first, second;
  first.paints = second.paints = true;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  first.renderer = second.renderer = renderer;
  std::string drawn;
  struct Named : rex::ui::UIDrawer {
    Named(const char* n, std::string* out) : name(n), drawn(out) {}
    void Draw(rex::ui::Presenter&) override { *drawn += name; }
    const char* name;
    std::string* drawn;
  } below("<", &drawn), above(">", &drawn);
  first.AddUIDrawer(&below, 3);
  first.AddUIDrawer(&above, 5);
  {
    rex::ui::ImGuiDrawer drawer(nullptr, 4);
    struct Mark : rex::ui::ImGuiDialog {
      Mark(rex::ui::ImGuiDrawer* d, std::string* out) : ImGuiDialog(d), drawn(out) {}
      void OnDraw(ImGuiIO&) override { *drawn += "imgui"; }
      bool deleted_on_close() const override { return false; }
      std::string* drawn;
    } mark(&drawer, &drawn);
    drawer.SetPresenter(&first);
    first.PaintFromUIThread();
    EXPECT_EQ(drawn, "<imgui>");
    auto* font = static_cast<SDL_Texture*>(drawer.context()->IO.Fonts->TexID);
    ASSERT_NE(font, nullptr);
    int tag = 0;
    SDL_SetTextureUserData(font, &tag);

    drawer.SetPresenter(&second);
    drawn.clear();
    first.PaintFromUIThread();
    EXPECT_EQ(drawn, "<>");
    drawn.clear();
    second.PaintFromUIThread();
    EXPECT_EQ(drawn, "imgui");
    font = static_cast<SDL_Texture*>(drawer.context()->IO.Fonts->TexID);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SDL_GetTextureUserData(font), nullptr) << "the first presenter's font texture went with it";
  }
  drawn.clear();
  second.PaintFromUIThread();
  EXPECT_EQ(drawn, "") << "a drawer gone leaves its presenter";
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  ImGui::SetCurrentContext(nullptr);
}

// A draw list's callback runs in its place in the list, with its list and
// its own command, and the commands after it still draw.
TEST(ImGuiDrawerTest, ADrawCallbackRunsWithItsListAndCommand) {
  SoftwarePresenter presenter;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  presenter.renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(presenter.renderer, nullptr);
  SDL_SetRenderDrawColor(presenter.renderer, 0, 0, 0, 255);
  SDL_RenderClear(presenter.renderer);
  struct Seen {
    const ImDrawList* list = nullptr;
    const ImDrawList* called_with = nullptr;
    void* data = nullptr;
    int calls = 0;
  } seen;
  {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    struct Callback : rex::ui::ImGuiDialog {
      Callback(rex::ui::ImGuiDrawer* d, Seen* s) : ImGuiDialog(d), seen(s) {}
      void OnDraw(ImGuiIO&) override {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        seen->list = list;
        list->AddCallback(
            [](const ImDrawList* l, const ImDrawCmd* cmd) {
              auto* s = static_cast<Seen*>(cmd->UserCallbackData);
              s->called_with = l;
              s->data = cmd->UserCallbackData;
              ++s->calls;
            },
            seen);
        list->AddRectFilled(ImVec2(20, 20), ImVec2(30, 30), IM_COL32_WHITE);
      }
      bool deleted_on_close() const override { return false; }
      Seen* seen;
    } callback(&drawer, &seen);
    drawer.Draw(presenter);
  }
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.called_with, seen.list);
  EXPECT_EQ(seen.data, &seen);
  const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
  EXPECT_EQ(pixels[25 * surface->pitch / 4 + 25] & 0xFFFFFF, 0xFFFFFFu) << "the box drawn after the callback";
  EXPECT_EQ(pixels[5 * surface->pitch / 4 + 5] & 0xFFFFFF, 0u);
  SDL_DestroyRenderer(presenter.renderer);
  SDL_FreeSurface(surface);
  ImGui::SetCurrentContext(nullptr);
}

}  // namespace
