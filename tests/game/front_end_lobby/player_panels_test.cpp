// The per-player panels: characters settling and the idle end, the set-up
// value's stick band and steps, and the control layouts with their rows and
// the four-pad layouts.
#include <fmt/format.h>

#include "match_setup_bench.h"

namespace {

using namespace tb;
using namespace tb::mp;

// Runs a panel screen by calling its update directly: a test seeds the guest words, sets the pad
// or stick, calls Frame, then reads back the words or the recorded draws. Per-player words lie 4
// bytes apart, so player i's word is at the base plus 4 * i. A screen ends by writing a back
// request, which nothing here consumes: Ended looks for it, and Restart must clear it before the
// next check.
class PlayerPanelsTest : public tb::test::MatchSetupBench {
 protected:
  void SetUp() override {
    MatchSetupBench::SetUp();
    for (uint32_t u = 1; u < 4; ++u) UserSlot(u, "P" + std::to_string(u));
    // The axis getters return a double in f1. Both doubles read the members at each call, so a
    // test can change the previous stick position between two frames.
    Double(slots::PadAxis2, [this](PPCContext& c, uint8_t*) { c.f1.f64 = previous_x_; });
    Double(slots::PadAxis3, [this](PPCContext& c, uint8_t*) { c.f1.f64 = previous_y_; });
  }
  // Writes mode 2 together with the count, so tests that skip this helper run on the bench's own
  // mode and count. A count of 0 is used on purpose, to check that a screen with nobody to wait
  // for ends at once.
  void Players(uint32_t n) {
    WriteU32(kFrontEndMode, 2);
    WriteU32(kFrontEndPlayerCount, n);
  }
  // The buttons are cleared after the call, so a press lasts exactly one frame. The axes and
  // stick_ are left alone: a pushed stick stays pushed until the test changes it, which the
  // held-stick tests rely on.
  void Frame(const rex::GuestFunctionSlot& update, uint32_t pad = 0, uint32_t pressed = 0) {
    Pad(pad).pressed = pressed;
    Call(update);
    Pad(pad).pressed = 0;
  }
  // Both words have to match: one step back, with screen 15 as the fallback.
  bool Ended() const { return ReadU32(kBackSteps) == 1 && ReadU32(kBackFallbackScreen) == 15; }
  void Restart() {
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, 0);
  }
  // Both layout helpers go through the player's entry in slot_of_, so changing that entry changes
  // whose layout is read and written.
  uint32_t Layout(uint32_t player) { return Call(slots::SlotControlLayout, {slot_of_[player]}).u32(); }
  void SetLayout(uint32_t player, uint32_t layout) { Call(slots::SetSlotControlLayout, {slot_of_[player], layout}); }
  // The stick's position one frame earlier, as the update sees it. A push counts as new only when
  // this was still inside the limit, so a test sets it by hand to tell a fresh push from a held
  // one.
  double previous_x_ = 0, previous_y_ = 0;
};

TEST_F(PlayerPanelsTest, OnePlayerEndsOnceThePortraitSettles) {
  WriteU32(kPlayerCharacter, 2);
  Call(slots::CharacterSelectEnter);
  Frame(slots::CharacterSelectUpdate, 0, kSelectButtons);
  EXPECT_EQ(Word(kPlayerCharacter), 2);
  EXPECT_EQ(Word(kPlayerAppearance), 2);
  // The confirming frame already counts 1, so these nine frames bring the settle to 10, one short
  // of the 11 at which a lone player ends the screen.
  for (int frame = 2; frame <= 10; ++frame) Frame(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kSetupPlayerConfirmFrames), 10);
  EXPECT_FALSE(Ended());
  Frame(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kSetupPlayerConfirmFrames), 11);
  EXPECT_TRUE(Ended());
}

TEST_F(PlayerPanelsTest, TwoPlayersEndAfter301IdleFramesAndNoneEndsAtOnce) {
  Players(2);
  Call(slots::CharacterSelectEnter);
  Frame(slots::CharacterSelectUpdate, 0, kSelectButtons);
  // Input resets the ready count to 0, so after the confirm 300 idle frames bring it to exactly
  // 300 and the next one ends the screen. Player 1 has not touched its pad and does not hold the
  // others up.
  for (int frame = 0; frame < 300; ++frame) Frame(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kSetupReadyFrames), 300);
  EXPECT_FALSE(Ended());
  Frame(slots::CharacterSelectUpdate);
  EXPECT_TRUE(Ended());
  // A player still choosing holds the screen however long it idles.
  Restart();
  // One press on pad 1 is enough to make player 1 a player who is choosing. The 400 frames that
  // follow run well past the 301 that ended the screen before.
  Frame(slots::CharacterSelectUpdate, 1, 0x0101);
  for (int frame = 0; frame < 400; ++frame) Frame(slots::CharacterSelectUpdate);
  EXPECT_FALSE(Ended());

  Players(0);
  Restart();
  Frame(slots::CharacterSelectUpdate);
  EXPECT_TRUE(Ended());
}

