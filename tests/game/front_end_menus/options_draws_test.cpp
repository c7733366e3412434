// The draws of the options menu, the controls screen, the options page and
// the information pages.
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/options_draws.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "game_menus/menu_hooks.h"
#include "game_menus/settings_page_hooks.h"
#include "players/option_bits.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "support/later_screens_bench.h"
#include "game_menus/menu_page_draws.h"
#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::options;

class OptionsDrawsTest : public tb::test::LaterScreensBench {
 protected:
  static constexpr uint32_t kPortTable = 0x42600000;

  void SetUp() override {
    LaterScreensBench::SetUp();
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kOptionsMenuTop, 90.0f);
    WriteF32(kOptionsMenuRowHeight, 25.0f);
    WriteF32(kOptionsMenuX, 80.0f);
    for (uint32_t i = 0; i < 5; ++i) WriteU32(kOptionsMenuItems + 4 * i, 500 + i);
    for (uint32_t i = 0; i < 10; ++i) WriteU32(kPortTable + 4 * i, 600 + i);
    for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCursor,
                                      &slots::DrawPromptFirst, &slots::DrawPromptSecond, &slots::DrawBox,
                                      &slots::TextSetWrapWidth, &slots::ExtraRowsDrawHook, &slots::DrawControlLayoutDiagram})
      Record(*s);
    // The port's list when its block exists, and the list's end that follows it.
    Record(slots::PcMenuTextTableHook, [this](PPCContext& c, uint8_t*) {
      if (port_table_) c.r26.u64 = kPortTable;
    });
    Record(slots::PcMenuItemListEndHook, [](PPCContext& c, uint8_t*) {
      c.r11.u64 = c.r26.u32 + (c.r26.u32 == kPortTable ? 40 : 20);
    });
    // A measure 6 units a character wide and 12 high.
    Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, static_cast<uint32_t>(6 * TextAt(c.r5.u32).size()));
      Store32(b, c.r7.u32, measured_height_);
    });
    Double(slots::SettingsPageDrawHook, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pc_page_ ? 1 : 0; });
    DoubleReturning(slots::GetPrimaryVolumeA, 0x8000);
    Double(slots::GetPrimaryVolumeB, [this](PPCContext& c, uint8_t*) { c.r3.u64 = music_; });
    Double(slots::SlotControlLayout, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::PlayerSlotByPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = bits_ & 1; });
    Double(slots::GetPlayerOptionBit4, [this](PPCContext& c, uint8_t*) { c.r3.u64 = (bits_ >> 1) & 1; });
    Double(slots::GetPlayerOptionBit5, [this](PPCContext& c, uint8_t*) { c.r3.u64 = (bits_ >> 2) & 1; });
    Double(slots::GetPlayerOptionBit7, [this](PPCContext& c, uint8_t*) { c.r3.u64 = (bits_ >> 3) & 1; });
    InstallAll();
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> texts;
    for (const auto& c : Calls("TextCreate")) texts.push_back(c.text);
    return texts;
  }
  std::vector<float> DrawnY() const {
    std::vector<float> ys;
    for (const auto& c : Calls("TextSetPosition")) ys.push_back(static_cast<float>(c.f[1]));
    return ys;
  }
  bool port_table_ = true, pc_page_ = false;
  uint32_t music_ = 0x4000, layout_ = 0, slot_ = kSlot, bits_ = 0, measured_height_ = 12;
};

TEST_F(OptionsDrawsTest, OptionsMenuDrawsThePortsTenRowsWithTheHighlightOnTheLast) {
  WriteF32(kOptionsMenuTop, 112.0f);
  WriteF32(kOptionsMenuRowHeight, 19.5f);
  WriteU32(kOptionsMenuHighlight, 9);
  ctx().r26.u64 = 0x1234;
  Call(slots::OptionsMenuDraw);
  EXPECT_EQ(ctx().r26.u64, 0x1234u);  // the caller's register survives the hooks
  ASSERT_EQ(Drawn().size(), 10u);
  EXPECT_EQ(Drawn()[0], "T600");
  EXPECT_EQ(Drawn()[9], "T609");
  EXPECT_FLOAT_EQ(DrawnY()[9], 287.5f);
  ASSERT_EQ(Count("DrawBox"), 1u);
  const auto box = Calls("DrawBox")[0];
  EXPECT_EQ(box.u(3), 0x00000032u);
  for (unsigned r = 4; r <= 9; ++r) EXPECT_EQ(box.u(r), 0u) << "r" << r;
  // Every row in opaque black at the list's x.
  for (const auto& c : Calls("TextSetColour")) EXPECT_EQ(c.u(5), 0x000000FFu);
  for (const auto& c : Calls("TextSetPosition")) EXPECT_EQ(c.f[0], 80.0);
  EXPECT_EQ(Count("TextSetColour"), 10u);
  // "T609" measures 24 x 12: the box starts 2 above and left and is 4 larger.
  EXPECT_FLOAT_EQ(static_cast<float>(box.f[0]), 78.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(box.f[1]), 285.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(box.f[2]), 106.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(box.f[3]), 301.5f);
  const auto names = Names();
  EXPECT_EQ(names.front(), "DrawMenuBackdrop");
  EXPECT_EQ(names.back(), "DrawMenuCursor");
}

