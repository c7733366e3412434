// The match options' rows, the player cards' layout, names and colours, and
// the set-up summary's rows in its two forms.
#include "match_setup_bench.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "support/text_chain_recorder.h"
#include "net_transport/net_objects.h"

namespace {

using namespace tb;
using namespace tb::mp;

// Shares one made-up card layout among the tests of the player cards, the match options (screen
// 43) and the set-up summary. The layout's numbers are small and round, so expected places can be
// worked out by hand. Tests write the set-up words, call one draw or update routine and read the
// recorded calls in the order they were made.
class MatchCardsTest : public tb::test::MatchSetupBench {
 protected:
  void SetUp() override {
    MatchSetupBench::SetUp();
    // Runs before the writes below, so that the test's layout is what stands at the end.
    Call(slots::InitMultiplayerSetup);
    // The card layout: row step 100, name and portrait widths 60 and 40,
    // first card at x 10, a gap of 5; the frame colours are their entry numbers.
    for (uint32_t e = 2; e <= 7; ++e) WriteU32(kPlayerCardLayout + 4 * (e - 1), e);
    // Entries count from 1 while the words start at offset 0, hence the e - 1: entry 10, the name
    // width, lies at byte 36.
    const std::pair<uint32_t, float> floats[] = {{1, 100.0f}, {10, 60.0f}, {11, 40.0f}, {12, 30.0f},
                                                 {13, 50.0f}, {17, 1.0f},  {19, 90.0f}, {20, 10.0f}};
    for (auto [e, v] : floats) WriteF32(kPlayerCardLayout + 4 * (e - 1), v);
    WriteF32(kCardConstants + 4, 1.0f);  // K1
    WriteF32(kCardGap, 5.0f);
    // Guest strings hold 16-bit characters, so the default name is widened letter by letter.
    const char* anon = "Anon";
    for (uint32_t i = 0; i < 4; ++i) WriteU16(kCardDefaultName + 2 * i, static_cast<uint16_t>(anon[i]));
    WriteF32(kOptionsListTop, 100.0f);
  }
  // Fills the list of modifier ids that the options screen shows below its option rows, and sets
  // its length.
  void List(const std::vector<uint32_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) WriteU32(kModifierSetupList + 4 * static_cast<uint32_t>(i), ids[i]);
    WriteU32(kModifierSetupCount, static_cast<uint32_t>(ids.size()));
  }
  // Writes all six option words. Those beyond the given ids become 0, and a zero word takes no row
  // on the screen.
  void Options(const std::vector<uint16_t>& ids) {
    for (uint32_t k = 0; k < 6; ++k) WriteU16(kSetupOptionWords + 2 * k, k < ids.size() ? ids[k] : 0);
  }
  // Gives the created texts in call order, which for the cards is player order, so a place in the
  // result is a player's number.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& c : Calls("TextCreate")) out.push_back(c.text);
    return out;
  }
};

// A card is 60 + 40 = 100 wide. The second starts at 10 + 100 + 5 = 115; the third goes back to x
// 10, one row step of 100 further.
TEST_F(MatchCardsTest, ThreeCardsLayOutTwoAndOne) {
  WriteU32(kSetupPlayerCount, 3);
  Call(slots::DrawPlayerCard);
  const auto frames = Calls("DrawSlantedPanel");
  ASSERT_EQ(frames.size(), 3u);
  const float want[3][2] = {{10, 0}, {115, 0}, {10, 100}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(frames[i].f[0], want[i][0]) << i;
    EXPECT_FLOAT_EQ(frames[i].f[1], want[i][1]) << i;
    EXPECT_FLOAT_EQ(frames[i].f[2], 100.0f);
  }
  // With no players the layout must draw no frame at all.
  WriteU32(kSetupPlayerCount, 0);
  ClearCalls();
  Call(slots::DrawPlayerCard);
  EXPECT_EQ(Count("DrawSlantedPanel"), 0u);
}

