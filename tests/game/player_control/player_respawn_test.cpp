/*
 * Runs the player's respawn and its helper routines in guest memory and checks the words they
 * leave behind. The fixture lays out one dead player's record, a body with its character, an empty
 * item pool, three spawn pads and constants that are easy to trace. Its doubles read their answers
 * from fixture members at call time, so a test can change the player count, network mode, pad pick
 * or random draws between calls. Tests then write a set-up list or single record words, call a
 * slot, and compare record fields by offset with the order and arguments kept in the call log. A
 * derived fixture lets the item routines run for real.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core_random/core_random.h"
#include "active_objects/pending_entries.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "player_control/player_view.h"
#include "player_control/spawn_points.h"
#include "player_control/view_steps.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "players/profile_progress.h"
#include "player_support/player_support.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace tb::life;

// The areas lie far apart because record fields are used past offset 8300, and lists of varying
// length must not run into a neighbour.
constexpr uint32_t kRespawnRecord = 0x40100000;
constexpr uint32_t kRespawnList = 0x40200000;
constexpr uint32_t kRespawnPool = 0x40210000;
constexpr uint32_t kRespawnPads = 0x40300000;
constexpr uint32_t kRespawnBody = 0x40400000;
constexpr uint32_t kRespawnCharacter = 0x40410000;
// An item or ammunition entry of the set-up list applies when its last word equals this value,
// which the TimedSpriteWordPick double returns. Entries ending in kRespawnSelector + 1 have to be
// skipped.
constexpr int32_t kRespawnSelector = 2;
constexpr uint32_t kPoolEntries = 6;

// The respawn with the real body stage set-up, inventory pool emptying and
// single-item giving; the spawn set-up, pad pick, floor probe, pair and
// ammunition giving and the network tests are recording doubles.
class PlayerRespawnTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The builder has to run before the write at kMissionStats + 100 further down, because it
    // fills the pointer which that write goes through.
    PlayerRecordBuilder(base(), kRespawnRecord).Slot(0).Current();
    p().s(480, 1);  // dead
    p().u(4748, kRespawnPool);
    p().s(4752, kPoolEntries);
    // A pool entry is 20 bytes long and counts as free while its first word is all ones.
    for (uint32_t i = 0; i < kPoolEntries; ++i) WriteU32(kRespawnPool + 20 * i, 0xFFFFFFFFu);
    p().u(428, kRespawnBody);
    // The character is reached in two steps: record word 428 leads to the body, and the body's
    // word 8 to the character.
    WriteU32(kRespawnBody + 8, kRespawnCharacter);
    WriteU8(kRespawnCharacter + 12, 128);
    // All thirty ammunition counts start at 9, so a zero afterwards shows that the respawn cleared
    // them.
    for (uint32_t t = 0; t < 30; ++t) p().s(4580 + 4 * t, 9);
    // These values are chosen for tracing, not realism. The eye height comes out as 2.0 * 3.0 -
    // 0.5 = 5.5, and the character's byte 128 as a level of 128 * 0.5 = 64.
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x820036CC, 1.0f / 1024.0f);  // heading scale
    WriteF32(kFullTurnRadians, 2.0f);
    WriteF32(kRadiansToDegrees, 10.0f);
    WriteF32(kFloorLevelScale, 2.0f);
    WriteF32(kConst3CDC, 7.0f);
    WriteF32(kConst3CFC, 4.0f);
    WriteF32(kConstC28, 3.0f);
    WriteF32(0x820030B0, 30.0f);    // fade duration
    WriteF32(0x820019C0, 0.5f);     // byte to level
    WriteF32(0x82003AF8, 3.0f);     // eye level factor
    WriteF32(0x82000B88, 0.5f);
    WriteString(kSetupListFormat, "unknown entry");
    WriteF32(ReadU32(kMissionStats) + 100, 2.0f);
    WriteU32(0x82F1F41C, 1234);  // frame stamp
    WriteU32(kStartItemHand0, 24);
    WriteU32(kStartItemHand1, 25);
    WriteU32(0x82F1F968, 0xFF);
    // Pad i lies at x 10 * (i + 1) and z 20 * (i + 1) in room 50 + i. Pad 1 is therefore (20, 40)
    // in room 51, and any one of these values tells which pad was used.
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t pad = kRespawnPads + 44 * i;
      WriteF32(pad, 10.0f * static_cast<float>(i + 1));
      WriteF32(pad + 8, 20.0f * static_cast<float>(i + 1));
      WriteU32(pad + 40, 50 + i);
      WriteU32(kSpawnPads + 4 * i, pad);
    }
    WriteU32(kSpawnPadCount, 3);
    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::PlayerSpawnSetup, &slots::PlayerBodyModelStep});
    // Without these doubles the real routines change the record, and their calls no longer appear
    // in the log.
    if (!real_items_) log_->Watch(*this, {&slots::GiveInventoryPair, &slots::GivePlayerAmmo, &slots::HandStartAction});
    log_->Watch(*this, slots::TimedSpriteWordPick, [](PPCContext& c, uint8_t*) { c.r3.u64 = kRespawnSelector; });
    log_->Watch(*this, slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    log_->Watch(*this, slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    log_->Watch(*this, slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_; });
    log_->Watch(*this, slots::PlayerSpawnPointPick, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pick_; });
    log_->Watch(*this, slots::AltControlProbe, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
    log_->Watch(*this, slots::SnapPointToTiles, [](PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
    // Hands out the queued draws in order and 0 once the queue is empty, so a second respawn in
    // the same test gets heading word 0 unless randoms_ is refilled.
    log_->Watch(*this, slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = randoms_.empty() ? 0 : randoms_.front();
      if (!randoms_.empty()) randoms_.erase(randoms_.begin());
    });
  }
  RecordWords p() const { return {base(), kRespawnRecord}; }
  // Stores each word as 32 bits, so -1 becomes 0xFFFFFFFF. It adds no end entry and does not wipe
  // a longer earlier list, so the caller has to supply the closing 9.
  void List(const std::vector<int32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
      WriteU32(kRespawnList + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(words[i]));
    WriteU32(kPlayerSetupListWord, kRespawnList);
  }
  bool Has(uint32_t item) { return Call(slots::PlayerHasItem, {item}).u32() != 0; }
  // Follows the same order of single-precision steps as the expected result, because the tests
  // compare for exact equality. A word of 7 gives 7 / 1024 * 2 = 0.013671875.
  static float Heading(uint32_t w) { return (static_cast<float>(w) * (1.0f / 1024.0f)) * 2.0f; }

  std::unique_ptr<CallLog> log_;
  bool real_items_ = false;
  uint32_t players_ = 2, pick_ = 1, network_ = 0, net_mode_ = 0;
  std::vector<uint32_t> randoms_ = {1, 3};  // heading word (3 << 1) + 1 = 7
};

TEST_F(PlayerRespawnTest, BringsThePlayerBackOnAPadWithTheListItemsOnly) {
  // Entries differ in length: a value record of type 3 takes 8 words and one of type 6 takes 10. A
  // wrong step over any entry would make the walk misread those after it.
  List({0, 1, kRespawnSelector,             // a pad entry: nothing here
        1, 5, -1, kRespawnSelector,         // single item
        1, 6, -1, kRespawnSelector + 1,     // another game's
        1, 7, 0, kRespawnSelector,          // a pair, even with a second code of 0
        2, 4, 60, kRespawnSelector,         // ammunition
        2, 8, 70, kRespawnSelector + 1,
        3, 0, 1, 2, 3, 4, 5, 0,             // not converted by the respawn
        4, 1, 5, 1, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9,
        7, 1, 2, 8, 0x40500000,
        -3,                                 // unknown: one word
        9});
  // Stale heights that the respawn has to replace, 376 with the floor height and 380 with 0.
  WriteF32(kRespawnRecord + 376, -9.0f);
  WriteF32(kRespawnRecord + 380, -9.0f);
  ASSERT_FALSE(Call(slots::PlayerRespawn).stopped);

  // The spawn set-up has to come before the hands are started. The filter keeps other logged calls
  // out of the comparison.
  EXPECT_EQ(log_->Only({"PlayerSpawnSetup", "HandStartAction"}),
            (std::vector<std::string>{"PlayerSpawnSetup", "HandStartAction", "HandStartAction"}));
  EXPECT_EQ(p().f(8252), 5.5f);  // the body stage set-up ran
  // The spawn set-up only records its call here, so the dead flag is cleared by respawn code
  // outside it.
  EXPECT_EQ(p().s(480), 0);
  EXPECT_EQ(p().s(1352), 1);
  EXPECT_EQ(p().s(8248), 7);
  EXPECT_EQ(p().u(4572), 2u);
  EXPECT_EQ(ReadU32(0x82F1F968), 0u);

  // Pad 1 with a heading from the two draws.
  const float h = Heading(7);
  EXPECT_EQ(log_->Count("PlayerSpawnPointPick"), 1u);
  // The floor probe is asked about the pad's own room; 51 belongs to pad 1, which pick_ names.
  EXPECT_EQ(log_->Calls("AltControlProbe").at(0).r[0], 51u);
  EXPECT_EQ(p().f(1460), 20.0f);
  // Floor height plus eye height, 7.0 in all. The body stage set-up has to run before the
  // placement, or the eye height would not be known yet.
  EXPECT_EQ(p().f(1464), 1.5f + 5.5f);
  EXPECT_EQ(p().f(1468), 40.0f);
  EXPECT_EQ(p().f(1504), 7.0f);
  EXPECT_EQ(p().f(1492), 40.0f);
  EXPECT_EQ(p().u(1456), 51u);
  EXPECT_EQ(p().u(1536), 51u);
  // The heading is stored in degrees, here with the factor 10, while 1472 and 1480 hold the facing
  // direction as (-sin, cos) of the same angle in radians.
  EXPECT_EQ(p().f(596), h * 10.0f);
  EXPECT_EQ(p().f(1472), -std::sin(h));
  EXPECT_EQ(p().f(1480), std::cos(h));
  EXPECT_EQ(p().f(1496), 3.0f);
  EXPECT_EQ(p().f(1512), 1.0f);
  EXPECT_EQ(p().f(1528), 1.0f);
  EXPECT_EQ(p().f(372), 1.5f);
  // The floor height 1.5 times the level scale 2.0. In the same way 1248 below is the x of 20
  // times 4.0.
  EXPECT_EQ(p().f(368), 3.0f);
  EXPECT_EQ(p().f(376), 1.5f) << "the ground under the spawn point";
  EXPECT_EQ(p().f(380), 0.0f);
  EXPECT_EQ(p().f(1248), 80.0f);
  EXPECT_EQ(ReadF32(kRespawnBody + 12), 20.0f);
  EXPECT_EQ(ReadU32(kRespawnBody + 24), 51u);

  // Item 1 from the body set-up is gone; only the list's items are owned.
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(Has(5));
  EXPECT_FALSE(Has(6));
  const auto pairs = log_->Calls("GiveInventoryPair");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].r[0], 7u);
  EXPECT_EQ(pairs[0].r[1], 0u);
  const auto ammo = log_->Calls("GivePlayerAmmo");
  ASSERT_EQ(ammo.size(), 1u);
  EXPECT_EQ(ammo[0].r[0], 4u);
  EXPECT_EQ(ammo[0].r[1], 60u);
  // The first and last of the thirty counts. GivePlayerAmmo is a double, so nothing is added after
  // the clearing.
  EXPECT_EQ(p().s(4580), 0);
  EXPECT_EQ(p().s(4580 + 4 * 29), 0);
  EXPECT_EQ(ReadU32(kRespawnList + 4 * 25), 1u);  // type-3 value still an integer

  EXPECT_EQ(p().f(384), 7.0f);
  EXPECT_EQ(p().f(684), 0.0f);
  // The fade runs for the 30.0 set as its duration, and the 64.0 after it is the character's byte
  // 128 times 0.5.
  EXPECT_EQ(p().f(688), 30.0f);
  EXPECT_EQ(p().f(692), 64.0f);
  EXPECT_EQ(p().f(696), 1.0f);
}

TEST_F(PlayerRespawnTest, TheRealSpawnSetupRevivesThePlayerWithItsSlotsLayout) {
  // Swaps the recording double for one that runs the real routine, so the changes to health and to
  // word 576 can be checked.
  Double(slots::PlayerSpawnSetup, [](PPCContext& c, uint8_t* b) { slots::PlayerSpawnSetup.CallOriginal(c, b); });
  Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // On entry r3 holds the player index and on return the layout, so index 0 gives 6 and a wrong
  // index would show in the value set below.
  Double(slots::GetPlayerControlLayout, [](PPCContext& c, uint8_t*) { c.r3.u64 = 6 + c.r3.u32; });
  auto& layout = Double(slots::SetCurrentPlayerControlLayout);
  p().s(480, 1);
  p().f(484, -0.5f);
  p().f(488, 0.25f);
  p().s(576, 12);
  List({9});
  ASSERT_FALSE(Call(slots::PlayerRespawn).stopped);
  EXPECT_EQ(p().s(480), 0);
  EXPECT_EQ(p().f(484), 1.0f);
  EXPECT_EQ(p().f(488), 0.0f);
  EXPECT_EQ(p().s(576), -1);
  ASSERT_EQ(layout.count(), 1u);
  EXPECT_EQ(layout.last().r[0], 6u);
}

TEST_F(PlayerRespawnTest, PlacementCases) {
  struct Case {
    uint32_t players, network, net_mode;
    int32_t pads;
    bool placed;
    uint32_t room;  // 77 = the origin's room
    uint32_t picks;
  };
  // A single player takes pad 0 without a pick, and several players ask for one. With no pads the
  // player goes to the origin, whose room comes from SnapPointToTiles. A network game in mode 2
  // leaves the position alone, but mode 2 outside a network game, the last row, places as usual.
  const Case cases[] = {
      {1, 0, 0, 3, true, 50, 0},  {2, 0, 0, 0, true, 77, 0}, {4, 0, 0, 0, true, 77, 0},
      {3, 1, 0, 3, true, 51, 1},  {2, 1, 2, 3, false, 0, 0}, {2, 0, 2, 3, true, 51, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, net " << c.network << "/" << c.net_mode << ", "
                                    << c.pads << " pads");
    log_->Clear();
    players_ = c.players;
    network_ = c.network;
    net_mode_ = c.net_mode;
    WriteU32(kSpawnPadCount, static_cast<uint32_t>(c.pads));
    // No pad and not the origin has x -5.0, so an untouched position can be told from a placed
    // one.
    p().f(1460, -5.0f);
    p().u(1456, 0);
    // A zero list word means there is no list; the respawn must still finish and place the player.
    WriteU32(kPlayerSetupListWord, 0);
    ASSERT_FALSE(Call(slots::PlayerRespawn).stopped);
    EXPECT_EQ(log_->Count("PlayerSpawnPointPick"), c.picks);
    if (!c.placed) {
      EXPECT_EQ(log_->Count("AltControlProbe"), 0u);
      EXPECT_EQ(log_->Count("RandomInt"), 0u);
      EXPECT_EQ(p().f(1460), -5.0f);
      continue;
    }
    EXPECT_EQ(log_->Count("SnapPointToTiles"), c.room == 77 ? 1u : 0u);
    EXPECT_EQ(p().u(1456), c.room);
    // Room r belongs to pad r - 50, whose x is 10 * (r - 49), so room 51 gives 20.
    EXPECT_EQ(p().f(1460), c.room == 77 ? 0.0f : 10.0f * static_cast<float>(c.room - 49));
  }
}

TEST_F(PlayerRespawnTest, HeadingWordFromTwoDraws) {
  // The word is the second draw shifted left by one plus the lowest bit of the first, kept to 32
  // bits. In the last row 0x80000000 is shifted out entirely and leaves 1. In the middle row
  // 0xFFFFFFFE must be converted as unsigned, since as a signed number it would be -2 and turn the
  // heading negative.
  const std::pair<std::vector<uint32_t>, uint32_t> cases[] = {
      {{1, 0}, 1u}, {{0, 0x7FFFFFFF}, 0xFFFFFFFEu}, {{0xFFFFFFFF, 0x80000000}, 1u}};
  for (const auto& [draws, w] : cases) {
    randoms_ = draws;
    Call(slots::PlayerRespawn);
    EXPECT_EQ(p().f(596), Heading(w) * 10.0f) << w;
  }
}

TEST_F(PlayerRespawnTest, WithoutBodyNothingIsWrittenThroughIt) {
  p().u(428, 0);
  p().f(688, -1.0f);
  Call(slots::PlayerRespawn);
  // This x is part of the record, so it is written even when there is no body to move.
  EXPECT_EQ(p().f(1328), 20.0f);
  EXPECT_EQ(p().f(688), -1.0f);
  EXPECT_EQ(ReadF32(kRespawnBody + 12), 0.0f);

  p().u(428, kRespawnBody);
  WriteU32(kRespawnBody + 8, 0);  // a body without its character keeps its fade too
  Call(slots::PlayerRespawn);
  EXPECT_EQ(p().f(688), -1.0f);
  EXPECT_EQ(ReadF32(kRespawnBody + 12), 20.0f);
}

// With two players or more the body's character is re-seated when the body
// model is there, and built when the body object has none yet (a stage's
// first set-up); without a body object nothing is built.
TEST_F(PlayerRespawnTest, BodyStageSetupByPlayerCount) {
  struct Body {
    uint32_t object, character;
  };
  for (const uint32_t players : {1u, 2u, 4u}) {
    for (const uint32_t model : {0u, 0x40600000u}) {
      for (const Body body : {Body{kRespawnBody, kRespawnCharacter}, Body{kRespawnBody, 0}, Body{0, 0}}) {
        SCOPED_TRACE(testing::Message() << players << " players, model " << model << ", body " << body.object
                                        << " of character " << body.character);
        log_->Clear();
        players_ = players;
        p().u(428, body.object);
        WriteU32(kRespawnBody + 8, body.character);
        p().u(476, model);
        // Starts at a nonzero value so that the reset to 0 can be seen.
        p().s(8312, 5);
        ASSERT_FALSE(Call(slots::PlayerBodyStageSetup).stopped);
        EXPECT_EQ(p().f(8252), 2.0f * 3.0f - 0.5f);
        EXPECT_EQ(p().s(8308), 1234);
        EXPECT_EQ(p().s(8312), 0);
        EXPECT_TRUE(Has(1));
        const auto hands = log_->Calls("HandStartAction");
        // With one player the eye height, the stamp and item 1 are still set, but neither the
        // hands nor the body model are started.
        if (players < 2) {
          EXPECT_TRUE(hands.empty());
          EXPECT_EQ(log_->Count("PlayerBodyModelStep"), 0u);
          continue;
        }
        ASSERT_EQ(hands.size(), 2u);
        // Hand 1 is started before hand 0, and each receives the item from its own start word.
        EXPECT_EQ(hands[0].r[0], 1u);
        EXPECT_EQ(hands[0].r[1], 25u);
        EXPECT_EQ(hands[1].r[0], 0u);
        EXPECT_EQ(hands[1].r[1], 24u);
        const bool built = body.object != 0 && body.character == 0;
        // The || binds tighter than the ?:, so either reason gives one call, and both together
        // still give one. A model alone is enough, even without a body object.
        EXPECT_EQ(log_->Count("PlayerBodyModelStep"), model != 0 || built ? 1u : 0u);
      }
    }
  }
}

TEST_F(PlayerRespawnTest, ClearsEveryPoolEntry) {
  Call(slots::GiveInventoryItem, {3});
  Call(slots::GiveInventoryItem, {4});
  // Nonzero values, so that the clearing of these two words shows as well.
  p().u(4760, 8);
  p().u(4764, 9);
  Call(slots::ClearPlayerInventory);
  for (uint32_t i = 0; i < kPoolEntries; ++i) EXPECT_EQ(ReadU32(kRespawnPool + 20 * i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(p().u(4744), 0u);
  EXPECT_EQ(p().u(4760), 0u);
  EXPECT_EQ(p().u(4764), 0u);
  EXPECT_FALSE(Has(3));
}

TEST_F(PlayerRespawnTest, SoundsStopOnlyWhilePlaying) {
  std::vector<uint32_t> playing;
  auto& state = Double(slots::GetSoundState, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = std::find(playing.begin(), playing.end(), c.r3.u32) != playing.end() ? 1 : 0;
  });
  auto& stop = Double(slots::StopSound);
  WriteU32(0x82F1F8E4, 0);
  WriteU32(0x82F1F8E8, 0x700);
  Call(slots::PlayerSoundsStop);
  // A handle of 0 is not even queried, so the handles 0 and 0x700 cause a single state call.
  EXPECT_EQ(state.count(), 1u);
  EXPECT_EQ(stop.count(), 0u);
  playing = {0x600, 0x700};
  WriteU32(0x82F1F8E4, 0x600);
  Call(slots::PlayerSoundsStop);
  // The state double captures the list by reference, so the new assignment counts and both handles
  // are now stopped in order.
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(stop.calls[0].r[0], 0x600u);
  EXPECT_EQ(stop.calls[1].r[0], 0x700u);
  EXPECT_EQ(ReadU32(0x82F1F8E4), 0x600u);  // the handles stay
}

// The respawn with the real pair giving, ammunition pool and hand start.
class PlayerRespawnRealItemsTest : public PlayerRespawnTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the flag is in place when SetUp
  // chooses its doubles. Setting it in a test body would be too late.
  PlayerRespawnRealItemsTest() { real_items_ = true; }
};

TEST_F(PlayerRespawnRealItemsTest, ListGivesPairsAmmunitionAndStartsBothHands) {
  ItemTableBuilder(base()).AmmoType(4, 50);
  List({1, 7, 8, kRespawnSelector, 2, 4, 60, kRespawnSelector, 1, 9, 10, kRespawnSelector + 1, 9});
  ASSERT_FALSE(Call(slots::PlayerRespawn).stopped);
  EXPECT_NE(Call(slots::PlayerHasItemPair, {7, 8}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerHasItemPair, {9, 10}).u32(), 0u);
  EXPECT_FALSE(Has(1));
  EXPECT_EQ(p().s(4580 + 4 * 4), 50);  // capped at the type's capacity
  // The hands take the start items 24 and 25, not the pair 7 and 8 from the list. The hand blocks
  // are 936 bytes apart, so hand 1's item is at 2336 + 936 + 68 = 3340.
  for (const auto& [hand, item] : {std::pair{0u, 24}, {1u, 25}}) {
    EXPECT_EQ(p().s(2336 + 936 * hand + 48), 5) << hand;
    EXPECT_EQ(p().s(2336 + 936 * hand + 68), item) << hand;
  }
}

}  // namespace
}  // namespace tb::test
