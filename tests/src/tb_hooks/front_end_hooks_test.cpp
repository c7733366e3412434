// The port's front-end hooks run inside the screens that call them, in place
// of the benches' doubles: screen 2 left out, screen 5's text, the lobby's
// prompt, 50 characters, the showcase without a held item, and screen 27's
// lower band.
#include "front_end_setup/front_end_screens.h"
#include "player_control/menu_text_draws.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "players/profile_progress.h"
#include "front_end_setup/later_screens.h"
#include "game_hooks/game_hooks.h"
#include "front_end_menus/main_menu_port_hooks.h"
#include "front_end_setup/screen_hooks.h"
#include "front_end_menus/front_end_menus.h"
#include "rex/filesystem.h"
#include "support/scratch_folder.h"
#include "render_text/render_text.h"
#include "support/later_screens_bench.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/prompt_text.h"
#include "tb_native_menu/render_scale.h"
#include "tb_native_menu/version_text.h"
#include "player_control/player_control.h"

namespace tb::hooks {
void ResetFrontEndHooksForTesting();
}

namespace {

using namespace tb;

// Runs the real hooks under the screens while the drawing calls around them stay recorded, so a
// test judges a hook by the calls and guest words its screen leaves behind.
class FrontEndHooksTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    RecordDrawing();
    Record(slots::DrawTitleScreenText);
    Record(slots::DrawSelectionBar);
    InstallAll();
    // Only these six slots lose their doubles here. A test of another hook must clear that slot
    // itself, as VersionLineTest does for the version text.
    for (rex::GuestFunctionSlot* hook :
         {&slots::Screen02DrawHook, &slots::Screen05TextIdHook, &slots::PromptTextHook, &slots::FrontEndValue50Hook,
          &slots::Screen25ItemOffHook, &slots::tb_fix_mp_menu_branch})
      rex::ClearDouble(*hook);
    // The custom texts and the hooks' own state outlive a test. Without these resets a text made,
    // or a line logged once, in one test would change the outcome of the next.
    menu::ResetCustomTextsForTesting();
    hooks::ResetFrontEndHooksForTesting();
  }
  void TearDown() override {
    // Turned off here as well as in the lobby test, because a failed ASSERT there returns before
    // its own switch-off.
    menu::SetPromptShowsReadyState(false);
    menu::ResetCustomTextsForTesting();
    LaterScreensBench::TearDown();
  }
};

TEST_F(FrontEndHooksTest, ScreenTwoIsNeverDrawn) {
  // The screen is given a text to show, so the absence of a draw can't be put down to an empty
  // string.
  WriteString(kScreen02TextA, "first");
  ASSERT_FALSE(Call(slots::FrontEndScreen02Draw).stopped);
  EXPECT_EQ(Count("DrawTitleScreenText"), 0u);
}

// Two texts are in play: the width comes from T40343, while the one created for drawing is T40163.
// With x at 220 and a measured width of 80, the text starts at 220 - 80 / 2 = 180.
TEST_F(FrontEndHooksTest, ScreenFiveCentresByTheGamesTextAndDrawsThePorts) {
  uint32_t measured = 0;
  // The double keeps the address of the text being measured, from r5, and stores the width where
  // r6 points.
  Record(slots::TextCreateSized, [&](PPCContext& c, uint8_t* b) {
    measured = c.r5.u32;
    Store32(b, c.r6.u32, 80);
  });
  WriteU32(kScreen05TextX, 220);
  WriteU32(kScreen05TextY, 300);
  WriteU32(kFirstScreenModel, kFirstModel);
  ASSERT_FALSE(Call(slots::FrontEndScreen05Draw).stopped);
  EXPECT_EQ(TextAt(measured), "T40343");
  EXPECT_EQ(Calls("TextCreate").at(0).text, "T40163");
  EXPECT_EQ(Calls("TextSetPosition").at(0).f[0], 180.0);
}

