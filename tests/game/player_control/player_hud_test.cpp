// The player's HUD: the text, number and icon steps and the groups of both
// hands, checked through the text and texture draws they end in. Names are
// measured through real measuring text objects.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game/render_text/text_bench.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "player_control/player_control.h"
#include "player_control/player_hud.h"

namespace tb::test {
namespace {

constexpr uint32_t kHudRecord = 0x40100000;
constexpr uint32_t kHudViewport = 0x40200000;
constexpr uint32_t kHudNames = 0x40210000;
constexpr uint32_t kIconA = 0x40220000;  // 20 x 14
constexpr uint32_t kIconB = 0x40220100;  // 21 x 13

// Code 88 takes the clock path, while the other two go through the ordinary path of loaded count
// and reserve.
constexpr int32_t kRifle = 40, kPistol = 5, kClock = 88;

// One recorded text draw. Position is read through the pointers the draw receives, so it is the
// place after anchoring, and equality covers the routine too, which makes a change of style fail a
// whole-list comparison.
struct HudText {
  std::string text, routine;
  int32_t x, y;
  bool operator==(const HudText&) const = default;
};
void PrintTo(const HudText& t, std::ostream* os) { *os << t.routine << " '" << t.text << "' " << t.x << "," << t.y; }

// One recorded icon draw, as centre and half size. Exact float equality works here because the
// expected values are whole, half or quarter pixels, which binary floats hold without rounding.
struct HudIcon {
  uint32_t record;
  float x, y, half_w, half_h;
  bool operator==(const HudIcon&) const = default;
};
void PrintTo(const HudIcon& i, std::ostream* os) {
  *os << std::hex << i.record << std::dec << " at " << i.x << "," << i.y << " half " << i.half_w << "," << i.half_h;
}

// Fixture that runs the HUD routines on a player record and a viewport in guest memory. The slots
// they read from return the members layout_, index_ and flag_bit_, and the slots they draw through
// append to texts_, text_args_ and icons_, so a test changes a member or a record, calls Draw and
// compares the lists.
class PlayerHudTest : public TextBench {
 public:
  // The HUD's texts and formats are 16-bit units; the tests spell them in ASCII.
  void WriteText(uint32_t a, const std::string& s) {
    // The loop runs one step past the last character to write the zero unit that ReadText stops
    // at.
    for (size_t i = 0; i <= s.size(); ++i)
      WriteU16(a + 2 * static_cast<uint32_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  std::string ReadText(uint32_t a) const {
    std::string s;
    // The growing string doubles as the read index. The text must end in a zero unit, and just the
    // low byte of each unit is kept, which is enough for ASCII.
    for (uint16_t u; (u = ReadU16(a + 2 * static_cast<uint32_t>(s.size()))) != 0;) s.push_back(static_cast<char>(u));
    return s;
  }

  // Guest stack pointer a called routine starts with. A test needs it to work out where the ninth
  // and later arguments go before it makes the call.
  static constexpr uint32_t kHudCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;

  void SetUp() override {
    // The bench is set up first because the writes below go into its guest memory.
    TextBench::SetUp();
    PlayerRecordBuilder(base(), kHudRecord).Slot(0).Current();
    WriteU32(0x830884C8, kFont);
    WriteU32(0x83063B10, 0x5151);
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x820019B4, -1.0f);
    // The clock's two factors turn sixtieths of a second into minutes and seconds: a count of 7384
    // gives 2.05 minutes and 123.07 seconds.
    WriteF32(0x82003784, 1.0f / 3600);
    WriteF32(0x820019B0, 1.0f / 60);
    WriteF32(0x82000B7C, 150.0f);
    WriteF32(0x82003788, 1.0f);
    WriteText(0x8200376C, "%d");
    WriteText(0x82003774, "%d:%02d");
    // Widest name, in pixels, that leaves hand 0's group in place: the first limit holds while
    // flag_bit_ is 0, the second while it is 1.
    WriteU32(0x82423DF4, 64);
    WriteU32(0x82423DF8, 100);
    WriteU32(kCurrentViewportWord, kHudViewport);
    ViewportRecord& v = View<ViewportRecord>(base(), kHudViewport);
    v.layout_width = 640;
    v.layout_height = 480;
    v.origin_x = 100;
    v.origin_y = 50;
    v.extent_width = 300;
    v.extent_height = 200;
    player().view.origin_x = 100.25f;  // the float copy hand 1's icon uses
    WriteU32(kIconA + 8, 20), WriteU32(kIconA + 12, 14);
    WriteU32(kIconB + 8, 21), WriteU32(kIconB + 12, 13);
    WriteText(kHudNames, "Rifle");

    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index_; });
    Double(slots::GameFlagsAllClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = flag_bit_; });
    // The added 100 tells a position from a key, so a test can see that the name lookup was given
    // the converted position and not the raw item code.
    Double(slots::InventoryPositionOfKey, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 100; });
    entry_text_ = &Double(slots::InventoryEntryText, [](PPCContext& c, uint8_t*) { c.r3.u64 = kHudNames; });
    // Six pixels per character, eight high.
    Double(slots::MeasureText, [this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r6.u32, kFont);
      EXPECT_EQ(c.r7.u32, 0x5151u);
      EXPECT_EQ(c.r8.u32, 0u);
      EXPECT_EQ(c.f1.f64, -1.0);
      Store32(b, c.r3.u32, 8);
      Store32(b, c.r4.u32, static_cast<uint32_t>(6 * ReadText(c.r5.u32).size()));
    });
    // Builds the double for one text routine. Both routines take pointers to x and y in r3 and r4
    // and the text in r5, so one body serves both; the inner lambda copies the routine name
    // because it outlives this call.
    auto text_draw = [this](const char* routine) {
      return [this, routine](PPCContext& c, uint8_t* b) {
        texts_.push_back({ReadText(c.r5.u32), routine, static_cast<int32_t>(Load32(b, c.r3.u32)),
                          static_cast<int32_t>(Load32(b, c.r4.u32))});
        // The words after the text: registers r6..r10, then the stack words.
        const bool block = std::string(routine) == "block";
        std::vector<uint32_t> args{c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32};
        // The line routine takes one word more than the block routine, a second colour, so its
        // stack words run to argument 12 instead of 11. Reading a twelfth word for a block draw
        // would pick up unrelated stack contents.
        for (unsigned n = 9; n <= (block ? 11u : 12u); ++n) args.push_back(StackArgument(b, c, n));
        text_args_.push_back(args);
      };
    };
    lines_ = &Double(slots::DrawMenuTextLines, text_draw("lines"));
    blocks_ = &Double(slots::DrawMenuTextBlock, text_draw("block"));
    // Centre and half size arrive as pointers to float pairs, so they are copied out during the
    // call, while the caller's stack still holds them.
    quads_ = &Double(slots::DrawTextureRecordQuad, [this](PPCContext& c, uint8_t* b) {
      icons_.push_back({c.r3.u32, LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r5.u32),
                        LoadF32(b, c.r5.u32 + 4)});
    });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kHudRecord); }
  hands::HandBlock& hand(uint32_t n) { return View<hands::HandBlock>(base(), hands::HandBlockAddress(kHudRecord, n)); }
  void Hold(uint32_t n, int32_t item, int32_t rounds) {
    hand(n).item = item;
    hand(n).rounds = rounds;
  }
  void SetLoadedStage(uint32_t stage) { WriteU32(0x82F1E704, stage); }
  // Clears the text and icon lists so that each call shows one frame. text_args_ and the call
  // recorders keep growing, so tests that use them must count from an earlier value or draw once.
  void Draw() {
    texts_.clear();
    icons_.clear();
    ASSERT_FALSE(Call(slots::PlayerHudDraw).stopped);
  }
  // Layout 0 and player 0: hand 0's group centres 109 from the right edge
  // (x 291), hand 1's 59 from the left (x 159); text lines centre on y 223.
  void RifleAndPistol() {
    // The ammo type ties the item to its reserve slot and its icon: item 40 uses type 3 with 30 in
    // reserve, item 5 uses type 4 with an icon of 0, which means no icon, and nothing in reserve.
    items().Ammo(kRifle, 3).AmmoType(3, 99, kIconA, 1.5f);
    items().Ammo(kPistol, 4).AmmoType(4, 99, 0);
    Hold(0, kRifle, 7);
    Hold(1, kPistol, 0);
    player().ammo[3] = 30;
    player().ammo[4] = 0;
  }

  ItemTableBuilder items() { return ItemTableBuilder(base()); }
  // Answers of the doubled queries. They are read at the time of the call, so a test may change
  // them between two draws.
  uint32_t layout_ = 0, index_ = 0, flag_bit_ = 0;
  CallRecorder *entry_text_, *lines_, *blocks_, *quads_;
  std::vector<HudText> texts_;
  std::vector<std::vector<uint32_t>> text_args_;
  std::vector<HudIcon> icons_;
};