TEST_F(PlayerPanelsTest, TheStickMovesTheCandidateOnlyWhileTheStripRests) {
  WriteU32(kPlayerCharacter, 2);
  Call(slots::CharacterSelectEnter);
  stick_[0] = 80;
  Frame(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kCharacterBrowse), 3);
  EXPECT_EQ(Word(kSetupPlayerStickHeld), 21);  // the strip started toward it
  // The stick is still at 80, but the strip's offset is 21 and not 0, so the push is ignored.
  // Without this gate a held stick would run through a character every frame.
  Frame(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kCharacterBrowse), 3);
  Frame(slots::CharacterSelectUpdate, 0, 0x0101);  // the pad moves it at once
  EXPECT_EQ(Word(kCharacterBrowse), 4);
}

TEST_F(PlayerPanelsTest, TheCandidateStopsAtTheLastCharacterAndTheFirst) {
  Call(slots::CharacterSelectEnter);
  const int32_t last = static_cast<int32_t>(ReadU32(kSelectableCharacterCount)) - 1;
  ASSERT_GT(last, 1);
  // Starts one short of the end, so the first press moves and the second has to be refused. The
  // guard above keeps last at 2 or more; otherwise last - 1 would already be the first character.
  WriteU32(kCharacterBrowse, static_cast<uint32_t>(last - 1));
  Frame(slots::CharacterSelectUpdate, 0, 0x0101);
  EXPECT_EQ(Word(kCharacterBrowse), last);
  Frame(slots::CharacterSelectUpdate, 0, 0x0101);
  EXPECT_EQ(Word(kCharacterBrowse), last);
  WriteU32(kCharacterBrowse, 0);
  Frame(slots::CharacterSelectUpdate, 0, 0x0202);
  EXPECT_EQ(Word(kCharacterBrowse), 0);
}

TEST_F(PlayerPanelsTest, TheValueStepsOncePerPushOutsideTheNeutralBand) {
  WriteU32(kPlayerValueRow, 5);
  Call(slots::FrontEndScreen17Enter);
  struct Step {
    int32_t v, value;
  };
  // The neutral band is lopsided: 60 steps up and -21 steps down, while 59 and -20 do nothing. A
  // held push counts once, so the second -21 leaves 5; only after -20 has released the stick does
  // the next -21 step to 4.
  for (const Step& s : {Step{0, 5}, Step{60, 6}, Step{60, 6}, Step{59, 6}, Step{-21, 5}, Step{-21, 5}, Step{-20, 5},
                        Step{-21, 4}, Step{19, 4}, Step{60, 5}}) {
    stick_[0] = s.v;
    Frame(slots::FrontEndScreen17Update);
    EXPECT_EQ(Word(kPlayerValueRow), s.value) << s.v;
  }
}

TEST_F(PlayerPanelsTest, LeftComesBeforeRightAndAStepHoldsBackTheConfirm) {
  WriteU32(kPlayerValueRow, 5);
  Call(slots::FrontEndScreen17Enter);
  // 0x0303 holds both the left mask 0x0202 and the right mask 0x0101. Only left is taken, so 5
  // becomes 4 rather than staying at 5 through two opposite steps.
  Frame(slots::FrontEndScreen17Update, 0, 0x0303);
  EXPECT_EQ(Word(kPlayerValueRow), 4);
  // The step wins over the confirm in the same frame, so a player cannot confirm a value that is
  // just changing. The select buttons have to come again in a frame without a step.
  Frame(slots::FrontEndScreen17Update, 0, 0x0101 | kSelectButtons);
  EXPECT_EQ(Word(kPlayerValueRow), 5);
  EXPECT_EQ(Word(kSetupPlayerConfirmed), 0);
  // This screen has no settle count: a lone player's confirm ends it in the same frame.
  Frame(slots::FrontEndScreen17Update, 0, kSelectButtons);
  EXPECT_TRUE(Ended());
  // Back unconfirms and the same frame's step is read too.
  Restart();
  Frame(slots::FrontEndScreen17Update, 0, kBackButton | 0x0101);
  EXPECT_EQ(Word(kSetupPlayerConfirmed), 0);
  EXPECT_EQ(Word(kPlayerValueRow), 6);
  EXPECT_FALSE(Ended());
}

