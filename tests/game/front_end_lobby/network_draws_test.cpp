/*
 * Checks what the lobby, search and leaderboard screens draw by running their draw routines on
 * staged guest memory. A test writes the state words, runs a draw slot, then reads the vectors
 * filled by the fixture's doubles, the recorded calls, or the ordered lines from Drawn(). Vectors
 * and calls keep growing from draw to draw, so the loops clear what they are about to compare.
 * Tests of a whole screen record the drawing slots again and compare lines instead of vectors. In
 * those lines a text id with no staged text appears as T and its number.
 */
#include <gtest/gtest.h>

#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game/front_end_lobby/net_setup_bench.h"
#include "players/present_players.h"
#include "matchmaking/session_search.h"
#include "front_end_menus/front_end_menus.h"
#include "players/profile_progress.h"
#include "render_text/render_text.h"
#include "render_immediate/render_immediate.h"
#include <algorithm>
#include <map>

namespace tb::test {
namespace {

using namespace tb::netfront;

class NetworkDrawsTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    RecordDrawing();
    for (auto* s : SlotList{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawPromptFirst, &slots::DrawMenuCursor,
                    &slots::DrawMenuCaption, &slots::DrawRowValueText, &slots::LanRefreshDrawHook})
      Double(*s);
    // Both panel doubles append to the same two vectors, so an index into them is the place in the
    // screen's whole drawing order, whichever routine drew the cell. The text is read during the
    // call because the caller may reuse its buffer for the next cell.
    panels_ = &Double(slots::DrawLobbyPanel, [this](PPCContext& c, uint8_t*) {
      panel_texts_.push_back(TextAt(c.r3.u32));
      panel_flags_.push_back({c.r4.u32 != 0, c.r5.u32 != 0});
    });
    plain_ = &Double(slots::DrawLobbyPanelPlain, [this](PPCContext& c, uint8_t*) {
      panel_texts_.push_back(TextAt(c.r3.u32));
      panel_flags_.push_back({c.r4.u32 != 0, c.r5.u32 != 0});
    });
    // Takes the output buffer in r3, the format in r5 and the values in r6 to r8. It writes the
    // format's name and the values as 16-bit characters, so a cell for rank 11 begins with
    // [rank+name,11 and the string ends with a zero.
    Double(slots::FormatText, [this](PPCContext& c, uint8_t* b) {
      std::string out = "[" + TextAt(c.r5.u32);
      for (uint32_t r = 6; r <= 8; ++r) out += "," + std::to_string(static_cast<int32_t>(c.gpr(r).u32));
      out += "]";
      // Here r6 keeps all 64 bits, while the text above shows only its low 32 bits as a signed
      // number.
      formats_.push_back({TextAt(c.r5.u32), c.r6.u64, c.r7.u32, c.r8.u32});
      for (size_t i = 0; i < out.size(); ++i) Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), out[i]);
      Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(out.size()), 0);
    });
    // The board finds its formats through a table of text addresses. Readable names in that table
    // let a test tell which format a cell used; the last two are the texts of an empty cell and of
    // an empty panel.
    for (uint32_t k = 0; k < 6; ++k) {
      const char* formats[6] = {"rank+name", "name", "score", "time", "-", "."};
      Text(60000 + k, formats[k]);
      WriteU32(kLeaderboardFormats + 4 * k, TextAddress(60000 + k));
    }
  }
  // One recorded format call. The meaning of the values depends on the format: rank+name has the
  // rank in a, and time has hours, minutes and seconds in a, b and c.
  struct Format {
    std::string format;
    uint64_t a;
    uint32_t b, c;
  };
  uint32_t RowAt(uint32_t table, uint32_t k) const { return table + kGamerCardRowSize * k; }
  // Writes one leaderboard row: the 64-bit id at offset 0, 16 name bytes at 8, the 64-bit value at
  // 24 and the rank at 32, with the high word of each 64-bit number first. Shorter names are
  // padded with zeros, but a name of 16 characters fills the field and leaves no terminator. Rank
  // 0 makes an unranked row.
  void Row(uint32_t table, uint32_t k, uint64_t id, const std::string& name, int64_t value, uint32_t rank) {
    const uint32_t at = RowAt(table, k);
    WriteU32(at, static_cast<uint32_t>(id >> 32));
    WriteU32(at + 4, static_cast<uint32_t>(id));
    for (uint32_t i = 0; i < 16; ++i) WriteU8(at + 8 + i, i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    WriteU32(at + 24, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
    WriteU32(at + 28, static_cast<uint32_t>(value));
    WriteU32(at + 32, rank);
  }
  CallRecorder* panels_ = nullptr;
  CallRecorder* plain_ = nullptr;
  // Runs in step with panel_flags_: entry i of both comes from the same call, so the two must be
  // cleared together when a test uses both.
  std::vector<std::string> panel_texts_;
  std::vector<std::pair<bool, bool>> panel_flags_;  // selected, enabled
  std::vector<Format> formats_;
};

TEST_F(NetworkDrawsTest, ATimeShowsWholeHoursMinutesAndSeconds) {
  struct Case {
    int64_t stored;
    uint32_t h, m, s;
  };
  // Times are stored as negative milliseconds, and the parts are cut off, not rounded. 3600000 +
  // 120000 + 5999 is 1 hour, 2 minutes and 5.999 seconds, shown as 1, 2 and 5; 999 milliseconds
  // show as three zeros.
  for (const Case& k : {Case{-(3600000 + 2 * 60000 + 5999), 1, 2, 5}, Case{-999, 0, 0, 0}, Case{-60000, 0, 1, 0}}) {
    formats_.clear();
    WriteU32(kGamerCardKind, 1);
    WriteU32(kGamerCardView, 1);
    WriteU8(kGamerCardResultsReady, 1);
    Row(kGamerCardRowsB, 0, 77, "ann", k.stored, 4);
    Call(slots::LeaderboardScreenDraw);
    // The same draw also formats the rank and name, so the time is looked up by its format and not
    // by its position.
    const auto time = std::find_if(formats_.begin(), formats_.end(), [](const Format& f) { return f.format == "time"; });
    ASSERT_NE(time, formats_.end());
    EXPECT_EQ(time->a, k.h);
    EXPECT_EQ(time->b, k.m);
    EXPECT_EQ(time->c, k.s);
  }
}

TEST_F(NetworkDrawsTest, TheBoardPagesThroughItsFilledRowsOnly) {
  WriteU32(kGamerCardKind, 0);
  WriteU32(kGamerCardView, 0);
  WriteU8(kGamerCardResultsReady, 1);
  for (uint32_t k = 0; k < 25; ++k) Row(kGamerCardRowsA, k, 100 + k, "p" + std::to_string(k), 1000 + k, k + 1);
  struct Case {
    int32_t scroll;
    bool previous, next;
    uint32_t first_rank;
    size_t empty;  // empty name cells
  };
  // With 25 rows and ten to a page, scroll 10 shows ranks 11 to 20 and has rows on both sides.
  // Scroll 20 shows rows 20 to 24 and five empty cells, so no page follows. Scroll 200 lies past
  // the rows: all ten names are empty, the previous page stays enabled, and first_rank 0 skips the
  // format check.
  for (const Case& k : {Case{10, true, true, 11, 0}, Case{20, true, false, 21, 5}, Case{0, false, true, 1, 0},
                        Case{200, true, false, 0, 10}}) {
    SCOPED_TRACE(k.scroll);
    panel_texts_.clear();
    panel_flags_.clear();
    formats_.clear();
    WriteU32(kGamerCardFirstRow, static_cast<uint32_t>(k.scroll));
    Call(slots::LeaderboardScreenDraw);
    // Ten names, ten values, view mode, stage, difficulty, previous, next.
    ASSERT_EQ(panel_texts_.size(), 25u);
    // Only the first ten texts are counted, because an empty value cell uses the same text as an
    // empty name cell.
    EXPECT_EQ(static_cast<size_t>(std::count(panel_texts_.begin(), panel_texts_.begin() + 10, "-")), k.empty);
    if (k.first_rank != 0) {
      ASSERT_FALSE(formats_.empty());
      EXPECT_EQ(formats_[0].format, "rank+name");
      EXPECT_EQ(formats_[0].a, k.first_rank);
    }
    EXPECT_EQ(panel_flags_[23].second, k.previous);
    EXPECT_EQ(panel_flags_[24].second, k.next);
    EXPECT_EQ(panel_texts_[21], ".") << "a score board has no stage";
  }
  // This recorder is not cleared inside the loop, so the count covers the four draws together.
  EXPECT_GE(plain_->count(), 10u) << "names are drawn as plain text";
}

TEST_F(NetworkDrawsTest, TheLanListShowsFiveCleanNamesAtMost) {
  WriteU32(kLanJoinState, 2);
  std::vector<std::string> names;
  for (int i = 0; i < 7; ++i) names.push_back("game" + std::to_string(i));
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letters c to f would become part of it. Without the control character, a to p are exactly 16
  // characters, so the limit counts the characters kept and not the bytes read.
  names[1] = "ab\x07" "cdefghijklmnopqrstuvwxyz";
  net_.FoundGames(*me_, names, 7);
  WriteU32(kLanJoinHighlight, 1);
  Call(slots::LanJoinDraw);
  std::vector<std::string> drawn;
  // The title and rows may go through either text routine, so both are collected. The list is
  // grouped by routine, not by drawing order.
  for (const auto& c : Calls("DrawMenuTextBlock")) drawn.push_back(c.text);
  for (const auto& c : Calls("DrawMenuTextLines")) drawn.push_back(c.text);
  ASSERT_GE(drawn.size(), 6u);
  EXPECT_EQ(drawn.size(), 6u) << "the title and five rows";
  EXPECT_EQ(drawn[2], "abcdefghijklmnop") << "16 characters, the control character dropped";
  EXPECT_EQ(Count("DrawSelectionBar"), 1u);
}

TEST_F(NetworkDrawsTest, ChoiceScreensHighlightTheirChoice) {
  struct Case {
    rex::GuestFunctionSlot* draw;
    uint32_t word;
    bool byte;
    int32_t value;
    std::vector<bool> selected;
  };
  // The byte flag picks the size of the write. Guest memory is big-endian, so a 32-bit 1 written
  // over a byte choice would leave 0 in the byte that the screen reads. For the yes/no byte, 1
  // selects the first entry and 0 the second; -1 matches no entry of screen 45.
  const Case cases[] = {
      {&slots::FrontEndScreen38Draw, kOnlineMenuHighlight, false, 2, {false, false, true}},
      {&slots::FrontEndScreen42Draw, kYesNoChoice, true, 1, {true, false}},
      {&slots::FrontEndScreen42Draw, kYesNoChoice, true, 0, {false, true}},
      {&slots::FrontEndScreen45Draw, kGamerCardKind, false, -1, {false, false}},
  };
  for (const Case& k : cases) {
    panel_flags_.clear();
    if (k.byte) WriteU8(k.word, static_cast<uint8_t>(k.value));
    else WriteU32(k.word, static_cast<uint32_t>(k.value));
    Call(*k.draw);
    ASSERT_EQ(panel_flags_.size(), k.selected.size());
    for (size_t i = 0; i < k.selected.size(); ++i) EXPECT_EQ(panel_flags_[i].first, k.selected[i]) << i;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kMenuListArea + 24)), 1) << "the entries are numbered";
  }
}

