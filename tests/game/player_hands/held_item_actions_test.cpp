/*
 * Runs two held-item actions and the stage setup directly and checks what they give, show, play
 * and write into the two hand blocks. Messages are followed by number: the text doubles turn an id
 * or item into a single character, and the message double reads that character back into lines.
 * The giving doubles only record, so nothing reaches an inventory and the tests compare the
 * requests themselves.
 */
#include <vector>

#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "player_control/player_hud.h"
#include "player_hands/player_hands.h"
#include "player_hands/held_item_actions.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "characters/character_bodies.h"

namespace tb::test {
namespace {

class HeldItemActionBench : public WorldBench {
 protected:
  static constexpr uint32_t kPlayer = kFixture + 0x10000;
  static constexpr uint32_t kTexts = kFixture + 0x40000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(0x82F1FAAC, kPlayer);
    Double(slots::TextById, [this](PPCContext& c, uint8_t*) {
      // Each id below 0x10000 gets its own four-byte cell, one character and a terminator, so a
      // text fetched earlier is not overwritten by the next one with another id.
      const uint32_t at = kTexts + 4 * (c.r3.u32 & 0xFFFF);
      WriteU16(at, static_cast<uint16_t>(c.r3.u32));
      WriteU16(at + 2, 0);
      c.r3.u64 = at;
    });
    Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) { lines.push_back(ReadU16(c.r3.u32)); });
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::GetAmmoCount, [](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == 12 ? 7 : 0; });
    Double(slots::AmmoTypeAmount, [](PPCContext& c, uint8_t*) { c.r3.s64 = 99; });
    Double(slots::AppendAmmoUnitText);
    Double(slots::GameSetupValueIsThreeOrOne);
    Double(slots::FormatObjectMessage, [this](PPCContext& c, uint8_t*) {
      WriteU16(c.r3.u32, static_cast<uint16_t>(0x100 + c.r5.u32));
      WriteU16(c.r3.u32 + 2, 0);
    });
    give_ammo = &Double(slots::GivePlayerAmmo);
    give_item = &Double(slots::GiveInventoryItem);
  }
  uint32_t Hand(uint32_t hand, uint32_t offset) const { return ReadU32(kPlayer + 2336 + 936 * hand + offset); }
  void ExpectChange(uint32_t hand, uint32_t item) const {
    // A change is filed in the hand block and not carried out here: 5 at offset 48, the new item
    // at 68 and 0 at 76. Item 0 stands for an empty hand.
    EXPECT_EQ(Hand(hand, 48), 5u);
    EXPECT_EQ(Hand(hand, 68), item);
    EXPECT_EQ(Hand(hand, 76), 0u);
  }

  std::vector<uint32_t> lines;
  CallRecorder* give_ammo = nullptr;
  CallRecorder* give_item = nullptr;
};

TEST_F(HeldItemActionBench, BundleGivesItsContentsAndTheRecordsClip) {
  WriteU32(0x82420C64, 12);        // the record's ammunition type
  // The ammunition double answers 7 for type 12, and 7 - 2 is the 5 expected for that type below.
  // Read unsigned, the clip would be 65534.
  WriteU16(0x82420C68, 0xFFFE);    // its clip size, read signed: -2
  // Nonzero beforehand, so the 0 that ExpectChange wants at offset 76 has to be written by the
  // action.
  WriteU32(kPlayer + 2336 + 76, 9);
  auto& walk = Double(slots::InventoryWalkB);
  Call(slots::HeldItemAction44);
  std::vector<std::pair<uint32_t, uint32_t>> ammo;
  for (const auto& c : give_ammo->calls) ammo.emplace_back(uint32_t(c.r[0]), uint32_t(c.r[1]));
  EXPECT_EQ(ammo, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 2}, {5, 2}, {12, 5}}));
  std::vector<uint32_t> items;
  for (const auto& c : give_item->calls) items.push_back(uint32_t(c.r[0]));
  EXPECT_EQ(items, (std::vector<uint32_t>{3, 26, 17}));  // the types' items, then the bundle's own
  // Two ammunition lines and the object line; only the item sound.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], 0x100u + 17);
  ASSERT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(play_sound->last().r[1], 232u);
  ASSERT_EQ(walk.count(), 1u);
  EXPECT_EQ(walk.last().r[0], 44u);
  ExpectChange(0, 17);
  ExpectChange(1, 0);
}

