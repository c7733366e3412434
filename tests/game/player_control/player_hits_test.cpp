/*
 * Drives the guest routines for hits, deaths and hits received over the network on records of up
 * to four players, and checks health, armour, timers, kill counters and the calls they make. The
 * bench replaces sound, rumble, menus and network calls with doubles, many of which only record.
 * The hit works on the current player, so Players has to build the records and choose the victim
 * before Hit is called. Routines that deal with the killer switch the current player for a while;
 * order_ logs each switch and notice, so tests can check for whom a notice ran and that the victim
 * is current again afterwards.
 */
#include <cmath>
#include <limits>

#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "front_end_setup/front_end_setup.h"
#include "game_hooks/game_hooks.h"
#include "tb_pch.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_view.h"
#include "player_control/player_life.h"
#include "player_control/kill_notices.h"
#include "player_control/inventory.h"
#include "player_control/pad_response.h"
#include "player_control/player_hits.h"
#include "player_control/player_update.h"
#include "player_control/hit_effects.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_audio/game_audio.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

using namespace life;

constexpr uint32_t kHitRecords[4] = {0x40400000, 0x40410000, 0x40420000, 0x40430000};

class PlayerHitsBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConst3264, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kFullTurnDegrees, 360.0f);
    WriteF32(kRadiansToDegrees, 1.0f);  // the hit direction's angle comes in degrees here
    WriteF32(kConst30A0, 45.0f);
    WriteF32(kFacingHigh, 315.0f);
    WriteU32(kEffectsBankWord, 0x7777);
    WriteU32(kAudioEngineRecordWord, 0x6666);
    // The player selection and counts as the menu code keeps them.
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t* b) {
      // The count follows the record addresses in guest memory, so it agrees with the players a
      // test has built.
      uint32_t n = 0;
      for (uint32_t i = 0; i < 4; ++i) n += PlayerRecordAddress(b, i) != 0;
      c.r3.u64 = n;
    });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kControlPlayerIndex); });
    // Record, index and statistics words change together, because routines read the current player
    // through all three. A switch that left one behind would mix two players' data.
    select_ = &Double(slots::SelectCurrentPlayer, [this](PPCContext& c, uint8_t* b) {
      const uint32_t i = c.r3.u32;
      Store32(b, kCurrentPlayerWord, PlayerRecordAddress(b, i));
      Store32(b, kControlPlayerIndex, i);
      Store32(b, kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * i);
      order_.push_back("select " + std::to_string(i));
    });
    // The offset of 10 keeps user indices apart from player indices: a rumble sent to 10 shows
    // that player 0's index was converted first.
    Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 10; });
    // The angle the hit comes from, in degrees for this bench: (x, z) = (a, -).
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = c.f1.f64; });
    rumble_ = &Double(slots::PadRumble);
    rings_ = &Double(slots::BuildMenuBarMesh);
    sound_ = &Double(slots::PlaySoundAtCurrentPlayer);
    net_sound_ = &Double(slots::PlayNetworkHitSound);
    send_ = &Double(slots::PlayerHitSend);
    drop_ = &Double(slots::PlayerObjectNetEvent);
    menu_ = &Double(slots::MenuStateStep);
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_ != 0; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_; });
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_ != 0; });
    Double(slots::CurrentPlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::PlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // This one picks the state object by the current player and the next by its argument. Both
    // give player 0 the first object and anyone else the second.
    Double(slots::FindNetPlayerStateForCurrentPlayer, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = Load32(b, kControlPlayerIndex) == 0 ? 0x40500000u : 0x40510000u;
    });
    Double(slots::FindNetPlayerStateForPlayer,
           [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 0x40500000u : 0x40510000u; });
    Double(slots::PlayerHasItem19, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetSessionActiveGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Each notice is logged with the player who is current when it starts, before its original may
    // run. Name and slot are captured by value because the double is called long after the loop
    // variables are gone.
    for (auto* slot : SlotList{&slots::DeathCountNotice, &slots::SelfKillNotice, &slots::AnnouncePlayerEvent,
                       &slots::CarrierKillCount}) {
      const std::string name = slot->name();
      Double(*slot, [this, name, slot](PPCContext& c, uint8_t* b) {
        order_.push_back(name + " " + std::to_string(Load32(b, kControlPlayerIndex)));
        if (real_notices_) slot->CallOriginal(c, b);
      });
    }
    // The count goes up even when the original is switched off; by default the real death runs, so
    // death_state changes as well.
    Double(slots::PlayerDeath, [this](PPCContext& c, uint8_t* b) {
      ++deaths_;
      if (real_death_) slots::PlayerDeath.CallOriginal(c, b);
    });
  }

  // Players 0 .. n-1, each with full health, no armour and unit divisors;
  // `current` is the victim.
  void Players(uint32_t n, uint32_t current = 0) {
    for (uint32_t i = 0; i < n; ++i) {
      PlayerRecordBuilder builder(base(), kHitRecords[i]);
      builder.Slot(i);
      if (i == current) builder.Current();
      // A negative tint timer means that no hit is being shown. With one player a timer of zero
      // already makes the next hit ignored, so this line is what lets the first hit count.
      P(i).hit_tint_timer = -1.0f;
      // The divisor at 8380 applies to damage that reaches the health and the one at 8384 to
      // damage taken by the armour. The statistics hold a separate factor for all damage.
      WriteF32(kHitRecords[i] + 8380, 1.0f);
      WriteF32(kHitRecords[i] + 8384, 1.0f);
      WriteF32(Stats(i) + kStatDamageScale, 1.0f);
    }
  }
  PlayerRecord& P(uint32_t i) { return View<PlayerRecord>(base(), kHitRecords[i]); }
  static uint32_t Stats(uint32_t i) { return kPlayerStatsRecords + kPlayerStatsRecordSize * i; }
  // Each killer's statistics hold a row of 32-bit counters indexed by victim, so a player's own
  // index counts self kills.
  uint32_t Kills(uint32_t killer, uint32_t victim) { return ReadU32(Stats(killer) + kStatKillsOf + 4 * victim); }
  // f1 damage, f2/f3 direction, r6 attacker, r7 armour flag.
  void Hit(float damage, int32_t attacker, uint32_t armour_flag = 1, float x = 0.0f, float z = 0.0f) {
    // The attacker is passed as a 32-bit word, so -1 arrives as 0xFFFFFFFF; tests use it for a hit
    // that no player dealt.
    Call(slots::PlayerTakeHit, {0, 0, 0, static_cast<uint32_t>(attacker), armour_flag}, {damage, x, z});
  }

  CallRecorder *select_, *rumble_, *rings_, *sound_, *net_sound_, *send_, *drop_, *menu_;
  std::vector<std::string> order_;
  uint32_t game_type_ = 0, net_mode_ = 0;
  int deaths_ = 0;
  bool real_death_ = true;
  bool real_notices_ = false;
};

