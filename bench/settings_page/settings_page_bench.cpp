// One frame of a 13-row PC settings page against the 16.7 ms of a 60 Hz
// frame: the input hook (rows built, the pointer's row, a slider held) and
// the draw hook (rows built again, their texts written and drawn, boxes);
// the game's text and box routines are the bench's recording doubles.
#include <benchmark/benchmark.h>

#include "game_menus/settings_page_hooks.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "support/front_end_bench.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"

namespace {

using namespace tb;
using namespace tb::menu;

class Page : public tb::test::FrontEndBench {
 public:
  void Open() {
    SetUp();
    RecordDrawing();
    Record(slots::DrawBox);
    Record(slots::TextCreateSized, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, 60);
      Store32(b, c.r7.u32, 12);
    });
    Install();
    ResetCustomTextsForTesting();
    // Thirteen rows: four lines of notes, sliders, a toggle, a choice and Done.
    PageHost().build_update_page = [](RowList& rows) {
      AddWrappedText(rows, "A new version is ready to install. The notes of this release say what changed since the "
                           "last one and what to look out for.");
      for (const char* s : {"postfx_brightness", "postfx_contrast", "postfx_saturation", "postfx_gamma"})
        AddSlider(rows, s, s, 0.0f, 2.0f, 0.02f);
      AddToggle(rows, "Post-Processing:", "postfx_enabled");
      AddChoice(rows, "Upscaling:", "tb_upscaling", {{"FSR", "on"}, {"OFF", "off"}});
      while (rows.size() < 12) AddInfo(rows, "");
      AddAction(rows, "Done", [] { LeaveSettingsPages() = true; }, {});
    };
    CurrentSettingsPage() = kUpdatesPage;
    Cursor(250, 101 + 5 * 18);
  }
  void Close() {
    ResetPageServicesForTesting();
    ResetPageHooksForTesting();
    ResetSettingsPagesForTesting();
    ResetCustomTextsForTesting();
    TearDown();
  }
  void TestBody() override {}
  size_t Frame() {
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), 1);
    Call(slots::SettingsPageInputHook, {frame.locals()});
    Call(slots::SettingsPageDrawHook);
    const size_t texts = Count("TextCreate");
    ClearCalls();
    return texts;
  }
};

void BM_ThirteenRowPageFrame(benchmark::State& state) {
  Page p;
  p.Open();
  if (p.Frame() != 26) state.SkipWithError("the page did not draw its 13 rows");
  for (auto _ : state) benchmark::DoNotOptimize(p.Frame());
  p.Close();
}
BENCHMARK(BM_ThirteenRowPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