TEST_F(MatchCardsTest, NamesFitSixteenCharactersAndAUserWithoutASlotShowsTheDefault) {
  WriteU8(kUserAssignmentActive, 1);
  UserSlot(0, "Me");
  UserSlot(1, "ABCDEFGHIJKLMNOP");
  UserSlot(2, "ABCDEFGHIJKLMNOPQ");
  // Leaves user 3 without a slot, the case that shows the default name.
  slot_of_[3] = 0;
  // The reversed order makes a mix-up of users and players visible, as the names would come out
  // the other way round.
  for (uint32_t u = 0; u < 4; ++u) WriteU32(kUserPlayerIndex + 4 * u, 3 - u);  // user u plays player 3 - u
  Call(slots::DrawPlayerCard);
  // Player 0 is user 3, who has no slot; player 1 is user 2, whose 17 characters do not fit and
  // give an empty name instead of a shortened one; player 2 has the full 16; player 3 is user 0.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anon", "", "ABCDEFGHIJKLMNOP", "Me"}));
  EXPECT_EQ(Count("DrawTexturedQuadCore"), 4u);  // all four present
  for (const auto& c : Calls("DrawSlantedPanel")) EXPECT_EQ(c.u(7), 6u);

  ClearCalls();
  // With the assignment off the slots' names are ignored: the four cards show the default name,
  // have no textured quad and take frame colour 7 instead of 6.
  WriteU8(kUserAssignmentActive, 0);
  Call(slots::DrawPlayerCard);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anon", "Anon", "Anon", "Anon"}));
  EXPECT_EQ(Count("DrawTexturedQuadCore"), 0u);
  for (const auto& c : Calls("DrawSlantedPanel")) EXPECT_EQ(c.u(7), 7u);
}

TEST_F(MatchCardsTest, NetworkCardsTakeAtMostFourPlayersAndTheirFittingNames) {
  network_flag_ = 1;
  // Five player objects, of players 1, 0, 3, 2 and 0; the fifth is past the
  // four taken.
  const uint32_t objects = 0x43200000;
  // The names cover the two sides of the limit, 16 and 17 characters. The fifth object also
  // belongs to player 0, so reading it would replace that player's name.
  const std::string names[5] = {"alpha", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "delta", "extra"};
  const uint32_t players[5] = {1, 0, 3, 2, 0};
  for (uint32_t k = 0; k < 5; ++k) {
    WriteU32(objects + 0x1000 * k, players[k]);
    WriteString(objects + 0x1000 * k + kNetPlayerName, names[k]);
  }
  // The noted arguments start at 9, so a query that is not made fails the checks for 0.
  uint32_t next = 0, query_class = 0, mode = 9, filter = 9, type = 9;
  // Plays the object query: r3 points at a record with the class in its first word, and the object
  // found goes to byte 12. The filters arrive in r4 to r6.
  Double(slots::NetObjectQueryFirst, [&](PPCContext& c, uint8_t* b) {
    query_class = rex::Load32(b, c.r3.u32);
    mode = c.r4.u32;
    filter = c.r5.u32;
    type = c.r6.u32;
    next = 0;
    rex::Store32(b, c.r3.u32 + 12, objects);
  });
  // Steps to the next object and gives 0 after the fifth, which ends the query.
  Double(slots::NetObjectQueryNext, [&](PPCContext& c, uint8_t* b) {
    ++next;
    rex::Store32(b, c.r3.u32 + 12, next < 5 ? objects + 0x1000 * next : 0);
  });
  // Answers with the object's first word, where the test put the player's number.
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t* b) { c.r3.u64 = rex::Load32(b, c.r3.u32); });
  Call(slots::DrawPlayerCard);
  EXPECT_EQ(query_class, kNetObjectQueryClass);
  // Every player object, whoever owns it, with no one object singled out.
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(filter, 0u);
  EXPECT_EQ(type, kNetObjectTypePlayer);
  // The fourth step has already put the fifth object into the query, and the card loop stops there
  // because four are taken.
  EXPECT_EQ(next, 4u);  // the fifth object is never read
  // Sorted by player and not by the order found: player 0 is the second object, 1 the first, 2 the
  // fourth, and 3 the third with its 17 characters left empty.
  EXPECT_EQ(Names(), (std::vector<std::string>{"ABCDEFGHIJKLMNOP", "alpha", "delta", ""}));
  EXPECT_EQ(Count("DrawTexturedQuadCore"), 4u);
}