// Width is 5 x 6 = 30 and height 8. Mode 0 ends the text at the anchor (200 - 30 = 170, 100 - 8 =
// 92), mode 1 starts it there, and mode 2 centres it (200 - 15 = 185, 100 - 4 = 96).
TEST_F(PlayerHudTest, TextLineAnchorsEachAxisByItsMode) {
  WriteText(kHudNames + 64, "abcde");  // 30 x 8
  struct Case {
    uint32_t mode;
    int32_t x, y;
  };
  // Mode 7 is drawn as mode 1, at the anchor.
  for (const Case& k : {Case{0, 170, 92}, Case{1, 200, 100}, Case{2, 185, 96}, Case{7, 200, 100}}) {
    texts_.clear();
    Call(slots::HudTextLine, {kHudNames + 64, 200, k.mode, 100, k.mode, 1});
    ASSERT_EQ(texts_.size(), 1u) << k.mode;
    EXPECT_EQ(texts_[0], (HudText{"abcde", "lines", k.x, k.y})) << k.mode;
  }
  WriteText(kHudNames + 64, "abc");  // odd sizes: the halving truncates
  texts_.clear();
  Call(slots::HudTextLine, {kHudNames + 64, 200, 2, 100, 0, 1});
  EXPECT_EQ(texts_[0].x, 200 - (18 - 9));
}