TEST_F(PlayerPanelsTest, ValuesStayInsideTheirEndsAndIdleEndsAfter301Frames) {
  for (auto [start, mask] : {std::pair{0, 0x0202u}, {10, 0x0101u}}) {
    WriteU32(kPlayerValueRow, static_cast<uint32_t>(start));
    Call(slots::FrontEndScreen17Enter);
    // These idle frames raise the ready count while staying under the 301 that would end the
    // screen. The 0 checked below therefore shows that a press against an end resets the count
    // even though the value cannot move.
    for (int frame = 0; frame < 200; ++frame) Frame(slots::FrontEndScreen17Update);
    Frame(slots::FrontEndScreen17Update, 0, mask);
    EXPECT_EQ(Word(kPlayerValueRow), start);
    EXPECT_EQ(Word(kSetupReadyFrames), 0);  // still input
  }
  // The last press left the count at 0, so 300 frames keep the screen open and one more ends it,
  // without any confirm.
  for (int frame = 0; frame < 300; ++frame) Frame(slots::FrontEndScreen17Update);
  EXPECT_FALSE(Ended());
  Frame(slots::FrontEndScreen17Update);
  EXPECT_TRUE(Ended());
}

// One frame of one player's character panel from a given state: a confirmed
// player settles while the strip shows the choice and backs out with B; an
// unconfirmed one first runs its settle down; the stick steps only while the
// strip rests; the strip scrolls 21 a frame, 84 a portrait.
TEST_F(PlayerPanelsTest, ACharacterPanelSettlesBacksOutAndScrollsBothWays) {
  // The first seven fields are the state and input before the frame, the rest what it must leave
  // behind. On this screen kSetupPlayerStickHeld holds the strip's scroll offset and
  // kSetupPlayerConfirmFrames the settle count. browse is the candidate the player picked, shown
  // the portrait the strip has reached so far.
  struct Case {
    int32_t confirmed, settle, browse, shown, offset;
    uint32_t press;
    int32_t stick;
    int32_t want_confirmed, want_settle, want_browse, want_shown, want_offset, want_chosen, want_ready;
    size_t sounds;
  };
  // The scroll carries over at 84. Going right, 63 + 21 = 84 becomes offset 0 with shown one
  // higher. Going left, 0 - 21 becomes 63 and 20 - 21 becomes 83, each with shown one lower. In
  // the first row the settle still goes from 5 to 6 in the frame that backs out; it only runs down
  // from the next frame on.
  const Case cases[] = {
      {1, 5, 3, 3, 0, kBackButton, 0, 0, 6, 3, 3, 0, 0, 0, 1},  // back unconfirms
      {1, 10, 3, 3, 0, 0, 0, 1, 11, 3, 3, 0, 0, 8, 0},
      {1, 11, 3, 3, 0, 0, 0, 1, 11, 3, 3, 0, 0, 8, 0},           // settled stays
      {1, 5, 3, 2, 63, 0, 0, 1, 5, 3, 3, 0, 0, 8, 0},            // not shown yet: no settling
      {0, 4, 3, 3, 0, 0x0101, 0, 0, 3, 3, 3, 0, 0, 8, 0},        // the settle runs down first
      {0, 1, 3, 3, 0, 0, 0, 0, 0, 3, 3, 0, 0, 8, 0},
      {0, 0, 3, 3, 0, 0, -21, 0, 0, 2, 2, 63, 1, 0, 0},          // the stick left at rest
      {0, 0, 0, 0, 0, 0, -21, 0, 0, 0, 0, 0, 1, 0, 0},
      {0, 0, 3, 3, 21, 0, -21, 0, 0, 3, 3, 0, 1, 0, 0},          // not at rest: only scrolls
      {0, 0, 3, 3, 20, 0, -21, 0, 0, 3, 2, 83, 1, 0, 0},
      {0, 0, 7, 7, 0, 0, 60, 0, 0, 7, 7, 0, 1, 0, 0},            // the last stays
      {0, 0, 3, 3, 0, 0, 0, 0, 0, 3, 3, 0, 0, 8, 0},             // the neutral band
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} {} {} {:x} {}", k.confirmed, k.settle, k.browse, k.shown, k.offset, k.press,
                             k.stick));
    WriteU32(kSetupPlayerConfirmed, static_cast<uint32_t>(k.confirmed));
    WriteU32(kSetupPlayerConfirmFrames, static_cast<uint32_t>(k.settle));
    WriteU32(kCharacterBrowse, static_cast<uint32_t>(k.browse));
    WriteU32(kCharacterBrowseShown, static_cast<uint32_t>(k.shown));
    WriteU32(kSetupPlayerStickHeld, static_cast<uint32_t>(k.offset));
    WriteU32(kSetupPlayerHasChosen, 0);
    // Starting at 7 separates the two outcomes: 0 means the frame counted as input, 8 that it was
    // one more idle frame. A press ignored during the settle gives 8, while a stick pushed against
    // the last character gives 0.
    WriteU32(kSetupReadyFrames, 7);
    stick_[0] = k.stick;
    // Drops the sounds of the earlier cases, so the count below belongs to this frame alone.
    ClearCalls();
    Frame(slots::CharacterSelectUpdate, 0, k.press);
    EXPECT_EQ(Word(kSetupPlayerConfirmed), k.want_confirmed);
    EXPECT_EQ(Word(kSetupPlayerConfirmFrames), k.want_settle);
    EXPECT_EQ(Word(kCharacterBrowse), k.want_browse);
    EXPECT_EQ(Word(kCharacterBrowseShown), k.want_shown);
    EXPECT_EQ(Word(kSetupPlayerStickHeld), k.want_offset);
    EXPECT_EQ(Word(kSetupPlayerHasChosen), k.want_chosen);
    EXPECT_EQ(Word(kSetupReadyFrames), k.want_ready);
    EXPECT_EQ(Sounds(199), k.sounds);
    EXPECT_EQ(Ended(), k.want_confirmed == 1 && k.want_settle == 11);
    Restart();
  }
}

