/*
 * Tests two routines that prepare the hand blocks of a player record: the refill of one slot in
 * three rings of random vectors, and the stage setup that resets both hands and primes those
 * rings. The base fixture writes the float constants the formulas read and scripts the random
 * draws, so results can be compared exactly. The stage fixture adds the setup's own constants,
 * fills the old state with junk and records pool allocations. The ring index, width and side words
 * carry over from one refill to the next, so the order of calls matters.
 */
#include <cstring>
#include <deque>
#include <vector>

#include "core_random/core_random.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "player_control/held_item_setup.h"

namespace tb::test {
namespace {

constexpr uint32_t kSetupPlayer = 0x40600000;
// Each player has 28 counters of 4 bytes, which gives the stride of 112.
constexpr uint32_t kSetupStats = 0x82F1FAB0 + 2 * 112;  // player index 2

uint32_t Hand(uint32_t hand, uint32_t offset) { return kSetupPlayer + 2336 + 936 * hand + offset; }

class HeldItemSetupTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSetupPlayer).Slot(2).Current();
    // Image floats chosen so the ring formulas come out exact.
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x820019B4, -1.0f);
    WriteF32(0x820036CC, 0.5f);   // k1
    WriteF32(0x82000A84, 1.0f);   // k0
    WriteF32(0x820037B4, 3.0f);   // c1
    WriteF32(0x8200368C, 0.25f);  // c2
    WriteF32(0x82003258, 2.0f);   // c3
    WriteF32(0x82003260, 10.0f);  // c4
    WriteF32(0x82000BF4, 1.0f);   // c5
    WriteF32(0x82003734, 4.0f);   // c6
    ItemTableBuilder items(base());
    items.Info(0).point_scale = 1.0f;
    items.Info(6).point_scale = 2.0f;
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = NextScriptedDraw(randoms_);
    });
  }
  // Two RandomInt results per value: value = second * 2 + (first & 1).
  void QueueValues(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
      // Setting all the other low bits shows that they are ignored: 7 is queued as 0xFFFF and 3,
      // which gives 3 * 2 + 1.
      randoms_.push_back((v & 1) | 0xFFFE);  // only bit 0 of the first result counts
      randoms_.push_back(v >> 1);
    }
  }
  float Ring(uint32_t hand, uint32_t ring, uint32_t slot, uint32_t axis) {
    // A slot is three floats, 12 bytes, so the four slots of a ring fill the 48 bytes up to the
    // next ring.
    return ReadF32(Hand(hand, ring + 12 * slot + 4 * axis));
  }

  std::deque<uint32_t> randoms_;
};

constexpr uint32_t kRingC = 272, kRingA = 320, kRingB = 368, kIndex = 416, kWidth = 428, kSide = 432;

TEST_F(HeldItemSetupTest, RefillWritesTheNextSlotOfEachRing) {
  WriteU32(Hand(1, 8), 6);  // scale 2
  // Index 3 is the last slot, so this refill wraps round to slot 0.
  WriteU32(Hand(1, kIndex), 3);
  WriteF32(Hand(1, kWidth), 1.0f);
  QueueValues({7, 8, 1, 2, 11, 4, 3});  // A.x, A.y, B.x, B.z, C.x, C.y, C.z
  Call(slots::HandRandomSlotRefill, {1});
  EXPECT_EQ(ReadU32(Hand(1, kIndex)), 0u);
  const std::vector<float> a = {Ring(1, kRingA, 0, 0), Ring(1, kRingA, 0, 1), Ring(1, kRingA, 0, 2)};
  const std::vector<float> b = {Ring(1, kRingB, 0, 0), Ring(1, kRingB, 0, 1), Ring(1, kRingB, 0, 2)};
  const std::vector<float> c = {Ring(1, kRingC, 0, 0), Ring(1, kRingC, 0, 1), Ring(1, kRingC, 0, 2)};
  // With k1 = 0.5, k0 = 1 and scale 2, the value 7 gives A.x = (7 * 0.5 - 1) * 3 * 2 = 15, and 8
  // gives A.y = (8 * 0.5 - 1) * 0.25 * 2 = 1.5. A.z takes no draw and stays at -1.
  EXPECT_EQ(a, (std::vector<float>{15.0f, 1.5f, -1.0f}));
  EXPECT_EQ(b, (std::vector<float>{-0.25f, 1.0f, 0.0f}));
  EXPECT_EQ(c, (std::vector<float>{21.0f, 3.0f, 2.0f}));
  EXPECT_EQ(ReadF32(Hand(1, kWidth)), -1.0f);
  EXPECT_EQ(ReadU32(Hand(1, kSide)), 2u);
  // An empty queue means the refill used all fourteen draws, two for each of the seven values.
  EXPECT_TRUE(randoms_.empty());
  EXPECT_EQ(ReadU32(Hand(0, kRingA)), 0u);  // the other hand is untouched
}

