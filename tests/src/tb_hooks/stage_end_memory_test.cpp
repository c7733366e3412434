// A stage's end gives the memory its objects were freed from back to the
// system, once, kStageEndTrimFrames frames after the front end took over,
// through the pad poll's frame tick.
#include <gtest/gtest.h>

#include "input_hook_bench.h"
#include "tb_hooks/stage_end_memory.h"

namespace {

using namespace tb;

class StageEndMemoryTest : public test::InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    hooks::SetMemoryTrimForTesting([this] { ++trims_; });
  }
  void Ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Tick();
  }
  int trims_ = 0;
};

TEST_F(StageEndMemoryTest, GivesBackOnceTheFramesAfterAStageHandedOverToTheFrontEnd) {
  Ticks(3);  // the match runs
  Stage(hooks::kFrontEndStage);
  Ticks(hooks::kStageEndTrimFrames - 1);
  EXPECT_EQ(trims_, 0) << "the renderer's frames may still hold the stage's objects";
  test::LogCapture log;
  Tick();
  EXPECT_EQ(trims_, 1);
  EXPECT_TRUE(log.Contains("TBMEMORY a stage ended:"));
  Ticks(2 * hooks::kStageEndTrimFrames);
  EXPECT_EQ(trims_, 1) << "once for each end";
}

TEST_F(StageEndMemoryTest, AStageStartedBeforeItWasDueGivesNothingBackUntilItEndsToo) {
  Ticks(1);
  Stage(hooks::kFrontEndStage);
  Ticks(hooks::kStageEndTrimFrames / 2);
  Stage(20);
  Ticks(hooks::kStageEndTrimFrames);
  EXPECT_EQ(trims_, 0);
  Stage(hooks::kFrontEndStage);
  Ticks(hooks::kStageEndTrimFrames);
  EXPECT_EQ(trims_, 1);
}

TEST_F(StageEndMemoryTest, TheFrontEndAtStartIsNoStagesEnd) {
  hooks::ResetStageEndMemoryForTesting();
  hooks::SetMemoryTrimForTesting([this] { ++trims_; });
  Stage(hooks::kFrontEndStage);
  Ticks(2 * hooks::kStageEndTrimFrames);
  EXPECT_EQ(trims_, 0);
}

// The C library's own trim, as the program runs it.
TEST_F(StageEndMemoryTest, TheLibrarysTrimRunsAndTellsWhatIsResident) {
  hooks::SetMemoryTrimForTesting(nullptr);
  Ticks(1);
  Stage(hooks::kFrontEndStage);
  test::LogCapture log;
  Ticks(hooks::kStageEndTrimFrames);
  bool told = false;
  for (const std::string& line : log.lines())
    told |= line.find("TBMEMORY a stage ended: ") != std::string::npos && line.find(" kB resident, ") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