// The layout panel's last row: A confirms (and with one player ends the
// screen); B on a confirmed panel reopens it.
TEST_F(PlayerPanelsTest, TheLayoutPanelsLastRowConfirmsAndBReopens) {
  struct Case {
    int32_t confirmed;
    uint32_t press;
    int32_t want_confirmed, want_ready;
    size_t sounds;
  };
  // B on a panel that is not confirmed does nothing here: no sound, and the ready count goes on
  // from 7 to 8 as in an idle frame. Only a change of the confirmed state resets the count and
  // plays the sound.
  const Case cases[] = {
      {0, 0x8000, 1, 0, 1},
      {0, 0, 0, 8, 0},
      {0, kBackButton, 0, 8, 0},
      {1, kBackButton, 0, 0, 1},
      {1, 0, 1, 8, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {:x}", k.confirmed, k.press));
    WriteU32(kControlSetupRow, 2);
    WriteU32(kSetupPlayerConfirmed, static_cast<uint32_t>(k.confirmed));
    WriteU32(kSetupReadyFrames, 7);
    ClearCalls();
    Frame(slots::FrontEndScreen18Update, 0, k.press);
    EXPECT_EQ(Word(kSetupPlayerConfirmed), k.want_confirmed);
    EXPECT_EQ(Word(kSetupReadyFrames), k.want_ready);
    EXPECT_EQ(Sounds(199), k.sounds);
    // The end follows the confirmed state and not the press: the last case starts confirmed,
    // presses nothing and still ends the screen.
    EXPECT_EQ(Ended(), k.want_confirmed == 1);
    EXPECT_EQ(Word(kControlSetupRow), 2);
    Restart();
  }
}

TEST_F(PlayerPanelsTest, UnpluggingAPadResetsLayoutsFourAndUp) {
  // Gives player 1 a slot address apart from player 0's, so that the two layouts can differ.
  slot_of_[1] = kSlots + 0x2000;
  SetLayout(0, 5);
  SetLayout(1, 4);
  Call(slots::FrontEndScreen18Enter);
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Layout(0), 5u);  // four pads still
  // Layouts 4 and up stand only while four pads are connected. With three, the next update puts
  // both 5 and 4 back to 0 rather than down to 3, the highest layout still allowed.
  pads_connected_ = 3;
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Layout(0), 0u);
  EXPECT_EQ(Layout(1), 0u);
}

TEST_F(PlayerPanelsTest, TwoPlayersWithFourPadsTieTheHighLayouts) {
  Players(2);
  slot_of_[1] = kSlots + 0x2000;
  Call(slots::FrontEndScreen18Enter);
  // Entering the screen leaves the cursor on row 2, so both players are moved to row 0, where
  // left, right and A change the layout.
  for (uint32_t i = 0; i < 2; ++i) WriteU32(kControlSetupRow + 4 * i, 0);
  SetLayout(0, 5);
  SetLayout(1, 4);
  Frame(slots::FrontEndScreen18Update, 1, 0x0202);  // player 1 may not leave the pair
  EXPECT_EQ(Layout(1), 4u);
  // Player 0 can step from 5 to 4 because 4 is still one of the tied layouts. Its next step to 3
  // breaks the tie and takes player 1 from 4 to 0.
  Frame(slots::FrontEndScreen18Update, 0, 0x0202);
  EXPECT_EQ(Layout(0), 4u);
  Frame(slots::FrontEndScreen18Update, 0, 0x0202);  // below 4: player 1 leaves too
  EXPECT_EQ(Layout(0), 3u);
  EXPECT_EQ(Layout(1), 0u);
  Frame(slots::FrontEndScreen18Update, 0, 0x0101);  // right stops at 3
  EXPECT_EQ(Layout(0), 3u);
  // Right and A differ at the top: right stays at 3, while A goes on from 3 to 0.
  Frame(slots::FrontEndScreen18Update, 0, 0x8000);  // A wraps
  EXPECT_EQ(Layout(0), 0u);
}

