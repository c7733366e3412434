// Frames of the later front-end screens against the 16.7 ms frame: the
// character showcase's draw (the model's poses, camera and passes, three
// lines of text) and the statistics board's update over a full board of 101
// rows (the hit test and a gamer card opened), with a read's completion that
// fills the 101 rows; the neighbours are the bench's recording doubles.
#include <benchmark/benchmark.h>

#include "front_end_setup/later_screens.h"
#include "render_draw/render_draw.h"
#include "support/later_screens_bench.h"

namespace {

using namespace tb;

class Screens : public tb::test::LaterScreensBench {
 public:
  void Open() { SetUp(); }
  void Close() { TearDown(); }
  void TestBody() override {}
  void ShowcaseOpen() {
    ShowcaseRows({{1, 3}});
    Call(slots::FrontEndScreen25Enter);
    WriteU32(kScreenTicks, 60);
  }
  void ShowcaseFrame() {
    Call(slots::FrontEndScreen25Draw);
    ClearCalls();
  }
  void BoardOpen() {
    WriteU32(draw::kCurrentScreen, 44);
    Call(slots::GamerCardScreenEnter);
    WriteU32(kGamerCardView, 0);
    StatsRows(101);
    Call(slots::GamerCardScreenUpdate);
    Call(slots::GamerCardReadDone, {kStatsResult, ReadU32(kGamerCardRequest), 1});
    Cursor(100, 135);
  }
  void BoardFrame() {
    Pad(0).pressed = kSelectButtons;
    Call(slots::GamerCardScreenUpdate);
    Call(slots::GamerCardRowCount);
    ClearCalls();
  }
  void BoardRead() {
    WriteU32(kGamerCardRequest, 3);
    Call(slots::GamerCardReadDone, {kStatsResult, 3, 1});
  }
};

void BM_ShowcaseFrame(benchmark::State& state) {
  Screens s;
  s.Open();
  s.ShowcaseOpen();
  for (auto _ : state) s.ShowcaseFrame();
  s.Close();
}
BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMicrosecond);

void BM_BoardFrame101Rows(benchmark::State& state) {
  Screens s;
  s.Open();
  s.BoardOpen();
  for (auto _ : state) s.BoardFrame();
  s.Close();
}
BENCHMARK(BM_BoardFrame101Rows)->Unit(benchmark::kMicrosecond);

void BM_BoardRead101Rows(benchmark::State& state) {
  Screens s;
  s.Open();
  s.BoardOpen();
  for (auto _ : state) s.BoardRead();
  s.Close();
}
BENCHMARK(BM_BoardRead101Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
