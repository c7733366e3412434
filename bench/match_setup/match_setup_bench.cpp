// One frame of the multiplayer set-up hub against the 16.7 ms frame: the
// update with four local players (the pads' scan, the hover, the view
// layout) and the draw with the eight items, their values and the four
// player cards; the neighbours are the bench's recording doubles.
#include <benchmark/benchmark.h>

#include "game/front_end_lobby/match_setup_bench.h"

namespace {

using namespace tb;

class Hub : public tb::test::MatchSetupBench {
 public:
  void Open() {
    SetUp();
    Call(slots::InitMultiplayerSetup);
    Call(slots::FrontEndScreen15Enter);
    WriteU8(kUserAssignmentActive, 1);
    for (uint32_t u = 0; u < 4; ++u) {
      UserSlot(u, "Player " + std::to_string(u));
      WriteU32(kUserPlayerIndex + 4 * u, u);
    }
    Cursor(100, 185);
  }
  void Close() { TearDown(); }
  void TestBody() override {}
  void Frame() {
    Call(slots::FrontEndScreen15Update);
    Call(slots::FrontEndScreen15Draw);
    ClearCalls();
  }
};

void BM_SetupHubFrame(benchmark::State& state) {
  Hub h;
  h.Open();
  for (auto _ : state) h.Frame();
  h.Close();
}
BENCHMARK(BM_SetupHubFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