TEST_F(NetworkDrawsTest, HostOrJoinLosesItsBarsOnTheBackPrompt) {
  for (uint32_t back : {0u, 1u}) {
    ClearCalls();
    // The row highlight is 1 in both rounds, so only the back prompt can make the bar disappear.
    WriteU8(kHostJoinHighlight, 1);
    WriteU32(kBackHighlight, back);
    Call(slots::FrontEndScreen28Draw);
    EXPECT_EQ(Count("DrawSelectionBar"), back ? 0u : 1u);
  }
}

TEST_F(NetworkDrawsTest, TheSearchSetupShowsAnyAndTheModifierSummary) {
  WriteU8(mp::kAnyStage, 1);
  WriteU8(mp::kAnyGameType, 1);
  WriteU8(mp::kAnyModeEntry, 1);
  WriteU32(kGameTypeIndex, 3);
  Text(40317, "any");
  Double(slots::CountSelectedModifierFlags, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
  std::vector<std::string> values;
  // Replaces the fixture's double of this slot to collect the value texts in row order.
  Double(slots::DrawRowValueText, [&](PPCContext& c, uint8_t*) { values.push_back(TextAt(c.r3.u32)); });
  Call(slots::FrontEndScreen39Draw);
  // Four of the six rows have a value text. The first three are the stage, the game type and the
  // mode entry, which the flags set above turn into text 40317.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], "any");
  EXPECT_EQ(values[1], "any");
  EXPECT_EQ(values[2], "any");
  ASSERT_EQ(panel_flags_.size(), 6u);
  EXPECT_FALSE(panel_flags_[2].second) << "no mode entry for game type 3";
  ASSERT_FALSE(formats_.empty());
  // The modifier summary is the last text formatted, with the count of 3 as its first value.
  EXPECT_EQ(formats_.back().a, 3u);
}

// The rows are the hosts' names as the search reads them back: four
// 32-bit properties per result, least significant byte first.
TEST_F(NetworkDrawsTest, TheSearchListsTheMatchesItAskedFor) {
  // The status block, the results and their properties get separate address ranges. A result has
  // four properties of 24 bytes, 96 in all, so those of result 2 begin at kProps + 192.
  constexpr uint32_t kStatus = 0x46000000, kResults = 0x46010000, kProps = 0x46020000;
  Double(slots::NetStatusBlockAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = kStatus; });
  // The hook reads this by reference, so the later change to 5000 reaches it without a new double.
  uint32_t count = 3;
  Double(slots::SearchResultCountGet, [&count](PPCContext& c, uint8_t*) { c.r3.u64 = count; });
  Install();
  ASSERT_FALSE(Call(slots::SessionQueryInit, {kStatus}).stopped);
  auto& search = SearchAt(base(), kStatus);
  // The result set starts with the number of records and their address; the records follow
  // directly at offset 8.
  WriteU32(kResults, kSearchEntries);
  WriteU32(kResults + 4, kResults + 8);
  for (uint32_t i = 0; i < kSearchEntries; ++i) {
    const std::string name = i == 2 ? "sixteen-chars-ok" : "match\t" + std::to_string(i) + "-with-a-long-name";
    auto& r = View<SearchResult>(base(), kResults + 8 + kSearchResultBytes * i);
    r.property_count = 4;
    r.properties = kProps + 96 * i;
    for (uint32_t k = 0; k < 4; ++k) {
      auto& p = View<SearchProperty>(base(), kProps + 96 * i + 24 * k);
      p.id = 0x10000002u + k;
      p.type = 1;
      // Each property carries four name bytes, the first one lowest: matc becomes 0x6374616D.
      // Positions past the end of a name are 0, while the 16-character name fills all four
      // properties and leaves no zero.
      uint32_t v = 0;
      for (uint32_t b = 0; b < 4; ++b)
        v |= uint32_t{4 * k + b < name.size() ? static_cast<uint8_t>(name[4 * k + b]) : uint8_t{0}} << (8 * b);
      p.value = v;
    }
    // Entry i refers to result i, so the list shows the results in the order they are stored.
    search.entry_result[i] = i;
  }
  search.results = kResults;
  search.state = 2;
  search.entry_count = kSearchEntries;
  // Fetches the calls anew on each use, so it covers only what was drawn since the last
  // ClearCalls. The heading counts as a row.
  auto rows = [&] {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& c : Calls("DrawMenuTextBlock")) out.push_back({c.text, c.y});
    for (const auto& c : Calls("DrawMenuTextLines")) out.push_back({c.text, c.y});
    return out;
  };
  WriteU32(kSessionSearchState, 2);
  WriteU32(kSearchResultHighlight, 1);
  Call(slots::FrontEndScreen40Draw);
  auto drawn = rows();
  ASSERT_EQ(drawn.size(), 4u);  // the heading and three matches
  // The tab uses up one of the 16 bytes before it is dropped, which leaves 15 characters.
  EXPECT_EQ(drawn[1].first, "match0-with-a-l") << "16 bytes, the tab dropped";
  EXPECT_EQ(drawn[3].first, "sixteen-chars-ok") << "a full record needs no terminator";
  // Rows are 20 apart from y 115, so the third match is at 115 + 2 * 20 = 155. The bar belongs to
  // highlight 1, the row at 135, and starts one above it at 134.
  EXPECT_EQ(drawn[3].second, 155);
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Calls("DrawSelectionBar")[0].s(4), 134);
  // A reported count larger than the entry table must be cut to the table's ten entries; with the
  // heading that makes 11 texts.
  count = 5000;
  ClearCalls();
  Call(slots::FrontEndScreen40Draw);
  EXPECT_EQ(rows().size(), 11u) << "the ten asked for";
  ClearCalls();
  WriteU32(kQuickSearchState, 2);
  Call(slots::FrontEndScreen41Draw);
  EXPECT_EQ(rows().size(), 1u) << "screen 41 joins instead of listing";
  // The results and the count of 5000 are still in place here, so it is the state alone that keeps
  // the list from being drawn.
  for (uint32_t state : {0u, 5u}) {
    ClearCalls();
    WriteU32(kSessionSearchState, state);
    Call(slots::FrontEndScreen40Draw);
    EXPECT_EQ(rows().size(), 1u) << state;
  }
}

