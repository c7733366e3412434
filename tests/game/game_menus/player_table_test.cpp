// The player table: the order and its shuffle, the stage's player records
// with their serials and names (the present players' own tests are
// tests/game/players/present_players_test.cpp).
#include <algorithm>
#include <bit>
#include <iterator>
#include <string>
#include <vector>

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/player_records.h"
#include "game_menus/player_table.h"
#include "game_pools/pools.h"
#include "players/present_players.h"
#include "image_constants.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "menus_bench.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "world_records/character_record.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Runs the routines on tables and records laid out in the bench's guest memory and judges them by
// the words they leave there. Doubles stand in for the routines they call, such as the random
// source, the network queries and the pool; most capture test variables, so changing a variable
// between two calls changes the answer. The plain fixture places players by hand through Player
// and Order. StagePlayerRecordTest, further down, lets the creating routine fill the records
// instead, with an allocator double that hands out the bench's record addresses in turn.
class PlayerTableTest : public MenusBench {};

TEST_F(PlayerTableTest, OrdinalAndNthPresentFollowTheOrderSkippingAbsentPlayers) {
  Player(0);
  Player(1);
  // Players 3 and 2 are absent. An ordinal counts the present players ahead in the order, so
  // player 1 gets 0 although 3 stands before it, and player 0 gets 1. An absent player is counted
  // the same way: 3 at the front gets 0, 2 at the end gets 2.
  Order({3, 1, 0, 2});
  EXPECT_EQ(Call(slots::PlayerOrdinal, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {3}).u32(), 0u);
  EXPECT_EQ(Call(slots::PlayerOrdinal, {2}).u32(), 2u);
  EXPECT_EQ(Call(slots::NthPresentPlayer, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::NthPresentPlayer, {1}).u32(), 0u);
  // Past the last present player the answer is 0, the same as for player 0 itself, so a caller
  // must bound n by the number of players.
  EXPECT_EQ(Call(slots::NthPresentPlayer, {2}).u32(), 0u);
}

TEST_F(PlayerTableTest, ShuffleKeepsAPermutationAndDrawsEightNumbers) {
  auto& random = ScriptRandom({});
  Call(slots::ShufflePlayerOrder);
  // Four positions with a pair of draws each make the eight.
  EXPECT_EQ(random.count(), 8u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU32(kPlayerOrder + 4 * i), i);  // x = 0 swaps nothing

  // First pair (1, 1): x = 3 at position 0 gives j = 3.
  ScriptRandom({1, 1});
  Call(slots::ShufflePlayerOrder);
  // The pair makes x = 2 x 1 + 1 = 3, so slots 0 and 3 (byte offset 12) trade their players. The
  // later pairs are zeros and move nothing.
  EXPECT_EQ(ReadU32(kPlayerOrder), 3u);
  EXPECT_EQ(ReadU32(kPlayerOrder + 12), 0u);

  // Large draws, among them the pair {1, 0x7FFFFFFF}, which makes 2 x 0x7FFFFFFF + 1 = 0xFFFFFFFF,
  // the top of the 32-bit range.
  ScriptRandom({7, 123456, 5, 99, 1, 0x7FFFFFFF, 3, 3});
  Call(slots::ShufflePlayerOrder);
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < 4; ++i) order.push_back(ReadU32(kPlayerOrder + 4 * i));
  std::sort(order.begin(), order.end());
  // Compared after sorting: the exact order is left open, but no player may be lost or doubled.
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3}));
}

// The network flag goes on the character of each player's body; a player
// without a body marks nothing, whatever the words at address 0 hold.
TEST_F(PlayerTableTest, TheCharacterNetFlagGoesOnTheCharacterOfEachPlayersBody) {
  const uint32_t position = 0x42300000, character = 0x42310000, stray = 0x42320000;
  Player(0);
  Player(1);
  View<PlayerRecord>(base(), RecordAddress(0)).body_object = position;
  // With a body of 0 the owner word would be read at 0 + 8, which is where stray is planted.
  // Following the null body would therefore set the flag on stray.
  View<PlayerRecord>(base(), RecordAddress(1)).body_object = 0u;
  WriteU32(position + 8, character);  // the body's owner
  WriteU32(8, stray);                 // as if a position at 0 had an owner
  Call(slots::SetPlayerCharacterNetFlag);
  EXPECT_EQ(View<CharacterRecord>(base(), character).flags20.get(), 0x20000000u);
  EXPECT_EQ(View<CharacterRecord>(base(), stray).flags20.get(), 0u);
}

