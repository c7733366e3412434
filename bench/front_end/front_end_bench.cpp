// One frame of the stage list against the 16.7 ms frame: its update (the
// model's switches, the cell under the cursor over 20 stages, the stick),
// the caption with the list area, 20 rows through the help text and the
// cursor, on the front-end bench with the drawing recorded.
#include <benchmark/benchmark.h>

#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class StageListFrame : public tb::test::FrontEndBench {
 public:
  void Open() {
    SetUp();
    RecordDrawing();
    InstallFunctionTable();
    Call(slots::StageListEnter);
    for (uint32_t i = 0; i < 20; ++i) rows_[i] = TextAddress(50000 + i);
    caption_ = TextAddress(40000);
    Cursor(250, 200);
    Pad(0).axes[0] = 30;
  }
  void Close() { TearDown(); }
  void Frame() {
    Call(slots::StageListUpdate);
    Call(slots::DrawMenuCaption, {caption_, 50, 60, 12, 200, 112, 0});
    for (uint32_t i = 0; i < 20; ++i) Call(slots::DrawLobbyPanel, {rows_[i], i == 3 ? 1u : 0u, 1, 0});
    Call(slots::DrawMenuCursor);
    ClearCalls();
  }
  void TestBody() override {}

 private:
  uint32_t rows_[20] = {};
  uint32_t caption_ = 0;
};

void BM_StageListFrame(benchmark::State& state) {
  StageListFrame frame;
  frame.Open();
  for (auto _ : state) frame.Frame();
  frame.Close();
}
BENCHMARK(BM_StageListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
