// The player table: counting, selection, order and shuffle, the stage's
// player records with their serials and names.
#include <algorithm>

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_pools/pools.h"
#include "players/present_players.h"
#include "image_constants.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "menus_bench.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class PlayerTableTest : public MenusBench {};

TEST_F(PlayerTableTest, CountsEveryEntryGapsIncluded) {
  Player(0);
  Player(2);
  EXPECT_EQ(Call(slots::CountPlayers).u32(), 2u);
}

TEST_F(PlayerTableTest, SelectionSetsTheThreeCurrentWords) {
  for (uint32_t i = 0; i < 3; ++i) Player(i);
  Call(slots::SelectCurrentPlayer, {2});
  EXPECT_EQ(ReadU32(kMissionStats), 0x82F1FB90u);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(2));
  EXPECT_EQ(Call(slots::GetCurrentPlayerIndex).u32(), 2u);
}

// An index from a peer that names no present player leaves the current one.
TEST_F(PlayerTableTest, SelectionRefusesAnAbsentOrOutOfRangePlayer) {
  Player(0).Current();
  Player(1);
  for (uint32_t index : {3u, 4u, 0xFFFFFFFFu}) {
    Call(slots::SelectCurrentPlayer, {index});
    EXPECT_EQ(ReadU32(kControlPlayerIndex), 0u) << index;
    EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(0)) << index;
  }
  Call(slots::SelectCurrentPlayer, {1});
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 1u);
}

TEST_F(PlayerTableTest, OrdinalAndNthPresentFollowTheOrderSkippingAbsentPlayers) {
  Player(0);
  Player(1);
  Order({3, 1, 0, 2});
  EXPECT_EQ(Call(slots::PlayerOrdinal, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {3}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {2}).u32(), 2u);
  EXPECT_EQ(Call(slots::NthPresentPlayer, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::NthPresentPlayer, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::NthPresentPlayer, {2}).u32(), 0u);
}

TEST_F(PlayerTableTest, ShuffleKeepsAPermutationAndDrawsEightNumbers) {
  auto& random = ScriptRandom({});
  Call(slots::ShufflePlayerOrder);
  EXPECT_EQ(random.count(), 8u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU32(kPlayerOrder + 4 * i), i);  // x = 0 swaps nothing

  // First pair (1, 1): x = 3 at position 0 gives j = 3.
  ScriptRandom({1, 1});
  Call(slots::ShufflePlayerOrder);
  EXPECT_EQ(ReadU32(kPlayerOrder), 3u);
  EXPECT_EQ(ReadU32(kPlayerOrder + 12), 0u);

  ScriptRandom({7, 123456, 5, 99, 1, 0x7FFFFFFF, 3, 3});
  Call(slots::ShufflePlayerOrder);
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < 4; ++i) order.push_back(ReadU32(kPlayerOrder + 4 * i));
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(PlayerTableTest, ViewportSettersKeepTheLow16Bits) {
  Player(0).Current();
  Call(slots::SetPlayerViewportSize, {0x10001, 2});
  Call(slots::SetPlayerViewportOrigin, {0x20003, 0xFFFF0004});
  const auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  EXPECT_EQ(p.view_width, 1);
  EXPECT_EQ(p.view_height, 2);
  EXPECT_EQ(p.view_left, 3);
  EXPECT_EQ(p.view_top, 4);
}

TEST_F(PlayerTableTest, StatFloatsResetWritesOnlyTheEightFloats) {
  for (uint32_t a = kPlayerStatsRecords; a < kPlayerStatsRecords + 4 * 112; a += 4) WriteU32(a, 0xAAAAAAAA);
  Call(slots::ResetPlayerStatFloats);
  uint32_t ones = 0;
  for (uint32_t a = kPlayerStatsRecords; a < kPlayerStatsRecords + 4 * 112; a += 4) {
    if (ReadU32(a) == 0x3F800000u) ++ones;
    else EXPECT_EQ(ReadU32(a), 0xAAAAAAAAu) << std::hex << a;
  }
  EXPECT_EQ(ones, 8u);
  EXPECT_EQ(ReadF32(kPlayerStatsRecords + 112 * 3 + 100), 1.0f);
}