TEST_F(OptionsDrawsTest, OptionsMenuWithoutThePortsBlockKeepsTheGamesFive) {
  port_table_ = false;
  WriteU32(kOptionsMenuHighlight, static_cast<uint32_t>(-1));
  Call(slots::OptionsMenuDraw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"T500", "T501", "T502", "T503", "T504"}));
  EXPECT_EQ(DrawnY(), (std::vector<float>{90, 115, 140, 165, 190}));
  EXPECT_EQ(Count("DrawBox"), 0u);
  // A row past the list highlights nothing either.
  ClearCalls();
  WriteU32(kOptionsMenuHighlight, 7);
  Call(slots::OptionsMenuDraw);
  EXPECT_EQ(Count("DrawBox"), 0u);
}

TEST_F(OptionsDrawsTest, ControlsScreenShowsTheLayoutNameAndTheBitsValues) {
  WriteF32(kControlsMenuTop, 100.0f);
  WriteF32(kControlsRowHeight, 20.0f);
  for (uint32_t i = 0; i < 5; ++i) {
    WriteU32(kControlsRows + 20 * i, 700 + i);
    WriteU32(kControlsRows + 20 * i + 4, 710 + i);
    WriteU32(kControlsRows + 20 * i + 8, 720 + i);
  }
  for (uint32_t i = 0; i < 8; ++i) WriteU16(kLayoutNameTable + 4 * i, static_cast<uint16_t>(800 + i));
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kDiagramPlacement + 4 * i, 0x100 + i);
  WriteF32(kDiagramPlacement, 30.0f);
  WriteF32(kDiagramPlacement + 4, 45.0f);
  WriteF32(kDiagramPlacement + 8, 1.5f);
  WriteF32(kDiagramPlacement + 16, 0.5f);
  layout_ = 7;
  bits_ = 0b0100;  // bit 5 only
  WriteU32(kControlsHighlight, 5);  // outside 0..4
  Call(slots::ControlsScreenDraw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"T700", "T807", "T701", "T711", "T702", "T712", "T703", "T723", "T704",
                                               "T714"}));
  EXPECT_EQ(Count("DrawBox"), 0u);
  ASSERT_EQ(Count("DrawControlLayoutDiagram"), 1u);
  const auto diagram = Calls("DrawControlLayoutDiagram")[0];
  EXPECT_EQ(diagram.u(3), 7u);
  EXPECT_EQ(diagram.u(4), 0u);
  // The placement's floats: origin x, y, scale, then its fifth word the text
  // scale; its words 3, 5, 6 and 7 the colours.
  EXPECT_EQ(std::vector<double>(diagram.f, diagram.f + 4), (std::vector<double>{30, 45, 1.5, 0.5}));
  EXPECT_EQ(diagram.u(8), 0x103u);
  EXPECT_EQ(diagram.u(9), 0x105u);
  EXPECT_EQ(diagram.u(10), 0x106u);
  EXPECT_EQ(std::vector<uint32_t>(diagram.stack, diagram.stack + 3),
            (std::vector<uint32_t>{ReadU32(kMainFontWord), 0, 0x107}));

  // No slot: layout 0's name and picture.
  slot_ = 0;
  ClearCalls();
  Call(slots::ControlsScreenDraw);
  EXPECT_EQ(Drawn()[1], "T800");
  EXPECT_EQ(Calls("DrawControlLayoutDiagram")[0].u(3), 0u);
  // A scale of 0 would stand every label on the origin: no picture.
  WriteF32(kDiagramPlacement + 8, 0.0f);
  ClearCalls();
  Call(slots::ControlsScreenDraw);
  EXPECT_EQ(Count("DrawControlLayoutDiagram"), 0u);
}

