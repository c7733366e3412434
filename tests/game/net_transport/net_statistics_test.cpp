/*
 * Drives the transport's traffic counters through their routines, then reads the counter blocks
 * straight from the bench's memory. An add to a connection lands in that connection's block, in
 * the totals and in the quantity's current history slot, while an add to a class leaves the totals
 * alone. Ticks move the history slot, so the averaging tests tick, add, and tick again to complete
 * a second before they read it.
 */
#include <cstring>
#include <vector>

#include "transport_bench.h"

namespace tb::test {
namespace {

class NetStatisticsTest : public TransportBench {
 protected:
  // The clock is set before the call because the tick works out its second from it.
  void Tick(uint64_t at_us) {
    SetTime(at_us);
    Call(slots::NetStatsTick);
  }
  // Reads quantity k of connection 0: the sum of the first counters divided by the sum of the
  // second ones over the seconds read.
  float Average(uint32_t k, uint32_t seconds) {
    return Call(slots::ConnectionStatsRead, {0, k, seconds}).f32();
  }
  static constexpr uint64_t kStart = 5000000;  // the bench's network clock base
};

TEST_F(NetStatisticsTest, AddsGoToTheConnectionAndTheTotalsAndWrapAt32Bits) {
  Open();
  // The first counters add up to 0xFFFFFFFF + 2, which leaves 1 in 32 bits; the second ones give 3
  // + 4 = 7. No tick has run yet, so history slot 0 holds the 1 too.
  Call(slots::NetStatAdd, {0, 20, 0xFFFFFFFF, 3});
  Call(slots::NetStatAdd, {0, 20, 2, 4});
  EXPECT_EQ(Stats(0).first[20].get(), 1u);
  EXPECT_EQ(Stats(0).second[20].get(), 7u);
  EXPECT_EQ(Stats(0).first_history[20 * 11].get(), 1u);
  EXPECT_EQ(Global().second[20].get(), 7u);
  Call(slots::NetStatsEnableSet, {0});
  // With statistics switched off, this count of 5 must leave the 1 in place.
  Call(slots::NetStatCount, {0, 20, 5});
  EXPECT_EQ(Stats(0).first[20].get(), 1u);
}

TEST_F(NetStatisticsTest, ClassStatisticsSkipTheTotalsAndIdsPastTheCount) {
  // Ids 93 (the last of the 94 blocks) and 94 (the first past them).
  const uint32_t past = Block().class_stats + 94 * 4416;
  std::vector<uint8_t> after(4416);
  // Copied before the calls, so that the comparison below shows whether id 94 wrote into the
  // memory behind the last block.
  std::memcpy(after.data(), rex::GuestToHost(base(), past), after.size());
  Call(slots::ExtraStatAdd, {22, 15, 1, 30});
  Call(slots::ExtraStatCount, {93, 15, 1});
  Call(slots::ExtraStatCount, {94, 15, 1});
  const auto& block = View<StatsBlock>(base(), Block().class_stats + 22 * 4416);
  EXPECT_EQ(block.first[15].get(), 1u);
  EXPECT_EQ(block.second[15].get(), 30u);
  EXPECT_EQ(View<StatsBlock>(base(), Block().class_stats + 93 * 4416).first[15].get(), 1u);
  EXPECT_EQ(std::memcmp(after.data(), rex::GuestToHost(base(), past), after.size()), 0) << "nothing past the array";
  EXPECT_EQ(Global().first[15].get(), 0u);
}

TEST_F(NetStatisticsTest, MaximumKeepsTheLargestAndAnEqualValueChangesNothing) {
  Open();
  Call(slots::NetStatAdd, {0, 41, 100, 9});
  Call(slots::NetStatMax, {0, 41, 100});
  EXPECT_EQ(Stats(0).second[41].get(), 9u);
  // A larger value replaces the pair: 100 becomes 120 and the second counter falls from 9 to 0.
  Call(slots::NetStatMax, {0, 41, 120});
  EXPECT_EQ(Stats(0).first[41].get(), 120u);
  EXPECT_EQ(Stats(0).second[41].get(), 0u);
  Call(slots::NetStatMax, {0, 41, 50});
  EXPECT_EQ(Global().first[41].get(), 120u);
}

TEST_F(NetStatisticsTest, HistoryMovesOncePerNetworkSecond) {
  Tick(kStart + 1200000);
  EXPECT_EQ(Block().history_slot.get(), 1u);
  Tick(kStart + 1900000);  // the same second
  EXPECT_EQ(Block().history_slot.get(), 1u);
  // A long gap still moves one slot.
  Tick(kStart + 7000000);
  EXPECT_EQ(Block().history_slot.get(), 2u);
}

TEST_F(NetStatisticsTest, TickClearsTheNewSlotOfEveryBlock) {
  Open();
  // Slot 1 filled, then the history goes round to it again.
  Tick(kStart + 1000000);
  Call(slots::NetStatAdd, {0, 45, 80, 1});
  Call(slots::ExtraStatAdd, {3, 45, 80, 1});
  // Eleven ticks over eleven slots lead from slot 1 back to slot 1, whose 80 must be gone by then.
  for (uint64_t s = 2; s <= 12; ++s) Tick(kStart + s * 1000000);
  EXPECT_EQ(Block().history_slot.get(), 1u);
  EXPECT_EQ(Stats(0).first_history[45 * 11 + 1].get(), 0u);
  EXPECT_EQ(Stats(5).first_history[45 * 11 + 1].get(), 0u);
  EXPECT_EQ(View<StatsBlock>(base(), Block().class_stats + 3 * 4416).first_history[45 * 11 + 1].get(), 0u);
  EXPECT_EQ(Stats(0).first[45].get(), 80u);  // the running totals stay
}

TEST_F(NetStatisticsTest, AverageReadsCompletedSecondsOnly) {
  Open();
  // Seconds 1, 2 and 3 each take two acknowledgements; the running second 4
  // takes one that no read sees.
  for (uint64_t s = 1; s <= 4; ++s) {
    Tick(kStart + s * 1000000);
    Call(slots::NetStatAdd, {0, 45, 100 * static_cast<uint32_t>(s), 1});
    if (s < 4) Call(slots::NetStatAdd, {0, 45, 100 * static_cast<uint32_t>(s), 1});
  }
  // Second 3 holds 600 over 2, so 300; seconds 2 and 3 give 1000 over 4, so 250; all three give
  // 1200 over 6, so 200. Counting the running second's 400 would make the last one 1600 over 7.
  EXPECT_FLOAT_EQ(Average(45, 1), 300.0f);
  EXPECT_FLOAT_EQ(Average(45, 0), 300.0f);  // still one slot
  EXPECT_FLOAT_EQ(Average(45, 2), 250.0f);
  EXPECT_FLOAT_EQ(Average(45, 20), 200.0f);  // ten slots at most
}

TEST_F(NetStatisticsTest, AverageWithOneOrNoSecondQuantityIsThePlainSum) {
  Open();
  Tick(kStart + 1000000);
  Call(slots::NetStatAdd, {0, 19, 7, 1});
  // A second quantity of 0 must not become a divisor; the read returns the sum, 9.
  Call(slots::NetStatAdd, {0, 20, 9, 0});
  Tick(kStart + 2000000);
  EXPECT_FLOAT_EQ(Average(19, 1), 7.0f);
  EXPECT_FLOAT_EQ(Average(20, 1), 9.0f);
}

TEST_F(NetStatisticsTest, ResetClearsEveryBlock) {
  Open();
  Call(slots::NetStatAdd, {0, 2, 64, 0});
  Call(slots::ExtraStatAdd, {22, 2, 64, 0});
  Call(slots::NetStatsResetAll);
  EXPECT_EQ(Stats(0).first[2].get(), 0u);
  EXPECT_EQ(Global().first[2].get(), 0u);
  EXPECT_EQ(View<StatsBlock>(base(), Block().class_stats + 22 * 4416).first[2].get(), 0u);
}

}  // namespace
}  // namespace tb::test
