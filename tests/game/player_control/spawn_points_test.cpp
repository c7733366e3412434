/*
 * Checks how a player is set up at spawn and how a spawn pad is chosen. The bench lays out up to
 * four player records, their bodies and a table of pad pointers in guest memory, and scripts both
 * random sources. A pick starts after a random pad, walks the table with wrap-around and refuses
 * pads close to other players, first by a strict distance, then by a looser one, and finally falls
 * back to a random pad. The pad last tested stays in the player's record, apart from the pad
 * returned.
 */
#include <cmath>
#include <deque>

#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/player_life.h"
#include "player_control/spawn_points.h"
#include "players/record_words.h"
#include "players/profile_progress.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"

namespace tb::test {
namespace {

using namespace tb::life;

// Spaced 0x4000 bytes apart, well beyond the highest offset used here, 8527, so filling one record
// cannot reach the next.
constexpr uint32_t kSpawnRecords[4] = {0x4E300000, 0x4E304000, 0x4E308000, 0x4E30C000};
constexpr uint32_t kSpawnBodies = 0x4E310000;  // 64 bytes each
constexpr uint32_t kSpawnPadRecords = 0x4E320000;
// Guest addresses of the two distance limits, not the limits themselves; SetUp stores 10 and 4
// there.
constexpr uint32_t kStrict = 0x8200371C, kLoose = 0x82000B80;

class SpawnPointsBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kStrict, 10.0f);
    WriteF32(kLoose, 4.0f);
    // The doubles read the bench's members at each call, so a test can change the player count or
    // the draw between picks.
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kControlPlayerIndex); });
    crt_rand_ = &Double(slots::CrtRand, [this](PPCContext& c, uint8_t*) { c.r3.u64 = crt_draw_; });
    // Unlike the CrtRand double, which repeats one value, this one consumes a queue, so a test
    // must supply as many draws as the routine takes.
    random_ = &Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws_); });
  }

  // Players 0 .. n-1, `me` current; each body at the given (x, z) or none.
  void Players(uint32_t n, uint32_t me) {
    players_ = n;
    for (uint32_t i = 0; i < n; ++i) {
      PlayerRecordBuilder b(base(), kSpawnRecords[i]);
      b.Slot(i);
      if (i == me) b.Current();
    }
  }
  // A body keeps x, height and z at +12, +16 and +20; the player's record points to it at 428.
  void BodyAt(uint32_t player, float x, float z) {
    const uint32_t body = kSpawnBodies + 64 * player;
    WriteF32(body + 12, x);
    WriteF32(body + 16, 99.0f);  // height plays no part
    WriteF32(body + 20, z);
    WriteU32(kSpawnRecords[player] + 428, body);
  }
  // Pads i at (10 i, -, 0).
  void Pads(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      WriteF32(kSpawnPadRecords + kPadRecordBytes * i, 10.0f * static_cast<float>(i));
      WriteF32(kSpawnPadRecords + kPadRecordBytes * i + 8, 0.0f);
      // Pointers stop at the table's capacity, but the count below is stored uncapped. That lets a
      // test claim more pads than the table can hold.
      if (i < kSpawnPadCapacity) WriteU32(kSpawnPads + 4 * i, kSpawnPadRecords + kPadRecordBytes * i);
    }
    WriteU32(kSpawnPadCount, count);
  }
  int32_t Pick() { return Call(slots::PlayerSpawnPointPick).s32(); }
  int32_t LastTried(uint32_t player = 0) const { return static_cast<int32_t>(ReadU32(kSpawnRecords[player] + 8288)); }

  uint32_t players_ = 1, crt_draw_ = 0;
  std::deque<uint32_t> draws_;
  CallRecorder *crt_rand_, *random_;
};