// Style 0 goes to the block routine with one colour, style 3 to the line routine with two. The
// clip size 640 by 480 is the viewport's layout size, not its extent of 300 by 200.
TEST_F(PlayerHudTest, TextLineStylesPickTheRoutineColoursAndClip) {
  Call(slots::HudTextLine, {kHudNames, 10, 1, 20, 1, 0});
  Call(slots::HudTextLine, {kHudNames, 10, 1, 20, 1, 3});
  ASSERT_EQ(text_args_.size(), 2u);
  EXPECT_EQ(texts_[0].routine, "block");
  // font, text word, colour, clip width and height, then the stack words
  EXPECT_EQ(text_args_[0], (std::vector<uint32_t>{kFont, 0x5151, 0x00FF00B0, 640, 480, 0, 0, 0xFFFFFFFFu}));
  EXPECT_EQ(texts_[1].routine, "lines");
  EXPECT_EQ(text_args_[1], (std::vector<uint32_t>{kFont, 0x5151, 0xFFFFFFFFu, 0x646464FF, 640, 480, 0, 0, 0xFFFFFFFFu}));
}

TEST_F(PlayerHudTest, NumberTextPrintsThroughTheBoundedPrintIntoTenCharacters) {
  // Nine characters with the sign, the longest text that fits ten units together with its
  // terminator. The next number has ten digits and loses its last one.
  Call(slots::HudNumberText, {static_cast<uint32_t>(-12345678), 50, 1, 60, 1, 1});
  Call(slots::HudNumberText, {1234567890u, 50, 1, 60, 1, 1});  // cut to nine digits
  EXPECT_EQ(texts_, (std::vector<HudText>{{"-12345678", "lines", 50, 60}, {"123456789", "lines", 50, 60}}));
}