// Screen 39 whole: the caption's layout, the six rows in order with their
// hover, dimmed and value texts, and the modifier summary's three forms.
TEST_F(NetworkDrawsTest, TheSearchSetupDrawsItsSixRowsUnderItsCaption) {
  // The fixture's doubles of these slots only fill its vectors or do nothing. Recording the slots
  // again makes their calls appear as lines in Drawn().
  for (auto* s : tb::test::SlotList{&slots::DrawMenuCaption, &slots::DrawLobbyPanel,
                                    &slots::DrawRowValueText}) Record(*s);
  uint32_t modifiers = 0;
  // Writes the format, the second argument and the first value with slashes between them. The
  // expected T40341/30/3 therefore checks the 30 passed in r4 as well as the count of 3. The loop
  // runs one step past the text to store the terminator.
  Double(slots::FormatText, [this](PPCContext& c, uint8_t* b) {
    const std::string out = TextAt(c.r5.u32) + "/" + std::to_string(c.r4.u32) + "/" + std::to_string(c.r6.u32);
    for (size_t i = 0; i <= out.size(); ++i)
      Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), i < out.size() ? out[i] : 0);
  });
  Double(slots::CountSelectedModifierFlags, [&modifiers](PPCContext& c, uint8_t*) { c.r3.u64 = modifiers; });
  // Different names show which table a value came from: 701 is the stage row, 702 and 703 are game
  // types 1 and 3, and 704 is mode entry 2.
  mp::StageChoiceRow(base(), 2).name = 701;
  mp::GameType(base(), 1).name = 702;
  mp::GameType(base(), 3).name = 703;
  WriteU32(kModeIndexWord, 2);
  WriteU16(kModeTable + kModeEntrySize * 2, 704);
  WriteU32(fe::kMultiplayerStage, 2);
  struct Case {
    bool any;
    int32_t type;
    uint8_t kind;
    uint32_t hovered_row, modifiers;
    std::vector<std::string> drawn;
  };
  const std::string caption = "caption T40316 50 135 20 160 200 0";
  // After its text a panel line gives the selected flag, the enabled flag and one more argument.
  // The modifier summary is T40342 for one modifier, T40323 for none and a formatted count for 3.
  // Game type 3 disables the mode row, yet the row's value is still drawn: 704, or the any text
  // when that flag is set.
  const Case cases[] = {
      {false, 1, 1, 1, 1,
       {caption, "panel T40015 0 1 0", "value T701", "panel T40014 1 1 0", "value T702", "panel T40017 0 1 0",
        "value T704", "panel T40318 0 1 0", "value T40320", "panel T40342 0 1 0", "panel T40321 0 1 0"}},
      {true, 3, 0, 5, 0,
       {caption, "panel T40015 0 1 0", "value T40317", "panel T40014 0 1 0", "value T40317", "panel T40017 0 0 0",
        "value T40317", "panel T40318 0 1 0", "value T40319", "panel T40323 0 1 0", "panel T40321 1 1 0"}},
      {false, 3, 0, 0, 3,
       {caption, "panel T40015 1 1 0", "value T701", "panel T40014 0 1 0", "value T703", "panel T40017 0 0 0",
        "value T704", "panel T40318 0 1 0", "value T40319", "panel T40341/30/3 0 1 0", "panel T40321 0 1 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hovered_row);
    // All six flags are written each time, so the row hovered in the case before does not stay
    // highlighted.
    for (uint32_t r = 0; r < 6; ++r) WriteU8(kSearchRowHighlights[r], r == c.hovered_row ? 1 : 0);
    for (uint32_t any : {mp::kAnyStage, mp::kAnyGameType, mp::kAnyModeEntry}) WriteU8(any, c.any ? 1 : 0);
    WriteU32(kGameTypeIndex, static_cast<uint32_t>(c.type));
    WriteU8(kSearchOptionByte, c.kind);
    modifiers = c.modifiers;
    ClearCalls();
    Call(slots::FrontEndScreen39Draw);
    EXPECT_EQ(Drawn(), c.drawn);
  }
}

// Screens 28, 38, 42 and 45 whole: the heading or caption at its place, the
// rows or numbered panels in order, and exactly the chosen one highlighted
// (none for a value outside the choices, none on 28 while the back prompt
// is pointed at).
TEST_F(NetworkDrawsTest, TheChoiceScreensDrawTheirHeadingAndEntries) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCaption, &slots::DrawLobbyPanel,
                  &slots::DrawMenuCursor})
    Record(*s);
  struct Case {
    rex::GuestFunctionSlot* draw;
    uint32_t word;
    bool byte;
    int32_t value;
    uint32_t back;
    std::vector<std::string> lines;
  };
  const std::string heading = "block T40310 50,96 0xff", first = "block T40311 50,115 0xff",
                    second = "block T40312 50,135 0xff";
  const auto caption = [](uint32_t text) { return "caption T" + std::to_string(text) + " 50 115 20 200 200 0"; };
  const auto entry = [](uint32_t text, bool on) { return "panel T" + std::to_string(text) + (on ? " 1 1 0" : " 0 1 0"); };
  // The bar comes just before the text it marks, so the text lies on top of it. The line at y 115
  // has a bar from 114 to 129, the line at 135 one from 134 to 149. On screen 28 a 1 picks the
  // first line and a 0 the second. Screen 38 has the choices 0 to 2, so 3 marks nothing.
  const Case cases[] = {
      {&slots::FrontEndScreen28Draw, kHostJoinHighlight, true, 1, 0, {heading, "bar 48,114 153,129 0x32", first, second}},
      {&slots::FrontEndScreen28Draw, kHostJoinHighlight, true, 0, 0, {heading, first, "bar 48,134 153,149 0x32", second}},
      {&slots::FrontEndScreen28Draw, kHostJoinHighlight, true, 1, 1, {heading, first, second}},
      {&slots::FrontEndScreen38Draw, kOnlineMenuHighlight, false, 1, 0,
       {caption(40313), entry(40314, false), entry(40315, true), entry(40311, false)}},
      {&slots::FrontEndScreen38Draw, kOnlineMenuHighlight, false, 3, 0,
       {caption(40313), entry(40314, false), entry(40315, false), entry(40311, false)}},
      {&slots::FrontEndScreen42Draw, kYesNoChoice, true, 1, 0, {caption(40337), entry(40320, true), entry(40319, false)}},
      {&slots::FrontEndScreen42Draw, kYesNoChoice, true, 0, 0, {caption(40337), entry(40320, false), entry(40319, true)}},
      {&slots::FrontEndScreen45Draw, kGamerCardKind, false, 1, 0, {caption(40238), entry(40385, false), entry(40386, true)}},
      {&slots::FrontEndScreen45Draw, kGamerCardKind, false, -1, 0,
       {caption(40238), entry(40385, false), entry(40386, false)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.draw->name() << " " << k.value << " " << k.back);
    if (k.byte) WriteU8(k.word, static_cast<uint8_t>(k.value));
    else WriteU32(k.word, static_cast<uint32_t>(k.value));
    WriteU32(kBackHighlight, k.back);
    ClearCalls();
    Call(*k.draw);
    // The screens share this beginning and the cursor at the end, so a case lists only what comes
    // between. The cursor has to be last to lie above everything else.
    std::vector<std::string> want = {"backdrop", "prompt 3"};
    want.insert(want.end(), k.lines.begin(), k.lines.end());
    want.push_back("cursor");
    EXPECT_EQ(Drawn(), want);
  }
}