TEST_F(SpawnPointsBench, SpawnSetupGivesALivingPlayerIdleTimersAndTheStartValues) {
  Players(1, 0);
  // Fills all but the first 100 bytes with a pattern, so fields the setup must leave alone can be
  // told from those it writes.
  for (uint32_t k = 100; k < 8528; ++k) WriteU8(kSpawnRecords[0] + k, 0xAB);
  WriteF32(0x820019B4, -1.0f);  // idle
  WriteF32(0x82003AF0, 5.0f);
  WriteF32(0x820036C4, 360.0f);
  WriteF32(0x82003864, 0.75f);
  auto& get_layout = Double(slots::GetPlayerControlLayout);
  auto& set_layout = Double(slots::SetCurrentPlayerControlLayout);
  Call(slots::PlayerSpawnSetup);

  const RecordWords p{base(), kSpawnRecords[0]};
  EXPECT_EQ(p.s(480), 0);
  EXPECT_EQ(p.f(484), 1.0f);
  EXPECT_EQ(p.f(488), 0.0f);
  for (uint32_t at : {508u, 512u, 684u, 688u, 1288u, 1292u}) EXPECT_EQ(p.f(at), -1.0f) << at;
  // 2 is also the upper end of the range ChangeStanceLevel clamps this word to.
  EXPECT_EQ(p.s(416), 2);
  EXPECT_EQ(p.s(8316), 2);
  EXPECT_EQ(p.f(612), 5.0f);
  // The sum of the two constants above, 360 + 5.
  EXPECT_EQ(p.f(616), 365.0f);
  EXPECT_EQ(p.f(8256), 0.75f);
  EXPECT_EQ(p.s(576), -1);
  EXPECT_EQ(p.s(592), -1);
  EXPECT_EQ(p.s(648), 0);  // no ticks of full forward yet
  EXPECT_EQ(p.f(420), 0.0f);
  EXPECT_EQ(p.f(424), 0.0f);
  for (uint32_t at = 1296; at <= 1316; at += 4) EXPECT_EQ(p.s(at), 255) << at;
  EXPECT_EQ(p.s(1280), 255);
  EXPECT_EQ(p.f(1284), 0.0f);
  EXPECT_EQ(ReadU16(kSpawnRecords[0] + 8324), 0xFFFFu);
  EXPECT_EQ(ReadU16(kSpawnRecords[0] + 8326), 0xABABu);  // a half-word field only
  EXPECT_EQ(ReadU8(kSpawnRecords[0] + 8520), 0u);
  EXPECT_EQ(ReadU8(kSpawnRecords[0] + 8521), 0xABu);     // the team byte only
  EXPECT_EQ(p.s(8524), 8);
  EXPECT_EQ(p.u(428), 0xABABABABu);  // the body stays
  EXPECT_EQ(p.u(8288), 0xABABABABu);  // as does the spawn index last tried
  EXPECT_EQ(get_layout.count(), 0u);  // one player: the layout is left alone
  EXPECT_EQ(set_layout.count(), 0u);
}

// With more than one player, the current index is looked up and the answer applied: player 1 of
// two gets 41, player 3 of four gets 43.
TEST_F(SpawnPointsBench, SpawnSetupAppliesTheSlotsControlLayoutWithSeveralPlayers) {
  for (uint32_t n : {2u, 4u}) {
    Players(n, n - 1);
    // r3 carries both the first argument and the result, so the argument is read before it is
    // overwritten.
    auto& get_layout = Double(slots::GetPlayerControlLayout, [](PPCContext& c, uint8_t*) { c.r3.u64 = 40 + c.r3.u32; });
    auto& set_layout = Double(slots::SetCurrentPlayerControlLayout);
    Call(slots::PlayerSpawnSetup);
    ASSERT_EQ(get_layout.count(), 1u);
    EXPECT_EQ(get_layout.last().r[0], n - 1);
    ASSERT_EQ(set_layout.count(), 1u);
    EXPECT_EQ(set_layout.last().r[0], 40 + n - 1);
    EXPECT_EQ(RecordWords({base(), kSpawnRecords[n - 1]}).f(484), 1.0f);
  }
}

TEST_F(SpawnPointsBench, SpawnPadAccessorsAnswerOnlyThePadsTheTableHolds) {
  struct Case {
    uint32_t count;
    int32_t index;
    bool pad;
  };
  // An index must lie below both the count and the table's 27 places. With a count of 30, index 26
  // still answers but 27 gives 0, while the count accessor keeps reporting 30.
  const Case cases[] = {{3, 0, true}, {3, 2, true}, {3, 3, false}, {3, -1, false},
                        {0, 0, false}, {30, 26, true}, {30, 27, false}};
  for (const Case& k : cases) {
    Pads(k.count);
    // An accessor that checked only the count would return this marker for index 27 instead of 0.
    WriteU32(kSpawnPads + 4 * kSpawnPadCapacity, 0xDEADBEEF);  // the word after the table
    const uint32_t want = k.pad ? kSpawnPadRecords + kPadRecordBytes * static_cast<uint32_t>(k.index) : 0;
    EXPECT_EQ(Call(slots::GetSpawnPad, {static_cast<uint32_t>(k.index)}).u32(), want) << k.count << " " << k.index;
    EXPECT_EQ(Call(slots::GetSpawnPadCount).u32(), k.count);
  }
}

TEST_F(SpawnPointsBench, OnePlayerTakesThePadAfterTheRandomStart) {
  Players(1, 0);
  BodyAt(0, 10.0f, 0.0f);  // its own body on pad 1 never counts
  Pads(4);
  crt_draw_ = 32766;  // 32766 mod 4 = 2
  EXPECT_EQ(Pick(), 3);
  EXPECT_EQ(LastTried(), 3);
  crt_draw_ = 7;  // 3: the walk wraps to pad 0
  EXPECT_EQ(Pick(), 0);
  // RandomInt belongs to the last fallback, so a pick that finds a pad must not touch it.
  EXPECT_EQ(random_->count(), 0u);
}