TEST_F(FrontEndHooksTest, TheLobbysPromptShowsTheReadyStateOnlyWhileAsked) {
  // Clears the recorded calls first, so each use reports the text of its own draw and not that of
  // an earlier one.
  auto first_prompt = [&] {
    ClearCalls();
    Call(slots::DrawPromptFirst);
    const auto blocks = Calls("DrawMenuTextBlock");
    return blocks.empty() ? std::string("(none)") : blocks[0].text;
  };
  menu::SetPromptShowsReadyState(true);
  EXPECT_EQ(first_prompt(), "T39940") << "no block yet: the game's text";
  // An ASSERT, since without the block the checks below would have no port text to find.
  ASSERT_TRUE(menu::EnsureCustomText(base(), 61633, "NOT READY"));
  EXPECT_EQ(first_prompt(), "NOT READY");
  EXPECT_EQ(ReadU32(kPromptFirstText), menu::CustomTextBlock() + 24704);
  menu::SetPromptShowsReadyState(false);
  EXPECT_EQ(first_prompt(), "T39940");
}

TEST_F(FrontEndHooksTest, CharacterSelectOffersFiftyAfterStageSeventeen) {
  // Stage 17 alone reports a completion and every other stage gives 0, so the count of fifty can't
  // come from progress elsewhere.
  Double(slots::StageCompletionAnyPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 17 ? 3 : 0; });
  Call(slots::CharacterSelectEnter);
  EXPECT_EQ(ReadU32(kSelectableCharacterCount), 50u);
}

TEST_F(FrontEndHooksTest, TheShowcasePoseHoldsNoItem) {
  Poses({{4, 0.5f, 1.5f, 7}});
  ShowcaseRows({{1, 3}});
  WriteU32(kShowcaseFromStage, 1);
  ASSERT_FALSE(Call(slots::FrontEndScreen25Enter).stopped) << "the enter runs through the real hook";
  EXPECT_EQ(Count("AnimStart"), 1u);
  // The enter's item word is on its own frame: the hook's write, seen directly.
  WriteU32(0x42600000, 7);
  // The neighbouring word holds 9 to show that the hook clears one word and no more: a wider store
  // would zero this one too.
  WriteU32(0x42600004, 9);
  Call(slots::Screen25ItemOffHook, {0x42600000});
  EXPECT_EQ(ReadU32(0x42600000), 0u);
  EXPECT_EQ(ReadU32(0x42600004), 9u);
}

TEST_F(FrontEndHooksTest, TheMultiplayerMenusLowerBandIsLoggedOnce) {
  WriteU32(kMultiplayerMenuTop, 0);
  tb::test::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    // Cursor and buttons are set again before each update, so all three rounds start from the same
    // input and the single log line is not due to input that was used up.
    Cursor(100, 200);
    Pad(0).pressed = 0xA000;
    Call(slots::MultiplayerMenuUpdate);
  }
  size_t lines = 0;
  // Each comparison adds 0 or 1, which makes this a count of lines that hold the tag.
  for (const auto& line : log.lines()) lines += line.find("TBMPMENU") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  // The word is read unsigned, so the cast turns 0xFFFFFFFF into -1. The press in the lower band
  // has asked for no other screen.
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
}

// Adds a program folder and a forged font to the bench. The main font word points to the font
// record, whose first word points to the glyph block and whose float at +8 is the scale the hook
// reads.
class VersionLineTest : public FrontEndHooksTest {
 protected:
  static constexpr uint32_t kFont = 0x42610000, kGlyphs = 0x42620000;
  void SetUp() override {
    FrontEndHooksTest::SetUp();
    rex::ClearDouble(slots::VersionTextHook);
    Record(slots::DrawMenuBackdrop);
    Record(slots::DrawMenuCursor);
    Record(slots::DrawMainMenuItems, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u64 + 1; });
    menu::ResetVersionTextForTesting();
    // The program's path decides where the version file is looked for, here below
    // <scratch>/runtime. It is global to the process, so TearDown clears it.
    rex::filesystem::SetExecutablePathForTesting(folder_ / "runtime" / "program");
    WriteU32(kMainFontWord, kFont);
    WriteU32(kFont, kGlyphs);
    WriteF32(kFont + 8, 2.0f);
    WriteU32(kGlyphs + 6540, 0x11111111);
    WriteU32(kGlyphs + 6544, 0x22222222);
    // The draw may change the glyph block's two words; the hook puts them back.
    Record(slots::TextSetColour, [](PPCContext&, uint8_t* b) {
      // Zeroing both words in the middle of the draw makes the restore visible: the tests find the
      // old values again only if the hook saved them before this call and wrote them back after
      // it.
      Store32(b, kGlyphs + 6540, 0);
      Store32(b, kGlyphs + 6544, 0);
    });
    WriteU32(0x8272B35C, 7);
  }
  void TearDown() override {
    rex::filesystem::SetExecutablePathForTesting({});
    // The version text is kept once read, so it is dropped here lest a later test see this
    // folder's version.
    menu::ResetVersionTextForTesting();
    FrontEndHooksTest::TearDown();
  }
  tb::test::ScratchFolder folder_;
};