// Screens 40 and 41 whole, by state: the heading and prompts, the waiting,
// failed and event texts dimmed (the event chosen once, its flag cleared),
// and with no match found the two panels under the list's caption: at
// (55, 145) on 40, at the quick search's place on 41, which also offers its
// one panel under the event text.
TEST_F(NetworkDrawsTest, TheSearchScreensDrawEachStatesTexts) {
  // The list rows and the flag clearing are recorded for their arguments and checked through Calls
  // below; they add no line to Drawn().
  for (auto* s : SlotList{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawPromptFirst, &slots::DrawMenuCaption,
                  &slots::DrawMenuCursor, &slots::DrawPointedListRow, &slots::NetEventFlagClear})
    Record(*s);
  DoubleReturning(slots::NetStatusBlockAddr, 0x46000000);
  DoubleReturning(slots::SearchResultCountGet, 0);
  // When no event is stored, the screen takes the one this hook returns. Event 3 then gives the
  // text 40360 + 3 = 40363.
  DoubleReturning(slots::FirstSelectableNetEntry, 3);
  Double(slots::StatusTextId, [](PPCContext& c, uint8_t*) { c.r3.u64 = 40360 + c.r3.u32; });
  WriteU32(kQuickSearchPanelPlace, 60);
  WriteU32(kQuickSearchPanelPlace + 4, 170);
  struct Case {
    bool quick;
    uint32_t state, event;
    std::vector<std::string> lines, rows;
    int32_t cleared;  // the event whose flag is cleared, -1 none
  };
  // In state 4 a stored event 0 means none is chosen yet, so event 3 is taken and its flag
  // cleared. A stored 5 is kept: it gives text 40365 and clears nothing. A caption with an empty
  // text shows as two spaces before its x position.
  const Case cases[] = {
      {false, 1, 0, {"block T40250 50,115 0x70"}, {}, -1},
      {false, 3, 0, {"block T40253 50,115 0x70"}, {}, -1},
      {false, 4, 0, {"block T40363 50,115 0x70"}, {}, 3},
      {true, 4, 5, {"block T40365 50,115 0x70", "caption  60 170 20 205 200 0"}, {"T40321"}, -1},
      {false, 2, 0, {"block T40251 50,115 0x70", "caption  55 145 20 205 200 0"}, {"T40311", "T40321"}, -1},
      {true, 2, 0, {"block T40251 50,115 0x70", "caption  60 170 20 205 200 0"}, {"T40311", "T40321"}, -1},
      {false, 5, 0, {}, {}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.quick ? 41 : 40) << " state " << k.state);
    WriteU32(k.quick ? kQuickSearchState : kSessionSearchState, k.state);
    // Both screens take their event from this word. It is written for every case so that an event
    // chosen by an earlier draw cannot carry over.
    WriteU32(kLanJoinDetail, k.event);
    ClearCalls();
    Call(k.quick ? slots::FrontEndScreen41Draw : slots::FrontEndScreen40Draw);
    std::vector<std::string> want = {"backdrop", "prompt 3"};
    if (!k.quick) want.push_back("prompt 1");
    want.push_back(k.quick ? "block T40336 50,95 0xff" : "block T40334 50,95 0xff");
    want.insert(want.end(), k.lines.begin(), k.lines.end());
    want.push_back("cursor");
    EXPECT_EQ(Drawn(), want);
    std::vector<std::string> rows;
    for (const auto& c : Calls("DrawPointedListRow")) {
      rows.push_back(TextAt(c.u(3)));
      EXPECT_EQ(c.u(4), 1u) << "the row may be highlighted";
    }
    EXPECT_EQ(rows, k.rows);
    const auto cleared = Calls("NetEventFlagClear");
    // The number of calls is asserted first, so a missing call ends the test before the element
    // below is read.
    ASSERT_EQ(cleared.size(), k.cleared < 0 ? 0u : 1u);
    if (k.cleared >= 0) {
      EXPECT_EQ(cleared[0].u(3), static_cast<uint32_t>(k.cleared));
    }
  }
}