TEST_F(PlayerHudTest, IconIsCentredOnXAndDrawnThroughTheTextureRecordQuad) {
  // Removes the fixture's double so that the real quad routine runs and the test can observe the
  // core draw beneath it.
  rex::ClearDouble(slots::DrawTextureRecordQuad);
  WriteF32(0x82000BF4, 2.0f);
  WriteF32(0x820019C0, 1.0f);
  DoubleReturning(slots::PickAlternateOrDefault, 0x40230000);
  // Receives the eight float arguments of the core draw: four values passed through from the
  // caller, then left, top, right and bottom.
  std::vector<float> rect;
  uint32_t address_mode = 0;
  Double(slots::DrawTexturedQuadCore, [&](PPCContext& c, uint8_t* b) {
    rect.clear();
    for (unsigned n = 1; n <= 8; ++n) rect.push_back(static_cast<float>(c.fpr(n).f64));
    address_mode = StackArgument(b, c, 18);
  });
  // Arguments 9 to 11 sit in eight-byte stack slots. Guest memory is big-endian, so the 32-bit
  // value belongs in the second half of the slot, hence the added 4.
  for (unsigned n = 0; n < 3; ++n) WriteU32(StackArgumentSlot(kHudCallStack, 9 + n) + 4, 2 + n);
  struct Case {
    uint32_t mirror;
    double mode;
    std::vector<float> rect;
  };
  // 21 x 13: the odd half pixel moves the centre right (left when
  // mirrored); below mode 0 the offset 1.5 and the half pixel lift y.
  for (const Case& k : {Case{0, -1.0, {1, 2, 3, 4, 90, 44.5f, 111, 57.5f}},
                        Case{1, -1.0, {1, 2, 3, 4, 89, 44.5f, 110, 57.5f}},
                        Case{0, 1.0, {1, 2, 3, 4, 90, 37, 111, 50}}}) {
    // With mode -1 the centre is x 100 + 0.5 and y 50 + 1.5 - 0.5 = 51, giving 90 to 111 and 44.5
    // to 57.5. Mirrored, x is 99.5. With mode 1 the icon's bottom edge lies on y 50 and the offset
    // has no effect.
    ASSERT_FALSE(Call(slots::HudIconDraw, {kIconB, 0, 0, 0, k.mirror, 0, 0, 1}, {100.0, k.mode, 50.0, 1.5}).stopped);
    EXPECT_EQ(rect, k.rect) << k.mirror << " " << k.mode;
    EXPECT_EQ(address_mode, 2u);
  }
}

// Around hand 0's centre at 291, the name starts 4 pixels to the left. The loaded count ends 4
// pixels before the icon's left edge (291 - 10 - 4 - 6 = 271), and the reserve starts 3 pixels
// after its right edge (291 + 10 + 3 = 304).
TEST_F(PlayerHudTest, BothHandsShowIconLoadedRoundsAndReserve) {
  RifleAndPistol();
  measured_[0] = 50;  // within the name limit of 64
  Draw();
  // Hand 1 has no icon (five pixels of spacing), no reserve (no total)
  // and still shows its empty load.
  EXPECT_EQ(texts_, (std::vector<HudText>{{"Rifle", "lines", 287, 223},
                                          {"7", "lines", 271, 223},
                                          {"30", "lines", 304, 223},
                                          {"0", "lines", 164, 223}}));
  EXPECT_EQ(icons_, (std::vector<HudIcon>{{kIconA, 291, 226.5f, 10, 7}}));
  EXPECT_EQ(entry_text_->last().r[0], static_cast<uint64_t>(kRifle + 100));
  ASSERT_EQ(finishes_.size(), 1u);  // the name was measured by one text object
  EXPECT_EQ(finishes_[0].kind, "measure");
  EXPECT_EQ(finishes_[0].text, kHudNames);
}