TEST_F(PlayerTableTest, ModeEntryIsBarredOnlyInANetworkKindWithoutItsFlag) {
  WriteU8(kModeTable + 12 * 2 + 8, 0);
  WriteU8(kModeTable + 12 * 3 + 8, 1);
  bool network_kind = false;
  Double(slots::NetworkKindCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network_kind; });
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {2}).u32(), 1u);
  network_kind = true;
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {2}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {3}).u32(), 1u);
  Call(slots::SetModeIndex, {3});
  EXPECT_EQ(Call(slots::CurrentModeEntry).u32(), kModeTable + 36);
  EXPECT_EQ(Call(slots::GetModeIndex).u32(), 3u);
}

TEST_F(PlayerTableTest, FindPlayerByBodyLooksOnlyBelowThePlayerCount) {
  Player(0).Body(0x40200000);
  Player(1).Body(0x40200100);
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200100}).s32(), 1);
  EXPECT_EQ(Call(slots::FindPlayerIndexByObject, {0x40200200}).s32(), -1);
}

TEST_F(PlayerTableTest, DeathCheckInAType1NetworkGameNeedsTwoKillsAgainst) {
  Player(0).record().death_state = 1;
  Player(1);
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU32(kPlayerStatsRecords + 36, 1);  // record 0 against player 0
  EXPECT_EQ(Call(slots::PlayerWord480Check, {0}).u32(), 0u);
  WriteU32(kPlayerStatsRecords + 112 + 36, 1);  // record 1 against player 0
  EXPECT_EQ(Call(slots::PlayerWord480Check, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::PlayerWord480Check, {1}).u32(), 0u);  // alive
}

// Stage start: records from pool 1 with serials from the random seed.
class StagePlayerRecordTest : public MenusBench {
 protected:
  void SetUp() override {
    MenusBench::SetUp();
    alloc_ = &Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 8576u);
      EXPECT_EQ(c.r4.u32, 1u);
      c.r3.u64 = RecordAddress(next_++);
    });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    Double(slots::FrontEndViewCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
    Double(slots::GetMatchPlayerCount, [this](PPCContext& c, uint8_t*) { c.r3.u64 = match_; });
    Double(slots::FindNetPlayerStateForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    WriteF32(0x82003AF0, 2.5f);
    for (uint32_t i = 0; i < 8; ++i) WriteU32(0x82062EB0 + 4 * i, 0x11110000 + i);
  }
  void WriteWide(uint32_t at, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string Name(uint32_t index) {
    std::u16string s;
    for (uint32_t i = 0; i < 16; ++i) {
      const uint16_t u = ReadU16(RecordAddress(index) + kPlayerName + 2 * i);
      if (u == 0) break;
      s.push_back(static_cast<char16_t>(u));
    }
    return s;
  }
  tb::test::CallRecorder* alloc_ = nullptr;
  uint32_t next_ = 0;
  uint32_t network_ = 0, mode_ = 0, match_ = 0;
};

TEST_F(StagePlayerRecordTest, SerialsCountOnFromTheSeedAndPlayerZeroIsCurrent) {
  match_ = 3;
  ScriptRandom({0, 100});  // 2 x 100 + 0 = 200
  Call(slots::BuildPlayerOrder, {3});
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(RecordAddress(i) + kPlayerSerial), 200 + i);
  EXPECT_EQ(ReadU32(kNextPlayerSerial), 203u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(0));
  EXPECT_EQ(ReadU32(kMissionStats), kPlayerStatsRecords);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(RecordAddress(i) + kPlayerLocalOrdinal), i);
  const auto& p = View<PlayerRecord>(base(), RecordAddress(1));
  EXPECT_EQ(p.view_width, 100);
  EXPECT_EQ(p.view_height, 100);
}

TEST_F(StagePlayerRecordTest, NoPlayersStillMakesPlayerZeroWithTheFullScreen) {
  ScriptRandom({});
  Call(slots::BuildPlayerOrder, {0});
  EXPECT_EQ(alloc_->count(), 1u);
  const auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  EXPECT_EQ(p.view_width, 640);
  EXPECT_EQ(p.view_height, 480);
  EXPECT_EQ(p.view_left, 0);
}

TEST_F(StagePlayerRecordTest, StartValuesFromTheTableAndTheImage) {
  const uint32_t r = RecordAddress(0);
  WriteU32(r + 8532 + 2, 0xDEADBEEF);  // past the first name character
  Call(slots::CreatePlayerRecord, {0});
  EXPECT_EQ(ReadU32(r + 128), 0u);
  EXPECT_EQ(ReadF32(r + 152), 1.0f);     // Kb
  EXPECT_EQ(ReadF32(r + 612), 2.5f);     // F(0x82003AF0)
  EXPECT_EQ(ReadU32(r + 576), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(r + 1296), 255u);
  EXPECT_EQ(ReadU32(r + 1364), 2u);
  EXPECT_EQ(ReadU32(r + 4528), 0x10000u);
  EXPECT_EQ(ReadU8(r + 4246), 255);
  EXPECT_EQ(ReadU8(r + 4247), 0);
  EXPECT_EQ(ReadU32(r + 8248), 7u);
  EXPECT_EQ(ReadU32(r + 8304), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(r + 8448 + 28), 0x11110007u);
  // Not a network game: only the first character is written.
  EXPECT_EQ(ReadU16(r + 8532), 0);
  EXPECT_EQ(ReadU32(r + 8534), 0xDEADBEEFu);
}