TEST_F(PlayerPanelsTest, AHeldStickMovesTheRowOnce) {
  Call(slots::FrontEndScreen18Enter);
  // A positive y moves up the list, from the starting row 2 to row 1. The previous position of 0.0
  // is what makes this a new push.
  Pad(0).axes[1] = 0.9f;
  previous_y_ = 0.0;
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Word(kControlSetupRow), 1);
  previous_y_ = 0.9;  // still held
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Word(kControlSetupRow), 1);
  // The stick itself never leaves 0.9; only the previous position drops to 0.4, and that alone
  // makes the push count again, from row 1 to row 0.
  previous_y_ = 0.4;  // back inside, then past the limit again
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Word(kControlSetupRow), 0);
  // Row 1: the stick sideways switches option bit 3.
  Pad(0).axes[1] = 0;
  Frame(slots::FrontEndScreen18Update, 0, 0x0404);
  Pad(0).axes[0] = -0.9f;
  previous_y_ = previous_x_ = 0.0;
  Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(option3_[0], 1u);
}

TEST_F(PlayerPanelsTest, APlayerWithoutASlotKeepsLayoutZeroAndNoPlayersEndAtOnce) {
  for (uint32_t l = 0; l < 8; ++l) WriteU16(kLayoutNameTable + 4 * l, static_cast<uint16_t>(47000 + l));
  slot_of_[0] = 0;
  Call(slots::FrontEndScreen18Enter);
  WriteU32(kControlSetupRow, 0);
  // Left, right and A would each change the layout on row 0. Without a slot none of them may, so
  // the draw below still shows the name of layout 0.
  for (uint32_t mask : {0x0202u, 0x0101u, 0x8000u}) Frame(slots::FrontEndScreen18Update, 0, mask);
  Call(slots::FrontEndScreen18Draw);
  EXPECT_EQ(Drawn("T47000").size(), 1u);  // layout 0's name entry
  EXPECT_FALSE(Ended());
  Players(0);
  Frame(slots::FrontEndScreen18Update);
  EXPECT_TRUE(Ended());
  // The frame before this loop counted 1 and these 301 add up to 302: the ready count keeps
  // running after the screen has asked to end.
  for (int frame = 0; frame < 301; ++frame) Frame(slots::FrontEndScreen18Update);
  EXPECT_EQ(Word(kSetupReadyFrames), 302);
}

TEST_F(PlayerPanelsTest, PanelsSplitTheScreenAndASettledPortraitStandsAlone) {
  Players(3);
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kPlayerCharacter + 4 * i, i + 1);
  Call(slots::CharacterSelectEnter);
  Frame(slots::CharacterSelectUpdate, 1, kSelectButtons);
  Call(slots::CharacterSelectDraw);
  EXPECT_EQ(Calls("DrawSelectionBar").size(), 2u);  // with the vertical line
  // Each recorded call carries, from register 3 on, the clip range's left and right, x, y, the
  // character, the settle and the address of a guest function used as a test. Player 0 on
  // character 1 draws 0 to 4, five portraits, and player 2 on character 3 draws 0 to 6, seven, so
  // player 1's single portrait is at index 5.
  const auto portraits = Calls("DrawCharacterPortrait");
  // Players 0 and 2 choose: a strip of seven less those past the ends;
  // player 1 confirmed: its portrait alone, enlarged by the settle count.
  ASSERT_EQ(portraits.size(), 5u + 1u + 7u);
  EXPECT_EQ(portraits[0].s(5), 125);  // panel 0's centre
  EXPECT_EQ(portraits[0].s(6), 100);
  EXPECT_EQ(portraits[0].s(3), 51);  // its clip range
  EXPECT_EQ(portraits[0].s(4), 199);
  EXPECT_EQ(portraits[5].s(5), 300);
  EXPECT_EQ(portraits[5].s(7), 2);
  EXPECT_EQ(portraits[5].s(8), 1);
  EXPECT_EQ(portraits[5].u(9), slots::CharacterTaken.guest_address());
  EXPECT_EQ(portraits[0].u(9), slots::SharedReturnZero.guest_address());  // player 0 has not touched its pad
  // Only the centre portrait of an untouched player gets the test that returns zero; its
  // neighbours get the ordinary one.
  EXPECT_EQ(portraits[1].u(9), slots::CharacterTaken.guest_address());
  EXPECT_EQ(Drawn("T40021").size(), 2u);  // the prompt of those still choosing
}

