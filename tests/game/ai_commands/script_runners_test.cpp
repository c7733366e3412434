/*
 * Checks how stage lists get character-like records that run them, and how those records are
 * ticked. Creation counts the qualifying lists, allocates one block for all their records and
 * fills them in; the tick then passes each record to the character tick and recounts the movement
 * gate. The block address and the runner count are the state both steps share, so creation has to
 * run before the tick has work. The last test leaves the tick and the interpreter real to show the
 * whole path.
 */
#include "ai_bench.h"
#include "game_frame/game_frame.h"
#include "core_heap/heap.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/script_runners.h"

namespace tb::test {
namespace {

class ScriptRunnersTest : public AiBench {
 protected:
  static constexpr uint32_t kBlock = 0x34000000;
  void SetUp() override {
    AiBench::SetUp();
    alloc_ = &Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) { c.r3.u64 = block_; });
  }
  // What the allocation double returns, read at each call; setting it to 0 makes the allocation
  // fail.
  uint32_t block_ = kBlock;
  CallRecorder* alloc_ = nullptr;
};

TEST_F(ScriptRunnersTest, OneRunnerPerStageListFrom4096InTableOrder) {
  const uint32_t a = AddList(4096, AiList().End());
  AddList(4095, AiList().End());
  const uint32_t b = AddList(7000, AiList().End());
  AddList(12, AiList().End());  // built-in lists get none
  // A stale pointer, to show that creation replaces it.
  WriteU32(kScriptRunners, 0x12345678);
  // Dirty memory for three records: the zero fields checked below must be written by creation, and
  // the third record must stay as it is because two lists qualify.
  rex::FillBytes(base(), kBlock, 0xAA, 3 * kCharacterRecordSize);
  Call(slots::CreateStageScriptRunners);
  ASSERT_EQ(ReadU32(kScriptRunnerCount), 2u);
  EXPECT_EQ(ReadU32(kScriptRunners), kBlock);
  ASSERT_EQ(alloc_->count(), 1u);
  // The size of both records together, rounded up to a multiple of 16; 40 bytes, for example,
  // would become 48.
  EXPECT_EQ(uint32_t(alloc_->last().r[0]), (2 * kCharacterRecordSize + 15) & ~15u);
  EXPECT_EQ(uint32_t(alloc_->last().r[1]), 1u);
  for (uint32_t i = 0; i < 2; ++i) {
    const auto& r = View<CharacterRecord>(base(), kBlock + kCharacterRecordSize * i);
    EXPECT_EQ(r.id.get(), 254);
    EXPECT_EQ(r.action, 26);
    EXPECT_EQ(r.ai_list.get(), i == 0 ? a : b);
    EXPECT_EQ(r.ai_offset.get(), 0u);
    EXPECT_EQ(r.return_list.get(), 0xFFFFu);
    EXPECT_EQ(r.ai_delay, 0);
    EXPECT_EQ(r.flags20.get(), 0u);
  }
  EXPECT_EQ(ReadU8(kBlock + 2 * kCharacterRecordSize), 0xAA);  // no third runner
}

// With the real pool entry point: the runners' block comes from the stage pool's heap.
TEST_F(ScriptRunnersTest, TheBlockComesFromTheStagePool) {
  // Removes the fixture's allocation double so that the real entry point runs. It must come before
  // the heap doubles are installed, or it would remove those too.
  rex::ClearAllDoubles();
  WriteU32(PoolHeapWord(kPoolStage), 0x35000000);
  CallRecorder& heap = Double(slots::HeapAllocate, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBlock; });
  Double(slots::SetLastUsedHeap);
  AddList(4096, AiList().End());
  Call(slots::CreateStageScriptRunners);
  ASSERT_EQ(heap.count(), 1u);
  EXPECT_EQ(uint32_t(heap.last().r[0]), 0x35000000u);
  EXPECT_EQ(uint32_t(heap.last().r[1]), (kCharacterRecordSize + 15) & ~15u);
  EXPECT_EQ(ReadU32(kScriptRunners), kBlock);
  EXPECT_EQ(ReadU32(kScriptRunnerCount), 1u);
}