TEST_F(PlayerTableTest, StatFloatsResetWritesOnlyTheEightFloats) {
  // The pattern covers all four records of 112 bytes, so a write to a word other than the expected
  // floats shows up in the sweep.
  for (uint32_t a = kPlayerStatsRecords; a < kPlayerStatsRecords + 4 * 112; a += 4) WriteU32(a, 0xAAAAAAAA);
  Call(slots::ResetPlayerStatFloats);
  uint32_t ones = 0;
  for (uint32_t a = kPlayerStatsRecords; a < kPlayerStatsRecords + 4 * 112; a += 4) {
    // 0x3F800000 is the bit pattern of 1.0f, the value the reset writes.
    if (ReadU32(a) == 0x3F800000u) ++ones;
    else EXPECT_EQ(ReadU32(a), 0xAAAAAAAAu) << std::hex << a;
  }
  EXPECT_EQ(ones, 8u);
  // The count alone does not say where the floats lie. This pins one of them, at +100 in the last
  // record, 436 bytes into the table.
  EXPECT_EQ(ReadF32(kPlayerStatsRecords + 112 * 3 + 100), 1.0f);
}

TEST_F(PlayerTableTest, StatFloatsResetStopsAtTheFourthRecord) {
  // One more record's worth of pattern behind the table shows a loop that runs a record too far.
  const uint32_t after = kPlayerStatsRecords + 4 * kPlayerStatsRecordSize;
  for (uint32_t a = after; a < after + kPlayerStatsRecordSize; a += 4) WriteU32(a, 0xAAAAAAAA);
  Call(slots::ResetPlayerStatFloats);
  for (uint32_t a = after; a < after + kPlayerStatsRecordSize; a += 4) EXPECT_EQ(ReadU32(a), 0xAAAAAAAAu) << std::hex << a;
}

TEST_F(PlayerTableTest, ModeEntryIsBarredOnlyInANetworkKindWithoutItsFlag) {
  // Entries are 12 bytes with the flag byte at +8, so mode 2 is barred by the byte at 32 and mode
  // 3 allowed by the one at 44.
  WriteU8(kModeTable + 12 * 2 + 8, 0);
  WriteU8(kModeTable + 12 * 3 + 8, 1);
  bool network_kind = false;
  Double(slots::NetworkKindCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network_kind; });
  // Off a network kind the zero flag does not matter. The same mode is refused once network_kind
  // turns true.
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {2}).u32(), 1u);
  network_kind = true;
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {2}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModeEntryAvailable, {3}).u32(), 1u);
  Call(slots::SetModeIndex, {3});
  // The current entry is an address, not an index: 3 x 12 = 36 bytes into the table.
  EXPECT_EQ(Call(slots::CurrentModeEntry).u32(), kModeTable + 36);
  EXPECT_EQ(Call(slots::GetModeIndex).u32(), 3u);
}

TEST_F(PlayerTableTest, DeathCheckInAType1NetworkGameNeedsTwoKillsAgainst) {
  Player(0).record().death_state = 1;
  Player(1);
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // Word +36 of each record holds that record's kills against player 0. They are added up over the
  // records: 1 alone is too few, 1 + 1 from records 0 and 1 reaches the two needed.
  WriteU32(kPlayerStatsRecords + 36, 1);  // record 0 against player 0
  EXPECT_EQ(Call(slots::PlayerWord480Check, {0}).u32(), 0u);
  WriteU32(kPlayerStatsRecords + 112 + 36, 1);  // record 1 against player 0
  EXPECT_EQ(Call(slots::PlayerWord480Check, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::PlayerWord480Check, {1}).u32(), 0u);  // alive
}