// Screen 30 whole, by state: the title, the dimmed waiting, failed and event
// texts, up to five found games under the title with the chosen one's bar,
// and with none found the join-by-name row, whose bar gives way to the
// refresh entry, the start prompt and the back prompt.
TEST_F(NetworkDrawsTest, TheLanJoinScreenDrawsEachStatesTexts) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCursor, &slots::LanRefreshDrawHook})
    Record(*s);
  bool on_refresh = false;
  Double(slots::PointerOnRefreshHook, [&on_refresh](PPCContext& c, uint8_t*) { c.r3.u64 = on_refresh ? 1 : 0; });
  DoubleReturning(slots::FirstSelectableNetEntry, 2);
  Double(slots::StatusTextId, [](PPCContext& c, uint8_t*) { c.r3.u64 = 40360 + c.r3.u32; });
  // Rows start at y 115 and are 20 apart, which puts game4 at 195.
  const auto row = [](int i) { return "block game" + std::to_string(i) + " 50," + std::to_string(115 + 20 * i) + " 0xff"; };
  const std::string empty = "block T40251 50,115 0x70", join = "block T40311 50,145 0xff";
  struct Case {
    uint32_t state;
    int found;
    bool refresh;
    uint32_t prompt, back;
    std::vector<std::string> lines;
  };
  // The highlight is 1 in every case. With seven games five rows appear and the second has the
  // bar; with one game there is no second row and so no bar. The join row's bar is placed
  // differently from a game's: it starts at x 50 and level with the text, not at 48 and one above.
  const Case cases[] = {
      {1, 0, false, 0, 0, {"block T40250 50,115 0x70"}},
      {3, 0, false, 0, 0, {"block T40253 50,115 0x70"}},
      {4, 0, false, 0, 0, {"block T40362 50,115 0x70"}},
      {2, 7, false, 0, 0, {row(0), "bar 48,134 153,149 0x32", row(1), row(2), row(3), row(4)}},
      {2, 1, false, 0, 0, {row(0)}},
      {2, 0, false, 0, 0, {empty, "bar 50,145 153,159 0x32", join}},
      {2, 0, true, 0, 0, {empty, join}},
      {2, 0, false, 1, 0, {empty, join}},
      {2, 0, false, 0, 1, {empty, join}},
      {5, 0, false, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.state << " " << k.found << " " << k.refresh << k.prompt << k.back);
    std::vector<std::string> names;
    for (int i = 0; i < k.found; ++i) names.push_back("game" + std::to_string(i));
    // Called for every case, also with an empty list, so that games from the case before are not
    // found again.
    net_.FoundGames(*me_, names, k.found);
    WriteU32(kLanJoinState, k.state);
    // A zero here forces state 4 to choose an event. The hook returns 2, the text becomes 40362,
    // and the draw stores the 2 in this word, as checked at the end of the loop.
    WriteU32(kLanJoinDetail, 0);
    WriteU32(kLanJoinHighlight, 1);
    on_refresh = k.refresh;
    WriteU32(kPointerOnPrompt1, k.prompt);
    WriteU32(kBackHighlight, k.back);
    ClearCalls();
    Call(slots::LanJoinDraw);
    std::vector<std::string> want = {"backdrop", "prompt 3", "block T40249 50,96 0xff"};
    want.insert(want.end(), k.lines.begin(), k.lines.end());
    want.push_back("cursor");
    EXPECT_EQ(Drawn(), want);
    // The refresh entry belongs to state 2, whether or not games were found.
    EXPECT_EQ(Count("LanRefreshDrawHook"), k.state == 2 ? 1u : 0u);
    if (k.state == 4) {
      EXPECT_EQ(ReadU32(kLanJoinDetail), 2u) << "the event chosen";
    }
  }
}