// The value is taken as unsigned: the largest draw stays positive.
TEST_F(HeldItemSetupTest, RandomValuesAreUnsigned) {
  // With k1 = 1 and k0 = 0 the draw reaches A.x multiplied only by c1 = 3.
  WriteF32(0x820036CC, 1.0f);
  WriteF32(0x82000A84, 0.0f);
  WriteF32(Hand(0, kWidth), 1.0f);
  // The first two draws combine to 0x7FFFFFFF * 2 + 1 = 0xFFFFFFFF. Read as signed that would be
  // -1 and give -3.
  randoms_ = {1, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Call(slots::HandRandomSlotRefill, {0});
  EXPECT_EQ(Ring(0, kRingA, 1, 0), 4294967295.0f * 3.0f);
}

TEST_F(HeldItemSetupTest, RingIndexWrapsAndTheSideCycles) {
  struct Case {
    int32_t index;
    uint32_t slot;
  };
  // The index goes up by one and wraps within 0 to 3 even from a negative start: -6 becomes -5,
  // which wraps to 3, where a C++ remainder would give -1.
  for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{3, 0}, Case{-1, 0}, Case{-6, 3}}) {
    WriteU32(Hand(0, kIndex), uint32_t(c.index));
    Call(slots::HandRandomSlotRefill, {0});
    EXPECT_EQ(ReadU32(Hand(0, kIndex)), c.slot) << c.index;
  }
  // Side word from 0 and the mirror of C.x on the refills that start below 0.
  WriteU32(Hand(0, kSide), 0);
  WriteU32(Hand(0, kIndex), 3);
  WriteF32(Hand(0, kWidth), 1.0f);
  // The side word runs 0, 2, -1, -2, 1, 2. The third and fourth refills start from -1 and -2, so
  // only they mirror C.x to -21. C.y changes sign on every refill.
  const std::vector<int32_t> sides = {2, -1, -2, 1, 2};
  const std::vector<float> cx = {21.0f, 21.0f, -21.0f, -21.0f, 21.0f};
  const std::vector<float> cy = {3.0f, -3.0f, 3.0f, -3.0f, 3.0f};
  for (size_t i = 0; i < sides.size(); ++i) {
    // The same seven values are queued each time, so any difference between refills comes from the
    // carried words alone.
    QueueValues({7, 8, 1, 2, 11, 4, 3});
    Call(slots::HandRandomSlotRefill, {0});
    const uint32_t slot = ReadU32(Hand(0, kIndex));
    EXPECT_EQ(int32_t(ReadU32(Hand(0, kSide))), sides[i]) << i;
    EXPECT_EQ(Ring(0, kRingC, slot, 0), cx[i]) << i;
    EXPECT_EQ(Ring(0, kRingC, slot, 1), cy[i]) << i;
  }
}

class HeldItemStageSetupTest : public HeldItemSetupTest {
 protected:
  void SetUp() override {
    HeldItemSetupTest::SetUp();
    // These two words are the buffer sizes that the setup asks the pool for.
    WriteU32(0x8242049C, 0x300);
    WriteU32(0x824204A0, 0x500);
    WriteF32(0x82003874, 0.125f);
    WriteF32(0x82003870, 0.375f);
    WriteF32(0x8200371C, 5.0f);
    WriteF32(0x820036F0, 6.0f);
    WriteF32(0x8200386C, 7.0f);
    WriteF32(0x82420C7C, 8.0f);
    WriteF32(0x824216FC, 9.0f);
    // The returned address contains the requested size, so a stored pointer of 0x48000300 also
    // proves a request for 0x300 bytes.
    allocations_ = &Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x48000000 + c.r3.u32; });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    // Whatever the hands held before.
    std::memset(rex::GuestToHost(base(), kSetupPlayer + 2312), 0xAB, 4224 - 2312);
    for (uint32_t t = 0; t < 30; ++t) WriteU32(kSetupPlayer + 4580 + 4 * t, 40);
    // Every counter gets its own nonzero value, so both a cleared one and a wrongly changed one
    // show up.
    for (uint32_t k = 0; k < 28; ++k) WriteU32(kSetupStats + 4 * k, 100 + k);
    WriteU32(kSetupPlayer + 4380, 0xFF);
    WriteU32(kSetupPlayer + 8280, 3);
  }
  CallRecorder* allocations_ = nullptr;
  uint64_t players_ = 1;
};