TEST_F(PlayerPanelsTest, ValueAndLayoutTextsCentreOnThePanel) {
  WriteU32(kPlayerValueRow, 3);
  WriteU16(kPlayerValueTable + 8 * 3, 46003);
  // The height comes first, then the width: half of 60 is taken from the panel's x and half of 20
  // from its y.
  Measures("T46003", 20, 60);
  Call(slots::FrontEndScreen17Enter);
  Call(slots::FrontEndScreen17Draw);
  ASSERT_EQ(Drawn("T46003").size(), 1u);
  EXPECT_EQ(Drawn("T46003")[0].x, 213 - 30);
  EXPECT_EQ(Drawn("T46003")[0].y, 100 - 10 + 15);
  EXPECT_EQ(Drawn("T40022").size(), 1u);
  ClearCalls();
  Call(slots::FrontEndScreen18Enter);
  Call(slots::FrontEndScreen18Draw);
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 2u);  // the line and the highlight of row 2
  // Rows are 20 apart and start 15 below the centred text position, so row 2 is at 15 + 40 = 55.
  // The bar begins 1 above its row's text.
  EXPECT_EQ(bars[1].s(4), 100 - 10 + 55 - 1);
  EXPECT_EQ(Drawn("T40269").size(), 1u);  // option bit 3 clear
}

