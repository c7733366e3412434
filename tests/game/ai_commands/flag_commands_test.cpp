/*
 * Runs the AI list commands that set, clear and test flags on characters, tagged objects and the
 * global words. Set and clear commands are strung into one list, run once, and their result is
 * read from guest memory; test commands then run one at a time to see whether they jump to label
 * 9. Bits written early in a test stay and are what its later jumps look at. Character operands
 * count from 1, so operand 2 is Chr(1).
 */
#include "active_objects/active_objects.h"
#include "ai_bench.h"
#include "stage_objects/objectives.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

class FlagCommandsTest : public AiBench {};

TEST_F(FlagCommandsTest, FlagByteOfTheOwnAndOtherCharacters) {
  RunList(AiList().Cmd(0x94, {B(0x0F)}).Cmd(0x95, {B(0x05)}).Cmd(0x97, {B(3), B(0x30)}).Cmd(0x98, {B(3), B(0x10)})
              .Cmd(0x97, {B(0xFA), B(0xFF)}).Yield().End());  // 0xFA: nobody noticed
  // 0x0F less 0x05 leaves 0x0A; the write to 0xFA would have shown up as 0xFF if it had reached a
  // character checked here.
  EXPECT_EQ(Chr().ai_flags, 0x0A);
  EXPECT_EQ(Chr(2).ai_flags, 0x20);
  EXPECT_TRUE(Jumps(0x96, {B(0x02), B(9)}));
  EXPECT_FALSE(Jumps(0x96, {B(0x00), B(9)}));  // any bit: a mask of 0 never holds
  EXPECT_TRUE(Jumps(0x99, {B(3), B(0x21), B(9)}));
  EXPECT_FALSE(Jumps(0x99, {B(3), B(0x10), B(9)}));
  EXPECT_FALSE(Jumps(0x99, {B(0xFA), B(0xFF), B(9)}));
}

TEST_F(FlagCommandsTest, GlobalFlagsTestAnyBitAndFlagWordsAllBits) {
  RunList(AiList().Cmd(0x9A, {D(0x0001)}).Cmd(0x9A, {D(0x0100)}).Cmd(0x9B, {D(0x0100)}).Cmd(0x9D, {D(0x0001)})
              .Yield().End());
  EXPECT_EQ(ReadU32(kAiGlobalFlags), 1u);
  EXPECT_TRUE(Jumps(0x9C, {D(3), B(9)}));
  EXPECT_FALSE(Jumps(0x9C, {D(0), B(9)}));
  Chr().flags20 = 1;
  EXPECT_FALSE(Jumps(0x9F, {D(3), B(9)}));
  EXPECT_TRUE(Jumps(0x9F, {D(0), B(9)}));  // all bits: a mask of 0 always holds
  RunList(AiList().Cmd(0x9D, {D(0x12)}).Cmd(0x9E, {D(0x10)}).Cmd(0xA0, {B(2), D(0x70)}).Cmd(0xA1, {B(2), D(0x20)})
              .Yield().End());
  // 1 with 0x12 set is 0x13, and 0x10 cleared again leaves 3.
  EXPECT_EQ(Chr().flags20.get(), 0x3u);
  EXPECT_EQ(Chr(1).flags20.get(), 0x50u);
  EXPECT_TRUE(Jumps(0xA2, {B(2), D(0x50), B(9)}));
  EXPECT_FALSE(Jumps(0xA2, {B(2), D(0x51), B(9)}));
  // No character answers to 77, so the jump fails even with a mask of 0, which holds for one who
  // is there.
  EXPECT_FALSE(Jumps(0xA2, {B(77), D(0), B(9)}));
}

TEST_F(FlagCommandsTest, HitLatchesJumpOnceAndAreConsumed) {
  for (const auto& [byte, latch] : {std::pair{uint8_t{0x7E}, kHitDamageLatch}, std::pair{uint8_t{0xF8}, kHitLatch}}) {
    // The extra bit 1 must survive: consuming the latch takes away that one bit.
    Chr(1).flags20 = latch | 1;
    EXPECT_TRUE(Jumps(byte, {B(2), B(9)}));
    EXPECT_EQ(Chr(1).flags20.get(), 1u);
    EXPECT_FALSE(Jumps(byte, {B(2), B(9)}));
    EXPECT_FALSE(Jumps(byte, {B(77), B(9)}));
  }
}

TEST_F(FlagCommandsTest, TaggedObjectWordsOnlyOfPlacedObjects) {
  const uint32_t object = 0x33000000;
  Double(slots::TaggedObject, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 4 ? object : 0; });
  RunList(AiList().Cmd(0xA3, {B(4), D(0x11)}).Yield().End());
  EXPECT_EQ(ReadU32(object + 8), 0u);  // not placed (+16 = 0)
  WriteU32(object + 16, 0x33001000);
  RunList(AiList().Cmd(0xA3, {B(4), D(0x11)}).Cmd(0xA4, {B(4), D(0x01)}).Cmd(0xA6, {B(4), D(0x06)})
              .Cmd(0xA7, {B(4), D(0x02)}).Cmd(0xA3, {B(5), D(0xFF)}).Yield().End());
  // 0x11 less 0x01; tag 5 finds no object, so its 0xFF lands nowhere.
  EXPECT_EQ(ReadU32(object + 8), 0x10u);
  EXPECT_EQ(ReadU32(object + 12), 0x04u);
  EXPECT_TRUE(Jumps(0xA5, {B(4), D(0x10), B(9)}));
  EXPECT_FALSE(Jumps(0xA5, {B(4), D(0x30), B(9)}));
  EXPECT_TRUE(Jumps(0xA8, {B(4), D(0x04), B(9)}));
  EXPECT_FALSE(Jumps(0xA8, {B(5), D(0), B(9)}));
}

TEST_F(FlagCommandsTest, GameFlagAndTheMarkOfAllCharacters) {
  CallRecorder& game = Double(slots::ChangeGameFlagBits);
  Chr(3).model = 0;  // a free slot
  RunList(AiList().Cmd(0xB5).Cmd(0xB6).Cmd(0xDD).Yield().End());
  ASSERT_EQ(game.count(), 2u);
  EXPECT_EQ(uint32_t(game.calls[0].r[0]), 1u);
  EXPECT_NE(uint32_t(game.calls[0].r[1]), 0u);  // clear
  EXPECT_EQ(uint32_t(game.calls[1].r[1]), 0u);  // set
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Chr(i).flags20.get() & kAllCharactersMark, kAllCharactersMark);
  EXPECT_EQ(Chr(3).flags20.get(), 0u);
  // Seeded by hand, since 0xDD passed over this slot.
  Chr(3).flags20 = kAllCharactersMark | 1;
  RunList(AiList().Cmd(0xDE).Yield().End());
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Chr(i).flags20.get() & kAllCharactersMark, 0u);
  EXPECT_EQ(Chr(3).flags20.get(), 1u);  // free slots are cleared too
}

}  // namespace
}  // namespace tb::test
