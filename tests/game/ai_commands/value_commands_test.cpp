/*
 * Runs short AI command lists against a bench character and checks the commands that set, raise,
 * lower or compare its counters, health, ranges and firing state. A condition is judged
 * indirectly: the list marks counter_b with 1 when it falls through and 2 when it jumps to label
 * 9. Engine routines that supply a value are replaced by doubles, so a test picks the number the
 * command sees.
 */
#include "ai_bench.h"
#include "front_end_setup/front_end_setup.h"
#include "players/record_accessors.h"

namespace tb::test {
namespace {

class ValueCommandsTest : public AiBench {
 protected:
  // Runs one condition followed by "mark 1, yield / label 9: mark 2, yield";
  // true when it jumped.
  bool Jumps(std::initializer_list<AiOperand> operands, uint8_t byte, uint32_t chr = 0) {
    // The caller passes label 9 as the last operand; any other label would miss the one placed
    // here. counter_b is overwritten on both paths.
    AiList l;
    l.Cmd(byte, operands).Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
    Give(chr, l);
    Run(chr);
    return Chr(chr).counter_b == 2;
  }
  uint8_t CounterAfter(uint8_t start, uint8_t byte, uint8_t amount) {
    // Setting the start value on each call keeps the table rows independent of one another.
    Chr().counter_a = start;
    Give(0, AiList().Cmd(byte, {B(amount)}).Yield().End());
    Run();
    return Chr().counter_a;
  }
};

TEST_F(ValueCommandsTest, CountersSaturate) {
  const struct {
    uint8_t start, byte, amount, result;
  } cases[] = {{200, 0x82, 100, 255}, {200, 0x82, 55, 255}, {200, 0x82, 54, 254}, {10, 0x83, 20, 0},
               {10, 0x83, 10, 0},     {10, 0x83, 0, 10},    {7, 0x81, 3, 3},      {255, 0x82, 0, 255}};
  for (const auto& c : cases) EXPECT_EQ(CounterAfter(c.start, c.byte, c.amount), c.result) << int(c.byte);
  // 250 + 9 stops at 255, then 255 - 3 = 252. A byte that wrapped would go 259 to 3 and end at 0.
  Chr().counter_b = 250;
  Give(0, AiList().Cmd(0x87, {B(9)}).Cmd(0x88, {B(3)}).Yield().End());
  Run();
  EXPECT_EQ(Chr().counter_b, 252);
}

TEST_F(ValueCommandsTest, ComparisonsOfCountersAndSignedBytes) {
  Chr().counter_a = 4;
  EXPECT_TRUE(Jumps({B(5), B(9)}, 0x84));
  EXPECT_FALSE(Jumps({B(4), B(9)}, 0x84));
  Chr().random_byte = 0;  // never below the random byte 0
  EXPECT_FALSE(Jumps({B(9)}, 0x85));
  Chr().random_byte = 5;
  EXPECT_TRUE(Jumps({B(9)}, 0x85));
  Chr().hit_counter = -1;
  EXPECT_FALSE(Jumps({B(0), B(9)}, 0x79));
  Chr().hit_counter = 3;
  EXPECT_TRUE(Jumps({B(2), B(9)}, 0x79));
  Chr().state_byte = -1;  // read signed: below 0
  EXPECT_TRUE(Jumps({B(0), B(9)}, 0x7A));
  EXPECT_FALSE(Jumps({B(0), B(9)}, 0x7B));
  Chr().state_byte = 9;
  EXPECT_TRUE(Jumps({B(8), B(9)}, 0x7B));
}

TEST_F(ValueCommandsTest, HealthComparesRemainingHealthOfTheCharacterFound) {
  Chr(1).amount256 = 2.0f;
  Chr(1).damage = 1.0f;  // remaining 1.0; operand x 0.25
  EXPECT_TRUE(Jumps({B(2), B(5), B(9)}, 0x7C));   // 1.0 < 1.25
  EXPECT_FALSE(Jumps({B(2), B(4), B(9)}, 0x7C));  // not below 1.0
  EXPECT_TRUE(Jumps({B(2), B(3), B(9)}, 0x7D));
  EXPECT_FALSE(Jumps({B(77), B(0), B(9)}, 0x7D));  // absent: advance
  // 0x90 beyond the damage taken leaves it negative, raising what 0x7D sees.
  Double(slots::CharacterFactorForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
  // The doubled factor 2 shows in both results: 4 x 0.25 x 2 = 2 takes damage from 1 to -1, and 12
  // x 0.25 x 2 = 6 replaces the old 2.
  Give(1, AiList().Cmd(0x90, {W(4)}).Cmd(0x8F, {W(12)}).Yield().End());
  Run(1);
  EXPECT_FLOAT_EQ(Chr(1).damage, -1.0f);
  EXPECT_FLOAT_EQ(Chr(1).amount256, 6.0f);
}

TEST_F(ValueCommandsTest, PlayerFloatComparesWithTheScaledOperand) {
  Double(slots::GetCurrentPlayerFloat484, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  EXPECT_TRUE(Jumps({B(9), B(9)}, 0x7F));   // 1.0 < 1.125
  EXPECT_FALSE(Jumps({B(8), B(9)}, 0x7F));  // equal
  EXPECT_TRUE(Jumps({B(7), B(9)}, 0x80));
  // NaN is neither below nor above a number, so both commands must fall through; writing one test
  // as the negation of the other would make it jump.
  Double(slots::GetCurrentPlayerFloat484, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::nan(""); });
  EXPECT_FALSE(Jumps({B(9), B(9)}, 0x7F));
  EXPECT_FALSE(Jumps({B(7), B(9)}, 0x80));
}

TEST_F(ValueCommandsTest, PlainValuesAndTheNewIdIsFoundByLaterSearches) {
  Give(0, AiList()
              .Cmd(0x8B, {W(300)})
              .Cmd(0x8C, {B(40)})
              .Cmd(0x8D, {B(200)})
              .Cmd(0x91, {B(60)})
              .Cmd(0x92, {B(61)})
              .Cmd(0x93, {B(62)})
              .Cmd(0x8E, {B(5)})
              .Cmd(0x97, {B(5), B(0x80)})
              .Yield()
              .End());
  Run();
  EXPECT_FLOAT_EQ(Chr().hearing_range, 300.0f);
  EXPECT_FLOAT_EQ(Chr().sight_range, 40.0f);
  EXPECT_EQ(Chr().throw_chance, 200);
  EXPECT_EQ(Chr().rating, 60);
  EXPECT_EQ(Chr().byte13, 61);
  EXPECT_EQ(Chr().byte2, 62);
  EXPECT_EQ(Chr().id.get(), 5);
  EXPECT_EQ(Chr().ai_flags, 0x80);
}

TEST_F(ValueCommandsTest, FiringTests) {
  Chr().action = kActionFiring;
  WriteU32(Slot(0) + 76, 0x40);
  EXPECT_TRUE(Jumps({B(9)}, 0xE7));
  EXPECT_TRUE(Jumps({B(9)}, 0xE8));
  // A nonzero word at +88 alone is enough to fail 0xE7.
  WriteU32(Slot(0) + 88, 1);
  EXPECT_FALSE(Jumps({B(9)}, 0xE7));
  // The word at +76 still holds 0x40, so only the changed action can fail 0xE8.
  Chr().action = 9;
  EXPECT_FALSE(Jumps({B(9)}, 0xE8));
}

}  // namespace
}  // namespace tb::test