TEST_F(ScriptRunnersTest, NoQualifyingListsOrNoTableMakeNoRunners) {
  AddList(4095, AiList().End());
  Call(slots::CreateStageScriptRunners);
  EXPECT_EQ(ReadU32(kScriptRunnerCount), 0u);
  EXPECT_EQ(ReadU32(kScriptRunners), 0u);
  // Zero in this word means the stage has no list table at all, which must end like a table with
  // no qualifying list: no runners and no allocation.
  WriteU32(kStageAiListsWord, 0);
  Call(slots::CreateStageScriptRunners);
  EXPECT_EQ(ReadU32(kScriptRunnerCount), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(ScriptRunnersTest, AFailedAllocationIsReportedAndMakesNone) {
  AddList(5000, AiList().End());
  block_ = 0;
  LogCapture log;
  Call(slots::CreateStageScriptRunners);
  // The count has to be 0 along with the pointer, since the tick would otherwise walk records
  // starting at address 0.
  EXPECT_EQ(ReadU32(kScriptRunnerCount), 0u);
  EXPECT_EQ(ReadU32(kScriptRunners), 0u);
  EXPECT_TRUE(log.Contains("no memory for 1 stage-script runners"));
  // And the tick then has nothing to run.
  CallRecorder& tick = Double(slots::CharacterTick);
  Call(slots::TickStageScriptRunners);
  EXPECT_EQ(tick.count(), 0u);
}

TEST_F(ScriptRunnersTest, TickRunsEveryRunnerThenRecountsTheMovementGate) {
  SetRunners({254, 254, 254});
  std::vector<uint32_t> ticked;
  Double(slots::CharacterTick, [&](PPCContext& c, uint8_t*) { ticked.push_back(c.r3.u32); });
  WriteU32(kGameTime, 1000);
  // A leftover value: the gate must be counted afresh, not added to, so 55 becomes 1.
  WriteU32(kAiMovementGate, 55);
  // The window is 120 ticks, exclusive: at time 1000 a note of 881 is 119 old and counts, while
  // 880 is exactly 120 old and does not.
  Chr(0).player_note = 881;   // 119 ticks old: counted
  Chr(1).player_note = 880;   // 120: not counted
  Chr(2).player_note = 0;     // never
  Chr(3).player_note = 990;
  Chr(3).model = 0;           // free slot
  Call(slots::TickStageScriptRunners);
  EXPECT_EQ(ticked, (std::vector<uint32_t>{Runner(0), Runner(1), Runner(2)}));
  EXPECT_EQ(ReadU32(kAiMovementGate), 1u);
  // With no character slots the recount still has to store its 0, or the gate would keep the 1
  // from the tick before.
  WriteU32(kChrSlotCountWord, 0);
  Call(slots::TickStageScriptRunners);
  EXPECT_EQ(ReadU32(kAiMovementGate), 0u);
}

// Creation, the tick and the interpreter together: a runner's list runs
// every frame and keeps its place at each yield.
TEST_F(ScriptRunnersTest, RunnersStepTheirListsThroughTheTick) {
  AiList l;
  // The label takes bytes 0 to 1, the first 0x9A 2 to 6 and its yield 7, so the first tick stores
  // offset 8. The second 0x9A takes 8 to 12 and its yield 13, so the second tick stores 14. The
  // flags accumulate: 1, then 1 | 2 = 3.
  l.Label(1).Cmd(0x9A, {D(1)}).Yield().Cmd(0x9A, {D(2)}).Yield().GotoFirst(1).End();
  AddList(4096, l);
  Call(slots::CreateStageScriptRunners);
  WriteU32(kFrameStep, 1);
  Call(slots::TickStageScriptRunners);
  EXPECT_EQ(ReadU32(kAiGlobalFlags), 1u);
  Call(slots::TickStageScriptRunners);
  EXPECT_EQ(ReadU32(kAiGlobalFlags), 3u);
  EXPECT_EQ(View<CharacterRecord>(base(), kBlock).ai_offset.get(), 14u);
}

}  // namespace
}  // namespace tb::test