TEST_F(MatchCardsTest, TeamGamesColourByTeamAndTheHoverBoxFollowsTheCard) {
  WriteU8(kUserAssignmentActive, 1);
  // Users 0 and 1 play players 0 and 1; the other two cards have no user and count as absent.
  WriteU32(kUserPlayerIndex, 0);
  WriteU32(kUserPlayerIndex + 4, 1);
  WriteU8(fe::kPlayerTeams + 1, 1);
  WriteU32(kGameTypeIndex, 5);
  WriteU32(kPointerLobbyPlayer, 1);
  Call(slots::DrawPlayerCard);
  auto frames = Calls("DrawSlantedPanel");
  ASSERT_EQ(frames.size(), 4u);
  // The frame colours are their own entry numbers, so this reads as entry 4 for player 0 on side
  // 0, entry 2 for player 1 on side 1 and entry 5 for the two absent players.
  const uint32_t team[4] = {4, 2, 5, 5};  // present first side, present second, absent first
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i].u(7), team[i]) << i;
  EXPECT_EQ(Count("DrawQuadImmediate"), 1u);
  ClearCalls();
  // In a game without teams the two present players share one colour although their sides still
  // differ, and with no card hovered the box is gone.
  WriteU32(kGameTypeIndex, 0);
  WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(-1));
  Call(slots::DrawPlayerCard);
  frames = Calls("DrawSlantedPanel");
  EXPECT_EQ(frames[0].u(7), frames[1].u(7));
  EXPECT_EQ(Count("DrawQuadImmediate"), 0u);
}

TEST_F(MatchCardsTest, OptionsReachedFromTheLobbyHoverNothing) {
  Options({45000, 45001, 45002, 45003, 45004, 45005});
  List({11, 12});
  // The lobby (31) in the history is what locks the options. The same press at 100,130 would
  // otherwise toggle row 2.
  SetHistory({7, 27, 28, 29, 31}, 43);
  Update(slots::ModifierSetupAltUpdate, 100, 130, kSelectButtons);
  // -2 says that no row can be hovered.
  EXPECT_EQ(Word(kMatchOptionsHoveredRow), -2);
  EXPECT_EQ(Flags(), 0x23);
  EXPECT_EQ(Count("PlaySoundEffect"), 0u);
  Call(slots::ModifierSetupAltDraw);
  ASSERT_EQ(Count("DrawModifierNameList"), 1u);
  EXPECT_EQ(Calls("DrawModifierNameList")[0].u(4), 0u);  // not editable
  EXPECT_EQ(Count("DrawSlantedPanel"), 4u);               // the cards are always drawn
}

TEST_F(MatchCardsTest, OptionRowsToggleWithASoundAndModifierRowsSilently) {
  Options({45000, 45001, 45002, 45003, 45004, 45005});
  List({11, 12});
  // A row reaches down to its lower edge without including it: 99.5 is still row 0 and 100 is row
  // 1. Option 4 takes no space, so 175 falls on option 5. Modifier rows count on from 6, and the
  // last row also catches whatever lies below it, as y 400 shows.
  struct Case {
    float y;
    int32_t row;
  };
  // Visible rows' lower edges: options 0..3 at 100..160, 5 at 180, modifiers at 200, 220.
  for (const Case& c : {Case{99, 0}, Case{99.5f, 0}, Case{100, 1}, Case{130, 2}, Case{175, 5}, Case{199.5f, 6},
                        Case{200, 7}, Case{210, 7}, Case{400, 7}}) {
    Update(slots::ModifierSetupAltUpdate, 100, c.y);
    EXPECT_EQ(Word(kMatchOptionsHoveredRow), c.row) << c.y;
  }
  Update(slots::ModifierSetupAltUpdate, 100, 130, kSelectButtons);
  // Row 2 flips bit 2, so 0x23 becomes 0x27.
  EXPECT_EQ(Flags(), 0x23 ^ 0x04);
  EXPECT_EQ(Sounds(18), 1u);
  Update(slots::ModifierSetupAltUpdate, 100, 210, kSelectButtons);
  // y 210 is row 7, the second list entry, whose id 12 picks the selection byte. The sound count
  // stays at 1 from the press before, which shows that a modifier makes none.
  EXPECT_EQ(ReadU8(kModifierSelection + 12), 1);
  EXPECT_EQ(Count("PlaySoundEffect"), 1u);
  List({});
  Update(slots::ModifierSetupAltUpdate, 100, 400, kSelectButtons);  // below every row: value 5
  // Without modifiers the last row is option 5, so the press flips bit 5 and 0x27 becomes 0x07.
  EXPECT_EQ(Flags(), (0x23 ^ 0x04) ^ 0x20);
  WriteU32(kPointerLobbyPlayer, 0);  // a hovered card keeps the rows out
  Update(slots::ModifierSetupAltUpdate, 100, 130);
  EXPECT_EQ(Word(kMatchOptionsHoveredRow), -2);
  // The card is still hovered here, and the back button works in spite of it.
  Update(slots::ModifierSetupAltUpdate, 100, 130, kBackButton);
  EXPECT_EQ(Word(kBackFallbackScreen), 15);
}

