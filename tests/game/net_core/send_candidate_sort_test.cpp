// The candidate sort of the per-frame send: objects sent to a peer longest
// ago first, by the send-time comparison, between two inclusive indexes.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "net_core/lobby_manager.h"
#include "net_replication/send_objects.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class SendCandidateSortTest : public GuestBench {
 protected:
  static constexpr uint32_t kRecord = 0x50000000, kArray = 0x50000100, kObjects = 0x50001000;
  static constexpr uint32_t kNow = 1000;

  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    // The comparison takes an object's send time as its first word here,
    // older (further from now) first.
    Double(slots::SendTimeCompare, [](PPCContext& c, uint8_t* b) {
      const uint32_t now = Load32(b, c.r3.u32 + 4);
      c.r3.u64 = now - Load32(b, c.r4.u32) > now - Load32(b, c.r5.u32) ? 1 : 0;
    });
    WriteU32(kRecord + 4, kNow);
  }
  // Sorts objects with these send times; their times in the order left.
  std::vector<uint32_t> Sort(const std::vector<uint32_t>& times, int32_t low, int32_t high) {
    for (size_t i = 0; i < times.size(); ++i) {
      WriteU32(kObjects + 16 * static_cast<uint32_t>(i), times[i]);
      WriteU32(kArray + 4 * static_cast<uint32_t>(i), kObjects + 16 * static_cast<uint32_t>(i));
    }
    Call(slots::SendCandidateSort, {kRecord, kArray, static_cast<uint32_t>(low), static_cast<uint32_t>(high)});
    std::vector<uint32_t> out;
    for (size_t i = 0; i < times.size(); ++i) out.push_back(ReadU32(ReadU32(kArray + 4 * static_cast<uint32_t>(i))));
    return out;
  }
};

TEST_F(SendCandidateSortTest, OrdersOldestFirstBetweenTheIndexesOnly) {
  struct Case {
    std::vector<uint32_t> times;
    int32_t low, high;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {{500}, 0, 0, {500}},
      {{900, 100, 500}, 0, 2, {100, 500, 900}},
      {{100, 500, 900}, 0, 2, {100, 500, 900}},
      {{7, 7, 7, 7}, 0, 3, {7, 7, 7, 7}},
      {{900, 300, 200, 100, 50}, 1, 3, {900, 100, 200, 300, 50}},
      // A time past the wrap of the clock is the newest.
      {{0xFFFFFF00, 990, 1}, 0, 2, {0xFFFFFF00, 1, 990}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sort(c.times, c.low, c.high), c.expected);
}

TEST_F(SendCandidateSortTest, SortsTheLargestGatheringOf138) {
  std::mt19937 random(5);
  std::vector<uint32_t> times(138);
  for (auto& t : times) t = random() % kNow;
  std::vector<uint32_t> expected = times;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Sort(times, 0, 137), expected);
  EXPECT_EQ(Sort(expected, 0, 137), expected);
}

}  // namespace
}  // namespace tb::test
