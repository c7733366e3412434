// The dam worker's passes and the unlock-all tick.
#include "fixes_bench.h"

#include "support/process_status.h"
#include "tb_hooks/dam_worker.h"
#include "tb_hooks/guest_scan.h"
#include "tb_hooks/unlock_all.h"

namespace tb::test {
namespace {

// Checks that the dam worker finds two fixed byte runs in guest memory and collapses their
// triangles, and that the unlock tick fills a profile's completion fields. The dam tests copy the
// runs into a taken region, set the stage, call a pass or the range collapse and compare the
// bytes. The unlock tests prepare one slot and count calls, because the tick acts on one call in
// sixty. The hooks keep state between calls, the collapses of a visit and the countdown, so the
// order of calls within a test matters.
class DamWorker : public FixesBench {
 protected:
  // Above where the heaps of earlier tests reach.
  static constexpr uint32_t kArea = 0x6E000000;
  void SetUp() override {
    FixesBench::SetUp();
    // The scan reads taken regions alone: without this call the passes would find nothing at
    // kArea. The region's end, kArea + 0x1000, is also the bound the span test expects.
    Taken(kArea, 0x1000);
  }
  std::vector<uint8_t> A() { return {hooks::kDamPatternA, hooks::kDamPatternA + hooks::kDamRunA}; }
  std::vector<uint8_t> B() { return {hooks::kDamPatternB, hooks::kDamPatternB + hooks::kDamRunB}; }
};

// The worker starts once for the process: a second start adds no thread;
// the stop ends the one there at once.
TEST_F(DamWorker, StartsOnceAndTheStopEndsIt) {
  // Compared as a difference, since the process may already run other threads.
  const auto before = tb::test::ProcessThreadCount();
  hooks::StartDamWorker(base());
  EXPECT_EQ(tb::test::ProcessThreadCount(), before + 1);
  hooks::StartDamWorker(base());
  EXPECT_EQ(tb::test::ProcessThreadCount(), before + 1);
  hooks::StopDamWorker();
}

TEST_F(DamWorker, RunACollapsesOntoFirstVerticesAndNothingElseChanges) {
  Stage(hooks::kDamStage);
  const uint32_t at = kArea + 0x104;  // 4-byte aligned, not 16
  WriteBytes(at, A());
  // Guard words on both sides of the run: a write past either end would change them.
  WriteU32(at - 4, 0x11111111);
  WriteU32(at + hooks::kDamRunA, 0x22222222);
  LogCapture log;
  EXPECT_EQ(hooks::DamWorkerPass(base()), 1u);
  auto expected = A();
  // Vertices are 24 bytes, so a triangle takes 72. In each one the first 12 bytes of vertex 0 are
  // copied over those of vertices 1 and 2, and the other 12 stay as they were. For t = 1, k = 2,
  // bytes 72 to 83 go to 120 to 131.
  for (uint32_t t = 0; t < 4; ++t)
    for (uint32_t k = 1; k <= 2; ++k)
      std::memcpy(expected.data() + 72 * t + 24 * k, expected.data() + 72 * t, 12);
  EXPECT_EQ(ReadBytes(at, hooks::kDamRunA), expected);
  EXPECT_EQ(ReadU32(at - 4), 0x11111111u);
  EXPECT_EQ(ReadU32(at + hooks::kDamRunA), 0x22222222u);
  EXPECT_TRUE(log.Contains("TBDAMSPIKE collapsed 1 of the mountain's stray triangle runs (search "));
}

TEST_F(DamWorker, RunBCollapsesUnlessAByteDiffers) {
  Stage(hooks::kDamStage);
  auto changed = B();
  // Byte 64 lies outside the 12 bytes a collapse rewrites, so the match has to cover the whole
  // vertex and not just the part that changes.
  changed[2 * 24 + 16] ^= 1;  // vertex 2's other data
  WriteBytes(kArea, changed);
  WriteBytes(kArea + 0x200, B());
  EXPECT_EQ(hooks::CollapseDamRuns(base(), kArea, kArea + 0x1000), 1u);
  EXPECT_EQ(ReadBytes(kArea, hooks::kDamRunB), changed);
  EXPECT_EQ(ReadBytes(kArea + 0x200 + 24, 12), ReadBytes(kArea + 0x200, 12));
  EXPECT_EQ(hooks::CollapseDamRuns(base(), kArea, kArea + 0x1000), 0u) << "collapsed runs no longer match";
}

// Both runs are whole vertices of the mountain's mesh, each 24 bytes with an
// opaque colour in its last word: a vertex lost from a run shows as a gap.
TEST_F(DamWorker, EachVertexOfBothRunsHasAnOpaqueColour) {
  for (const auto& run : {A(), B()}) {
    ASSERT_EQ(run.size() % 24, 0u);
    // Guest words are stored high byte first, so byte 20 of a vertex is the top byte of its last
    // word.
    for (size_t v = 0; v < run.size() / 24; ++v)
      EXPECT_EQ(run[24 * v + 20], 0xFF) << "run of " << run.size() << " bytes, vertex " << v;
  }
}

TEST_F(DamWorker, ScansOnlyTheDamStageAndTwoCollapsesAVisit) {
  for (uint32_t i = 0; i < 4; ++i) WriteBytes(kArea + 0x100 * i, B());
  Stage(20);
  EXPECT_EQ(hooks::DamWorkerPass(base()), 0u);
  EXPECT_EQ(ReadBytes(kArea, hooks::kDamRunB), B()) << "no scan on another stage";
  Stage(hooks::kDamStage);
  // The limit of two holds between passes, not within one: this pass makes four, and the next one
  // of the same visit makes none.
  EXPECT_EQ(hooks::DamWorkerPass(base()), 4u) << "one pass makes all it finds";
  for (uint32_t i = 0; i < 2; ++i) WriteBytes(kArea + 0x100 * i, B());
  EXPECT_EQ(hooks::DamWorkerPass(base()), 0u) << "the visit has its two";
  Stage(20);
  // A pass has to run on the other stage here, so that the worker sees the visit end. The two runs
  // refused above are still in place, and the new visit finds exactly those.
  hooks::DamWorkerPass(base());
  Stage(hooks::kDamStage);
  EXPECT_EQ(hooks::DamWorkerPass(base()), 2u) << "a new visit";
}

TEST_F(DamWorker, ScansSkipSpaceNoRegionHolds) {
  // Outside any taken region the bytes are not looked at.
  WriteBytes(0x6D000000, B());
  EXPECT_EQ(hooks::CollapseDamRuns(base(), 0x6C000000, 0x6D800000), 0u);
  std::vector<std::pair<uint32_t, uint64_t>> spans;
  // The range begins inside the region and ends beyond it, so the callback gets the overlap alone:
  // 0x800 to 0x1000 above kArea.
  hooks::ForEachTakenSpan(kArea + 0x800, kArea + 0x10000, [&](uint32_t s, uint64_t e) { spans.emplace_back(s, e); });
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], (std::pair<uint32_t, uint64_t>{kArea + 0x800, kArea + 0x1000}));
}