// Refusal needs a distance strictly below the limit. A body at x 8 blocks pad 1, 2 away, but not
// pad 2, 12 away; a body at x 0 is exactly 10 from pad 1 and does not block it.
TEST_F(SpawnPointsBench, PadsNearOtherPlayersAreRefusedStrictlyThenLoosely) {
  struct Case {
    const char* what;
    uint32_t players, me;
    float bodies[4][2];  // x, z; NaN: no body
    int32_t want, last_tried;
  };
  const float none = NAN;
  // In the loose case the bodies at 7 and 25 lie 3, 5, 5 and 7 from their nearest pads 1, 2, 3 and
  // 0, so the strict pass refuses all four. At limit 4 only pad 1 is still refused, which makes
  // pad 2 the answer.
  const Case cases[] = {
      // Pads at x = 0, 10, 20, 30; random start 0, so pads 1, 2, 3, 0 in turn.
      {"pad 1 taken", 2, 0, {{none, 0}, {8, 0}}, 2, 2},
      {"exactly the strict distance", 2, 0, {{none, 0}, {0, 0}}, 1, 1},  // 10 from pad 1
      {"the other has no body", 2, 0, {{none, 0}, {none, 0}}, 1, 1},
      // Every pad within 10 of someone; pad 1 also within 4, pad 2 not: the second pass
      // starts after pad 0, where the first stopped, and takes pad 2.
      {"loose pass", 3, 0, {{none, 0}, {7, 0}, {25, 0}}, 2, 2},
      {"four players, me 2", 4, 2, {{0, 0}, {10, 0}, {none, 0}, {20, 0}}, 3, 3},
      {"dx and dz both count", 2, 1, {{10, 6}, {none, 0}}, 2, 2},  // pad 1 at 6 < 10
  };
  for (const Case& k : cases) {
    Players(k.players, k.me);
    for (uint32_t i = 0; i < k.players; ++i)
      if (!std::isnan(k.bodies[i][0])) BodyAt(i, k.bodies[i][0], k.bodies[i][1]);
    Pads(4);
    crt_draw_ = 0;
    EXPECT_EQ(Pick(), k.want) << k.what;
    EXPECT_EQ(LastTried(k.me), k.last_tried) << k.what;
    EXPECT_EQ(random_->count(), 0u) << k.what;
  }
}

TEST_F(SpawnPointsBench, EveryPadTakenFallsBackToARandomPad) {
  for (uint32_t pads : {1u, 4u}) {
    Players(2, 0);
    Pads(pads);
    BodyAt(1, 1.0f, 0.0f);
    // The second player stands on every pad's spot.
    for (uint32_t i = 0; i < pads; ++i) WriteF32(kSpawnPadRecords + kPadRecordBytes * i, 1.0f);
    crt_draw_ = 2;
    // The combined draw has its top bit set and must be divided as unsigned: modulo 4 it gives 3,
    // where a signed remainder would be -1.
    draws_ = {1, 0x40000001};  // (0x40000001 << 1) + 1 = 0x80000003
    // The recorder keeps counting across both rounds, so only the difference belongs to this pick.
    const uint32_t before = static_cast<uint32_t>(random_->count());
    EXPECT_EQ(Pick(), static_cast<int32_t>(0x80000003u % pads)) << pads;
    // For four pads this is 2 while the pick is 3: the fallback does not store its choice as the
    // pad last tried.
    EXPECT_EQ(LastTried(), static_cast<int32_t>(2 % pads)) << pads;  // the random start, tested last
    EXPECT_EQ(random_->count() - before, 2u);
  }
}

// A zero count has to return before the random start is taken modulo the count, which would divide
// by zero; the index last tried also stays as it was.
TEST_F(SpawnPointsBench, NoSpawnPadsGivesPadZeroWithoutADraw) {
  Players(2, 0);
  Pads(0);
  WriteU32(kSpawnRecords[0] + 8288, 5);
  EXPECT_EQ(Pick(), 0);
  EXPECT_EQ(LastTried(), 5);
  EXPECT_EQ(crt_rand_->count(), 0u);
}

TEST_F(SpawnPointsBench, ACountPastTheTableChoosesAmongItsPlacesOnly) {
  Players(1, 0);
  // Only 27 of these 40 pads have a pointer. Reducing modulo 40 would turn the draw of 26 into
  // place 27, past the table.
  Pads(40);
  crt_draw_ = 26;  // mod 27: the last place; the next is place 0
  EXPECT_EQ(Pick(), 0);
  crt_draw_ = 25;
  EXPECT_EQ(Pick(), 26);
}

}  // namespace
}  // namespace tb::test