TEST_F(PlayerHitsBench, ArmourTakesTheDamageFirstThenTheHealth) {
  struct Case {
    uint32_t flag;
    float armour, armour_divisor, health_divisor, damage;
    float health_after, armour_after, armour_divisor_after;
  };
  // In the second case 1 / 2 = 0.5 equals the armour, so nothing is left over and the divisor
  // stays 2. In the third the armour runs out with damage left: 1 - 0.25 / 2 = 0.875, halved to
  // 0.4375, leaves a health of 0.5625, and the armour divisor goes back to 1.
  const Case cases[] = {
      {1, 0.0f, 1.0f, 1.0f, 0.25f, 0.75f, 0.0f, 1.0f},   // no armour: all of it reaches the health
      {1, 0.5f, 2.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f},     // armour exactly covering: health untouched
      {1, 0.25f, 2.0f, 2.0f, 1.0f, 0.5625f, 0.0f, 1.0f}, // used up: d - a / div = 0.875, / 2
      {0, 0.5f, 1.0f, 4.0f, 1.0f, 0.75f, 0.5f, 1.0f},    // no armour flag: the armour stays
  };
  for (const Case& k : cases) {
    // The records are rebuilt for each case because the last hit left the tint timer at zero, and
    // with a single player the next hit would then be ignored.
    Players(1);
    P(0).armour = k.armour;
    WriteF32(kHitRecords[0] + 8384, k.armour_divisor);
    WriteF32(kHitRecords[0] + 8380, k.health_divisor);
    Hit(k.damage, -1, k.flag);
    EXPECT_FLOAT_EQ(P(0).health, k.health_after) << k.damage << " " << k.armour;
    EXPECT_FLOAT_EQ(P(0).armour, k.armour_after) << k.damage << " " << k.armour;
    EXPECT_FLOAT_EQ(ReadF32(kHitRecords[0] + 8384), k.armour_divisor_after);
    // The values from before the hit are kept beside the new ones, and both timers start at zero.
    EXPECT_FLOAT_EQ(P(0).health_before, 1.0f);
    EXPECT_FLOAT_EQ(P(0).armour_before, k.armour);
    EXPECT_FLOAT_EQ(P(0).hit_tint_timer, 0.0f);
    EXPECT_FLOAT_EQ(P(0).hit_display_timer, 0.0f);
  }
  EXPECT_EQ(deaths_, 0);
  EXPECT_EQ(sound_->count(), 4u);
  const RecordedCall& s = sound_->last();
  EXPECT_EQ((std::array<uint64_t, 6>{s.r[0], s.r[1], s.r[2], s.r[3], s.r[4], s.r[5]}),
            (std::array<uint64_t, 6>{0x6666, 68, 0, 0x7777, kHitSourceName, 10084}));
  EXPECT_EQ(rumble_->last().r[0], 10u);
  EXPECT_DOUBLE_EQ(rumble_->last().f[0], 0.5);
}