// A dead player's check: off the network always passed, on it only in a
// kind-1 game (then by the kills against it).
TEST_F(PlayerTableTest, DeathCheckPassesOffTheNetworkAndFailsOnItOutsideKindOne) {
  Player(0).record().death_state = 1;
  uint32_t network = 0, type = 1;
  Double(slots::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  // Two kills in one record already meet the kind-1 rule, so the network cases that answer 0 do so
  // because of the game type and not for want of kills.
  WriteU32(kPlayerStatsRecords + 36, 2);  // kills against player 0
  const struct {
    uint32_t network, type, answer;
  } cases[] = {{0, 1, 1}, {0, 2, 1}, {1, 2, 0}, {1, 0, 0}, {1, 1, 1}};
  for (const auto& c : cases) {
    network = c.network;
    type = c.type;
    EXPECT_EQ(Call(slots::PlayerWord480Check, {0}).u32(), c.answer) << c.network << " " << c.type;
  }
  // The last case left the network on and the type at 1, the setting in which the dead player 0
  // passes, yet index 4 still gets 0.
  EXPECT_EQ(Call(slots::PlayerWord480Check, {4}).u32(), 0u) << "past the table";
}

// Players past the front end's view count are numbered only when their
// network state is a local object; the others, and those without a state,
// get -1. A missing record takes no number.
TEST_F(PlayerTableTest, LocalOrdinalsCountOnlyLocalPlayersOnceTheViewsRunOut) {
  // Player 1 has no network state. Of the other three, the NetObjectIsLocal double calls only
  // those of players 0 and 3 local.
  constexpr uint32_t kStates[4] = {0x40200000, 0, 0x40200200, 0x40200300};
  uint32_t views = 2;
  Double(slots::FrontEndViewCount, [&](PPCContext& c, uint8_t*) { c.r3.u64 = views; });
  Double(slots::GetMatchPlayerCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
  Double(slots::FindNetPlayerStateForPlayer, [&](PPCContext& c, uint8_t*) { c.r3.u64 = kStates[c.r3.u32 & 3]; });
  auto& is_local = Double(slots::NetObjectIsLocal, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r3.u32 == kStates[0] || c.r3.u32 == kStates[3];
  });
  const struct {
    uint32_t views;
    bool record1;
    uint32_t ordinals[4];
    size_t asked;
  } cases[] = {
      {2, true, {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1}, 3},  // player 1 has no state: not asked
      {4, true, {0, 1, 2, 3}, 0},                      // a view each: all local, none asked
      {4, false, {0, 0xCDCDCDCDu, 1, 2}, 0},
  };
  for (const auto& c : cases) {
    for (uint32_t i = 0; i < 4; ++i) Player(i);
    // Clears only the table's word for player 1. The record's memory stays, so the test can still
    // see whether something was written to it.
    if (!c.record1) WriteU32(kPlayerRecords + 4, 0);
    // The sentinel tells a skipped record (left at 0xCDCDCDCD) from one that was given -1.
    for (uint32_t i = 0; i < 4; ++i) WriteU32(RecordAddress(i) + kPlayerLocalOrdinal, 0xCDCDCDCD);
    views = c.views;
    // The double outlives a case, so its calls are dropped to count each case on its own.
    is_local.calls.clear();
    Call(slots::NumberLocalPlayers);
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(ReadU32(RecordAddress(i) + kPlayerLocalOrdinal), c.ordinals[i]) << c.views << " views, player " << i;
    ASSERT_EQ(is_local.count(), c.asked);
    // The calls come in player order with player 1 left out: k = 0, 1, 2 stand for players 0, 2,
    // 3. With 2 views for 4 players even player 0 is asked, though its index lies within the
    // views.
    for (size_t k = 0; k < c.asked; ++k) EXPECT_EQ(static_cast<uint32_t>(is_local.calls[k].r[0]), kStates[k == 0 ? 0 : k + 1]);
  }
}

// Stage start: records from pool 1 with serials from the random seed.
class StagePlayerRecordTest : public MenusBench {
 protected:
  void SetUp() override {
    MenusBench::SetUp();
    alloc_ = &Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 8576u);
      EXPECT_EQ(c.r4.u32, 1u);
      // Addresses follow the order of allocation and not the player asked for. Tests must create
      // players 0, 1, 2 in that order for RecordAddress(i) to be player i's record.
      c.r3.u64 = RecordAddress(next_++);
    });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    // Four views cover the player counts used here, so players count as local even though the
    // double for their network state answers 0.
    Double(slots::FrontEndViewCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
    Double(slots::GetMatchPlayerCount, [this](PPCContext& c, uint8_t*) { c.r3.u64 = match_; });
    Double(slots::FindNetPlayerStateForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    WriteF32(0x82003AF0, 2.5f);
    // Numbered words make a shifted copy visible: the word at index 7 must arrive as 0x11110007.
    for (uint32_t i = 0; i < 8; ++i) WriteU32(0x82062EB0 + 4 * i, 0x11110000 + i);
  }
  void WriteWide(uint32_t at, const std::u16string& s) {
    // Runs one step past the text to write the closing zero: "Agent" takes six 16-bit units.
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string Name(uint32_t index) {
    std::u16string s;
    // Stops after 16 units, the size of the name field, so a name stored without its end cannot
    // lead the loop into the words behind it.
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
  // The next serial is left one past the last one given: 200 + 3 = 203.
  EXPECT_EQ(ReadU32(kNextPlayerSerial), 203u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), RecordAddress(0));
  EXPECT_EQ(ReadU32(kMissionStats), kPlayerStatsRecords);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(RecordAddress(i) + kPlayerLocalOrdinal), i);
  const auto& p = View<PlayerRecord>(base(), RecordAddress(1));
  // A count of three leaves this view at 100 by 100, where a count of zero gives player 0 640 by
  // 480 in the next test.
  EXPECT_EQ(p.view_width, 100);
  EXPECT_EQ(p.view_height, 100);
}