// Screen 17 whole: the dividers (the vertical one from three players), each
// panel's prompt while its player has not confirmed and its value's text,
// both centred by halves of odd measures, a value past either end showing
// that end's text.
TEST_F(PlayerPanelsTest, TheValuePanelsDrawTheirDividersPromptsAndValues) {
  for (uint32_t e = 0; e < 11; ++e) WriteU16(kPlayerValueTable + 8 * e, static_cast<uint16_t>(46000 + e));
  Measures("T40022", 21, 101);
  const auto block = [](const std::string& text, int32_t x, int32_t y) {
    return "block " + text + " " + std::to_string(x) + "," + std::to_string(y) + " 0xff";
  };
  // values are written to the row words, while entries are the table rows whose text must appear.
  // The two differ only where a value lies outside 0 to 10, such as -1 giving 0 and 12 giving 10.
  struct Case {
    uint32_t n;
    std::vector<int32_t> confirmed, values, entries;
    std::vector<std::pair<int32_t, int32_t>> centres;
  };
  // One or two players get panels centred on x 213, one above the other. From three on the screen
  // is split in quarters, with centres at x 125 and 300 and y 100 and 240.
  const Case cases[] = {
      {1, {0}, {-1}, {0}, {{213, 100}}},
      {2, {1, 0}, {10, 11}, {10, 10}, {{213, 100}, {213, 240}}},
      {3, {0, 0, 1}, {0, 3, 9}, {0, 3, 9}, {{125, 100}, {300, 100}, {125, 240}}},
      {4, {1, 1, 1, 0}, {1, 2, 12, 5}, {1, 2, 10, 5}, {{125, 100}, {300, 100}, {125, 240}, {300, 240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Players(c.n);
    for (uint32_t i = 0; i < c.n; ++i) {
      WriteU32(kSetupPlayerConfirmed + 4 * i, static_cast<uint32_t>(c.confirmed[i]));
      WriteU32(kPlayerValueRow + 4 * i, static_cast<uint32_t>(c.values[i]));
    }
    ClearCalls();
    Call(slots::FrontEndScreen17Draw);
    // The horizontal divider is expected even with a single player; only the vertical one depends
    // on the count.
    std::vector<std::string> want = {"backdrop", "bar 38,169 388,171 0x90"};
    if (c.n > 2) want.push_back("bar 212,30 214,310 0x80");
    for (uint32_t i = 0; i < c.n; ++i) {
      const auto [cx, cy] = c.centres[i];
      // Halves are whole numbers: 101 / 2 gives 50 and 21 / 2 gives 10. For the panel at 125, 100
      // the prompt lands at 75, 75 and the value at 75, 105.
      if (c.confirmed[i] == 0) want.push_back(block("T40022", cx - 50, cy - 10 - 15));
      want.push_back(block("T" + std::to_string(46000 + c.entries[i]), cx - 50, cy - 10 + 15));
    }
    // Compares the whole draw log, so the order counts and an extra or repeated draw fails as
    // well.
    EXPECT_EQ(Drawn(), want);
  }
}

// Screen 18 whole: per panel the prompt and the done row while the player
// chooses, the layout's name and the option's text always, and the bar of
// the current row only while the player has not confirmed.
TEST_F(PlayerPanelsTest, TheLayoutPanelsDrawTheirRowsAndTheCurrentRowsBar) {
  for (uint32_t l = 0; l < 8; ++l) WriteU16(kLayoutNameTable + 4 * l, static_cast<uint16_t>(47000 + l));
  const auto block = [](const std::string& text, int32_t x, int32_t y) {
    return "block " + text + " " + std::to_string(x) + "," + std::to_string(y) + " 0xff";
  };
  // Takes the position of the row's text and builds the bar around it: text at 250, 145 gives a
  // bar from 248, 144 to 353, 159.
  const auto bar = [](int32_t x, int32_t y) {
    return "bar " + std::to_string(x - 2) + "," + std::to_string(y - 1) + " " + std::to_string(x + 103) + "," +
           std::to_string(y + 14) + " 0x32";
  };
  struct Player {
    int32_t row, done;
    uint32_t layout, option;
  };
  struct Case {
    std::vector<Player> players;
    std::vector<std::pair<int32_t, int32_t>> centres;
  };
  const Case cases[] = {
      {{{0, 0, 3, 1}, {2, 1, 0, 0}}, {{213, 100}, {213, 240}}},
      {{{1, 0, 2, 0}, {2, 0, 1, 1}, {1, 1, 2, 1}}, {{125, 100}, {300, 100}, {125, 240}}},
  };
  for (const Case& c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.players.size());
    SCOPED_TRACE(n);
    Players(n);
    for (uint32_t i = 0; i < n; ++i) {
      WriteU32(kControlSetupRow + 4 * i, static_cast<uint32_t>(c.players[i].row));
      WriteU32(kSetupPlayerConfirmed + 4 * i, static_cast<uint32_t>(c.players[i].done));
      SetLayout(i, c.players[i].layout);
      option3_[i] = c.players[i].option;
    }
    ClearCalls();
    Call(slots::FrontEndScreen18Draw);
    std::vector<std::string> want = {"backdrop", "bar 38,169 388,171 0x90"};
    if (n > 2) want.push_back("bar 212,30 214,310 0x80");
    for (uint32_t i = 0; i < n; ++i) {
      const Player& p = c.players[i];
      const auto [cx, cy] = c.centres[i];
      const int32_t x = cx - 50;
      if (p.done == 0) want.push_back(block("T40221", x, cy - 10 - 15));
      const std::string texts[3] = {"T" + std::to_string(47000 + p.layout), p.option != 0 ? "T40268" : "T40269",
                                    "T40294"};
      for (int32_t r = 0; r < 3; ++r) {
        // A confirmed player's panel stops after two rows, so a cursor left on row 2 shows neither
        // the done text nor a bar.
        if (r == 2 && p.done != 0) continue;
        const int32_t y = cy - 10 + 15 + 20 * r;
        // The bar has to be logged before its text, so that the text is drawn over it.
        if (p.done == 0 && r == p.row) want.push_back(bar(x, y));
        want.push_back(block(texts[r], x, y));
      }
    }
    EXPECT_EQ(Drawn(), want);
  }
}

// Screen 16 whole: per panel the prompt while its player chooses, the
// candidate's name when it is a character row, and the strip: the centre
// portrait at the strip's offset with the settle as its enlargement, and its
// neighbours within the selectable characters unless the player confirmed or
// settles on the candidate.
TEST_F(PlayerPanelsTest, TheCharacterPanelsDrawPromptNameAndStrip) {
  for (uint32_t c = 0; c < 8; ++c) WriteU16(kCharacterTable + 12 * c, static_cast<uint16_t>(45000 + c));
  // candidate picks the name that is drawn, and index is the portrait at the strip's centre; they
  // differ while the strip is still scrolling. active says whether the player has touched its pad,
  // which decides the centre portrait's test.
  struct Player {
    int32_t confirmed, settle, candidate, index, offset, active;
  };
  struct Case {
    std::vector<Player> players;
    std::vector<std::string> lines, portraits;
  };
  const std::string none = fmt::format("{:#x}", slots::SharedReturnZero.guest_address());
  const std::string taken = fmt::format("{:#x}", slots::CharacterTaken.guest_address());
  // Builds the expected calls for one run of neighbouring portraits, with character numbers rising
  // from first. centre_at names the character that gets the centre's test; -1 matches none, for
  // runs made only of neighbours.
  const auto strip = [](int left, int right, std::initializer_list<int> xs, int first, int top, int settle,
                        const std::string& centre_test, const std::string& test, int centre_at) {
    std::vector<std::string> out;
    int c = first;
    for (int x : xs) {
      out.push_back(fmt::format("{} {} {} {} {} {} {}", left, right, x, top, c, settle, c == centre_at ? centre_test : test));
      ++c;
    }
    return out;
  };
  // Portraits are 84 apart, so around 213 the neighbours stand at 129, 297, 381 and 465. Player 1
  // is confirmed and draws only its centre, with the settle of 11.
  Case two{{{0, 0, 1, 1, 0, 0}, {1, 11, 7, 7, 0, 1}},
           {"block T40021 163,35 0xff", "block T45001 163,150 0xff", "block T45007 163,290 0xff"},
           {}};
  // Player 0's centre first, then its neighbours 0, 2, 3 and 4; player 1's centre alone.
  for (const auto& s : {strip(51, 374, {213}, 1, 100, 0, none, none, 1), strip(51, 374, {129}, 0, 100, 0, none, taken, -1),
                        strip(51, 374, {297, 381, 465}, 2, 100, 0, none, taken, -1),
                        strip(51, 374, {213}, 7, 240, 11, taken, taken, 7)})
    two.portraits.insert(two.portraits.end(), s.begin(), s.end());
  // Player 0 is not confirmed but settles on its candidate, so its prompt and neighbours are gone
  // already. Player 1's strip is at offset 20, which puts the centre at 300 - 20 = 280 and shows
  // portrait 6 while the name is already that of candidate 7. Candidates -1 and 64 are not
  // character rows and give no name.
  Case four{{{0, 3, 2, 2, 0, 1}, {0, 0, 7, 6, 20, 1}, {0, 0, -1, 0, 0, 0}, {0, 0, 64, 7, 0, 1}},
            {"block T45002 75,150 0xff", "block T40021 250,35 0xff", "block T45007 250,150 0xff",
             "block T40021 75,175 0xff", "block T40021 250,175 0xff"},
            {}};
  for (const auto& s : {strip(51, 199, {125}, 2, 100, 3, taken, taken, 2),
                        strip(226, 374, {280}, 6, 100, 0, taken, taken, 6),
                        strip(226, 374, {28, 112, 196}, 3, 100, 0, taken, taken, -1),
                        strip(226, 374, {364}, 7, 100, 0, taken, taken, -1),
                        strip(51, 199, {125}, 0, 240, 0, none, none, 0),
                        strip(51, 199, {209, 293, 377}, 1, 240, 0, none, taken, -1),
                        strip(226, 374, {300}, 7, 240, 0, taken, taken, 7),
                        strip(226, 374, {48, 132, 216}, 4, 240, 0, taken, taken, -1)})
    four.portraits.insert(four.portraits.end(), s.begin(), s.end());
  for (const Case& c : {two, four}) {
    const uint32_t n = static_cast<uint32_t>(c.players.size());
    SCOPED_TRACE(n);
    Players(n);
    for (uint32_t i = 0; i < n; ++i) {
      const Player& p = c.players[i];
      WriteU32(kSetupPlayerConfirmed + 4 * i, static_cast<uint32_t>(p.confirmed));
      WriteU32(kSetupPlayerConfirmFrames + 4 * i, static_cast<uint32_t>(p.settle));
      WriteU32(kCharacterBrowse + 4 * i, static_cast<uint32_t>(p.candidate));
      WriteU32(kCharacterBrowseShown + 4 * i, static_cast<uint32_t>(p.index));
      WriteU32(kSetupPlayerStickHeld + 4 * i, static_cast<uint32_t>(p.offset));
      WriteU32(kSetupPlayerHasChosen + 4 * i, static_cast<uint32_t>(p.active));
    }
    ClearCalls();
    Call(slots::CharacterSelectDraw);
    std::vector<std::string> want = {"backdrop", "bar 38,169 388,171 0x90"};
    if (n > 2) want.push_back("bar 212,30 214,310 0x80");
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Drawn(), want);
    std::vector<std::string> portraits;
    // Portraits are not part of the draw log compared above, so their calls are checked
    // separately, argument by argument.
    for (const auto& p : Calls("DrawCharacterPortrait"))
      portraits.push_back(fmt::format("{} {} {} {} {} {} {:#x}", p.s(3), p.s(4), p.s(5), p.s(6), p.s(7), p.s(8), p.u(9)));
    EXPECT_EQ(portraits, c.portraits);
    // The hook runs once per draw of the screen, not once per panel.
    EXPECT_EQ(Count("CharSelCursorDrawHook"), 1u);
  }
}

}  // namespace