TEST_F(StagePlayerRecordTest, NamesComeFromTheSlotTheNetworkObjectOrTheDefault) {
  network_ = 1;
  WriteWide(kDefaultPlayerName, u"Agent");
  // Local network game without a slot: the default name.
  Stub(0x82183908u, "PlayerSlotByPlayer", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Install();
  Call(slots::CreatePlayerRecord, {0});
  EXPECT_EQ(Name(0), u"Agent");

  // With a slot: the profile's name.
  Stub(0x82183908u, "PlayerSlotByPlayer", [](PPCContext& c, uint8_t* b) {
    Store32(b, 0x40300000 + 1276, 0x40300800);
    c.r3.u64 = 0x40300000;
  });
  Install();
  WriteWide(0x40300800, u"Rowan");
  Call(slots::CreatePlayerRecord, {1});
  EXPECT_EQ(Name(1), u"Rowan");

  // A profile name of 16 characters does not fit with its end: empty.
  WriteWide(0x40300800, u"ABCDEFGHIJKLMNOP");
  Call(slots::CreatePlayerRecord, {2});
  EXPECT_EQ(Name(2), u"");
}

TEST_F(StagePlayerRecordTest, OnlineNamesConvertTheObjectsNameWithinSixteenBytes) {
  network_ = 1;
  mode_ = 4;
  WriteWide(kDefaultPlayerName, u"Agent");
  uint32_t object = 0;
  Stub(0x82159590u, "NetPlayerTeamQuery", [&](PPCContext& c, uint8_t*) { c.r3.u64 = object; });
  Install();
  Call(slots::CreatePlayerRecord, {0});
  EXPECT_EQ(Name(0), u"Agent");
  object = 0x40310000;
  WriteString(object + 768, "Kestrel");
  Call(slots::CreatePlayerRecord, {1});
  EXPECT_EQ(Name(1), u"Kestrel");
  WriteString(object + 768, "ABCDEFGHIJKLMNOP");
  Call(slots::CreatePlayerRecord, {2});
  EXPECT_EQ(Name(2), u"");
}

TEST_F(StagePlayerRecordTest, NetFlagSkipsPlayersWithoutAPlacedCharacter) {
  Player(0).Body(0x40200000);
  Player(1);
  Player(2).Body(0x40200100);
  WriteU32(0x40200000 + 8, 0x40210000);
  WriteU32(0x40200100 + 8, 0x40210100);
  WriteU32(0x40210100 + 20, 0x5);
  Call(slots::SetPlayerCharacterNetFlag);
  EXPECT_EQ(ReadU32(0x40210000 + 20), 0x20000000u);
  EXPECT_EQ(ReadU32(0x40210100 + 20), 0x20000005u);
}

// The icon quad hands the textured quad its corners from the centre and
// size, white, and its four texture floats and five stack words in order.
TEST_F(PlayerTableTest, IconQuadPassesCornersTextureFloatsAndStackWordsOn) {
  WriteF32(kImageHalf, 0.5f);
  double floats[12] = {};
  uint32_t words[5] = {};
  Double(slots::DrawTexturedQuadCore, [&](PPCContext& c, uint8_t* b) {
    for (unsigned i = 0; i < 12; ++i) floats[i] = c.fpr(1 + i).f64;
    for (unsigned i = 0; i < 5; ++i) words[i] = StackArgument(b, c, 14 + i);
  });
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (unsigned i = 0; i < 5; ++i) SetStackArgument(base(), ctx(), 10 + i, 100 + i);
  Call(slots::DrawIconQuad, {0x40300000}, {10, 20, 4, 6, 0.125, 0.25, 0.5, 0.75});
  const double want[12] = {1, 1, 1, 1, 8, 17, 12, 23, 0.125, 0.25, 0.5, 0.75};
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(floats[i], want[i]) << "f" << i + 1;
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(words[i], 100 + i) << i;
}

}  // namespace