TEST_F(StagePlayerRecordTest, NoPlayersStillMakesPlayerZeroWithTheFullScreen) {
  ScriptRandom({});
  Call(slots::BuildPlayerOrder, {0});
  // One record is made although the count is 0, so player 0 exists in a stage without players.
  EXPECT_EQ(alloc_->count(), 1u);
  const auto& p = View<PlayerRecord>(base(), RecordAddress(0));
  EXPECT_EQ(p.view_width, 640);
  EXPECT_EQ(p.view_height, 480);
  EXPECT_EQ(p.view_left, 0);
}

TEST_F(StagePlayerRecordTest, StartValuesFromTheTableAndTheImage) {
  const uint32_t r = RecordAddress(0);
  // The name starts at +8532 in 16-bit units, so this word covers its second and third characters.
  // It must survive, because outside a network game the name is ended by its first unit alone.
  WriteU32(r + 8532 + 2, 0xDEADBEEF);  // past the first name character
  Call(slots::CreatePlayerRecord, {0});
  EXPECT_EQ(ReadU32(r + 128), 0u);
  EXPECT_EQ(ReadF32(r + 152), 1.0f);     // Kb
  EXPECT_EQ(ReadF32(r + 612), 2.5f);     // F(0x82003AF0)
  // -1 as a word; the row table at the end of the file lists it at the same offset.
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
    // Word +1276 of the slot points at the profile's name, a 16-bit text, which is then written at
    // that address.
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
  // Sixteen characters and the closing zero need 17 units where the field has 16. The name is left
  // empty; it is neither cut to 15 characters nor replaced by the default.
  EXPECT_EQ(Name(2), u"");
}