// The shift is the name's excess over the limit, 80 - 64 = 16, added to the name, both counts and
// the icon of hand 0. Hand 1's count stays at 164.
TEST_F(PlayerHudTest, AWideNameShiftsHandZerosWholeGroupOnly) {
  RifleAndPistol();
  measured_[0] = 80;
  Draw();  // top game flag bit set: limit 64, shift 16
  EXPECT_EQ(texts_, (std::vector<HudText>{{"Rifle", "lines", 303, 223},
                                          {"7", "lines", 287, 223},
                                          {"30", "lines", 320, 223},
                                          {"0", "lines", 164, 223}}));
  EXPECT_EQ(icons_.at(0).x, 307.0f);
  flag_bit_ = 1;  // limit 100
  Draw();
  EXPECT_EQ(texts_.at(0).x, 287);
  EXPECT_EQ(icons_.at(0).x, 291.0f);
}

// Any layout other than 0 here uses a margin of 59 on both sides whatever the index. In layout 0
// index 1 has its own pair, 127 and 43, while index 2 gets the same pair as index 0.
TEST_F(PlayerHudTest, MarginsFollowTheLayoutThenThePlayerIndex) {
  RifleAndPistol();
  items().AmmoType(4, 99, kIconB, 0.0f);
  struct Case {
    uint32_t layout, index;
    int32_t right, left;
    int32_t name_x;
  };
  // With layout 1 or 3 the name ends at its anchor (30 pixels wide).
  for (const Case& k : {Case{1, 1, 59, 59, 337 - 30}, Case{3, 0, 59, 59, 337 - 30}, Case{0, 1, 127, 43, 269},
                        Case{0, 2, 109, 59, 287}}) {
    layout_ = k.layout;
    index_ = k.index;
    Draw();
    ASSERT_EQ(icons_.size(), 2u);
    EXPECT_EQ(texts_.at(0).x, k.name_x) << k.layout << " " << k.index;
    // 400 is the viewport's right edge, origin 100 plus extent 300. The name's anchor lies 4
    // pixels further left, as in 400 - 59 - 4 = 337.
    EXPECT_EQ(icons_[0].x, static_cast<float>(400 - k.right));
    // Hand 1 starts from the player's float left edge and is mirrored.
    EXPECT_EQ(icons_[1], (HudIcon{kIconB, 100.25f + k.left - 0.5f, 224.5f, 10.5f, 6.5f}));
  }
}

// The screen shows the display aspect's width (its factor times the layout's
// height) about the layout's middle. On a display narrower than the layout
// (4:3 where the factor is 1) both groups move in by what it leaves out, so
// the counts stay whole; a display as wide or wider moves nothing.
TEST_F(PlayerHudTest, BothGroupsStayInsideTheWidthTheDisplayShows) {
  RifleAndPistol();
  items().AmmoType(4, 99, kIconB, 0.0f);
  measured_[0] = 50;
  player().view.origin_x = 0.0f;
  ViewportRecord& v = View<ViewportRecord>(base(), kHudViewport);
  v.layout_width = 320;
  v.layout_height = 240;
  v.origin_x = 0;
  float factor = 1;
  // Captures the local factor by reference, so each case below takes effect without registering
  // the double again.
  Double(slots::DisplayAspectFactor, [&factor](PPCContext& c, uint8_t*) { c.f1.f64 = factor; });
  struct Case {
    float factor;
    int16_t extent;
    int32_t inset;
  };
  // Factor 1 shows 1 x 240 of the 320 layout pixels, leaving out 40 on each side, and an extent of
  // 640 doubles that to 80. Factor 7/4 would show 420, more than the layout has, and the inset
  // stays at 0 instead of going negative.
  for (const Case& k : {Case{1.0f, 320, 40}, Case{4.0f / 3, 320, 0}, Case{7.0f / 4, 320, 0}, Case{1.0f, 640, 80}}) {
    SCOPED_TRACE(testing::Message() << "factor " << k.factor << " extent " << k.extent);
    factor = k.factor;
    v.extent_width = k.extent;
    Draw();
    const int32_t right = k.extent - k.inset - 109, left = k.inset + 59;
    EXPECT_EQ(texts_, (std::vector<HudText>{{"Rifle", "lines", right - 4, 223},
                                            {"7", "lines", right - 10 - 4 - 6, 223},
                                            {"30", "lines", right + 10 + 3, 223},
                                            {"0", "lines", left + 10 + 3, 223}}));
    ASSERT_EQ(icons_.size(), 2u);
    EXPECT_EQ(icons_[0].x, static_cast<float>(right));
    // The half pixel comes from the odd icon width of 21 on the mirrored side. The count above
    // uses the truncated half width, 10.
    EXPECT_EQ(icons_[1].x, static_cast<float>(left) - 0.5f);
  }
}