// The score board whole: the names column from the scroll (the ranked rows
// enabled, an unranked name not, past the filled rows the empty text), the
// values column beside it, the view and the two empty panels of a score
// board, the icon at its place, and the page panels enabled by what lies
// before and after the page.
TEST_F(NetworkDrawsTest, TheScoreBoardDrawsItsPageOfNamesValuesAndPanels) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCaption, &slots::DrawLobbyPanel,
                  &slots::DrawLobbyPanelPlain, &slots::DrawMenuCursor})
    Record(*s);
  // This formatter writes only the values a format uses. The name format has the name's address in
  // r6; rank+name has the rank in r6 and the address in r7; score prints r6 as a signed 64-bit
  // number.
  Double(slots::FormatText, [this](PPCContext& c, uint8_t* b) {
    const std::string f = TextAt(c.r5.u32);
    std::string out = f;
    if (f == "name") out += ":" + TextAt(c.r6.u32);
    if (f == "rank+name") out += ":" + std::to_string(c.r6.u32) + ":" + TextAt(c.r7.u32);
    if (f == "score") out += ":" + std::to_string(c.r6.s64);
    for (size_t i = 0; i <= out.size(); ++i) Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), i < out.size() ? out[i] : 0);
  });
  WriteF32(kLeaderboardIconPlace, 330.0f);
  WriteF32(kLeaderboardIconPlace + 4, 140.0f);
  WriteF32(kLeaderboardIconPlace + 8, 24.0f);
  WriteU32(kGamerCardKind, 0);
  WriteU32(kGamerCardView, 0);
  WriteU8(kGamerCardResultsReady, 1);
  // Twelve rows are one full page and two more. Row 11 has rank 0, so its name is drawn disabled
  // and its value of 1011 must not appear.
  for (uint32_t k = 0; k < 12; ++k) Row(kGamerCardRowsA, k, 100 + k, "p" + std::to_string(k), 1000 + k, k == 11 ? 0 : k + 1);
  struct Case {
    // scroll is the first row of the page. hot is the cell pointed at, counted from the top of the
    // page and not of the table, or a negative number for one of the panels.
    int32_t scroll, hot;
    std::vector<std::string> names, values, pages;
  };
  // Fills a column up to ten cells with empty ones. An empty cell is highlighted when it is the
  // hot one, though it stays disabled.
  const auto empty = [](int from, int hot, std::vector<std::string>& out) {
    for (int r = from; r < 10; ++r) out.push_back(r == hot ? "panel - 1 0 1" : "panel - 0 0 1");
  };
  // With scroll 10, hot 1 is row 11, and it is highlighted in the names and the values column
  // alike.
  Case later{10, 1, {"plain panel rank+name:11:p10 0 1 1", "plain panel name:p11 1 0 1"},
             {"panel score:1010 0 1 1", "panel - 1 0 1"}, {"panel T39942 0 1 0", "panel T39941 0 0 0"}};
  empty(2, 1, later.names);
  empty(2, 1, later.values);
  // A hot of -4 is the previous page panel. At scroll 0 that panel is disabled and so not
  // highlighted; the last page below points at it while it is enabled.
  Case first{0, -4, {}, {}, {"panel T39942 0 0 0", "panel T39941 0 1 0"}};
  for (int r = 0; r < 10; ++r) {
    first.names.push_back("plain panel rank+name:" + std::to_string(r + 1) + ":p" + std::to_string(r) + " 0 1 1");
    first.values.push_back("panel score:" + std::to_string(1000 + r) + " 0 1 1");
  }
  // The last page: the twelve rows end with it, so no page comes after it.
  Case last{2, -4, {}, {}, {"panel T39942 1 1 0", "panel T39941 0 0 0"}};
  for (int r = 0; r < 10; ++r) {
    const int k = 2 + r;
    last.names.push_back(k == 11 ? "plain panel name:p11 0 0 1"
                                 : "plain panel rank+name:" + std::to_string(k + 1) + ":p" + std::to_string(k) + " 0 1 1");
    last.values.push_back(k == 11 ? "panel - 0 0 1" : "panel score:" + std::to_string(1000 + k) + " 0 1 1");
  }
  for (const Case& c : {later, first, last}) {
    SCOPED_TRACE(c.scroll);
    WriteU32(kGamerCardFirstRow, static_cast<uint32_t>(c.scroll));
    WriteU32(kGamerCardHot, static_cast<uint32_t>(c.hot));
    ClearCalls();
    Call(slots::LeaderboardScreenDraw);
    std::vector<std::string> want = {"backdrop", "prompt 3", "caption T40387 50 115 20 205 200 0"};
    want.insert(want.end(), c.names.begin(), c.names.end());
    want.push_back("caption T40388 240 115 20 205 200 1");
    want.insert(want.end(), c.values.begin(), c.values.end());
    want.insert(want.end(), {"caption  320 135 40 205 200 0", "panel T40389 0 1 0", "panel . 0 0 0", "panel . 0 0 0"});
    want.insert(want.end(), c.pages.begin(), c.pages.end());
    want.push_back("cursor");
    std::vector<std::string> drawn;
    // The icon is taken out of the sequence here, and its picture and place are checked from the
    // recorded call below.
    for (const auto& line : Drawn())
      if (line.rfind("image", 0) != 0) drawn.push_back(line);
    EXPECT_EQ(drawn, want);
    const auto icon = Calls("DrawImageQuad");
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].u(3), fe::kButtonPictureTable + 8 * 46 + 0x100000) << "the picked picture of entry 46";
    EXPECT_EQ(icon[0].f[4], 330.0);
    EXPECT_EQ(icon[0].f[5], 140.0);
    EXPECT_EQ(icon[0].f[6], 24.0);
  }
}

