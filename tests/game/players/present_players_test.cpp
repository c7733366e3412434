// The present players and the current one: the count, the current player's
// choice, its viewport and the player of a body object.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/game_menus/menus_bench.h"
#include "players/player_record.h"
#include "players/present_players.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class PresentPlayersTest : public MenusBench {};

TEST_F(PresentPlayersTest, CountsEveryEntryGapsIncluded) {
  Player(0);
  Player(2);
  EXPECT_EQ(Call(slots::CountPlayers).u32(), 2u);
}

TEST_F(PresentPlayersTest, SelectionSetsTheThreeCurrentWords) {
  for (uint32_t i = 0; i < 3; ++i) Player(i);
  Call(slots::SelectCurrentPlayer, {2});
  EXPECT_EQ(ReadU32(kMissionStats), 0x82F1FB90u);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(2));
  EXPECT_EQ(Call(slots::GetCurrentPlayerIndex).u32(), 2u);
}

// An index from a peer that names no present player leaves the current one.
TEST_F(PresentPlayersTest, SelectionRefusesAnAbsentOrOutOfRangePlayer) {
  Player(0).Current();
  Player(1);
  for (uint32_t index : {3u, 4u, 0xFFFFFFFFu}) {
    Call(slots::SelectCurrentPlayer, {index});
    EXPECT_EQ(ReadU32(kControlPlayerIndex), 0u) << index;
    EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(0)) << index;
  }
  Call(slots::SelectCurrentPlayer, {1});
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 1u);
  // The last of the four is taken once present; the word after the table
  // names no player, whatever it holds.
  Player(2);
  Player(3);
  WriteU32(kPlayerRecords + 16, RecordAddress(0));
  Call(slots::SelectCurrentPlayer, {4});
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 1u);
  Call(slots::SelectCurrentPlayer, {3});
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 3u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(3));
}

TEST_F(PresentPlayersTest, ViewportSettersKeepTheLow16Bits) {
  Player(0).Current();
  Call(slots::SetPlayerViewportSize, {0x10001, 2});
  Call(slots::SetPlayerViewportOrigin, {0x20003, 0xFFFF0004});
  const auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  EXPECT_EQ(p.view_width, 1);
  EXPECT_EQ(p.view_height, 2);
  EXPECT_EQ(p.view_left, 3);
  EXPECT_EQ(p.view_top, 4);
}

// The two factors land in the current player's record as singles, the
// other players' records untouched.
TEST_F(PresentPlayersTest, TheFactorSettersWriteTheCurrentPlayersRecord) {
  Player(0);
  Player(1).Current();
  for (uint32_t i : {0u, 1u})
    for (uint32_t at : {kPlayerFactorA, kPlayerFactorB}) WriteU32(RecordAddress(i) + at, 0x5A5A5A5A);
  Call(slots::SetCurrentPlayerFactor, {0}, {0.1});
  Call(slots::SetCurrentPlayerFactorB, {0}, {-2.75});
  EXPECT_EQ(ReadF32(RecordAddress(1) + kPlayerFactorA), 0.1f);
  EXPECT_EQ(ReadF32(RecordAddress(1) + kPlayerFactorB), -2.75f);
  for (uint32_t at : {kPlayerFactorA, kPlayerFactorB}) EXPECT_EQ(ReadU32(RecordAddress(0) + at), 0x5A5A5A5Au) << at;
}

TEST_F(PresentPlayersTest, FindPlayerByBodyLooksOnlyBelowThePlayerCount) {
  Player(0).Body(0x40200000);
  Player(1).Body(0x40200100);
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200100}).s32(), 1);
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200200}).s32(), -1);
  Player(3).Body(0x40200300);  // three present: indexes 0 to 2 only are looked at
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200300}).s32(), -1);
  Player(2).Body(0x40200200);  // four players: the last one's body is found
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200300}).s32(), 3);
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200200}).s32(), 2);
}

// The current player's words and floats through their accessors, each its
// own field of a record filled with distinct bytes.
TEST_F(PresentPlayersTest, TheCurrentRecordsAccessorsReadAndWriteTheirOwnFields) {
  constexpr uint32_t kRecord = 0x30A00000;
  for (uint32_t i = 0; i < sizeof(PlayerRecord); ++i) WriteU8(kRecord + i, static_cast<uint8_t>(i * 7 + 3));
  WriteU32(kCurrentPlayerWord, kRecord);
  auto& p = View<PlayerRecord>(base(), kRecord);
  p.use_request = 0x11111111u;
  p.x_request = 0x22222222u;
  p.health = 12.5f;
  p.armour = 37.25f;
  EXPECT_EQ(Call(slots::GetCurrentPlayerWord468).u32(), 0x11111111u);
  EXPECT_EQ(Call(slots::GetCurrentPlayerWord472).u32(), 0x22222222u);
  EXPECT_FLOAT_EQ(Call(slots::GetCurrentPlayerFloat484).f32(), 12.5f);
  EXPECT_FLOAT_EQ(Call(slots::GetCurrentPlayerFloat488).f32(), 37.25f);
  const uint32_t toggle = p.menu_pad_toggle;
  Call(slots::OptionPlayerLeaf, {0x82F00040u});
  EXPECT_EQ(p.listed_node_word, 0x82F00040u);
  EXPECT_EQ(p.menu_pad_toggle, toggle);
  Call(slots::SetCurrentPlayerFlag752);
  EXPECT_EQ(p.menu_pad_toggle, 1u);
  EXPECT_EQ(p.listed_node_word, 0x82F00040u);
}

}  // namespace