TEST_F(VersionLineTest, TheMainMenuShowsTheInstalledVersionAtItsFoot) {
  // The trailing space, carriage return and line feed are trimmed and a "v" is put in front,
  // giving "v0.9.7c".
  folder_.Write("runtime/resources/version.txt", "0.9.7c \r\n");
  ASSERT_FALSE(Call(slots::MainMenuDraw).stopped);
  const auto made = Calls("TextCreate");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].text, "v0.9.7c");
  EXPECT_EQ(made[0].u(4), kFont);
  EXPECT_EQ(Calls("TextSetPosition").at(0).f[0], 42.0);
  EXPECT_EQ(Calls("TextSetPosition").at(0).f[1], 309.0);
  EXPECT_EQ(Calls("TextSetColour").at(0).u(5), 0x00000069u);
  // The font's own scale of 2.0 is multiplied by 0.85, so the text is drawn at 1.7.
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("TextSetScale").at(0).f[0]), 0.85f * 2.0f);
  // One release more than for an unscaled font, which takes three.
  EXPECT_EQ(Count("ObjectRelease"), 4u);
  EXPECT_EQ(ReadU32(kGlyphs + 6540), 0x11111111u);
  EXPECT_EQ(ReadU32(kGlyphs + 6544), 0x22222222u);
  // The cursor comes last, so the version line can't cover it.
  EXPECT_EQ(Names().back(), "DrawMenuCursor");
}

TEST_F(VersionLineTest, TheSecondFileServesAndASmallFontIsNotScaled) {
  // A file holding only a line break trims to nothing and counts as absent, so the search goes on
  // to the second place.
  folder_.Write("runtime/resources/version.txt", "\n");
  folder_.Write("runtime/version.txt", "1.0");
  // At a scale of 1.0 the hook leaves out the scaling call altogether, and the release that goes
  // with it.
  WriteF32(kFont + 8, 1.0f);
  Call(slots::MainMenuDraw);
  ASSERT_EQ(Count("TextCreate"), 1u);
  EXPECT_EQ(Calls("TextCreate")[0].text, "v1.0");
  EXPECT_EQ(Count("TextSetScale"), 0u);
  EXPECT_EQ(Count("ObjectRelease"), 3u);
}

// A font record without a glyph block: nothing is saved or put back, so the
// words the block would hold stay untouched at the bottom of guest memory.
TEST_F(VersionLineTest, AFontWithoutAGlyphBlockIsDrawnAndNothingIsPutBack) {
  folder_.Write("runtime/version.txt", "1.0");
  // Only the pointer to the glyph block is cleared. The font record itself is still there, so the
  // text is created as usual.
  WriteU32(kFont, 0);
  WriteU32(6540, 0x33333333);
  WriteU32(6544, 0x44444444);
  ASSERT_FALSE(Call(slots::MainMenuDraw).stopped);
  EXPECT_EQ(Count("TextCreate"), 1u);
  EXPECT_EQ(ReadU32(6540), 0x33333333u);
  EXPECT_EQ(ReadU32(6544), 0x44444444u);
}

TEST_F(VersionLineTest, WithoutAVersionFileNothingIsDrawn) {
  Call(slots::MainMenuDraw);
  EXPECT_EQ(Count("TextCreate"), 0u);
  // The failed search is remembered too: a file that appears after the first draw is not picked up
  // by the second.
  folder_.Write("runtime/version.txt", "2.0");
  Call(slots::MainMenuDraw);
  EXPECT_EQ(Count("TextCreate"), 0u) << "read once a run";
  // Reading a folder directly goes past the remembered result, so the new file is seen. An empty
  // path gives an empty text.
  EXPECT_EQ(menu::ReadVersionFileIn(folder_ / "runtime"), "v2.0");
  EXPECT_EQ(menu::ReadVersionFileIn({}), "");
}

}  // namespace