// The time board whole: the first ten rows in the views past 0 and the
// scroll's page in view 0, times in whole hours, minutes and seconds, an
// unranked name dimmed with no time, the view panel (none for a view past
// 2), the stage the board's key names last (by its short name when it has
// one), the difficulty, and before the rows arrive every cell empty.
TEST_F(NetworkDrawsTest, TheTimeBoardDrawsItsRowsTimesStageAndDifficulty) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCaption, &slots::DrawLobbyPanel,
                  &slots::DrawLobbyPanelPlain, &slots::DrawMenuCursor})
    Record(*s);
  Double(slots::FormatText, [this](PPCContext& c, uint8_t* b) {
    const std::string f = TextAt(c.r5.u32);
    std::string out = f;
    if (f == "name") out += ":" + TextAt(c.r6.u32);
    if (f == "rank+name") out += ":" + std::to_string(c.r6.u32) + ":" + TextAt(c.r7.u32);
    // The parts are printed as signed numbers, so a minus left over from the stored value would
    // show in the line.
    if (f == "time")
      out += ":" + std::to_string(c.r6.s32) + ":" + std::to_string(c.r7.s32) + ":" + std::to_string(c.r8.s32);
    for (size_t i = 0; i <= out.size(); ++i) Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), i < out.size() ? out[i] : 0);
  });
  WriteU32(kGamerCardKind, 1);
  // The first row gives 1:2:5. The second has a time of 5 seconds but rank 0, so its time cell
  // must be empty. The third is ranked and under a second, and has to show 0:0:0 and not an empty
  // cell.
  Row(kGamerCardRowsB, 0, 70, "ann", -(3600000 + 2 * 60000 + 5999), 4);
  Row(kGamerCardRowsB, 1, 71, "solo", -5000, 0);
  Row(kGamerCardRowsB, 2, 72, "bo", -999, 9);
  // Stage rows 3 and 8 carry key 5, row 4 key 9; every label is a text
  // address, not an id.
  std::vector<StageRowSpec> stages;
  // The other rows get keys from 20 up, which no case asks for. Key 5 therefore matches two rows,
  // key 9 one and key 99 none.
  for (int32_t i = 0; i < 10; ++i)
    stages.push_back({.stage = i, .cell = i == 8 ? 5 : i == 4 ? 9 : 20 + i, .name_id = static_cast<uint16_t>(700 + i),
                      .label = 0x42A05678u});
  stages[3].cell = 5;
  StageRows(stages);
  // Stage rows are 28 bytes apart, with the short name at offset 6. Row 8 gets one, so key 5 shows
  // 808 and not 708, while key 9 shows row 4's ordinary name, 704.
  WriteU16(kStageRows + 28 * 8 + 6, 808);
  struct Case {
    uint8_t ready;
    uint32_t view;
    int32_t scroll, key;
    uint32_t difficulty;
    int32_t hot;
    std::vector<std::string> names, values, panels;
  };
  const auto empty = [](size_t shown, int hot, std::vector<std::string> cells) {
    for (int r = static_cast<int>(shown); r < 10; ++r) cells.push_back(r == hot ? "panel - 1 0 1" : "panel - 0 0 1");
    return cells;
  };
  const std::vector<std::string> names = {"plain panel rank+name:4:ann 0 1 1", "plain panel name:solo 0 0 1",
                                          "plain panel rank+name:9:bo 0 1 1"};
  const std::vector<std::string> times = {"panel time:1:2:5 0 1 1", "panel - 0 0 1", "panel time:0:0:0 0 1 1"};
  // View 1 ignores scroll 7 and starts at the first row; view 0 with scroll 1 starts at the second
  // and has two filled cells. A hot of -2 is the stage panel, -3 the difficulty and -4 the
  // previous page. The page panels belong to view 0. Key 99 and difficulty 3 match nothing, which
  // gives the two empty panels.
  const Case cases[] = {
      {1, 1, 7, 5, 1, -2, empty(3, -1, names), empty(3, -1, times),
       {"panel T40390 0 1 0", "panel T808 1 1 0", "panel T39956 0 1 0"}},
      {1, 2, 0, 9, 0, -3, empty(3, -1, names), empty(3, -1, times),
       {"panel T40391 0 1 0", "panel T704 0 1 0", "panel T39955 1 1 0"}},
      {1, 3, 0, 99, 3, -1, empty(3, -1, names), empty(3, -1, times), {"panel . 0 0 0", "panel . 0 0 0"}},
      {1, 1, 0, 5, 2, 0, empty(3, 0, {"plain panel rank+name:4:ann 1 1 1", names[1], names[2]}),
       empty(3, 0, {"panel time:1:2:5 1 1 1", times[1], times[2]}),
       {"panel T40390 0 1 0", "panel T808 0 1 0", "panel T39957 0 1 0"}},
      {1, 0, 1, 5, 2, -4, empty(2, -1, {names[1], names[2]}), empty(2, -1, {times[1], times[2]}),
       {"panel T40389 0 1 0", "panel T808 0 1 0", "panel T39957 0 1 0", "panel T39942 1 1 0", "panel T39941 0 0 0"}},
      {0, 0, 1, 5, 0, 2, empty(0, 2, {}), empty(0, 2, {}),
       {"panel T40389 0 1 0", "panel T808 0 1 0", "panel T39955 0 1 0", "panel T39942 0 0 0", "panel T39941 0 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " key " << c.key << " hot " << c.hot);
    // When this is 0 the three rows are still in memory, but none of them may be drawn, and both
    // page panels are disabled even though scroll is 1.
    WriteU8(kGamerCardResultsReady, c.ready);
    WriteU32(kGamerCardView, c.view);
    WriteU32(kGamerCardFirstRow, static_cast<uint32_t>(c.scroll));
    WriteU32(kGamerCardBoard, static_cast<uint32_t>(c.key));
    WriteU32(kGamerCardVariant, c.difficulty);
    WriteU32(kGamerCardHot, static_cast<uint32_t>(c.hot));
    ClearCalls();
    Call(slots::LeaderboardScreenDraw);
    std::vector<std::string> want = {"backdrop", "prompt 3", "caption T40387 50 115 20 205 200 0"};
    want.insert(want.end(), c.names.begin(), c.names.end());
    want.push_back("caption T40041 240 115 20 205 200 1");
    want.insert(want.end(), c.values.begin(), c.values.end());
    want.push_back("caption  320 135 40 205 200 0");
    want.insert(want.end(), c.panels.begin(), c.panels.end());
    want.push_back("cursor");
    std::vector<std::string> drawn;
    for (const auto& line : Drawn())
      if (line.rfind("image", 0) != 0) drawn.push_back(line);
    EXPECT_EQ(drawn, want);
  }
}

}  // namespace
}  // namespace tb::test