// Two factors apply in turn: 1 x 0.5 from the statistics, halved again in the alternate mode,
// takes 0.25 from the health.
TEST_F(PlayerHitsBench, DamageIsScaledByTheStatisticsAndTheAlternateMode) {
  Players(1);
  WriteF32(Stats(0) + kStatDamageScale, 0.5f);
  WriteU32(kAltControlMode, 1);
  Hit(1.0f, -1, 0);
  EXPECT_FLOAT_EQ(P(0).health, 0.75f);
}

// The number of rumbles shows where a hit is dropped. Invulnerable or dead players and a pending
// game state change end it before the rumble, the other conditions after it. In no case do health,
// push or sound change.
TEST_F(PlayerHitsBench, IgnoredHitsLeaveHealthAloneButSomeStillRumble) {
  struct Case {
    const char* name;
    uint32_t players;
    std::function<void()> setup;
    size_t rumbles;
  };
  const Case cases[] = {
      {"invulnerable", 1, [this] { WriteU8(kHitRecords[0] + 4998, 1); }, 0},
      {"dead", 1, [this] { P(0).death_state = 1; }, 0},
      {"script latch", 1, [this] { WriteU32(kAiLatchWordA, 1); }, 1},
      {"hit shown, one player", 1, [this] { P(0).hit_tint_timer = 0.0f; }, 1},
      {"hit running, two players", 2, [this] { P(0).hit_tint_timer = 3.0f; }, 1},
      {"menu state 5", 1, [this] { P(0).menu_state = 5; }, 1},
      {"menu state 12", 1, [this] { P(0).menu_state = 12; }, 1},
      {"game state change", 2, [this] { WriteU32(kGameStateChangeB, 90); }, 0},
  };
  for (const Case& k : cases) {
    Players(k.players);
    // Players does not write these two global words, so they are cleared here; otherwise one
    // case's latch or state change would block the hits after it.
    WriteU32(kAiLatchWordA, 0);
    WriteU32(kGameStateChangeB, 0);
    // The recorders keep counting through the whole test, so each case is measured from its own
    // starting point.
    const size_t rumbles = rumble_->count(), sounds = sound_->count();
    k.setup();
    Hit(0.5f, -1, 1, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(P(0).health, 1.0f) << k.name;
    EXPECT_FLOAT_EQ(P(0).alternate_a[0], 0.0f) << k.name;
    EXPECT_EQ(rumble_->count() - rumbles, k.rumbles) << k.name;
    EXPECT_EQ(sound_->count(), sounds) << k.name;
  }
}

TEST_F(PlayerHitsBench, OpenMenuRebuildsTheRingsWithTheValuesBeforeEvenAnIgnoredHit) {
  Players(1);
  P(0).armour = 0.25f;
  P(0).menu_state = 12;
  Hit(0.5f, -1);
  // One call builds the armour ring with 0.25 and direction 1, the other the health ring with 1.0
  // and direction -1. Both come before the hit is dropped for menu state 12.
  ASSERT_EQ(rings_->count(), 2u);
  EXPECT_EQ(rings_->calls[0].r[0], kHitRecords[0] + 5000);
  EXPECT_EQ(rings_->calls[0].r[1], 46u);
  EXPECT_EQ(rings_->calls[0].r[2], 1u);
  EXPECT_DOUBLE_EQ(rings_->calls[0].f[0], 0.25);
  EXPECT_EQ(rings_->calls[1].r[0], kHitRecords[0] + 6288);
  // Only the low 32 bits are compared, so the check does not depend on how the register's upper
  // half was filled for -1.
  EXPECT_EQ(static_cast<uint32_t>(rings_->calls[1].r[2]), 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(rings_->calls[1].f[0], 1.0);
  EXPECT_FLOAT_EQ(P(0).health, 1.0f);
}

// The first hit sets the tint timer to zero, which with two players still lets another through: 1
// - 0.25 - 0.25 = 0.5. The push is twice the direction, (2, -1), and a second push on top would
// have made it (4, -2).
TEST_F(PlayerHitsBench, SameFrameHitsCountWithTwoPlayersButOnlyTheFirstPushes) {
  Players(2);
  Hit(0.25f, 1, 1, 1.0f, -0.5f);
  Hit(0.25f, 1, 1, 1.0f, -0.5f);
  EXPECT_FLOAT_EQ(P(0).health, 0.5f);
  EXPECT_FLOAT_EQ(P(0).alternate_a[0], 2.0f);
  EXPECT_FLOAT_EQ(P(0).alternate_a[2], -1.0f);
}

TEST_F(PlayerHitsBench, FacingHitsCountForTheAttackerOnly) {
  // r = 360 - angle; the victim's yaw 10 against angles 350 (t = 0) and 180 (t = 170).
  Players(2);
  // The first hit gives r = 360 - 350 = 10, equal to the yaw, so the difference is 0. The second
  // gives 180 - 10 = 170, which lies between the 45 and 315 written in SetUp and is not counted.
  P(0).yaw = 10.0f;
  Hit(0.1f, 1, 1, 350.0f, 0.0f);
  // With the timer reset the second hit is a first hit again, so its missing count comes from the
  // angle and not from arriving in the same frame.
  P(0).hit_tint_timer = -1.0f;
  Hit(0.1f, 1, 1, 180.0f, 0.0f);
  EXPECT_EQ(ReadU32(Stats(1) + kStatFacingHits), 1u);
  EXPECT_EQ(ReadU32(Stats(0) + kStatFacingHits), 0u);
}

// The victim's notice runs while the victim is still current, then the killer is selected for the
// announcement, and the victim is selected again at the end. The last two players are used in each
// round, so killer and victim are a new pair every time.
TEST_F(PlayerHitsBench, KillInAGameOfSeveralPlayersNotifiesBothAndCountsTheKill) {
  for (uint32_t n : {2u, 3u, 4u}) {
    Players(n, n - 1);
    order_.clear();
    const uint32_t victim = n - 1, killer = n - 2;
    // Players sets only the damage scale in the statistics, so the kill counter is compared with
    // its value from before the hit.
    const uint32_t before = Kills(killer, victim);
    Hit(2.0f, static_cast<int32_t>(killer));
    EXPECT_EQ(order_, (std::vector<std::string>{"DeathCountNotice " + std::to_string(victim),
                                                "select " + std::to_string(killer),
                                                "AnnouncePlayerEvent " + std::to_string(killer),
                                                "select " + std::to_string(victim)}))
        << n;
    EXPECT_EQ(Kills(killer, victim), before + 1) << n;
    // Index and record word must both be back on the victim, because code running after the hit
    // goes on with the current player.
    EXPECT_EQ(ReadU32(kControlPlayerIndex), victim);
    EXPECT_EQ(ReadU32(kCurrentPlayerWord), kHitRecords[victim]);
    EXPECT_EQ(P(victim).death_state, 1);
  }
  // The recorder is not reset between rounds, so three calls mean one for each kill.
  EXPECT_EQ(drop_->count(), 3u);
}

TEST_F(PlayerHitsBench, SelfKillAndCarrierKill) {
  Players(2, 1);
  Hit(2.0f, 1);
  // When attacker and victim are the same, the self-kill notice takes the place of both the death
  // count and the announcement. The kill is still counted, in the player's own column.
  EXPECT_EQ(order_, (std::vector<std::string>{"select 1", "SelfKillNotice 1", "select 1"}));
  EXPECT_EQ(Kills(1, 1), 1u);

  Players(2, 1);
  order_.clear();
  game_type_ = 3;
  // This replaces the bench's answer of 0. With game type 3 the carrier count then runs while the
  // killer is still selected, after the announcement and before the switch back.
  Double(slots::PlayerHasItem19, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Hit(2.0f, 0);
  EXPECT_EQ(order_, (std::vector<std::string>{"DeathCountNotice 1", "select 0", "AnnouncePlayerEvent 0",
                                              "CarrierKillCount 0", "select 1"}));
}

TEST_F(PlayerHitsBench, KillNoticesCountForTheVictimAndTheKillerInTurn) {
  // The notices now run their originals, which count for whoever is current. A wrong order of
  // switches would therefore put the counts below on the wrong player.
  real_notices_ = true;
  game_type_ = 3;
  Double(slots::PlayerHasItem19, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::GetFrameStamp, [](PPCContext& c, uint8_t*) { c.r3.u64 = 500; });
  std::vector<uint32_t> shown_for;
  Double(slots::ShowOnScreenMessage,
         [&shown_for](PPCContext&, uint8_t* b) { shown_for.push_back(Load32(b, kControlPlayerIndex)); });
  Players(3, 2);
  // The start value differs from the stamp of 500, so the later check on player 0 shows that the
  // kill wrote it.
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kHitRecords[i] + 8292, 0xFFFFFFFF);
  Hit(2.0f, 0);
  EXPECT_EQ(ReadU32(kHitRecords[2] + 8280), 1u);  // the victim's death
  EXPECT_EQ(ReadU32(Stats(0) + 28), 1u);          // the killer's kill and carrier kill
  EXPECT_EQ(ReadU32(Stats(0) + 32), 1u);
  EXPECT_EQ(ReadU32(kHitRecords[0] + 8312), 1u);
  EXPECT_EQ(ReadU32(kHitRecords[0] + 8292), 500u);
  EXPECT_EQ(ReadU32(Stats(2) + 28), 0u);
  // Messages appear first for the victim and then for the killer, matching the order of the
  // selections.
  EXPECT_EQ(shown_for, (std::vector<uint32_t>{2, 0}));
}

TEST_F(PlayerHitsBench, KillWithoutAPlayerAttackerKeepsOnlyTheVictimsSide) {
  // The first three values lie outside the four player slots, while 3 is a valid slot without a
  // player. For all of them the death and the push still happen, but no other player is selected.
  for (int32_t attacker : {-1, 4, 255, 3}) {  // 3: no such player in a two-player game
    Players(2);
    order_.clear();
    Hit(2.0f, attacker, 1, 1.0f, 0.0f);
    EXPECT_EQ(order_, (std::vector<std::string>{"DeathCountNotice 0"})) << attacker;
    EXPECT_EQ(P(0).death_state, 1) << attacker;
    EXPECT_FLOAT_EQ(P(0).alternate_a[0], 2.0f) << attacker;
  }
  // The whole table is checked, so a counter written through an attacker index that was not
  // rejected would show up wherever it landed among the four players.
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Kills(i, k), 0u);
}

TEST_F(PlayerHitsBench, OneShotGameTypeKillsWhateverTheDamage) {
  Players(2);
  game_type_ = 4;
  // The damage of 0.001 is replaced by enough to take the full health of 1 to exactly zero.
  Hit(0.001f, 1, 0);
  EXPECT_FLOAT_EQ(P(0).health, 0.0f);
  EXPECT_EQ(P(0).death_state, 1);

  // With the armour flag the used-up armour leaves d - a / div.
  Players(2);
  P(0).armour = 0.5f;
  WriteF32(kHitRecords[0] + 8384, 2.0f);
  Hit(0.001f, 1, 1);  // d = 1 + 1 = 2, then 2 - 0.25
  // The sum is 1 - (2 - 0.25) = -0.75: health below zero is kept as it is and not raised to zero.
  EXPECT_FLOAT_EQ(P(0).health, -0.75f);
}

TEST_F(PlayerHitsBench, NetworkGameSendsTheHitAndReplicatesTheKill) {
  Players(2);
  net_mode_ = 4;
  // Two player-state objects; the second, local, is player 1's.
  constexpr uint32_t kObjects[2] = {0x40500000, 0x40510000};
  WriteU32(kPlayerStateClass, 0xC1A55);
  uint32_t cursor = 0;
  // The query doubles play a list of two objects. First and Next write the current object at 12 in
  // the query record, and a zero there ends the walk.
  Double(slots::NetObjectQueryFirst, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(Load32(b, c.r3.u32), 0xC1A55u);
    EXPECT_EQ(c.r6.u32, 2u);
    cursor = 0;
    Store32(b, c.r3.u32 + 12, kObjects[0]);
  });
  Double(slots::NetObjectQueryNext, [&](PPCContext& c, uint8_t* b) {
    ++cursor;
    Store32(b, c.r3.u32 + 12, cursor < 2 ? kObjects[cursor] : 0);
  });
  // The setting names the player an object belongs to. Only the second object answers 1, so the
  // search for attacker 1 has to go past the first.
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x40510000u ? 1 : 0; });
  Double(slots::NetObjectIsLocal, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  auto& set32 = Double(slots::PropertySetInt32);
  auto& set8 = Double(slots::PropertySetInt8);
  // The victim's state object leads through this word to the record whose property at 120 is
  // written at death, so it has to be in place before the hit.
  WriteU32(0x40500000 + kNetStateRecord, 0x40520000);
  game_type_ = 2;
  Double(slots::NetSessionActiveGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU8(Stats(0) + kStatNetFlagByte, 7);

  Hit(2.0f, 1, 0);
  ASSERT_EQ(set32.count(), 1u);
  // The kill is written to the killer's object, in the counter for victim 0. The setter is a
  // double, so the test reads its arguments and not memory.
  EXPECT_EQ(set32.last().r[0], kObjects[1] + kNetStateKillsOf + 0);
  EXPECT_EQ(set32.last().r[1], 1u);
  EXPECT_EQ(ReadU8(0x40500000 + kNetStateDead), 1);
  EXPECT_EQ(ReadU8(Stats(0) + kStatNetFlagByte), 0);
  EXPECT_EQ(set8.last().r[0], 0x40520000u + 120);
  ASSERT_EQ(send_->count(), 1u);
  const RecordedCall& s = send_->last();
  EXPECT_EQ(s.r[0], kObjects[1]);
  EXPECT_EQ(s.r[1], kObjects[0]);
  EXPECT_EQ(s.r[4], 1u);
  // The health loss is sent in full: 2, although the victim had only 1 left. The second value is
  // the armour loss, zero here because the hit did not use the armour.
  EXPECT_DOUBLE_EQ(s.f[0], 2.0);
  EXPECT_DOUBLE_EQ(s.f[1], 0.0);

  // A hit without a player attacker sends no attacker object.
  Players(2);
  Hit(0.1f, -1, 0);
  EXPECT_EQ(send_->last().r[0], 0u);
  EXPECT_EQ(send_->last().r[4], 0u);
}

TEST_F(PlayerHitsBench, DeathKeepsThePlaceStopsTheHandsAndTimesTheLife) {
  Players(1);
  PlayerRecord& p = P(0);
  p.floor_triangle = 0x1234;
  p.position[0] = 5.0f;
  p.yaw = 33.0f;
  p.pitch = -4.0f;
  p.menu_state = 3;
  // The word at 8308 holds the stamp at which this life began. Dying at 160 gives a life of 60,
  // shorter than the 1000 on record, and 160 becomes the start of the next one.
  WriteU32(kHitRecords[0] + 8308, 100);
  WriteU32(tb::kFrameStamp, 160);
  WriteU32(Stats(0) + kStatShortestLife, 1000);
  WriteU32(kAltControlRecord, 0x4444);
  Call(slots::PlayerDeath);
  EXPECT_EQ(p.death_state, 1);
  EXPECT_EQ(ReadU32(kPlayerDiedFlag), 1u);
  EXPECT_EQ(ReadU32(kHitRecords[0] + 1372), 0x1234u);
  EXPECT_FLOAT_EQ(ReadF32(kHitRecords[0] + 1376), 5.0f);
  EXPECT_FLOAT_EQ(p.death_yaw, 33.0f);
  EXPECT_FLOAT_EQ(p.death_pitch, -4.0f);
  EXPECT_EQ(ReadU32(kAltDeathWord), 1u);
  EXPECT_EQ(menu_->last().r[0], 1u);
  EXPECT_EQ(menu_->last().r[1], 0u);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    EXPECT_EQ(p.hands[hand].queued_state, 5);
    EXPECT_EQ(p.hands[hand].target_item, 0u);
  }
  EXPECT_EQ(ReadU32(Stats(0) + kStatShortestLife), 60u);
  EXPECT_EQ(ReadU32(kHitRecords[0] + 8308), 160u);

  // A longer life keeps the shortest; a second death does nothing.
  WriteU32(tb::kFrameStamp, 900);
  // Only this death is made possible by clearing the state; it lasts 900 - 160 = 740 and leaves
  // the 60 alone. The call at 905 finds the player dead, so the stamp stays 900.
  p.death_state = 0;
  Call(slots::PlayerDeath);
  EXPECT_EQ(ReadU32(Stats(0) + kStatShortestLife), 60u);
  WriteU32(tb::kFrameStamp, 905);
  Call(slots::PlayerDeath);
  EXPECT_EQ(ReadU32(kHitRecords[0] + 8308), 900u);
}

