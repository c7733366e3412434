/*
 * Drives the player's stage set-up over hand-written lists in guest memory and checks what each
 * entry type leaves in the record, the globals and the list itself. The fixture lays out two
 * player records, forty pads and traceable constants, with doubles for the pad pick, floor probe,
 * text look-up and item giving. A test writes its list with List, then either calls the set-up
 * directly or goes through RunFor, which renews the record first. Some entries are converted in
 * place, so the state of the list carries over from one player's run to the next. Other tests
 * cover lists that do not close, more pads than the table holds, and a missing body.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/pending_entries.h"
#include "active_objects/world_list.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "player_control/spawn_points.h"
#include "player_control/view_steps.h"
#include "player_control/player_stage_setup.h"
#include "player_control/view_update.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace tb::life;

constexpr uint32_t kStageRecord = 0x40100000;
// The second record starts 0x4000 bytes after the first, which leaves room for the fields past
// offset 8000 that the tests read.
constexpr uint32_t kStageRecord1 = 0x40104000;
constexpr uint32_t kStageList = 0x40200000;
constexpr uint32_t kStagePads = 0x40300000;
constexpr uint32_t kStageBody = 0x40400000;
constexpr int32_t kSelector = 5;

// The player's stage set-up against recording doubles of everything it calls
// outside this file; the list walk, the motion record, the asset table and the
// message reset are the real routines.
class PlayerStageSetupTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Slot 1 is entered first and without Current(), so slot 0 is the current player while the
    // other one exists but has no body.
    PlayerRecordBuilder(base(), kStageRecord1).Slot(1);
    PlayerRecordBuilder(base(), kStageRecord).Slot(0).Current();
    RecordWords{base(), kStageRecord}.f(8252, 1.25f);  // eye height
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    // The two scales differ so that an intro record shows which one was applied: its word 1 goes
    // from 4 to 1.0 by 0.25, and its word 4 from 16 to 8.0 by 0.5.
    WriteF32(0x82003D04, 0.5f);  // set-up value scale
    WriteF32(0x82000F40, 0.25f);
    WriteF32(kConstC28, 3.0f);
    WriteF32(kFullTurnRadians, 6.0f);
    WriteF32(kRadiansToDegrees, 10.0f);
    WriteF32(kFloorLevelScale, 2.0f);
    WriteF32(kConst3CDC, 7.0f);
    WriteF32(kConst3CFC, 4.0f);
    WriteF32(0x82003D08, 9.0f);
    WriteF32(0x824240CC, 1.5f);
    WriteString(kSetupListFormat, "unknown entry");
    WriteU32(kSetupPadsWord, kStagePads);
    WriteU32(kBodyPoseList, 0x111);
    WriteU32(kBodyPoseList + 4, 0x222);
    // The zero ends the pose list, so the set-up has to count 2 poses.
    WriteU32(kBodyPoseList + 8, 0);
    for (uint32_t i = 0; i < 40; ++i) {  // pad i at (i, -, 100 + i), room 60 + i, facing (1, 2)
      const uint32_t pad = kStagePads + kPadRecordBytes * i;
      WriteF32(pad, static_cast<float>(i));
      WriteF32(pad + 8, 100.0f + static_cast<float>(i));
      WriteF32(pad + 24, 1.0f);
      WriteF32(pad + 32, 2.0f);
      WriteU32(pad + 40, 60 + i);
    }
    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::GiveInventoryItem, &slots::GiveInventoryPair, &slots::GivePlayerAmmo,
                        &slots::AssetLoadOnce, &slots::PlayerStageSetupLeaf, &slots::ResetPlayerMessages,
                        &slots::ActiveListAppend, &slots::SetPositionFlag4, &slots::PlayerViewUpdate});
    log_->Watch(*this, slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    log_->Watch(*this, slots::TimedSpriteWordPick, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSelector; });
    log_->Watch(*this, slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    log_->Watch(*this, slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index_; });
    // The choice is logged either way, so its calls can be counted even when the real routine
    // makes the pick.
    log_->Watch(*this, slots::PlayerSpawnPointPick, [this](PPCContext& c, uint8_t* b) {
      if (real_pick_) {
        slots::PlayerSpawnPointPick.CallOriginal(c, b);
      } else {
        c.r3.u64 = pick_;
      }
    });
    log_->Watch(*this, slots::AltControlProbe, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.5; });
    // The heading is the full turn minus this angle, 6.0 - 0.5 = 5.5, for a player placed on a
    // pad.
    log_->Watch(*this, slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
    log_->Watch(*this, slots::SnapPointToTiles, [](PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
    // Builds the returned address from the id, so a stored 0x50000007 shows that text 7 was asked
    // for.
    log_->Watch(*this, slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x50000000u + c.r3.u32; });
    log_->Watch(*this, slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = randoms_.empty() ? 0 : randoms_.front();
      if (!randoms_.empty()) randoms_.erase(randoms_.begin());
    });
    // A test sets free_ to 0 to play the case where no body can be had.
    log_->Watch(*this, slots::TakeFreePosition, [this](PPCContext& c, uint8_t*) { c.r3.u64 = free_; });
  }

  // The set-up overwrites value and intro words with floats and addresses, so a test that needs
  // the integers again has to write its list again.
  void List(const std::vector<int32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) WriteU32(kStageList + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(words[i]));
    WriteU32(kPlayerSetupListWord, kStageList);
  }
  // The index comes from a double but the record from Current(), so both must name the same
  // player. The eye height is written after the builder because the renewed record would not hold
  // it.
  void RunFor(uint32_t index, uint32_t record) {
    index_ = index;
    PlayerRecordBuilder b(base(), record);  // fresh record, as the spawn set-up leaves it
    b.Slot(index).Current();
    RecordWords{base(), record}.f(8252, 1.25f);
    ASSERT_FALSE(Call(slots::PlayerStageSetup).stopped);
  }
  RecordWords p() const { return {base(), kStageRecord}; }
  int32_t S(uint32_t a) const { return static_cast<int32_t>(ReadU32(a)); }

  std::unique_ptr<CallLog> log_;
  uint32_t stage_ = 3, players_ = 1, index_ = 0, pick_ = 0, free_ = kStageBody;
  bool real_pick_ = false;
  std::vector<uint32_t> randoms_;
};

TEST_F(PlayerStageSetupTest, WalksEveryEntryTypeOfTheList) {
  stage_ = 54;
  randoms_ = {1, 0};  // intro pick: (0 << 1) + 1 = 1 step along the links
  WriteU32(0x82F1F8B4, 99);
  WriteF32(0x82F1F910, 9.0f);
  // Lengths in words are 3 for a pad or the clock, 4 for an item or ammunition, 8 for values, 10
  // for an intro record and 2 for types 4, 5 and 8. They put the first value record at word 26 and
  // the first intro record at word 46, which the addresses below rely on.
  List({0, 3, kSelector,                 // pad 3
        0, 4, kSelector + 1,             // another game's pad
        1, 24, 25, kSelector,            // first applying item: a pair
        1, 32, -1, kSelector,            // a single item, not a start item
        1, 33, -1, kSelector + 1,        // another game's
        2, 6, 40, kSelector,             // ammunition
        2, 7, 50, kSelector + 1,
        3, 0, 2, 4, 6, 8, 10, 0,         // values
        3, 0, 1, 1, 1, 1, 1, 0,          // a second record: not the one handed on
        4, 0x1234,                       // stage word
        5, 0x5678,                       // player word
        6, 4, 8, 12, 16, 20, 0, 0x00070000, 0, 0,
        6, 1, 1, 1, 1, 1, 0, 0x00080000, 0x00090000, 0,
        12,                              // unknown: passed over by one word
        7, 13, 75,                       // 13:75 -> 1:15
        8, 0x40500000,
        9});
  WriteString(kSetupListFormat + 14, "stray");  // past the report text's end
  // The capture has to exist before the call, or the warning would be missed.
  LogCapture report;
  Call(slots::PlayerStageSetup);

  // The unknown entry is reported once, its text ending at its first zero.
  EXPECT_EQ(report.lines(), std::vector<std::string>{
                                "warning|player|Player set-up list entry 0x40200108 of type 12: unknown entry"});
  EXPECT_EQ(S(kSpawnPadCount), 1);
  EXPECT_EQ(ReadU32(kSpawnPads), kStagePads + 3 * kPadRecordBytes);
  EXPECT_EQ(S(kStartItemHand0), 24);
  EXPECT_EQ(S(kStartItemHand1), 25);
  const auto assets = log_->Calls("AssetLoadOnce");
  ASSERT_EQ(assets.size(), 3u);  // 24, 25 and 32; not the other game's 33
  EXPECT_EQ(assets[0].r[0], 203u);
  EXPECT_EQ(assets[1].r[0], 202u);
  EXPECT_EQ(assets[2].r[0], 202u);
  const auto pairs = log_->Calls("GiveInventoryPair");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].r[0], 24u);
  EXPECT_EQ(pairs[0].r[1], 25u);
  const auto items = log_->Calls("GiveInventoryItem");
  ASSERT_EQ(items.size(), 2u);
  // Items from the list come first; item 1 follows although no entry names it.
  EXPECT_EQ(items[0].r[0], 32u);
  EXPECT_EQ(items[1].r[0], 1u);
  const auto ammo = log_->Calls("GivePlayerAmmo");
  ASSERT_EQ(ammo.size(), 1u);
  EXPECT_EQ(ammo[0].r[0], 6u);
  EXPECT_EQ(ammo[0].r[1], 40u);

  const uint32_t values = kStageList + 4 * 26;
  EXPECT_EQ(ReadU32(0x82F1F934), values);
  // Converted in place with the scale 0.5: 2 becomes 1.0, and the last value, 10, becomes 5.0.
  EXPECT_EQ(ReadF32(values + 8), 1.0f);
  EXPECT_EQ(ReadF32(values + 24), 5.0f);
  EXPECT_EQ(ReadU32(values + 4), 0u);  // not read
  EXPECT_EQ(ReadU32(0x82F1F950), 0x1234u);
  EXPECT_EQ(p().u(1348), 0x5678u);

  const uint32_t intro0 = kStageList + 4 * 46, intro1 = intro0 + 40;
  EXPECT_EQ(ReadU32(0x82F1F93C), intro1);  // newest first
  EXPECT_EQ(S(0x82F1F940), 2);
  // Word 9 of an intro record becomes the link to the next older one. The head is the second
  // record, so one step along the links reaches the first, which is the one picked.
  EXPECT_EQ(ReadU32(intro1 + 36), intro0);
  EXPECT_EQ(ReadU32(0x82F1F944), intro0);
  EXPECT_EQ(ReadF32(intro0 + 4), 1.0f);
  EXPECT_EQ(ReadF32(intro0 + 16), 8.0f);
  // The text id is the upper half of the word, so 0x00070000 is id 7. A zero word stays zero and
  // is not looked up.
  EXPECT_EQ(ReadU32(intro0 + 28), 0x50000007u);
  EXPECT_EQ(ReadU32(intro0 + 32), 0u);
  EXPECT_EQ(ReadU32(intro1 + 32), 0x50000009u);
  // Hours wrap at 12 and minutes at 60 without a carry, which gives 1:15, or 75 minutes. At 3600
  // units a minute that is 270000.
  EXPECT_EQ(ReadF32(kFloatClock), 270000.0f);
  EXPECT_EQ(ReadU32(0x82F1F8CC), 0x40500000u);

  // Start values of the globals and the message reset.
  EXPECT_EQ(S(0x82F1F8BC), 1);
  EXPECT_EQ(S(0x82F1F8B4), 0);
  EXPECT_EQ(ReadF32(0x82F1F910), 0.0f);
  EXPECT_EQ(ReadF32(0x82424198), 9.0f);
  EXPECT_EQ(S(0x824241A8), -1);
  EXPECT_EQ(S(kBodyPoseCount), 2);
  EXPECT_EQ(log_->Calls("PlayerViewUpdate").at(0).r[0], 1u);
  EXPECT_EQ(static_cast<float>(log_->Calls("PlayerStageSetupLeaf").at(0).f[0]), 1.5f);
  EXPECT_EQ(p().f(384), 7.0f);
  EXPECT_EQ(p().s(1352), 1);
}

// An entry that runs over the end entry steps past it; the zeroed memory
// beyond reads as spawn pads without end. Such a list is refused whole.
TEST_F(PlayerStageSetupTest, ListThatDoesNotCloseIsRefusedWhole) {
  // A pad entry takes three words, so the 9 is read as its pad number and the walk goes on at word
  // 7 without having met an end.
  List({1, 24, -1, kSelector, 0, 9});  // the pad entry's words run over the end
  // Filling starts right behind the six words and is as long as the largest list allowed, so no
  // leftover 9 can close the walk.
  rex::FillBytes(base(), kStageList + 24, 0, life::kSetupListMaxBytes);
  Call(slots::PlayerStageSetup);
  EXPECT_EQ(S(kSpawnPadCount), 0);
  EXPECT_EQ(log_->Count("GiveInventoryPair"), 0u);
  EXPECT_EQ(log_->Count("AssetLoadOnce"), 0u) << "not even the entries before the fault";
  // Hand 0 falls back to item 1, the same value as when no item entry applies.
  EXPECT_EQ(S(kStartItemHand0), 1);
}

TEST_F(PlayerStageSetupTest, ListMayCloseOnItsLastAllowedWord) {
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "end entry one word past the bound" : "end entry on the last word");
    std::vector<int32_t> words;
    // Each pair is 8 bytes, so this fills the list up to its last 8 bytes. Type 12 and the end
    // entry then take one word each and close it exactly on the bound, while a further stage word
    // pushes the end 4 bytes past it.
    for (uint32_t i = 0; i < life::kSetupListMaxBytes / 8 - 1; ++i) words.insert(words.end(), {4, 0x1234});
    words.push_back(over ? 4 : 12);  // a stage word takes two words, an unknown type one
    if (over) words.push_back(0x1234);
    words.push_back(9);
    List(words);
    // Cleared in each round, so that the value stored by the accepted list is not mistaken for a
    // result of the refused one.
    WriteU32(0x82F1F950, 0);
    Call(slots::PlayerStageSetup);
    EXPECT_EQ(ReadU32(0x82F1F950), over ? 0u : 0x1234u);
  }
}

TEST_F(PlayerStageSetupTest, ItemsAndClockWithoutApplyingEntries) {
  // The only item entry belongs to another selector, so the default applies: item 1 is given and
  // named for hand 0, and 0 for hand 1.
  List({1, 24, -1, kSelector + 1, 7, 0, 0, 9});
  Call(slots::PlayerStageSetup);
  EXPECT_EQ(S(kStartItemHand0), 1);
  EXPECT_EQ(S(kStartItemHand1), 0);
  EXPECT_EQ(log_->Count("GiveInventoryItem"), 1u);
  EXPECT_EQ(log_->Calls("GiveInventoryItem")[0].r[0], 1u);
  EXPECT_EQ(ReadF32(kFloatClock), 0.0f);

  // A pair with a second code of 0 is still a pair and names hand 1's item.
  List({1, 30, 0, kSelector, 9});
  Call(slots::PlayerStageSetup);
  EXPECT_EQ(log_->Calls("GiveInventoryPair").at(0).r[1], 0u);
  EXPECT_EQ(S(kStartItemHand0), 30);
  EXPECT_EQ(S(kStartItemHand1), 0);
}

TEST_F(PlayerStageSetupTest, TheSpawnChoiceKeepsTheSecondPlayerOffTheFirstOnesPad) {
  real_pick_ = true;
  players_ = 2;
  WriteF32(0x8200371C, 1.0f);  // the strict distance; pads lie 1.41 apart
  WriteF32(0x82000B80, 0.5f);
  Double(slots::CrtRand, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });  // 3 mod 3: start at pad 0
  constexpr uint32_t kOtherBody = 0x40480000;
  // The body stands exactly on pad 1 but is not linked to player 1's record until after the first
  // run.
  WriteF32(kOtherBody + 12, 1.0f);  // player 1 stands on pad 1
  WriteF32(kOtherBody + 20, 101.0f);
  List({0, 0, kSelector, 0, 1, kSelector, 0, 2, kSelector, 9});
  RunFor(0, kStageRecord);
  EXPECT_EQ(p().f(1460), 1.0f);  // a player with no body blocks no pad
  // RunFor(0) renews only player 0's record, so this link is still there in the second run.
  WriteU32(kStageRecord1 + 428, kOtherBody);
  RunFor(0, kStageRecord);
  EXPECT_EQ(log_->Count("PlayerSpawnPointPick"), 2u);
  // Pad 1 is now taken, at distance 0. Pad 2 lies 1.41 away, beyond the limit of 1.0, so it is
  // chosen and its number kept in the record.
  EXPECT_EQ(p().s(8288), 2);
  EXPECT_EQ(p().f(1460), 2.0f);
  EXPECT_EQ(p().f(1468), 102.0f);
}

TEST_F(PlayerStageSetupTest, PlacementByNumberOfSpawnPads) {
  struct Case {
    int pads;
    uint32_t players, pick;
    int32_t count;
    uint32_t pad;  // the pad the player stands on; -1 = the origin
    uint32_t picks;
  };
  // One player takes pad 0 without asking for a pick, and no pads means the origin. From 30
  // entries the table keeps 27, so pick 26 is the last valid one.
  const Case cases[] = {
      {0, 1, 0, 0, ~0u, 0}, {0, 4, 0, 0, ~0u, 0}, {1, 1, 0, 1, 0, 0},  {1, 2, 0, 1, 0, 1},
      {30, 1, 0, 27, 0, 0}, {30, 3, 26, 27, 26, 1}, {30, 4, 40, 27, 0, 1},  // a pick out of range takes pad 0
  };
  for (const Case& c : cases) {
    log_->Clear();
    players_ = c.players;
    pick_ = c.pick;
    // A marker behind the table; it must survive 30 pad entries, which shows that the surplus ones
    // are dropped and not written past the end.
    WriteU32(kSpawnPads + 4 * kSpawnPadCapacity, 0xABCD);  // the word after the table
    std::vector<int32_t> list;
    for (int i = 0; i < c.pads; ++i) list.insert(list.end(), {0, i, kSelector});
    list.push_back(9);
    List(list);
    RunFor(0, kStageRecord);
    SCOPED_TRACE(testing::Message() << c.pads << " pads, " << c.players << " players");
    EXPECT_EQ(S(kSpawnPadCount), c.count);
    EXPECT_EQ(ReadU32(kSpawnPads + 4 * kSpawnPadCapacity), 0xABCDu);
    EXPECT_EQ(log_->Count("PlayerSpawnPointPick"), c.picks);
    const auto probe = log_->Calls("AltControlProbe").at(0);
    // At the origin the room has to be found by SnapPointToTiles, whereas a pad brings its own
    // room. There is no facing to convert either, so the heading stays 0.
    if (c.pad == ~0u) {
      EXPECT_EQ(log_->Count("SnapPointToTiles"), 1u);
      EXPECT_EQ(static_cast<float>(log_->Calls("SnapPointToTiles")[0].f[0]), 3.0f);
      EXPECT_EQ(probe.r[0], 77u);
      EXPECT_EQ(p().f(1460), 0.0f);
      EXPECT_EQ(p().f(1468), 0.0f);
      EXPECT_EQ(p().f(596), 0.0f);
      EXPECT_EQ(p().u(1456), 77u);
      EXPECT_EQ(log_->Count("AngleOfVector2"), 0u);
    } else {
      EXPECT_EQ(log_->Count("SnapPointToTiles"), 0u);
      // The probe must be given the pad's room, 60 plus its number, before the floor height can be
      // added.
      EXPECT_EQ(probe.r[0], 60 + c.pad);
      EXPECT_EQ(p().f(1460), static_cast<float>(c.pad));
      EXPECT_EQ(p().f(1468), 100.0f + static_cast<float>(c.pad));
      // The move before the first starts where the player stands, and so does the body.
      EXPECT_EQ(p().f(1328), static_cast<float>(c.pad));
      EXPECT_EQ(p().f(1336), 100.0f + static_cast<float>(c.pad));
      EXPECT_EQ(ReadF32(kStageBody + 12), static_cast<float>(c.pad));
      EXPECT_EQ(ReadF32(kStageBody + 20), 100.0f + static_cast<float>(c.pad));
      EXPECT_EQ(p().f(596), (6.0f - 0.5f) * 10.0f);
      EXPECT_EQ(p().f(1472), -std::sin(5.5f));
      EXPECT_EQ(p().f(1480), std::cos(5.5f));
      EXPECT_EQ(p().u(1456), 60 + c.pad);
    }
    // Motion record, eye height over the floor, the body and the view point.
    EXPECT_EQ(p().f(1464), 2.5f + 1.25f);
    EXPECT_EQ(p().f(372), 2.5f);
    EXPECT_EQ(p().f(368), 5.0f);
    EXPECT_EQ(p().u(1536), p().u(1456));
    EXPECT_EQ(p().f(1496), 3.0f);
    EXPECT_EQ(p().f(1488), 3.75f);
    EXPECT_EQ(p().f(1512), 1.0f);
    EXPECT_EQ(p().f(1528), 1.0f);
    EXPECT_EQ(p().f(1252), 3.75f * 4.0f);
    EXPECT_EQ(p().u(428), kStageBody);
    EXPECT_EQ(ReadU8(kStageBody), 6u);
    EXPECT_EQ(ReadF32(kStageBody + 16), 3.75f);
    EXPECT_EQ(ReadU32(kStageBody + 24), p().u(1456));
    EXPECT_EQ(p().f(1332), 3.75f);
    EXPECT_EQ(log_->Calls("ActiveListAppend").at(0).r[0], kStageBody);
    // The argument depends on the number of players: 1 for a single player, 9 for two or more.
    EXPECT_EQ(log_->Calls("PlayerViewUpdate").at(0).r[0], c.players < 2 ? 1u : 9u);
  }
}

TEST_F(PlayerStageSetupTest, SecondPlayerConvertsNothingAgainAndBuildsNoIntroList) {
  players_ = 2;
  // The value record fills bytes 0 to 31, so the intro record starts at byte 32 and its first
  // scaled word is at 32 + 4. The pad entry follows it.
  List({3, 0, 2, 4, 6, 8, 10, 0, 6, 4, 8, 12, 16, 20, 0, 0x00070000, 0, 0, 0, 0, kSelector, 9});
  RunFor(0, kStageRecord);
  RunFor(1, kStageRecord1);
  const uint32_t values = kStageList;
  // A second conversion would read the bits of 1.0f, 0x3F800000, as an integer and scale that,
  // giving a huge number in place of 1.0.
  EXPECT_EQ(ReadF32(values + 8), 1.0f);
  EXPECT_EQ(ReadF32(values + 24), 5.0f);
  EXPECT_EQ(ReadU32(0x82F1F934), values);
  EXPECT_EQ(ReadF32(values + 32 + 4), 1.0f);  // intro entry converted once
  EXPECT_EQ(ReadU32(0x82F1F93C), 0u);         // emptied by the second player's run
  EXPECT_EQ(S(0x82F1F940), 0);
  EXPECT_EQ(log_->Count("TextById"), 1u);
  // The pad table is built anew in each run, so the second player finds one pad and not two.
  EXPECT_EQ(S(kSpawnPadCount), 1);
}

TEST_F(PlayerStageSetupTest, NoFreePositionLeavesThePlayerWithoutBody) {
  free_ = 0;
  List({0, 2, kSelector, 9});
  Call(slots::PlayerStageSetup);
  EXPECT_EQ(p().u(428), 0u);
  // The placement itself does not depend on the body: the record still gets the x of pad 2.
  EXPECT_EQ(p().f(1328), 2.0f);
  EXPECT_EQ(log_->Count("ActiveListAppend"), 0u);
  EXPECT_EQ(log_->Count("SetPositionFlag4"), 0u);
  // The view is updated all the same, so only the steps that need a body are left out.
  EXPECT_EQ(log_->Count("PlayerViewUpdate"), 1u);
}

TEST_F(PlayerStageSetupTest, ItemAssets) {
  // The codes sit on both sides of where assets start and stop, such as 2 and 3, 34 and 35, 48 and
  // 49; an asset of 0 means nothing may be loaded. 0xFFFFFFFF is the -1 that a single-item entry
  // carries as its second code, so it has to be accepted without a load.
  const std::pair<uint32_t, uint32_t> cases[] = {{2, 0}, {3, 186}, {25, 202}, {32, 202}, {34, 273},
                                                 {35, 0}, {48, 246}, {49, 0}, {0xFFFFFFFF, 0}};
  for (const auto& [code, asset] : cases) {
    log_->Clear();
    Call(slots::EnsureItemAssetLoaded, {code});
    const auto loads = log_->Calls("AssetLoadOnce");
    ASSERT_EQ(loads.size(), asset == 0 ? 0u : 1u) << code;
    if (asset != 0) {
      EXPECT_EQ(loads[0].r[0], asset) << code;
    }
  }
}

}  // namespace
}  // namespace tb::test
