// The painted window probed at the positions and colours of its design.
#include "setup_window/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "import/game_identity.h"
#include "launcher/setup_window/setup_fixture.h"

namespace tb::launcher::test {
namespace {

constexpr uint32_t kPaper = 0xFFF2EAD2;
constexpr uint32_t kInk = 0xFF2B2418;

int ch(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3) {
  for (int shift : {24, 16, 8, 0}) {
    if (std::abs(ch(actual, shift) - ch(expected, shift)) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// Blend of `colour` with alpha over an opaque background.
uint32_t Over(uint32_t background, uint32_t argb) {
  const double a = ch(argb, 24) / 255.0;
  auto mix = [&](int shift) {
    return static_cast<uint32_t>(std::lround(ch(background, shift) * (1 - a) + ch(argb, shift) * a));
  };
  return 0xFF000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

class PaintTest : public ::testing::Test {
 protected:
  PaintTest() : window(install.paths, LaunchOptions{}, shell) { window.scale = 2; }

  // The pixel at a point of the design.
  uint32_t At(const ui::Image& image, float x, float y) const {
    return image.Pixel(static_cast<int>(x * window.scale), static_cast<int>(y * window.scale));
  }
  // Pixels in a design rectangle whose colour leans to one channel.
  int Count(const ui::Image& image, ui::RectF r, bool (*pick)(uint32_t)) const {
    int n = 0;
    for (int y = static_cast<int>(r.y * window.scale); y < static_cast<int>((r.y + r.h) * window.scale); ++y) {
      for (int x = static_cast<int>(r.x * window.scale); x < static_cast<int>((r.x + r.w) * window.scale); ++x) {
        if (pick(image.Pixel(x, y))) ++n;
      }
    }
    return n;
  }
  // The darkest pixel in a design rectangle: a text's full colour.
  uint32_t Darkest(const ui::Image& image, ui::RectF r) const {
    uint32_t darkest = 0xFFFFFFFF;
    auto sum = [](uint32_t p) { return ch(p, 16) + ch(p, 8) + ch(p, 0); };
    for (int y = static_cast<int>(r.y * window.scale); y < static_cast<int>((r.y + r.h) * window.scale); ++y) {
      for (int x = static_cast<int>(r.x * window.scale); x < static_cast<int>((r.x + r.w) * window.scale); ++x) {
        if (sum(image.Pixel(x, y)) < sum(darkest)) darkest = image.Pixel(x, y);
      }
    }
    return darkest;
  }
  static bool Reddish(uint32_t p) { return ch(p, 16) - ch(p, 8) > 40 && ch(p, 16) - ch(p, 0) > 40; }
  static bool Greenish(uint32_t p) { return ch(p, 8) > ch(p, 16) + 10 && ch(p, 8) > ch(p, 0) + 10; }

  ui::Image Render(const std::string& name) {
    ui::Image image = RenderSetupWindow(window);
    EXPECT_TRUE(image.WritePng((ArtifactFolder() / ("probe_" + name + ".png")).string()));
    return image;
  }

  TempInstall install;
  ScriptedShell shell;
  SetupWindow window;
};

TEST_F(PaintTest, StepTabsRuleAndButtonsFollowTheScreen) {
  struct Case {
    SetupScreen screen;
    uint32_t tabs[3];
    bool play_enabled;
  };
  const uint32_t current = 0xFFE8D6A0;
  const uint32_t done = 0xFFD8C38E;
  const uint32_t ahead = 0xFFC3A96C;
  const Case cases[] = {
      {SetupScreen::SelectPackage, {current, ahead, ahead}, false},
      {SetupScreen::Importing, {done, current, ahead}, false},
      {SetupScreen::Installed, {done, done, current}, true},
  };
  for (const Case& c : cases) {
    window.screen = c.screen;
    window.installed = c.screen == SetupScreen::Installed;
    const ui::Image image = Render("tabs_" + std::to_string(static_cast<int>(c.screen)));
    ASSERT_EQ(image.width(), 1460);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Near(At(image, 690, 76 + 140.0f * i), c.tabs[i])) << "tab " << i;
    }
    // A tick on each finished tab.
    EXPECT_EQ(Greenish(At(image, 699.75f, 89.5f)), c.tabs[0] == done);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Count(image, {672, 80 + 140.0f * i, 48, 22}, Greenish) > 0, c.tabs[i] == done) << "tick on tab " << i;
    }
    // Its foot is at 95 (12 + 11 below the tab's top), the pen 2.4 wide.
    EXPECT_EQ(Count(image, {688, 96.5f, 20, 2}, Greenish), 0) << "nothing of the tick below its foot";
    EXPECT_TRUE(Near(At(image, 40, 60), kPaper));
    EXPECT_TRUE(Near(At(image, 56, 30), 0xFFD0B87C)) << "the folder's tab above the body";
    EXPECT_TRUE(Near(At(image, 300, 272.6f), kInk, 8)) << "the rule under the source line";
    EXPECT_TRUE(Near(At(image, 530, 616), c.play_enabled ? 0xFFF4E3D2 : 0xFFE4DAC0)) << "PLAY fill";
    EXPECT_TRUE(Near(At(image, 522, 244), c.screen == SetupScreen::Importing ? 0xFFE4DAC0 : 0xFFEAE0C5))
        << "BROWSE fill";
  }

  // The choice screen has no rule and no progress block.
  window.screen = SetupScreen::PickOne;
  window.candidates = {Source{SourceKind::Package, "/games/one.bin", 1 << 20},
                       Source{SourceKind::PreviousInstall, "/games/old", 2 << 20}};
  window.showProgress = true;
  window.percent = 50;
  window.hot = kItemPackageRow + 1;
  const ui::Image pick = Render("pick_one");
  EXPECT_TRUE(Near(At(pick, 490, 273), Over(kPaper, 0x3CAC1C22))) << "hot row, no rule";
  EXPECT_GT(Count(pick, {410, 247, 88, 22}, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }), 0)
      << "a row's size at its right";
  EXPECT_TRUE(Near(At(pick, 300, 362), kPaper)) << "no progress bar";
  EXPECT_GT(Count(pick, {82, 247, 320, 20}, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }), 50)
      << "the first row's label";
  // Each row: a ring to choose it by, its label in ink, its size in grey.
  for (int i = 0; i < 2; ++i) {
    const float y = 242 + 30.0f * static_cast<float>(i);
    EXPECT_TRUE(Near(Darkest(pick, {59, y + 12, 2, 4}), kInk, 40)) << "the ring's left, row " << i;
    EXPECT_TRUE(Near(Darkest(pick, {73, y + 12, 2, 4}), kInk, 40)) << "the ring's right, row " << i;
    EXPECT_TRUE(Near(Darkest(pick, {82, y + 5, 328, 22}), kInk, 12)) << "row " << i;
    EXPECT_TRUE(Near(Darkest(pick, {410, y + 5, 88, 22}), 0xFF8A7A58, 12)) << "row " << i;
  }
}