TEST_F(PlayerHitsBench, DeathMovesTheOpenMenuOnOnlyWhereNoPadPressIsNeeded) {
  // The bench only records this step, so the original is put back to let the menu state really
  // change.
  Double(slots::MenuStateStep, [](PPCContext& c, uint8_t* b) { slots::MenuStateStep.CallOriginal(c, b); });
  const std::pair<int32_t, int32_t> cases[] = {{1, 9}, {3, 7}, {6, 6}, {9, 9}};
  for (const auto& [from, to] : cases) {
    Players(1);
    P(0).menu_state = from;
    Call(slots::PlayerDeath);
    EXPECT_EQ(P(0).menu_state, to) << from;
    EXPECT_EQ(P(0).death_state, 1);
  }
}

TEST_F(PlayerHitsBench, HitFromAnAngleReachesTheHitWithItsAttackerAndArmourFlag) {
  Players(2);
  P(0).armour = 0.25f;
  P(0).yaw = 270.0f;  // r = 360 - 90: facing the hit
  // Unlike the other tests this one uses real angles, so both the factor and the angle double are
  // replaced. The angle pi / 2 becomes the direction (1, 0), which comes back as 90 degrees and
  // matches a yaw of 270.
  WriteF32(kRadiansToDegrees, 180.0f / 3.14159265f);
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::atan2(c.f1.f64, c.f2.f64); });
  Call(slots::PlayerTakeHitChecked, {0, 0, 1, 1}, {0.5, 3.14159265 / 2});
  // With unit divisors the armour takes 0.25 of the 0.5 and the health loses the rest.
  EXPECT_FLOAT_EQ(P(0).armour, 0.0f);
  EXPECT_FLOAT_EQ(P(0).health, 0.75f);
  EXPECT_NEAR(P(0).alternate_a[0], 2.0f, 1e-5f);
  EXPECT_NEAR(P(0).alternate_a[2], 0.0f, 1e-5f);
  EXPECT_EQ(ReadU32(Stats(1) + kStatFacingHits), 1u);
}