// In a session a press over a lobby player's card opens that card; the back
// box (right of 350, below 280) highlights and a press there leaves.
TEST_F(MatchCardsTest, TheOptionsOpenAHoveredCardInASessionAndLeaveByTheBackBox) {
  Options({45000, 45001, 45002, 45003, 45004, 45005});
  List({11, 12});
  // The doubles read both by reference, so each table row sets the session's mode and the scan's
  // answer.
  uint64_t mode = 0, scan = 0;
  Double(slots::NetModeGet, [&mode](PPCContext& c, uint8_t*) { c.r3.u64 = mode; });
  Double(slots::LobbyPlayerScan, [&scan](PPCContext& c, uint8_t*) { c.r3.u64 = scan; });
  const uint32_t none = static_cast<uint32_t>(-1);
  // The fields up to press are the input, the rest the expected result. menu_sounds counts sound
  // 199, made by opening a card and by leaving; toggle_sounds counts sound 18, made by an option
  // row.
  struct Case {
    uint64_t mode, scan;
    int32_t card;
    float x, y;
    uint32_t press;
    uint32_t request;
    int32_t hovered;
    uint32_t highlight;
    bool back;
    size_t menu_sounds, toggle_sounds;
  };
  // A card opens screen 37 only with a session mode, a scan answer, a hovered card and a press
  // together; the rows take these away one by one. A hovered card that does not open still keeps
  // the press from the option rows. The points 350,281 and 351,280 just miss the back box and fall
  // to the last row, 7.
  const Case cases[] = {
      {4, 1, 0, 100, 130, kSelectButtons, 37, -2, 0, false, 1, 0},
      {4, 1, 2, 100, 130, kSelectButtons, 37, -2, 0, false, 1, 0},
      {4, 1, -1, 100, 130, kSelectButtons, none, 2, 0, false, 0, 1},
      {4, 0, 0, 100, 130, kSelectButtons, none, -2, 0, false, 0, 0},
      {0, 1, 0, 100, 130, kSelectButtons, none, -2, 0, false, 0, 0},
      {4, 1, 0, 100, 130, 0, none, -2, 0, false, 0, 0},
      {0, 0, -1, 351, 281, kSelectButtons, none, -2, 1, true, 1, 0},  // the back box
      {0, 0, -1, 351, 281, 0, none, -2, 1, false, 0, 0},
      {0, 0, -1, 350, 281, 0, none, 7, 0, false, 0, 0},
      {0, 0, -1, 351, 280, 0, none, 7, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << c.scan << " " << c.card << " " << c.x << "," << c.y << " " << c.press);
    mode = c.mode;
    scan = c.scan;
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(c.card));
    // The words a frame may set are made idle first, so a result left by the row before cannot
    // pass.
    WriteU32(kRequestedScreen, none);
    WriteU32(kMenuBackChosen, 0);
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, 0);
    ClearCalls();
    Update(slots::ModifierSetupAltUpdate, c.x, c.y, c.press);
    EXPECT_EQ(ReadU32(kRequestedScreen), c.request);
    EXPECT_EQ(Word(kMatchOptionsHoveredRow), c.hovered);
    EXPECT_EQ(ReadU32(kBackHighlight), c.highlight);
    EXPECT_EQ(ReadU32(kMenuBackChosen), c.back ? 1u : 0u);
    EXPECT_EQ(ReadU32(kBackSteps), c.back ? 1u : 0u);
    EXPECT_EQ(ReadU32(kBackFallbackScreen), c.back ? 15u : 0u);
    EXPECT_EQ(Sounds(199), c.menu_sounds);
    EXPECT_EQ(Sounds(18), c.toggle_sounds);
    if (c.toggle_sounds != 0) WriteU8(kSetupFlagsByte, static_cast<uint8_t>(Flags() ^ 0x04));  // undo
  }
}