TEST_F(PaintTest, ProgressFillFromZeroToFull) {
  window.screen = SetupScreen::Importing;
  window.showProgress = true;
  const uint32_t fg = 0xFF2B2418;
  const uint32_t bg = 0xFF3D3322;
  auto hatched = [&](const ui::Image& image, float x) {
    const uint32_t p = At(image, x, 362);
    return p == fg || p == bg;
  };
  struct Case {
    int percent;
    float filled_up_to;  // design units from the bar's left inner edge
  };
  for (const Case c : {Case{0, 0}, Case{1, 6.06f}, Case{50, 303}, Case{100, 606}}) {
    window.percent = c.percent;
    const ui::Image image = Render("progress_" + std::to_string(c.percent));
    if (c.percent == 0) {
      EXPECT_TRUE(Near(At(image, 60, 362), kPaper)) << "0: only the empty frame";
    } else {
      EXPECT_TRUE(hatched(image, 58.5f)) << c.percent;
      EXPECT_TRUE(hatched(image, 58 + c.filled_up_to - 0.6f)) << c.percent;
    }
    if (c.percent < 100) {
      EXPECT_TRUE(Near(At(image, 58 + c.filled_up_to + 1, 362), kPaper)) << c.percent;
    }
    EXPECT_TRUE(Near(At(image, 56, 354), kInk, 40)) << "frame";
  }
  // The hatch shows both of its colours.
  window.percent = 50;
  const ui::Image image = RenderSetupWindow(window);
  int fg_count = 0;
  int bg_count = 0;
  for (int y = 716; y < 724; ++y) {
    for (int x = 200; x < 208; ++x) {
      fg_count += image.Pixel(x, y) == fg;
      bg_count += image.Pixel(x, y) == bg;
    }
  }
  EXPECT_EQ(fg_count, 32);
  EXPECT_EQ(bg_count, 32);
}