TEST_F(HeldItemStageSetupTest, HandsStartEmptyWithTheTemplate) {
  Call(slots::HeldItemStageSetupB);
  for (uint32_t h = 0; h < 2; ++h) {
    EXPECT_EQ(ReadU32(Hand(h, 8)), 0u) << h;
    EXPECT_EQ(ReadU32(Hand(h, 12)), 0xFFFFFFFFu);
    // Guest words are big-endian, so the byte at +22 is the third from the left.
    EXPECT_EQ(ReadU32(Hand(h, 20)), 0x00000100u);  // only byte +22 set
    EXPECT_EQ(ReadU32(Hand(h, 52)), 0u);
    EXPECT_EQ(ReadU32(Hand(h, 80)), 0u);
    // Sixteen floats form a 4 by 4 identity matrix, whose diagonal lies at indices 0, 5, 10 and
    // 15.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(Hand(h, 132 + 4 * i)), i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(ReadF32(Hand(h, 220)), -1.0f);
    EXPECT_EQ(ReadF32(Hand(h, 228)), 1.0f);
    EXPECT_EQ(ReadF32(Hand(h, 256)), 0.125f);
    EXPECT_EQ(ReadF32(Hand(h, 264)), 0.375f);
    EXPECT_EQ(ReadF32(Hand(h, 424)), 1.0f);
    EXPECT_EQ(ReadF32(Hand(h, 472)), 5.0f);
    EXPECT_EQ(ReadU32(Hand(h, 476)), 0u);
    EXPECT_EQ(ReadU32(Hand(h, 492)), 0xFF000000u);
    EXPECT_EQ(ReadF32(Hand(h, 536)), 0.0f);
    // The bound passes the 936-byte stride, so the last two words belong to the start of hand 1
    // when hand 0 is checked, and to player offsets 4208 and 4212 for hand 1.
    for (uint32_t offset = 548; offset < 944; offset += 4) EXPECT_EQ(ReadU32(Hand(h, offset)), 0u) << offset;
    // Ring slot 0 keeps the template, slots 1..3 are primed; index 3.
    EXPECT_EQ(ReadF32(Hand(h, kRingA + 8)), -1.0f);
    EXPECT_EQ(ReadF32(Hand(h, kRingA)), 0.0f);
    EXPECT_EQ(ReadF32(Hand(h, kRingB + 4)), 1.0f);
    // Three refills starting from index 0 fill slots 1, 2 and 3, and take the side word from 0
    // through 2 and -1 to -2.
    EXPECT_EQ(ReadU32(Hand(h, kIndex)), 3u);
    EXPECT_EQ(int32_t(ReadU32(Hand(h, kSide))), -2);
    EXPECT_EQ(ReadF32(Hand(h, kWidth)), -1.0f);  // flipped three times
  }
  for (uint32_t t = 0; t < 30; ++t) EXPECT_EQ(ReadU32(kSetupPlayer + 4580 + 4 * t), 0u) << t;
  for (uint32_t offset : {2312u, 2316u, 2320u, 2324u, 8400u, 8404u, 8280u, 4380u, 4376u, 4224u, 4240u})
    EXPECT_EQ(ReadU32(kSetupPlayer + offset), 0u) << offset;
  EXPECT_EQ(ReadU32(kSetupPlayer + 8388), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kSetupPlayer + 8392), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kSetupPlayer + 4244), 0xFFFFFF00u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 4248), 1u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 4888), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kSetupPlayer + 4572), 2u);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4216), 1.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4220), 1.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4272), 6.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4292), 6.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4300), 7.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4412), 8.0f);
  EXPECT_EQ(ReadF32(kSetupPlayer + 4416), 9.0f);
  // Counters 0..8 and 27 cleared, the others kept.
  for (uint32_t k = 0; k < 28; ++k)
    EXPECT_EQ(ReadU32(kSetupStats + 4 * k), k <= 8 || k == 27 ? 0u : 100 + k) << k;
  // Both buffers in a one-player game, from pool 1.
  ASSERT_EQ(allocations_->count(), 2u);
  EXPECT_EQ(allocations_->calls[0].r[1], 1u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 2328), 0x48000300u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 2332), 0x48000500u);
}

TEST_F(HeldItemStageSetupTest, SecondBufferOnlyInAOnePlayerGame) {
  players_ = 2;
  // The marker shows that with two players the second pointer is left as it was, not cleared.
  WriteU32(kSetupPlayer + 2332, 0x12345678);
  Call(slots::HeldItemStageSetupB);
  EXPECT_EQ(allocations_->count(), 1u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 2328), 0x48000300u);
  EXPECT_EQ(ReadU32(kSetupPlayer + 2332), 0x12345678u);
}

}  // namespace
}  // namespace tb::test