TEST_F(PlayerHitsBench, NetworkHitAppliesTheLossesToTheVictimAndRestoresTheCurrentPlayer) {
  Players(4, 2);
  net_mode_ = 4;
  P(3).armour = 0.5f;
  // The losses arrive already split, 0.25 for the health and 0.125 for the armour, followed by the
  // direction. The last integer argument counts by its low byte, so 0x100 reads as zero and the
  // victim lives.
  Call(slots::PlayerTakeNetworkHit, {0, 0, 0, 0, 3, 0x100}, {0.25, 0.125, 1.0, 0.5});
  EXPECT_FLOAT_EQ(P(3).health, 0.75f);
  EXPECT_FLOAT_EQ(P(3).armour, 0.375f);
  EXPECT_FLOAT_EQ(P(3).health_before, 1.0f);
  EXPECT_FLOAT_EQ(P(3).alternate_a[0], 2.0f);
  EXPECT_FLOAT_EQ(P(3).alternate_a[2], 1.0f);
  EXPECT_FLOAT_EQ(P(3).hit_tint_timer, 0.0f);
  EXPECT_EQ(net_sound_->last().r[5], 10138u);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), kHitRecords[2]);

  // With the flag set the victim dies although both losses are zero: health is put to 0 and the
  // death runs.
  Call(slots::PlayerTakeNetworkHit, {0, 0, 0, 0, 1, 1}, {0.0, 0.0, 0.0, 0.0});
  EXPECT_FLOAT_EQ(P(1).health, 0.0f);
  EXPECT_EQ(P(1).death_state, 1);
  EXPECT_EQ(drop_->count(), 1u);

  // Outside a running network game nothing happens.
  net_mode_ = 0;
  Call(slots::PlayerTakeNetworkHit, {0, 0, 0, 0, 0, 0}, {0.5, 0.0, 0.0, 0.0});
  EXPECT_FLOAT_EQ(P(0).health, 1.0f);
}