// The progress detail is right-aligned in its box: a short one ends at the
// box's right edge, far from its left one.
TEST_F(PaintTest, TheProgressDetailEndsAtItsBoxsRightEdge) {
  window.screen = SetupScreen::Importing;
  window.stamp.clear();
  window.progressDetail = "3 of 7 files";
  const ui::Image image = Render("progress_detail");
  int left = image.width();
  int right = -1;
  for (int y = static_cast<int>(330 * window.scale); y < 352 * window.scale; ++y) {
    for (int x = static_cast<int>(346 * window.scale); x < 666 * window.scale; ++x) {
      if (ch(image.Pixel(x, y), 16) > 200) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, 0);
  EXPECT_NEAR(right / window.scale, 666, 3);
  EXPECT_GT(left / window.scale, 346 + 160);
}

// The lines beside and under the stamp line, the progress's and the
// result's detail, are grey text.
TEST_F(PaintTest, TheDetailsAroundTheProgressAreGrey) {
  window.screen = SetupScreen::Importing;
  window.stamp.clear();
  window.progressDetail = "3 of 7 files";
  window.resultDetail = "Your package was not changed.";
  const ui::Image image = Render("details");
  EXPECT_TRUE(Near(Darkest(image, {346, 330, 320, 22}), 0xFF8A7A58, 12)) << "the progress detail";
  EXPECT_TRUE(Near(Darkest(image, {56, 374, 610, 22}), 0xFF8A7A58, 12)) << "the result detail";
}

TEST_F(PaintTest, StampsAndStatusColours) {
  window.screen = SetupScreen::Installed;
  window.installed = true;
  window.stamp = "READY FOR DUTY";
  window.stampColour = 0x3F6B2A;
  window.sourceLine = "C:\\Packages\\game.bin";
  window.sourceStrong = true;
  const ui::Image installed = Render("installed_stamp");
  EXPECT_TRUE(Near(Darkest(installed, {56, 248, 444, 24}), kInk, 12)) << "a chosen source in ink";
  EXPECT_GT(Count(installed, {520, 298, 144, 40}, Reddish), 200) << "APPROVED";
  EXPECT_GT(Count(installed, {56, 330, 200, 20}, Greenish), 50) << "stamp line";
  EXPECT_GT(Count(installed, {520, 130, 120, 40}, Reddish), 200) << "CLASSIFIED";

  window.screen = SetupScreen::SelectPackage;
  window.installed = false;
  window.stamp = "IMPORT DID NOT COMPLETE";
  window.stampColour = 0xAC1C22;
  window.status = "This file is too small to be an Xbox 360 package.";
  window.statusColour = 0xAC1C22;
  window.sourceStrong = false;
  const ui::Image failed = Render("failed_stamp");
  EXPECT_TRUE(Near(Darkest(failed, {56, 248, 444, 24}), 0xFF8A7A58, 12)) << "a weak source line in grey";
  EXPECT_EQ(Count(failed, {520, 298, 144, 40}, Reddish), 0) << "no APPROVED";
  EXPECT_GT(Count(failed, {56, 330, 200, 20}, Reddish), 50);
  EXPECT_GT(Count(failed, {56, 280, 300, 20}, Reddish), 50) << "status";
}

// A stamp's frame and word stand centred on the stamp's point, turned about it.
// The word's letters pull the ink's centroid a little aside; the outermost ink
// is the turned frame's corners, even about the point to within a pixel.
TEST_F(PaintTest, StampsCentreOnTheirPoints) {
  window.screen = SetupScreen::Installed;
  window.installed = true;
  const ui::Image image = Render("stamp_centres");
  struct Case {
    const char* stamp;
    float x, y;
    float angle;  // degrees
    ui::RectF around;
  };
  const Case cases[] = {
      {"CLASSIFIED", 578, 150, -6, {488, 110, 180, 80}},
      {"APPROVED", 592, 318, -9, {512, 288, 160, 60}},
  };
  for (const Case& c : cases) {
    double sum_x = 0;
    double sum_y = 0;
    int n = 0;
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = static_cast<int>(c.around.y * window.scale); y < (c.around.y + c.around.h) * window.scale; ++y) {
      for (int x = static_cast<int>(c.around.x * window.scale); x < (c.around.x + c.around.w) * window.scale; ++x) {
        if (!Reddish(image.Pixel(x, y))) continue;
        sum_x += x;
        sum_y += y;
        ++n;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GT(n, 200) << c.stamp;
    EXPECT_NEAR(sum_x / n / window.scale, c.x, 3) << c.stamp;
    EXPECT_NEAR(sum_y / n / window.scale, c.y, 3) << c.stamp;
    // Pixel edges: the right and bottom pixels reach one pixel further.
    EXPECT_NEAR((left + right + 1) / 2.0 / window.scale, c.x, 0.5) << c.stamp;
    EXPECT_NEAR((top + bottom + 1) / 2.0 / window.scale, c.y, 0.5) << c.stamp;
    // The frame is the word's size and 16 wider, 4 taller, its pen 3 wide,
    // turned: its outer extent each way.
    ui::Image scratch(8, 8);
    ui::Painter measure(scratch);
    const ui::SizeF word = measure.MeasureText(c.stamp, SetupWindowFont(kFontStamp));
    const double turn = std::abs(c.angle) * 3.14159265358979 / 180;
    const double w = word.w + 16 + 3;
    const double h = word.h + 4 + 3;
    EXPECT_GT(Count(image, {c.x - 30, c.y - 4, 60, 8}, Reddish), 60) << c.stamp << ": its word, in the stamp's red";
    EXPECT_NEAR((right - left + 1) / window.scale, w * std::cos(turn) + h * std::sin(turn), 1.5) << c.stamp;
    EXPECT_NEAR((bottom - top + 1) / window.scale, w * std::sin(turn) + h * std::cos(turn), 1.5) << c.stamp;
  }
}

// The stamp line at its size: READY FOR DUTY is 14 letters of about 0.6 em
// at 38/3 units, capitals about 0.7 em high.
TEST_F(PaintTest, StampLineAtItsSize) {
  window.screen = SetupScreen::Installed;
  window.installed = true;
  window.stamp = "READY FOR DUTY";
  window.stampColour = 0x3F6B2A;
  const ui::Image image = Render("stamp_line");
  int right = -1;
  int top = image.height();
  int bottom = -1;
  for (int y = static_cast<int>(320 * window.scale); y < 354 * window.scale; ++y) {
    for (int x = static_cast<int>(56 * window.scale); x < 340 * window.scale; ++x) {
      if (!Greenish(image.Pixel(x, y))) continue;
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_NEAR(right / window.scale, 56 + 14 * 0.6f * 38 / 3, 6);
  EXPECT_NEAR((bottom - top) / window.scale, 0.7f * 38 / 3, 2);
}

// A launcher without the game's identity says NOT SET for its title ID, in
// the footer and on the folder's tab: seven letters where the ID has eight
// digits, so the ink ends a letter sooner.
TEST_F(PaintTest, WithoutTheIdentityTheTitleIdIsNotSet) {
  const GameIdentity fixture = Game();
  auto ink_end = [&](const ui::Image& image, ui::RectF band, uint32_t ground) {
    int right = -1;
    for (int y = static_cast<int>(band.y * window.scale); y < (band.y + band.h) * window.scale; ++y) {
      for (int x = static_cast<int>(band.x * window.scale); x < (band.x + band.w) * window.scale; ++x) {
        if (!Near(image.Pixel(x, y), ground, 24)) right = std::max(right, x);
      }
    }
    return right / window.scale;
  };
  const ui::RectF footer{56, 626, 340, 18};
  const ui::RectF folder_tab{62, 22, 200, 20};
  const ui::Image set = Render("title_id_set");
  GameIdentity unset = fixture;
  unset.expectedXexDigest.clear();  // the ID alone is no identity
  ASSERT_FALSE(unset.configured());
  SetGameIdentity(unset);
  const ui::Image not_set = Render("title_id_not_set");
  SetGameIdentity(fixture);
  const float letter = 0.6f * SetupWindowFont(kFontFooter).size;
  EXPECT_NEAR(ink_end(set, footer, kPaper) - ink_end(not_set, footer, kPaper), letter, letter / 3);
  EXPECT_LT(ink_end(not_set, folder_tab, 0xFFD0B87C), ink_end(set, folder_tab, 0xFFD0B87C) - 2);
}

// Each button's outline runs round its own edge, one unit in: the middle of
// each side is the outline's colour (PLAY's red, the others' brown).
TEST_F(PaintTest, AButtonsOutlineRunsRoundItsEdge) {
  window.screen = SetupScreen::Installed;
  window.installed = true;
  const ui::Image image = Render("button_outlines");
  struct Case {
    int item;
    uint32_t outline;
  };
  for (const Case& c : {Case{kItemPlay, 0xFFAC1C22}, Case{kItemBrowse, 0xFF3D3322}, Case{kItemClose, 0xFF3D3322},
                        Case{kItemChooseFolder, 0xFF3D3322}}) {
    const ui::RectF r = SetupItemRect(c.item);
    const float mid_x = r.x + r.w / 2;
    const float mid_y = r.y + r.h / 2;
    EXPECT_TRUE(Near(At(image, r.x + 1, mid_y), c.outline, 8)) << c.item << " left";
    EXPECT_TRUE(Near(At(image, r.x + r.w - 1, mid_y), c.outline, 8)) << c.item << " right";
    EXPECT_TRUE(Near(At(image, mid_x, r.y + 1), c.outline, 8)) << c.item << " top";
    EXPECT_TRUE(Near(At(image, mid_x, r.y + r.h - 1), c.outline, 8)) << c.item << " bottom";
  }
}

// Each step tab's label stands on its tab, turned to run down it, centred
// on the tab's middle: a finished, the current and a coming tab.
TEST_F(PaintTest, EachTabsLabelRunsDownItsMiddle) {
  window.screen = SetupScreen::Importing;
  const ui::Image image = Render("tab_labels");
  struct Case {
    float width;        // the tab's, current ones stand out further
    uint32_t fill, label;
  };
  const Case cases[] = {{34, 0xFFD8C38E, 0xFF4A3F2A}, {42, 0xFFE8D6A0, 0xFF2B2418}, {34, 0xFFC3A96C, 0xFF8A7A58}};
  auto sum = [](uint32_t p) { return ch(p, 16) + ch(p, 8) + ch(p, 0); };
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const float top = 72 + 140.0f * static_cast<float>(i);
    const int threshold = (sum(c.fill) + sum(c.label)) / 2;
    // The part clear of the folder's body and its shadow, inside the tab's
    // outline, below a tick's place.
    int left = image.width(), right = -1, upper = image.height(), lower = -1;
    for (int y = static_cast<int>((top + 26) * window.scale); y < (top + 127) * window.scale; ++y) {
      for (int x = static_cast<int>(686 * window.scale); x < (670 + c.width + 7) * window.scale; ++x) {
        if (sum(image.Pixel(x, y)) >= threshold) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        upper = std::min(upper, y);
        lower = std::max(lower, y);
      }
    }
    ASSERT_GE(right, 0) << "no label on tab " << i;
    const float w = (right - left + 1) / window.scale;
    const float h = (lower - upper + 1) / window.scale;
    EXPECT_GT(h, 3 * w) << "tab " << i << ": the label runs down the tab";
    EXPECT_NEAR((left + right + 1) / 2.0f / window.scale, 680 + c.width / 2, 2) << "tab " << i;
    EXPECT_NEAR((upper + lower + 1) / 2.0f / window.scale, top + 65, 3) << "tab " << i;
  }
}

// A button's label stands in the middle of its button both ways.
TEST_F(PaintTest, AButtonsLabelStandsInItsMiddle) {
  const ui::RectF button = SetupItemRect(kItemBrowse);
  const ui::Image image = Render("button_label");
  double sum_x = 0, sum_y = 0;
  int n = 0;
  // Inside the outline: the label's dark ink alone.
  const float inset = 4;
  for (int y = static_cast<int>((button.y + inset) * window.scale); y < (button.y + button.h - inset) * window.scale; ++y) {
    for (int x = static_cast<int>((button.x + inset) * window.scale); x < (button.x + button.w - inset) * window.scale;
         ++x) {
      if (ch(image.Pixel(x, y), 16) > 0x80) continue;
      sum_x += x;
      sum_y += y;
      ++n;
    }
  }
  ASSERT_GT(n, 100);
  EXPECT_NEAR(sum_x / n / window.scale, button.x + button.w / 2, 3);
  EXPECT_NEAR(sum_y / n / window.scale, button.y + 1 + button.h / 2, 3);
}

TEST_F(PaintTest, ChooseFolderHoverLightsTheButtonAndTheRow) {
  const uint32_t row_hot = Over(kPaper, 0x286B5A38);
  struct Case {
    int hot;
    uint32_t row;
    uint32_t button;
  };
  const Case cases[] = {
      {kItemNone, kPaper, 0xFFEAE0C5},
      {kItemSavesRow, row_hot, 0xFFEAE0C5},
      {kItemChooseFolder, row_hot, 0xFFDDD0AE},
  };
  for (const Case& c : cases) {
    window.hot = c.hot;
    const ui::Image image = Render("saves_hot_" + std::to_string(c.hot));
    EXPECT_TRUE(Near(At(image, 300, 555.5f), c.row)) << c.hot;
    EXPECT_TRUE(Near(At(image, 522, 565), c.button)) << c.hot;
  }
  window.hot = kItemChooseFolder;
  window.pressed = kItemChooseFolder;
  EXPECT_TRUE(Near(At(RenderSetupWindow(window), 522, 565), 0xFFD1C29A)) << "pressed wins over hot";
}

// A hovered option lights its own row alone, the first and the last as the
// middle one.
TEST_F(PaintTest, AHoveredOptionLightsItsRowAlone) {
  const uint32_t row_hot = Over(kPaper, 0x286B5A38);
  for (const int hot : {int(kItemNone), int(kItemFullscreen), kItemFullscreen + 1, kItemFullscreen + 2}) {
    window.hot = hot;
    const ui::Image image = Render("option_hot_" + std::to_string(hot));
    for (int k = 0; k < 3; ++k) {
      const float top = 432 + 42.0f * static_cast<float>(k) - 4;
      const uint32_t want = hot == kItemFullscreen + k ? row_hot : kPaper;
      EXPECT_TRUE(Near(At(image, 660, top + 1), want)) << "hot " << hot << ", row " << k;
      EXPECT_TRUE(Near(At(image, 660, top + 38.5f), want)) << "hot " << hot << ", row " << k;
    }
  }
}

// Each extra's row and the saves row: the box outlined in ink, the label in
// ink, the line under it in brown.
TEST_F(PaintTest, EachOptionHasItsBoxLabelAndLine) {
  const ui::Image image = Render("options");
  const uint32_t brown = 0xFF4A3F2A;
  for (int k = 0; k < 4; ++k) {
    const float y = k < 3 ? 432 + 42.0f * static_cast<float>(k) : 558;
    EXPECT_TRUE(Near(Darkest(image, {57.5f, y + 8, 1, 10}), kInk, 40)) << "box's left, row " << k;
    EXPECT_TRUE(Near(Darkest(image, {77.5f, y + 8, 1, 10}), kInk, 40)) << "box's right, row " << k;
    EXPECT_TRUE(Near(At(image, 68, y + 13), kPaper)) << "an empty box, row " << k;
    EXPECT_TRUE(Near(Darkest(image, {94, y, 300, 16}), kInk, 12)) << "label, row " << k;
    EXPECT_TRUE(Near(Darkest(image, {94, y + 21, 300, 16}), brown, 12)) << "line, row " << k;
  }
}

TEST_F(PaintTest, TickedExtrasShowARedCross) {
  window.extras.desktopShortcut = true;
  window.chosenSaves = "/media/usb/saves";
  const ui::Image image = Render("ticked");
  // The crossing, then each stroke near either end, away from the other.
  static constexpr float kMarks[][2] = {{10.7f, 10.6f}, {5, 5}, {16, 16}, {15.8f, 4.8f}, {6.2f, 16.2f}};
  auto reddish_marks = [&](float box_y) {
    int n = 0;
    for (const auto& m : kMarks) n += Reddish(At(image, 58 + m[0], box_y + m[1])) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(reddish_marks(435), 0);
  EXPECT_EQ(reddish_marks(477), 5);
  EXPECT_EQ(reddish_marks(519), 0);
  EXPECT_EQ(reddish_marks(561), 5);
  EXPECT_TRUE(Near(Darkest(image, {94, 579, 300, 16}), kInk, 12)) << "the chosen folder, in ink";
}

// The letterhead's fixed marks: each tab's outline, the seal's two rings
// with paper between them, the ruled lines from the first to the last and
// the footer's title line.
TEST_F(PaintTest, TheLetterheadsOutlinesRingsRulesAndFooter) {
  window.title = "Select your package";
  const ui::Image image = Render("letterhead");
  // The folder tab's file line and the title, each in its own place.
  EXPECT_GT(Count(image, {66, 24, 190, 16}, [](uint32_t p) -> bool { return !Near(p, 0xFFD0B87C, 24); }), 50)
      << "the folder tab's file line";
  EXPECT_GT(Count(image, {56, 190, 450, 22}, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }), 100)
      << "the title";
  window.subtitle = "Your package is only read";
  EXPECT_GT(Count(Render("letterhead_subtitle"), {56, 216, 610, 18},
                  [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }),
            Count(image, {56, 216, 610, 18}, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }) + 50)
      << "the subtitle under it";
  // The current tab's right side, inside its fill, and the next tab's.
  EXPECT_TRUE(Near(At(image, 721.6f, 100), Over(0xFFE8D6A0, 0x5A3C2D14), 4)) << "current tab's outline";
  EXPECT_TRUE(Near(At(image, 721.0f, 100), 0xFFE8D6A0)) << "inside the outline";
  EXPECT_TRUE(Near(At(image, 713.6f, 240), Over(0xFFC3A96C, 0x5A3C2D14), 4)) << "a tab ahead";
  // The seal's rings on its middle line, 45 and 39 from the centre.
  EXPECT_TRUE(Near(At(image, 60.2f, 113), 0xFF5B4B2D, 8)) << "outer ring";
  EXPECT_TRUE(Near(At(image, 66.2f, 113), 0xFF5B4B2D, 8)) << "inner ring";
  EXPECT_TRUE(Near(At(image, 63.2f, 113), kPaper)) << "paper between the rings";
  EXPECT_TRUE(Near(At(image, 105, 68.2f), 0xFF5B4B2D, 8)) << "outer ring's top";
  // Ruled lines every 30 from 84 to 654, none between them.
  for (const ui::PointF at : {ui::PointF{620, 84}, ui::PointF{300, 354}, ui::PointF{300, 654}})
    EXPECT_TRUE(Near(At(image, at.x, at.y), Over(kPaper, 0x3796AAC8), 4)) << at.y;
  EXPECT_TRUE(Near(At(image, 300, 684), At(image, 300, 688))) << "no line past the last";
  EXPECT_TRUE(Near(At(image, 300, 639), kPaper));
  EXPECT_GT(Count(image, {56, 626, 340, 18}, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }), 100)
      << "the footer's title line";
}

// The letterhead's RE line is inked and names the screen: ready, importing or set up.
TEST_F(PaintTest, TheReLineNamesTheScreen) {
  const ui::RectF band{170, 142, 290, 18};
  std::vector<std::vector<uint32_t>> seen;
  for (const SetupScreen screen : {SetupScreen::Installed, SetupScreen::Importing, SetupScreen::SelectPackage}) {
    window.screen = screen;
    const ui::Image image = Render("re_line_" + std::to_string(static_cast<int>(screen)));
    EXPECT_GT(Count(image, band, [](uint32_t p) -> bool { return !Near(p, kPaper, 24); }), 50)
        << static_cast<int>(screen);
    std::vector<uint32_t> pixels;
    for (float y = band.y; y < band.y + band.h; y += 0.5f)
      for (float x = band.x; x < band.x + band.w; x += 0.5f) pixels.push_back(At(image, x, y));
    for (const auto& other : seen) EXPECT_NE(pixels, other) << static_cast<int>(screen);
    seen.push_back(std::move(pixels));
  }
}

// Each face of the window by its family, size and weight, first to last.
TEST(SetupWindowFontTest, EachFaceHasItsFamilySizeAndWeight) {
  struct Case {
    int font;
    const char* family;
    float size;
    bool bold;
  };
  const Case cases[] = {
      {kFontHeader, "Arial Black", 32, false},          {kFontVersion, "Courier New", 12, true},
      {kFontRe, "Courier New", 44.0f / 3, true},        {kFontStampLine, "Courier New", 38.0f / 3, true},
      {kFontTitle, "Segoe UI Semibold", 14, false},     {kFontBody, "Segoe UI", 13, false},
      {kFontFooter, "Courier New", 34.0f / 3, false},   {kFontButton, "Courier New", 38.0f / 3, true},
      {kFontPlay, "Courier New", 56.0f / 3, true},      {kFontOptionLabel, "Courier New", 14, true},
      {kFontOptionText, "Segoe UI", 38.0f / 3, false},  {kFontTabLabel, "Courier New", 14, true},
      {kFontSealMark, "Arial Black", 64.0f / 3, false}, {kFontSealPc, "Courier New", 10, true},
      {kFontStamp, "Arial Black", 64.0f / 3, false},    {kFontFolderTab, "Courier New", 32.0f / 3, true},
  };
  ASSERT_EQ(std::size(cases), static_cast<size_t>(kFontCount));
  for (const Case& c : cases) {
    const ui::Font& face = SetupWindowFont(c.font);
    EXPECT_EQ(face.family, c.family) << c.font;
    EXPECT_FLOAT_EQ(face.size, c.size) << c.font;
    EXPECT_EQ(face.bold, c.bold) << c.font;
  }
}

// A number outside the faces gets the body's face, the very one, on both sides.
TEST(SetupWindowFontTest, AnUnknownFaceIsTheBody) {
  const ui::Font* body = &SetupWindowFont(kFontBody);
  for (const int font : {std::numeric_limits<int>::min(), -1, static_cast<int>(kFontCount),
                         kFontCount + 1, std::numeric_limits<int>::max()}) {
    EXPECT_EQ(&SetupWindowFont(font), body) << font;
  }
  EXPECT_NE(&SetupWindowFont(kFontHeader), body);
  EXPECT_NE(&SetupWindowFont(kFontFolderTab), body);
}

TEST_F(PaintTest, ScaledWindowAtTheDesignedSize) {
  shell.display = {{0, 0, 907, 860}, 96};
  window.ApplyScale(96, nullptr);
  window.screen = SetupScreen::SelectPackage;
  window.status = "This package is for a different game (title ID 0000ABCD). Tamberlyn Q88 is 54510088. "
                  "Choose the Tamberlyn Q88 package file itself.";
  const ui::Image image = Render("scale_1_18");
  EXPECT_EQ(image.width(), 861);
  EXPECT_EQ(image.height(), 817);
  EXPECT_TRUE(Near(At(image, 40, 60), kPaper));
  EXPECT_TRUE(Near(At(image, 690, 76), 0xFFE8D6A0));
  // The status wraps onto its second line inside its box.
  ui::Image scratch(800, 100);
  ui::Painter painter(scratch);
  ui::TextFormat wrap;
  wrap.wrap = true;
  wrap.trim = ui::Trim::Word;
  EXPECT_EQ(painter.DrawText(window.status, SetupWindowFont(kFontBody), 0xFF000000, {0, 0, 610, 42}, wrap), 2);
  EXPECT_GT(Count(image, {56, 300, 400, 18}, [](uint32_t p) { return ch(p, 16) < 180; }), 50)
      << "second status line drawn";
}

}  // namespace
}  // namespace tb::launcher::test