TEST_F(HeldItemActionBench, KeyCardTakesItem61OrGoesBackToThePreviousItems) {
  // The double reads this local at each call, so one test takes both branches: 0 sends the hands
  // back to items 7 and 8, 1 puts item 61 in hand 0 and empties hand 1.
  uint32_t carried = 0;
  Double(slots::InventoryLeafB, [&](PPCContext& c, uint8_t*) { c.r3.u64 = carried; });
  WriteU32(kPlayer + 2336 + 16, 7);
  WriteU32(kPlayer + 2336 + 936 + 16, 8);
  Call(slots::HeldItemAction46);
  EXPECT_EQ(lines, (std::vector<uint32_t>{39129}));
  EXPECT_EQ(play_sound->count(), 0u);
  EXPECT_EQ(ReadU32(kPlayer + 4376), 0u);
  ExpectChange(0, 7);
  ExpectChange(1, 8);

  carried = 1;
  Call(slots::HeldItemAction46);
  EXPECT_EQ(lines.back(), 39128u);
  EXPECT_EQ(ReadU32(kPlayer + 4376), 1u);
  ASSERT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(play_sound->last().r[1], 245u);
  EXPECT_EQ(play_sound->last().r[2], 0u);
  EXPECT_EQ(play_sound->last().r[5], 6173u);
  ExpectChange(0, 61);
  ExpectChange(1, 0);
}

TEST_F(HeldItemActionBench, StageSetupClearsTheGlobalsAndLoadsModelsOnce) {
  constexpr uint32_t kEntryA = kFixture + 0x50000, kEntryB = kFixture + 0x50100;
  WriteU32(0x824204AC, kEntryA);
  WriteU32(0x824204B0, 0x11);
  WriteU32(0x824204B4, kEntryB);
  WriteU32(0x824204B8, 0x22);
  // The list is made of pairs, an entry's address and a value passed on with it; a zero address
  // ends it, which gives the two file loads expected.
  WriteU32(0x824204BC, 0);
  WriteU32(kEntryA, 0xA0);
  WriteU32(kEntryA + 8, 0xA8);
  auto& files = Double(slots::LoadCharacterModelFiles);
  auto& models = Double(slots::LoadItemModel);
  const uint32_t words[] = {0x82F1E8C0, 0x82F1E8B0, 0x82F1E8B4, 0x82F1E8B8, 0x82F1E8BC, 0x82F1F0EC, 0x82F1F0F0};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (uint32_t w : words) WriteU32(w, 0x5A5A);
    Call(slots::HeldItemStageSetupA);
    for (uint32_t w : words) EXPECT_EQ(ReadU32(w), 0u);
    // The recorders are not cleared between rounds, so the same totals after the second round show
    // that the second call loaded nothing, though it cleared the words again.
    ASSERT_EQ(files.count(), 2u);
    EXPECT_EQ(models.count(), 89u);
  }
  EXPECT_EQ(files.calls[0].r[0], kEntryA);
  EXPECT_EQ(files.calls[0].r[1], 0x11u);
  EXPECT_EQ(files.calls[0].r[2], 0x8200367Cu);
  EXPECT_EQ(files.calls[0].r[3], 0xA8u);
  EXPECT_EQ(files.calls[0].r[4], 0xA0u);
  EXPECT_EQ(files.calls[1].r[1], 0x22u);
  EXPECT_EQ(models.calls[0].r[0], 0u);
  EXPECT_EQ(models.last().r[0], 88u);
}

}  // namespace
}  // namespace tb::test