TEST_F(StagePlayerRecordTest, OnlineNamesConvertTheObjectsNameWithinSixteenBytes) {
  network_ = 1;
  mode_ = 4;
  WriteWide(kDefaultPlayerName, u"Agent");
  // The stub reads this by reference, so a new object takes effect without another Install.
  uint32_t object = 0;
  Stub(0x82159590u, "NetPlayerTeamQuery", [&](PPCContext& c, uint8_t*) { c.r3.u64 = object; });
  Install();
  Call(slots::CreatePlayerRecord, {0});
  EXPECT_EQ(Name(0), u"Agent");
  object = 0x40310000;
  // The object's name at +768 has 8-bit characters, unlike the profile's, and is widened on the
  // way into the record.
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
  // Flags already set must be kept: 0x5 becomes 0x20000005. Player 1 has no body and is passed
  // over without stopping the loop before player 2.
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
  // The stack pointer must be set first, since SetStackArgument places the words relative to it.
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // The texture and eight floats take nine argument places, so the words start at the tenth. The
  // core takes twelve floats, four more for the colour, and so finds the same words from the
  // fourteenth on.
  for (unsigned i = 0; i < 5; ++i) SetStackArgument(base(), ctx(), 10 + i, 100 + i);
  Call(slots::DrawIconQuad, {0x40300000}, {10, 20, 4, 6, 0.125, 0.25, 0.5, 0.75});
  // Four ones for white, then the corners: half of 4 by 6 is 2 by 3, so 10 - 2 = 8, 20 - 3 = 17,
  // 10 + 2 = 12 and 20 + 3 = 23.
  const double want[12] = {1, 1, 1, 1, 8, 17, 12, 23, 0.125, 0.25, 0.5, 0.75};
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(floats[i], want[i]) << "f" << i + 1;
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(words[i], 100 + i) << i;
}