// An empty option word takes no row; a modifier row toggles only a list word
// from 1 to 80.
TEST_F(MatchCardsTest, EmptyOptionsTakeNoRowAndOnlyModifierIdsToggle) {
  // The zero word closes up the screen but not the numbering: y 110 is the second visible row and
  // still counts as option 2. Modifiers likewise start at row 6, although just four option rows
  // are visible.
  Options({45000, 0, 45002, 45003, 45004, 45005});
  List({0, 1, 80, 81});
  // Visible rows' lower edges: options 0, 2, 3, 5 at 100..160, modifiers at 180..240.
  struct Case {
    float y;
    int32_t row;
    uint32_t toggled;  // the selection byte that flips (none: 999)
  };
  for (const Case& c : {Case{110, 2, 999}, Case{170, 6, 999}, Case{190, 7, 1}, Case{210, 8, 80}, Case{230, 9, 999}}) {
    SCOPED_TRACE(c.y);
    // Ids 0 and 81 lie just outside the range that toggles, 1 and 80 at its ends. Clearing the
    // four bytes lets the check below find a flip in any of them.
    for (uint32_t id : {0u, 1u, 80u, 81u}) WriteU8(kModifierSelection + id, 0);
    const uint8_t flags = Flags();
    Update(slots::ModifierSetupAltUpdate, 100, c.y, kSelectButtons);
    EXPECT_EQ(Word(kMatchOptionsHoveredRow), c.row);
    for (uint32_t id : {0u, 1u, 80u, 81u}) EXPECT_EQ(ReadU8(kModifierSelection + id), id == c.toggled ? 1 : 0) << id;
    if (c.row < 6) {
      // An option's row number is also its bit in the flags, so row 2 flips 0x04.
      EXPECT_EQ(Flags(), flags ^ (1u << c.row));
      WriteU8(kSetupFlagsByte, flags);
    } else {
      EXPECT_EQ(Flags(), flags);
    }
  }
}

TEST_F(MatchCardsTest, TheShortSummaryListsItsRowsFrom115) {
  Options({0, 0, 45002, 45003});
  // Bits 2 and 3 belong to the two options that have words above.
  WriteU8(kSetupFlagsByte, 0x0C);  // two options on, no random choices
  WriteU32(fe::kMultiplayerStage, 3);
  Call(slots::DrawMatchSetupSummary, {static_cast<uint64_t>(-1), 0});
  const auto stage = Drawn("T44003");
  ASSERT_EQ(Drawn("T40015").size(), 1u);
  // The short form leaves out the player count and, for game type 0, the type as well, so the
  // stage takes the first row.
  EXPECT_EQ(Drawn("T40015")[0].y, 115);
  EXPECT_EQ(Drawn("T40015")[0].u(8), 0x70u);
  ASSERT_EQ(stage.size(), 1u);
  EXPECT_EQ(stage[0].x, 160);
  ASSERT_EQ(Drawn("T40017").size(), 1u);
  EXPECT_EQ(Drawn("T40017")[0].y, 135);
  EXPECT_EQ(Drawn("T43000").size(), 1u);
  EXPECT_TRUE(Drawn("T40014").empty());  // game type 0 is left out
  const auto list = Calls("DrawModifierNameList");
  ASSERT_EQ(list.size(), 1u);
  // r5 points at a row counter. Two rows are used, and 115 + 2 * 20 = 155.
  EXPECT_EQ(ReadU32(list[0].u(5)), 2u);  // the list starts on row 2, y 155
}

TEST_F(MatchCardsTest, TooManyFlagsForTheShortFormGiveOneCountRow) {
  Options({0, 0, 45002, 45003});
  WriteU8(kSetupFlagsByte, 0x0C);
  WriteU32(kGameTypeIndex, 1);
  // Game type 1 brings in the type and limit rows, and the session words below add one more. That
  // makes five rows, with no room left for the two options as a list.
  WriteU32(kSetupRowIndex, 4);
  network_flag_ = 2;
  WriteU8(kSessionOptionFlag, 1);
  std::string format;
  // Notes which format text was chosen, and writes a fixed result with its terminator, so the row
  // can be found by its text.
  Double(slots::FormatText, [&](PPCContext& c, uint8_t* b) {
    format = TextAt(c.r5.u32);
    const char text[] = "F2";
    for (uint32_t i = 0; i < 3; ++i) rex::Store16(b, c.r3.u32 + 2 * i, static_cast<uint16_t>(text[i]));
  });
  Call(slots::DrawMatchSetupSummary, {6, 0});
  EXPECT_EQ(format, "T40341");
  EXPECT_EQ(Count("DrawModifierNameList"), 0u);
  ASSERT_EQ(Drawn("F2").size(), 1u);
  // The count row is the sixth: 115 + 5 * 20 = 215.
  EXPECT_EQ(Drawn("F2")[0].y, 215);
  EXPECT_EQ(Calls("DrawSelectionBar").size(), 1u);  // item 6 highlighted

  ClearCalls();
  WriteU32(kGameTypeIndex, 0);
  network_flag_ = 0;
  // The full form starts with the player count and shows the type row even for type 0, undimmed.
  Call(slots::DrawMatchSetupSummary, {static_cast<uint64_t>(-1), 1});
  ASSERT_EQ(Drawn("T40247").size(), 1u);
  EXPECT_EQ(Drawn("T40247")[0].y, 115);
  ASSERT_EQ(Drawn("T40014").size(), 1u);
  EXPECT_EQ(Drawn("T40014")[0].y, 135);
  EXPECT_EQ(Drawn("T40014")[0].u(8), 0xFFu);
}