TEST_F(PlayerHitsBench, NetworkHitRefusesWhatNoHonestPeerSends) {
  Players(2);
  net_mode_ = 4;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    int32_t victim;
    double health, armour;
  };
  // Victims -1 and 4 lie outside the slots and 2 has no player. The other cases carry a loss that
  // is not a number, infinite, or negative, which would add health or armour. The flag is 1 in
  // each call, so one that got through would kill and show in death_state.
  const Case cases[] = {{-1, 0.1, 0.0}, {4, 0.1, 0.0}, {2, 0.1, 0.0}, {1, nan, 0.0},
                        {1, 0.1, inf}, {1, -0.5, 0.0}, {1, 0.0, -0.5}};
  LogCapture log;
  for (const Case& k : cases) {
    Call(slots::PlayerTakeNetworkHit, {0, 0, 0, 0, static_cast<uint32_t>(k.victim), 1}, {k.health, k.armour, 0, 0});
  }
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(P(i).health, 1.0f);
    EXPECT_EQ(P(i).death_state, 0);
  }
  // No selection at all means that the arguments are checked before the current player is
  // switched.
  EXPECT_EQ(select_->count(), 0u);
  EXPECT_TRUE(log.Contains("Network hit refused"));
}

TEST_F(PlayerHitsBench, PropertyByteComparesTheGettersLowByte) {
  // Any routine of the table serves as the property's getter.
  constexpr uint32_t kProperty = 0x40600000, kTable = 0x40600100;
  WriteU32(kProperty, kTable);
  // The property's first word addresses its table, and the getter is called through the entry at
  // byte 24. Because it is reached by its guest address, the function table has to be installed
  // before the calls.
  WriteU32(kTable + 24, slots::NetPlayerSettingGet.guest_address());
  uint32_t value = 0x201;
  Double(slots::NetPlayerSettingGet, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kProperty);
    c.r3.u64 = value;
  });
  InstallFunctionTable();
  // The getter returns 0x201, whose low byte 1 matches although the whole value does not; 2 then
  // fails to match.
  EXPECT_EQ(Call(slots::PropertyValueByteEquals, {kProperty, 1}).u32(), 1u);
  value = 2;
  EXPECT_EQ(Call(slots::PropertyValueByteEquals, {kProperty, 1}).u32(), 0u);
}