// Each case makes one change to the standard two-hand setup and lists the texts still drawn, in
// order. A missing ammo type or type 29 removes hand 0's counts but not its name, whereas hand 1
// still shows its load with type 29.
TEST_F(PlayerHudTest, HiddenHandsAndHiddenParts) {
  struct Case {
    const char* what;
    std::function<void(PlayerHudTest&)> change;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"hand 0 in state 6", [](PlayerHudTest& t) { t.hand(0).state = 6; }, {"0"}},
      {"hand 0 in state 7", [](PlayerHudTest& t) { t.hand(0).state = 7; }, {"0"}},
      {"hand 0 item without HUD", [](PlayerHudTest& t) { t.items().Flags(kRifle, items::kItemNoHudGroup); }, {"0"}},
      {"hand 0 empty", [](PlayerHudTest& t) { t.hand(0).item = 0; }, {"0"}},
      {"hand 0 ammo type 29", [](PlayerHudTest& t) { t.items().Ammo(kRifle, 29); }, {"Rifle", "0"}},
      {"hand 0 without ammo", [](PlayerHudTest& t) { t.items().Ammo(kRifle, 0); }, {"Rifle", "0"}},
      {"hand 0 unnamed code", [](PlayerHudTest& t) { t.items().Ammo(10, 3); t.hand(0).item = 10; }, {"7", "30", "0"}},
      {"hand 0 empty reserve", [](PlayerHudTest& t) { t.player().ammo[3] = 0; }, {"Rifle", "7", "0"}},
      {"hand 1 without ammo", [](PlayerHudTest& t) { t.items().Ammo(kPistol, 0); }, {"Rifle", "7", "30"}},
      {"hand 1 ammo type 29", [](PlayerHudTest& t) { t.items().Ammo(kPistol, 29); }, {"Rifle", "7", "30", "0"}},
      {"hand 1 in state 6", [](PlayerHudTest& t) { t.hand(1).state = 6; }, {"Rifle", "7", "30"}},
      {"hand 1 item without HUD", [](PlayerHudTest& t) { t.items().Flags(kPistol, items::kItemNoHudGroup); },
       {"Rifle", "7", "30"}},
      {"flag word A", [](PlayerHudTest& t) { t.player().flag_word_a = 0x100; }, {}},
      {"pause word", [](PlayerHudTest& t) { t.player().pause_word = 1; }, {}},
      {"front-end stage", [](PlayerHudTest& t) { t.SetLoadedStage(90); }, {}},
  };
  for (const Case& k : cases) {
    // Everything a case may change is put back first, since the cases share one record and one
    // item table. A new case that touches other state needs its reset added here.
    RifleAndPistol();
    hand(0).state = hand(1).state = 0;
    items().Flags(kRifle, 0).Flags(kPistol, 0);
    player().flag_word_a = player().pause_word = 0;
    SetLoadedStage(0);
    k.change(*this);
    // The recorder's count runs on across cases, so the unnamed item is checked against the count
    // just before its own draw.
    const size_t names_before = entry_text_->count();
    Draw();
    std::vector<std::string> shown;
    for (const HudText& t : texts_) shown.push_back(t.text);
    EXPECT_EQ(shown, k.texts) << k.what;
    if (std::string(k.what) == "hand 0 unnamed code") {
      EXPECT_EQ(entry_text_->count(), names_before);
    }
  }
}