class UnlockAll : public FixesBench {
 protected:
  void SetUp() override {
    FixesBench::SetUp();
    Set("tb_unlock_all", "true");
    MakeSlot(0);
  }
  uint32_t Field(uint32_t f) { return hooks::CompletionField(base(), kSlot, f); }
};

TEST_F(UnlockAll, FreshProfileFilledOnceThenEverySixtiethCall) {
  // Fields that already hold a value survive the fill, here one in the middle and the last of the
  // 60. The zero ones become 1023, the largest value ten bits can hold.
  hooks::SetCompletionField(base(), kSlot, 7, 37);  // a recorded result
  hooks::SetCompletionField(base(), kSlot, 59, 1);
  LogCapture log;
  hooks::UnlockAllTick(base());
  for (uint32_t f = 0; f < 60; ++f) {
    if (f == 7 || f == 59) continue;
    EXPECT_EQ(Field(f), 1023u) << f;
  }
  EXPECT_EQ(Field(7), 37u);
  EXPECT_EQ(Field(59), 1u);
  EXPECT_EQ(ReadU8(kSlot + 792) & 1, 1);
  EXPECT_EQ(ReadU8(kSlot + 798), 255);
  EXPECT_EQ(ReadU8(kSlot + 799), 255);
  EXPECT_EQ(ReadU8(kSlot + 800) & 0x0F, 0x0F);
  EXPECT_EQ(ReadU8(kSlot + hooks::kProfileChanged), 1);
  EXPECT_TRUE(log.Contains("TBUNLOCK profile 40200000: all missions, Q88 mode and cheats unlocked"));

  WriteU8(kSlot + hooks::kProfileChanged, 0);
  WriteU8(kSlot + 800, 0xF7);  // a cheat bit cleared meanwhile
  // Call 1 did the work, these 59 bring the count to 60, and call 61 acts again: it sets bit 3
  // once more, turning 0xF7 into 0xFF.
  for (int i = 0; i < 59; ++i) hooks::UnlockAllTick(base());
  EXPECT_EQ(ReadU8(kSlot + 800), 0xF7) << "calls 2 to 60 do nothing";
  hooks::UnlockAllTick(base());
  EXPECT_EQ(ReadU8(kSlot + 800), 0xFF);
  EXPECT_EQ(ReadU8(kSlot + hooks::kProfileChanged), 1);
}

TEST_F(UnlockAll, FieldsPackTenBitsFromTheTop) {
  // Field 1 covers bits 10..19: byte +803's low six bits and +804's top four.
  hooks::SetCompletionField(base(), kSlot, 1, 0x3FF);
  // Field 0 owns this byte and the top two bits of the next one. They must stay clear, which is
  // why +803 reads 0x3F and not 0xFF.
  EXPECT_EQ(ReadU8(kSlot + 802), 0x00);
  EXPECT_EQ(ReadU8(kSlot + 803), 0x3F);
  EXPECT_EQ(ReadU8(kSlot + 804), 0xF0);
}

TEST_F(UnlockAll, NothingWithoutAnInUseSlotOrTheSetting) {
  WriteU8(kSlot + hooks::kSlotInUse, 0);
  // With no slot in use this call fills nothing, yet it still uses up its turn: the call below,
  // with the slot in use again, has to wait.
  hooks::UnlockAllTick(base());
  EXPECT_EQ(Field(0), 0u);
  WriteU8(kSlot + hooks::kSlotInUse, 1);
  hooks::UnlockAllTick(base());
  EXPECT_EQ(Field(0), 0u) << "the next try is 60 calls later";
  Set("tb_unlock_all", "false");
  for (int i = 0; i < 120; ++i) hooks::UnlockAllTick(base());
  EXPECT_EQ(Field(0), 0u);
  Set("tb_unlock_all", "true");
  for (int i = 0; i < 59; ++i) hooks::UnlockAllTick(base());
  EXPECT_EQ(Field(0), 1023u) << "the countdown stood still while off";
}

}  // namespace
}  // namespace tb::test