// The summary's whole picture in both forms: labels at x 50 and values at
// 160 from y 115 a row 20 apart, the count row and the limit and entry rows
// dimmed (0x70) when they cannot change, the session row only on the second
// kind of play, and the modifiers as a list while the short form has room
// for five rows, as one row otherwise.
TEST_F(MatchCardsTest, TheSummaryDrawsEachRowWithItsValueAndAlpha) {
  WriteU32(kPlayerCountFormat, 0x42700000);
  uint32_t players = 0;
  Double(slots::GetMatchPlayerCount, [&players](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  // Gives N and the number as 16-bit text. The loop runs to the size itself, so the terminator is
  // written too.
  Double(slots::FormatShortText, [](PPCContext& c, uint8_t* b) {
    const std::string s = "N" + std::to_string(c.r5.u32);
    for (size_t i = 0; i <= s.size(); ++i) rex::Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  });
  uint32_t modifiers = 0;
  Double(slots::CountSelectedModifierFlags, [&modifiers](PPCContext& c, uint8_t*) { c.r3.u64 = modifiers; });
  // want is the whole drawing in order: a block is a text with its place and alpha, a bar is the
  // highlight from one above its row to 14 below.
  struct Case {
    const char* name;
    uint32_t form;
    int32_t highlight;
    int32_t type, players, setup_count, row_index, stage;
    uint8_t flags;
    uint32_t limit_enabled, entry_enabled, net;
    uint8_t yes_no, option;
    uint32_t modifiers;
    std::vector<std::string> want;
  };
  // The highlight names an item and not a visible row: item 5, the session row, lies at y 195 in
  // the short form, where the player count is missing. Of the short cases, four rows and one
  // modifier still draw the list, while four and two, or five and one, give a single row. Rows
  // past the tables keep their labels and lose their values; a random stage shows text 44000
  // instead of its number's.
  const Case cases[] = {
      {"full", 1, 3, 2, 3, 3, 1, 3, 0, 1, 0, 2, 0, 1, 0,
       {"block T40247 50,115 0xff", "block N3 160,115 0xff", "block T40014 50,135 0xff", "block T41002 160,135 0xff",
        "block T40016 50,155 0xff", "block T42001 160,155 0xff", "bar 48,174 153,189 0x32",
        "block T40015 50,175 0xff", "block T44003 160,175 0xff", "block T40017 50,195 0x70",
        "block T43000 160,195 0x70", "block T40345 50,215 0xff", "block T40051 160,215 0xff",
        "block T40323 50,235 0xff"}},
      {"full, the most players, random choices, no session row", 1, 0, 3, 2, 2, 0, 9,
       static_cast<uint8_t>(kRandomStageBit | kRandomEntryBit), 0, 1, 2, 1, 0, 1,
       {"bar 48,114 153,129 0x32", "block T40247 50,115 0x70", "block N2 160,115 0x70", "block T40014 50,135 0xff", "block T41003 160,135 0xff",
        "block T40016 50,155 0x70", "block T42000 160,155 0x70", "block T40015 50,175 0xff",
        "block T44000 160,175 0xff", "block T40017 50,195 0xff", "block T43000 160,195 0xff",
        "block T40342 50,215 0x70"}},
      {"full, rows past the tables", 1, -1, 7, 0, 0, 8, 15, 0, 1, 1, 0, 0, 0, 3,
       {"block T40247 50,115 0x70", "block N0 160,115 0x70", "block T40014 50,135 0xff", "block T40016 50,155 0xff",
        "block T40015 50,175 0xff", "block T40017 50,195 0xff", "block T43000 160,195 0xff",
        "block F3 50,215 0xff"}},
      {"short, the list", 0, -1, 0, 2, 2, 2, 3, 0, 1, 1, 2, 0, 0, 0,
       {"block T40015 50,115 0x70", "block T44003 160,115 0x70", "block T40017 50,135 0x70",
        "block T43000 160,135 0x70", "modifier list -1 0"}},
      {"short, five rows and a modifier", 0, 5, 1, 2, 2, 4, 3, 0, 1, 1, 2, 0, 1, 1,
       {"block T40014 50,115 0x70", "block T41001 160,115 0x70", "block T40016 50,135 0x70",
        "block T42004 160,135 0x70", "block T40015 50,155 0x70", "block T44003 160,155 0x70",
        "block T40017 50,175 0x70", "block T43000 160,175 0x70", "bar 48,194 153,209 0x32",
        "block T40345 50,195 0x70", "block T40051 160,195 0x70", "block T40342 50,215 0xff"}},
      {"short, four rows and a modifier", 0, -1, 1, 2, 2, 4, 3, 0, 1, 1, 0, 0, 1, 1,
       {"block T40014 50,115 0x70", "block T41001 160,115 0x70", "block T40016 50,135 0x70",
        "block T42004 160,135 0x70", "block T40015 50,155 0x70", "block T44003 160,155 0x70",
        "block T40017 50,175 0x70", "block T43000 160,175 0x70", "modifier list -1 0"}},
      {"short, four rows and two modifiers", 0, -1, 1, 2, 2, 4, 3, 0, 1, 1, 0, 0, 1, 2,
       {"block T40014 50,115 0x70", "block T41001 160,115 0x70", "block T40016 50,135 0x70",
        "block T42004 160,135 0x70", "block T40015 50,155 0x70", "block T44003 160,155 0x70",
        "block T40017 50,175 0x70", "block T43000 160,175 0x70", "block F2 50,195 0xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU32(kGameTypeIndex, static_cast<uint32_t>(c.type));
    players = static_cast<uint32_t>(c.players);
    WriteU32(kSetupPlayerCount, static_cast<uint32_t>(c.setup_count));
    WriteU32(kSetupRowIndex, static_cast<uint32_t>(c.row_index));
    WriteU32(fe::kMultiplayerStage, static_cast<uint32_t>(c.stage));
    WriteU8(kSetupFlagsByte, c.flags);
    // Items 2 and 3 are the limit and entry rows, and a 0 here dims them in the full form.
    WriteU32(ItemEnableWord(2), c.limit_enabled);
    WriteU32(ItemEnableWord(3), c.entry_enabled);
    network_flag_ = c.net;
    WriteU8(kYesNoChoice, c.yes_no);
    WriteU8(kSessionOptionFlag, c.option);
    modifiers = c.modifiers;
    ClearCalls();
    // The highlight is widened with its sign, so that -1 reaches the register as -1 and not as a
    // large positive number.
    Call(slots::DrawMatchSetupSummary, {static_cast<uint64_t>(static_cast<int64_t>(c.highlight)), c.form});
    EXPECT_EQ(Drawn(), c.want);
  }
}

// Screen 43 whole: backdrop, back prompt and cards, the title at the
// image's place, the modifier list editable outside the lobby, the cursor.
TEST_F(MatchCardsTest, TheMatchOptionsDrawTheirTitleAndListOverTheCards) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawPlayerCard, &slots::DrawMenuCursor})
    Record(*s);
  // Starts at a value other than the expected 0, so a list that is not drawn fails the check.
  uint32_t counter = 0xFFFF;
  // The counter is read during the call, while the pointer in r5 still holds what the list was
  // given.
  Record(slots::DrawModifierNameList, [&counter](PPCContext& c, uint8_t* b) { counter = rex::Load32(b, c.r5.u32); });
  WriteF32(kOptionsTitlePlace, 61.5f);
  WriteF32(kOptionsTitlePlace + 4, 77.0f);
  WriteU32(kMatchOptionsHoveredRow, 3);
  // The two histories differ in whether the lobby (31) was passed, and just the list's last value
  // follows: 1 for editable, 0 for locked.
  for (bool lobby : {false, true}) {
    SCOPED_TRACE(lobby);
    if (lobby) SetHistory({7, 27, 28, 29, 31}, 43);
    else SetHistory({7, 27, 15}, 43);
    ClearCalls();
    Call(slots::ModifierSetupAltDraw);
    // The front end bench's own Drawn gives the whole picture, texts and places included, where
    // the summary tests read blocks.
    EXPECT_EQ(FrontEndBench::Drawn(), (std::vector<std::string>{"backdrop", "prompt 3", "cards", "text T40324", "at 61.5,77",
                                                 "colour 0xff", lobby ? "modifier list 3 0" : "modifier list 3 1",
                                                 "cursor"}));
    EXPECT_EQ(Calls("TextCreate").at(0).u(4), kFontWordA);
    // On this screen the list begins at row 0, while the summary hands over the rows it has
    // already used.
    EXPECT_EQ(counter, 0u);
  }
}

// The cards' names through the text chain: the second font, measured at the
// menus' size, black, placed by the card's x and row, each step on the
// handle the step before gave, the three handles released.
TEST_F(MatchCardsTest, EachCardsNameIsAChainOfTheSecondFontInBlack) {
  tb::test::TextChainRecorder texts;
  texts.Install(*this);
  WriteF32(kCardConstants + 8, 0.5f);  // Kc: the name centred on its area
  // Entries 16 and 18 of the layout, written by their offset instead of their number.
  WriteF32(kPlayerCardLayout + 4 * 15, 3.0f);   // name offset x
  WriteF32(kPlayerCardLayout + 4 * 17, 200.0f);  // name offset y
  WriteU32(kSetupPlayerCount, 3);
  Call(slots::DrawPlayerCard);
  // "Anon" measures 24: x + (60 - 24) / 2 + 3; y 200 less the row.
  const double places[3][2] = {{10 + 18 + 3, 200}, {115 + 18 + 3, 200}, {10 + 18 + 3, 100}};
  // A card creates two texts, one to measure the name and one to draw it, so card i has numbers 2i
  // and 2i + 1.
  ASSERT_EQ(texts.texts().size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& measured = texts.texts()[2 * i];
    EXPECT_TRUE(measured.sized);
    EXPECT_EQ(measured.font, kFontWordB);
    EXPECT_EQ(measured.released, 1u);
    const auto& name = texts.texts()[2 * i + 1];
    EXPECT_EQ(name.text, "Anon");
    EXPECT_EQ(name.font, kFontWordB);
    // The order matters to the count below: creation, colour and position give one handle each,
    // and the three must be released. The measured text has just the one.
    EXPECT_EQ(name.steps, (std::vector<std::string>{"rgb", "position"}));
    EXPECT_TRUE(name.chained);
    EXPECT_EQ(name.colour, 0x000000FFu);
    EXPECT_EQ(name.x, places[i][0]);
    EXPECT_EQ(name.y, places[i][1]);
    EXPECT_EQ(name.released, 3u);
  }
}

// The match options screen whole: the cards, the title at the game data's
// place in black, and the modifier list with the hovered row, editable
// unless the screen was reached from the lobby.
TEST_F(MatchCardsTest, TheOptionsScreenDrawsItsTitleCardsAndList) {
  // A recording double replaces the cards, so their panels and names stay out of the expected
  // picture.
  Record(slots::DrawPlayerCard);
  WriteF32(kOptionsTitlePlace, 60.0f);
  WriteF32(kOptionsTitlePlace + 4, 80.0f);
  struct Case {
    std::vector<uint32_t> history;
    int32_t hovered;
    std::string list;
  };
  // The hovered row reaches the list unchanged, -2 included; the lobby in the history changes only
  // the editable value.
  for (const Case& c : {Case{{7, 27, 15}, 3, "modifier list 3 1"}, Case{{7, 27, 28, 29, 31}, -2, "modifier list -2 0"},
                        Case{{7, 27, 15}, 0, "modifier list 0 1"}}) {
    SCOPED_TRACE(c.hovered);
    SetHistory(c.history, 43);
    WriteU32(kMatchOptionsHoveredRow, static_cast<uint32_t>(c.hovered));
    ClearCalls();
    Call(slots::ModifierSetupAltDraw);
    EXPECT_EQ(FrontEndBench::Drawn(), (std::vector<std::string>{"backdrop", "prompt 3", "cards", "text T40324", "at 60,80",
                                                                "colour 0xff", c.list, "cursor"}));
  }
}

}  // namespace
