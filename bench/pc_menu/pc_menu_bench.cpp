// One UI frame of the PC menu (its longest page, the 24 key rows) with both
// overlays at work (vignette, scanlines, frame rate, centre dot), against the
// 16.7 ms of a 60 Hz frame. Building the frame is measured; drawing it is the
// presenter's.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "rex/cvar.h"
#include "rex/memory.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "tb_native_menu/overlays.h"
#include "tb_native_menu/pause_menu.h"

namespace {

using namespace tb::menu;

constexpr uint32_t kPlayer = 0x40100000;

void set(const char* name, const char* text) { rex::cvar::SetFlagByName(name, text); }

void BM_MenuAndOverlaysFrame(benchmark::State& state) {
  rex::GuestMemory memory;
  memory.Reserve();
  rex::SetCurrentGuestBase(memory.base());
  rex::Store32(memory.base(), 0x82423E00, 20);  // in a mission: the centre dot shows
  rex::Store32(memory.base(), 0x82F1FA98, kPlayer);
  for (const auto& [name, text] : {std::pair{"postfx_enabled", "true"}, {"postfx_vignette", "0.5"},
                                   {"postfx_scanlines", "0.5"}, {"tb_show_fps", "true"}, {"tb_center_dot", "true"}})
    set(name, text);
  rex::ui::ImGuiDrawer drawer(nullptr, 0, [](ImFontAtlas& atlas) { AddMenuFonts(&atlas); });
  PostFxOverlay postfx(&drawer);
  BackdropBars bars(&drawer, [](uint32_t, uint32_t, const uint8_t*) { return nullptr; }, [](void*) {});
  auto* menu = new TbMenuDialog(&drawer, {});
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(drawer.context());
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60;
  unsigned char* pixels;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  auto frame = [&] {
    ImGui::NewFrame();
    postfx.OnDraw(io);
    bars.OnDraw(io);
    menu->OnDraw(io);
    ImGui::EndFrame();
    ImGui::Render();
  };
  // Down twice: the INPUT page.
  for (int i = 0; i < 2; ++i) {
    io.KeysDown[rex::ui::vk::kDown] = true;
    frame();
    io.KeysDown[rex::ui::vk::kDown] = false;
    frame();
  }
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
  state.counters["budget_ms"] = 16.7;
  delete menu;
  ImGui::SetCurrentContext(previous);
  rex::SetCurrentGuestBase(nullptr);
  memory.Release();
}
BENCHMARK(BM_MenuAndOverlaysFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