// Every start value of a new player record, row by row as the table of
// start values gives them: Ka and Kb the image's two constants, F(a) the
// float at a; each image value made distinct, and the record filled with
// 0x5A first so that a word left out shows.
TEST_F(StagePlayerRecordTest, EveryStartValueOfTheRecord) {
  const uint32_t r = RecordAddress(0);
  for (uint32_t i = 0; i < 8576; i += 4) WriteU32(r + i, 0x5A5A5A5A);
  const float ka = 0.125f, kb = 0.75f;
  WriteF32(0x82000A80, ka);
  WriteF32(0x82000AD8, kb);
  const uint32_t images[] = {0x820019B4, 0x82003AF0, 0x82003EC4, 0x82003EC0, 0x82003CFC, 0x82003884, 0x82003888,
                             0x820036F0, 0x8200386C, 0x82003688, 0x82003728, 0x82003DE4, 0x82000B88, 0x82003EBC,
                             0x820030AC, 0x820030B0, 0x8200372C};
  // Each address gets its own value, 100, 101 and so on, so a start value taken from the wrong
  // address fails. This also replaces the 2.5 from SetUp at 0x82003AF0 by 101.
  for (uint32_t i = 0; i < std::size(images); ++i) WriteF32(images[i], 100.0f + static_cast<float>(i));
  Call(slots::CreatePlayerRecord, {0});

  struct Row {
    uint32_t offset;
    const char* values;
  };
  // Each row starts at a byte offset and lists consecutive words; "xN" repeats a value. In the
  // first row +128 is 0, the five Ka fill +132 to +148, and Kb lands on +152.
  const Row rows[] = {
      {128, "0, Ka x5, Kb, Ka, Kb, Ka x4, 0, Ka x9"},
      {368, "Ka x8, 0, Ka, 0, Ka, 2, Ka x2, 0, 1"},
      {468, "0 x4, Kb, Ka, Kb, Ka, Kb, Ka, F(0x820019b4) x2"},
      {524, "0 x4, 1 x2, 0, 1, 0 x2, 1, Ka, 0, -1, 1, Ka, 0, -1, Ka x2, Kb, Ka, F(0x82003af0), F(0x82003ec4), Ka, Kb, "
            "Ka x4, Kb"},
      {652, "Ka x8, F(0x820019b4) x2, Ka x3, 0"},
      {736, "0 x3, 1, 0, Ka x2, F(0x82003ec0), Ka, Kb, Ka x3, Kb"},
      {800, "0 x2, Ka x5, 0, 1, 0, Ka"},
      {1240, "0 x2, Ka x2, F(0x82003cfc), Ka x2, Kb, 255 x3, Ka, F(0x820019b4) x2, 255 x6, Ka x2"},
      {1348, "0, 1, 0 x2, 2, 0"},
      {1540, "1 x3, 0, F(0x82003884), 0, Kb x2, Ka x5, Kb, Ka, Kb, Ka x6, F(0x82003888), Ka, F(0x82003888), Ka x11, Kb, "
             "Ka x2, Kb, Ka, Kb, Ka x2, Kb, Ka, 0"},
      {2312, "0 x6"},
      {4216, "Kb x2, 0 x5"},
      {4248, "1, 0, Ka x4, F(0x820036f0), Ka x4, F(0x820036f0), Ka, F(0x8200386c), Ka"},
      {4372, "0 x3"},
      {4388, "Ka x3, 0, Ka x2, F(0x82003688) x2, -1, F(0x82003728), F(0x82003de4), Ka x2, F(0x82000b88), "
             "F(0x82003ebc), Kb, F(0x820030ac), F(0x820030b0), Kb x4, 0 x10, Kb x3, 0x10000"},
      {4556, "Ka x2, F(0x82003728), F(0x82003de4), 0"},
      {4700, "0 x2, Ka x2, F(0x82003688) x4, F(0x8200372c), 0, -1, 0 x6"},
      {4892, "Ka x4, 0, Ka"},
      {8248, "7, Kb, Ka, 0"},
      {8276, "7, 0"},
      {8292, "-1 x4"},
      {8316, "2, 0"},
      {8368, "0 x2, 1, Kb x2, -1 x2, Ka, 0 x2"},
      {8412, "0, Ka, 0, 1, 0 x2"},
      {8512, "Ka x2"},
  };
  // Turns a token into the raw word expected, so floats are compared by their bits. An F(a) token
  // is read back from the image at a, and -1 becomes 0xFFFFFFFF.
  auto word_of = [&](const std::string& v) -> uint32_t {
    if (v == "Ka") return std::bit_cast<uint32_t>(ka);
    if (v == "Kb") return std::bit_cast<uint32_t>(kb);
    if (v.rfind("F(", 0) == 0) return ReadU32(static_cast<uint32_t>(std::stoul(v.substr(2), nullptr, 16)));
    return static_cast<uint32_t>(std::stoll(v, nullptr, 0));
  };
  for (const Row& row : rows) {
    uint32_t at = r + row.offset;
    std::string list = row.values;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find(", ", start);
      if (end == std::string::npos) end = list.size();
      std::string token = list.substr(start, end - start);
      // Steps over the comma and the space. After the last token start lies past the end, which
      // ends the loop.
      start = end + 2;
      uint32_t count = 1;
      // The space is part of the search, so the x in 0x10000 or F(0x...) is not taken for a repeat
      // count.
      if (const size_t x = token.find(" x"); x != std::string::npos) {
        count = static_cast<uint32_t>(std::stoul(token.substr(x + 2)));
        token = token.substr(0, x);
      }
      // The address runs on across the tokens of a row, so one wrong count in the table would
      // shift each value after it.
      for (uint32_t k = 0; k < count; ++k, at += 4) EXPECT_EQ(ReadU32(at), word_of(token)) << "+" << at - r;
    }
  }
  // Single bytes and the 16-bit fields below are checked apart, since the rows describe whole
  // 32-bit words.
  EXPECT_EQ((std::vector<uint32_t>{ReadU8(r + 4244), ReadU8(r + 4245), ReadU8(r + 4246), ReadU8(r + 4247),
                                   ReadU8(r + 4998), ReadU8(r + 8520)}),
            (std::vector<uint32_t>{255, 255, 255, 0, 0, 0}));
  EXPECT_EQ((std::vector<uint32_t>{ReadU16(r + 2304), ReadU16(r + 2306), ReadU16(r + 2308), ReadU16(r + 2310)}),
            (std::vector<uint32_t>{100, 100, 0, 0}));
  // All 16 words are compared with the image itself, because SetUp numbers only the first eight.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(r + 8448 + 4 * i), ReadU32(0x82062EB0 + 4 * i)) << i;
}

}  // namespace