// The screen's layout record, its layout names and the picture's placement
// are a player's data the port has not placed: with them at 0 the rows take
// the in-game menu's texts of the same options (its layout label and its
// option records 0, 1, 2 and 4, choice 0 off and 1 on), stand at the options
// menu's x with the values 175 to the right, and the picture is left out;
// each word is said once.
TEST_F(OptionsDrawsTest, ControlsScreenWithoutItsLayoutRecordTakesTheInGameMenusTexts) {
  WriteF32(kControlsMenuTop, 100.0f);
  WriteF32(kControlsRowHeight, 20.0f);
  for (uint32_t r = 0; r < 5; ++r) {
    WriteU16(kOptionRowTable + 8 * r, static_cast<uint16_t>(900 + r));
    WriteU16(kOptionRowTable + 8 * r + 2, static_cast<uint16_t>(910 + r));
    WriteU16(kOptionRowTable + 8 * r + 4, static_cast<uint16_t>(920 + r));
  }
  // The in-game table's four layouts end where its option records begin.
  for (uint32_t i = 0; i < 4; ++i) WriteU16(kControlLayoutTable + 20 * i, static_cast<uint16_t>(950 + i));
  layout_ = 3;
  bits_ = 0b0100;  // bit 5 only
  tb::test::UnplacedNotes notes;
  Call(slots::ControlsScreenDraw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"T44082", "T953", "T900", "T910", "T901", "T911", "T902", "T922",
                                               "T904", "T914"}));
  std::vector<double> xs;
  for (const auto& c : Calls("TextSetPosition")) xs.push_back(c.f[0]);
  EXPECT_EQ(xs, (std::vector<double>{80, 255, 80, 255, 80, 255, 80, 255, 80, 255}));
  EXPECT_EQ(Count("DrawControlLayoutDiagram"), 0u);
  Call(slots::ControlsScreenDraw);
  EXPECT_EQ(notes.Lines().size(), 5u);
  for (const char* word : {"kControlsRows", "kControlsLabelX", "kControlsValueX", "kLayoutNameTable", "kDiagramPlacement"})
    EXPECT_TRUE(notes.Named(word)) << word;
}

TEST_F(OptionsDrawsTest, OptionsPageDrawsVolumesAndHandsTheRestToThePort) {
  for (uint32_t r = 0; r < 2; ++r) WriteU32(kOptionsTexts + 16 * r, 900 + r);
  WriteF32(kVolumeRowY, 100.0f);
  WriteF32(kVolumeRowY + 4, 120.0f);
  WriteF32(kVolumeLabelX, 60.0f);
  WriteF32(kSliderLeft, 200.0f);
  WriteF32(kSliderWidth, 100.0f);
  WriteF32(kVolumeSliderYOffset, 4.0f);
  WriteF32(kVolumeSliderHeight, 6.0f);
  WriteF32(kVolumeFraction, 1.0f / 65536.0f);
  WriteF32(kSliderFullScale, 1.0f);
  WriteF32(kSliderFilledAlpha, 0.8f);
  WriteF32(kSliderRestAlpha, 0.2f);
  music_ = 0;
  WriteU32(kOptionsRow, 1);
  // Each quad leaves its stack words spoilt, as a callee may: the next quad's
  // must be written again.
  Record(slots::DrawQuadImmediate, [](PPCContext& c, uint8_t* b) {
    for (unsigned position : {9u, 10u}) SetStackArgument(b, c, position, 0xA5A5A5A5u);
  });
  Call(slots::OptionsScreenDraw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"T900", "T901"}));
  ASSERT_EQ(Count("DrawBox"), 1u);  // the effects label only, never its slider
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("DrawBox")[0].f[1]), 118.0f);
  const auto quads = Calls("DrawQuadImmediate");
  ASSERT_EQ(quads.size(), 4u);
  // Drawn in screen space: no view or world matrix.
  for (const auto& q : quads) EXPECT_EQ(std::vector<uint32_t>(q.stack, q.stack + 2), (std::vector<uint32_t>{0, 0}));
  // Music at level 0: an empty filled part, the rest over the whole slider.
  EXPECT_FLOAT_EQ(static_cast<float>(quads[0].f[4]), 200.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quads[0].f[6]), 200.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quads[1].f[6]), 300.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quads[1].f[3]), 0.2f);
  // Effects at half: split in the middle, 124..130 below its row.
  EXPECT_FLOAT_EQ(static_cast<float>(quads[2].f[6]), 250.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quads[2].f[5]), 124.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quads[2].f[7]), 130.0f);
  EXPECT_EQ(Count("ExtraRowsDrawHook"), 1u);

  // A PC page: none of the game's rows or sliders.
  pc_page_ = true;
  ClearCalls();
  Call(slots::OptionsScreenDraw);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Count("DrawQuadImmediate"), 0u);
  EXPECT_EQ(Count("ExtraRowsDrawHook"), 0u);
  EXPECT_EQ(Names().back(), "DrawMenuCursor");
}