// The timers a hit sets are the ones the effects step starts from: both use
// the image's zero (made visible here), so the next step picks the rows.
TEST_F(PlayerHitsBench, AHitStartsTheTintAndTheDisplayOnTheNextEffectsStep) {
  // With 0.125 in place of zero, a timer started from this constant can be told from one that was
  // merely cleared.
  WriteF32(kConstA80, 0.125f);
  WriteF32(kRampOff, -1.0f);
  WriteF32(kHitIndexScale, 8.0f);
  WriteF32(kFrameStepFloat, 1.0f);
  for (auto* slot : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ChangeCurrentPlayerFlagsA, &slots::ChangeCurrentPlayerFlagsB, &slots::ChangeGameFlagBits})
    Double(*slot);
  Players(1);
  // The -7 cannot result from a health between 0 and 1 times 8, so finding 6 afterwards shows that
  // the step wrote both indices.
  P(0).hit_tint_index = -7;
  P(0).hit_display_index = -7;
  Hit(0.25f, -1, 0);
  ASSERT_FLOAT_EQ(P(0).hit_tint_timer, 0.125f);
  Call(slots::PlayerHitEffectsStep);
  EXPECT_EQ(P(0).hit_tint_index, 6);  // the health after the hit, 0.75, times 8
  EXPECT_EQ(P(0).hit_display_index, 6);
}

}  // namespace
}  // namespace tb::test