TEST_F(PlayerHudTest, OneTotalJoinsBothHandsOfTheSameItem) {
  items().Ammo(kRifle, 3).AmmoType(3, 99, kIconA).Flags(kRifle, items::kItemAmmoAsTotal);
  // The total adds both loads to the shared reserve: 3 + 4 + 10 = 17. Each hand shows the same
  // sum, hand 0 in its reserve place and hand 1 ending 4 pixels before its icon, at 159 - 10 - 4 =
  // 145.
  Hold(0, kRifle, 3);
  Hold(1, kRifle, 4);
  player().ammo[3] = 10;
  Draw();
  EXPECT_EQ(texts_, (std::vector<HudText>{{"Rifle", "lines", 287, 223},
                                          {"17", "lines", 304, 223},
                                          {"17", "lines", 145 - 12, 223}}));
  Hold(0, kRifle, 0);
  Hold(1, kRifle, 0);
  player().ammo[3] = 0;
  Draw();  // a total of 0 is still drawn
  EXPECT_EQ(texts_.size(), 3u);
  EXPECT_EQ(texts_[1].text, "0");
  EXPECT_EQ(texts_[2].text, "0");
}

TEST_F(PlayerHudTest, ItemEightyEightShowsMinutesAndSecondsOfThePlayersClock) {
  items().Ammo(kClock, 0);
  Hold(0, kClock, 0);
  index_ = 2;
  // Written into the record of player 2, to match index_. The different value in record 0 would
  // show up as another time if the wrong record were read.
  WriteU32(kPlayerStatsRecords + 2 * kPlayerStatsRecordSize + 96, 7384);  // 123 seconds
  WriteU32(kPlayerStatsRecords + 96, 99999);  // the current statistics record is not read
  Draw();
  EXPECT_EQ(texts_, (std::vector<HudText>{{"2:03", "lines", 287, 223}}));
  EXPECT_EQ(entry_text_->count(), 0u);
}

TEST_F(PlayerHudTest, MenuPanelDrawsHandZerosGroupAtFixedPlaces) {
  // Unlike the in-game groups, the panel shows hand 0's counts for type 29. It draws in the block
  // style, without a name and at places that do not depend on the viewport.
  items().Ammo(kRifle, 29).AmmoType(29, 99, kIconA, 1.5f);  // type 29 is shown here
  Hold(0, kRifle, 7);
  player().ammo[29] = 30;
  Call(slots::MenuHudPanelDraw);
  EXPECT_EQ(texts_, (std::vector<HudText>{{"7", "block", 180, 173}, {"30", "block", 213, 173}}));
  // A mode of 0 or above ignores the offset.
  EXPECT_EQ(icons_, (std::vector<HudIcon>{{kIconA, 150, 218, 10, 7}}));
  texts_.clear();
  // Without an ammo type the panel draws no counts at all.
  items().Ammo(kRifle, 0);
  Call(slots::MenuHudPanelDraw);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(PlayerHudTest, StatisticCounterReadsTheCurrentRecord) {
  // A counter is a 32-bit word at four times its number from the start of the record that the
  // pointer names, so number 24 lies at byte 96, the word the clock reads.
  WriteU32(ReadU32(kMissionStats) + 4 * 24, 4321);
  EXPECT_EQ(Call(slots::GetStatisticCounter, {24}).u32(), 4321u);
}

}  // namespace
}  // namespace tb::test