// The values the port supplies place the two volume rows and make each
// slider's two parts the whole bar.
TEST_F(OptionsDrawsTest, TheBuiltInValuesPlaceTheVolumeSliders) {
  ApplyBuiltInBlock(base());
  WriteF32(kSliderLeft, 200.0f);
  WriteF32(kSliderWidth, 100.0f);
  music_ = 32767;
  WriteU32(kOptionsRow, 1);
  Call(slots::OptionsScreenDraw);
  const auto quads = Calls("DrawQuadImmediate");
  ASSERT_EQ(quads.size(), 4u);
  struct Expected {
    float top, split;
  };
  // Music full, effects at 0x8000 a hair past full.
  const Expected rows[] = {{72.0f, 300.0f}, {116.0f, 300.0f + 100.0f / 32767.0f}};
  for (uint32_t r = 0; r < 2; ++r) {
    const auto& filled = quads[2 * r];
    const auto& rest = quads[2 * r + 1];
    EXPECT_FLOAT_EQ(static_cast<float>(filled.f[5]), rows[r].top) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(filled.f[7]), rows[r].top + 10.0f) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(filled.f[0]), 1.0f) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(filled.f[3]), 1.0f) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(filled.f[6]), rows[r].split) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(rest.f[3]), 0.25f) << r;
    EXPECT_FLOAT_EQ(static_cast<float>(rest.f[6]), 300.0f) << r;  // the rest ends where the bar does
  }
}

TEST_F(OptionsDrawsTest, InformationPagesPushTheSecondParagraphAndSwapThePrompts) {
  for (uint32_t p = 0; p < 4; ++p)
    for (uint32_t k = 0; k < 3; ++k) WriteU32(kInfoPagesTable + 12 * p + 4 * k, 1000 + 10 * p + k);
  WriteF32(kCaptionFixedX, 40.0f);
  WriteF32(kCaptionY, 30.0f);
  WriteF32(kInfoParagraphY, 60.0f);
  WriteF32(kInfoPagesLayout, 300.0f);
  WriteF32(kInfoPagesLayout + 4, 350.0f);
  measured_height_ = 48;
  WriteU32(kScreen36Page, 2);
  Call(slots::FrontEndScreen36Draw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"T1020", "T1021", "T1022"}));
  const auto ys = DrawnY();
  ASSERT_EQ(ys.size(), 4u);  // the title, the measure, the two paragraphs
  EXPECT_FLOAT_EQ(ys.back(), 163.0f);
  const auto wraps = Calls("TextSetWrapWidth");
  ASSERT_EQ(wraps.size(), 4u);
  EXPECT_FLOAT_EQ(static_cast<float>(wraps.back().f[0]), 300.0f);
  ASSERT_EQ(Count("DrawPromptSecond"), 1u);
  EXPECT_EQ(Calls("DrawPromptSecond")[0].u(3), 0u);
  EXPECT_EQ(Count("DrawPromptFirst"), 0u);
  EXPECT_EQ(Count("DrawPromptThird"), 1u);

  ClearCalls();
  WriteU32(kScreen36Page, 3);
  Call(slots::FrontEndScreen36Draw);
  EXPECT_EQ(Count("DrawPromptFirst"), 1u);
  EXPECT_EQ(Count("DrawPromptSecond"), 0u);

  // A page past the table draws none of the page.
  ClearCalls();
  WriteU32(kScreen36Page, 4);
  Call(slots::FrontEndScreen36Draw);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Count("DrawPromptThird"), 1u);
}

// A player's copy: without the wrap widths the texts keep the caption's
// margin (40) on both sides of the 440 units, the second paragraph ending
// at the prompts' column; without the pages' texts only the prompts show.
TEST_F(OptionsDrawsTest, InformationPagesWithoutTheirGameData) {
  for (uint32_t p = 0; p < 4; ++p)
    for (uint32_t k = 0; k < 3; ++k) WriteU32(kInfoPagesTable + 12 * p + 4 * k, 1000 + 10 * p + k);
  WriteF32(kCaptionFixedX, 40.0f);
  WriteF32(kPromptRegionLeft, 330.0f);
  WriteU32(kScreen36Page, 1);
  {
    tb::test::UnplacedNotes notes;
    Call(slots::FrontEndScreen36Draw);
    std::vector<double> wraps;
    for (const auto& c : Calls("TextSetWrapWidth")) wraps.push_back(c.f[0]);
    EXPECT_EQ(wraps, (std::vector<double>{400.0, 400.0, 400.0, 330.0}));
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"T1010", "T1011", "T1012"}));
    EXPECT_TRUE(notes.Named("kInfoPagesLayout"));
  }
  for (uint32_t i = 0; i < 48; i += 4) WriteU32(kInfoPagesTable + i, 0);
  tb::test::UnplacedNotes notes;
  ClearCalls();
  Call(slots::FrontEndScreen36Draw);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Count("DrawPromptSecond"), 1u);
  EXPECT_EQ(Count("DrawPromptThird"), 1u);
  EXPECT_EQ(notes.Lines().size(), 1u);
  EXPECT_TRUE(notes.Named("kInfoPagesTable"));
}

}  // namespace
