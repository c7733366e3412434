/*
 * Draws the setup window from the state in a SetupWindow, in fixed design coordinates that one
 * scale turns into pixels. PaintSetupWindow works from back to front: background, step tabs,
 * folder and paper, then texts, buttons and option rows, so a later shape covers an earlier one.
 * The painting functions only read the state, including which item is hot or pressed. Button areas
 * come from SetupItemRect, while rows and texts have their positions written out here.
 * RenderSetupWindow paints the same picture into an image.
 */
#include "setup_window/paint.h"

#include <cstdio>
#include <string>

#include "app/version.h"
#include "import/game_identity.h"
#include "import/progress.h"

namespace tb::launcher {
namespace {

using ui::Align;
using ui::Opaque;
using ui::Painter;
using ui::Pen;
using ui::RectF;

// Colours without alpha, for draw_label, which makes them opaque. draw_centred, the pens and the
// brushes take alpha in the top byte, so these cannot be handed to them as they are.
constexpr uint32_t kInk = 0x2B2418;
constexpr uint32_t kGrey = 0x8A7A58;
constexpr uint32_t kBrown = 0x4A3F2A;
constexpr uint32_t kRed = 0xAC1C22;
constexpr const char* kDot = "\xC2\xB7";

std::string title_id_text() {
  if (!Game().configured()) return "NOT SET";
  // Eight digits with leading zeros and the terminator take 9 of the 16 bytes.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", Game().titleId);
  return buffer;
}

// Near/centre/far text, top-aligned; wrapped at words, or on one line with
// the middle of a long path shortened.
void draw_label(Painter& p, const std::string& text, int font, uint32_t rgb, RectF rect,
                Align align = Align::Near, bool wrap = false) {
  // Empty text draws nothing, so callers pass fields such as resultDetail without testing them.
  if (text.empty()) return;
  ui::TextFormat format;
  format.horizontal = align;
  format.wrap = wrap;
  format.trim = wrap ? ui::Trim::Word : ui::Trim::PathEllipsis;
  p.DrawText(text, SetupWindowFont(font), Opaque(rgb), rect, format);
}

void draw_centred(Painter& p, const std::string& text, int font, uint32_t argb, RectF rect) {
  ui::TextFormat format;
  format.horizontal = Align::Centre;
  format.vertical = Align::Centre;
  format.clip = false;
  p.DrawText(text, SetupWindowFont(font), argb, rect, format);
}

void draw_button(Painter& p, const SetupWindow& w, int item, const std::string& text, bool enabled,
                 bool primary, int font) {
  const RectF r = SetupItemRect(item);
  uint32_t fill;
  uint32_t outline;
  float outline_width;
  uint32_t text_colour;
  const bool is_pressed = w.pressed == item;
  const bool is_hot = w.hot == item;
  // Disabled is tested first, so a button that cannot be used shows no hover or press colour;
  // otherwise pressed wins over hot.
  if (!enabled) {
    fill = 0xE4DAC0;
    outline = 0xFFC8BA95;
    outline_width = 2;
    text_colour = 0xFFB2A585;
  } else if (primary) {
    fill = is_pressed ? 0xE3C2A9 : is_hot ? 0xEDD3BF : 0xF4E3D2;
    outline = 0xFFAC1C22;
    outline_width = 3;
    text_colour = 0xFFAC1C22;
  } else {
    fill = is_pressed ? 0xD1C29A : is_hot ? 0xDDD0AE : 0xEAE0C5;
    outline = 0xFF3D3322;
    outline_width = 2;
    text_colour = 0xFF2B2418;
  }
  p.FillRect(r, ui::SolidBrush{Opaque(fill)});
  p.DrawRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, Pen{outline, outline_width});
  draw_centred(p, text, font, text_colour, {r.x, r.y + 1, r.w, r.h});
}

void draw_stamp(Painter& p, const std::string& text, float x, float y, float angle, uint32_t alpha) {
  p.Save();
  // The origin moves to the stamp's centre, so x and y name that centre and the rotation turns the
  // stamp about it. The box is the measured text plus 8 at the left and right and 2 above and
  // below.
  p.Translate(x, y);
  p.Rotate(angle);
  const ui::SizeF size = p.MeasureText(text, SetupWindowFont(kFontStamp));
  const float bw = size.w + 16;
  const float bh = size.h + 4;
  const uint32_t colour = ui::WithAlpha(alpha, kRed);
  const RectF box{-bw / 2, -bh / 2, bw, bh};
  p.DrawRect(box, Pen{colour, 3});
  draw_centred(p, text, kFontStamp, colour, box);
  p.Restore();
}

void draw_cross(Painter& p, float x, float y) {
  // x, y: the box's top-left corner.
  const Pen pen{0xFFAC1C22, 2.6f, ui::LineCap::Round};
  p.DrawLine({x + 2, y + 2}, {x + 19, y + 19}, pen);
  p.DrawLine({x + 19, y + 1}, {x + 3, y + 20}, pen);
}

void paint_step_tabs(Painter& p, const SetupWindow& w) {
  // Screens other than Installed and Importing count as step 0. On Installed the current step is
  // 2, so tabs 0 and 1 get ticks and tab 2 is the wide one.
  const int current = w.screen == SetupScreen::Installed ? 2 : w.screen == SetupScreen::Importing ? 1 : 0;
  static const char* kLabels[] = {"PACKAGE", "IMPORT", "PLAY"};
  for (int i = 0; i < 3; ++i) {
    const bool is_current = i == current;
    const bool done = i < current;
    const float e = is_current ? 42 : 34;
    const float y = 72 + 140.0f * static_cast<float>(i);
    ui::Path tab;
    // The tab starts 10 units inside the folder body, which ends at x 680 and is painted later
    // over that part. What stays visible is e wide, and cx is its middle: 701 for the current tab.
    tab.AddRoundedRect({670, y, e + 10, 130}, 6);
    p.FillPath(tab, ui::SolidBrush{is_current ? 0xFFE8D6A0u : done ? 0xFFD8C38Eu : 0xFFC3A96Cu});
    p.StrokePath(tab, Pen{0x5A3C2D14, 1});
    const float cx = 680 + e / 2;
    if (done) {
      const float t = y + 12;
      ui::Path tick;
      tick.AddLines({{cx - 6, t + 6}, {cx - 1.5f, t + 11}, {cx + 7, t}});
      p.StrokePath(tick, Pen{0xFF3F6B2A, 2.4f, ui::LineCap::Flat, ui::LineJoin::Round});
    }
    p.Save();
    // After the quarter turn the box's width of 130 runs along the tab's height, so the label
    // reads along the tab.
    p.Translate(cx, y + 65);
    p.Rotate(90);
    draw_centred(p, kLabels[i], kFontTabLabel, is_current ? 0xFF2B2418u : done ? 0xFF4A3F2Au : 0xFF8A7A58u,
                 {-65, -9, 130, 18});
    p.Restore();
  }
}

void paint_middle(Painter& p, const SetupWindow& w) {
  if (w.screen == SetupScreen::PickOne) {
    const size_t count = std::min<size_t>(w.candidates.size(), kMaxCandidates);
    for (size_t i = 0; i < count; ++i) {
      const Source& s = w.candidates[i];
      const float y = 242 + 30.0f * static_cast<float>(i);
      // Row i has the item number kItemPackageRow + i, so whatever sets hot must number the rows
      // in the order of candidates.
      if (w.hot == kItemPackageRow + static_cast<int>(i)) p.FillRect({54, y, 448, 28}, ui::SolidBrush{0x3CAC1C22});
      p.DrawEllipse({60, y + 7, 14, 14}, Pen{0xFF2B2418, 1.6f});
      const std::string label =
          s.kind == SourceKind::PreviousInstall ? "Previous install  " + s.path.string() : s.path.string();
      // The path's space ends at x 410, where the right-aligned size column begins; a longer path
      // is shortened in the middle.
      draw_label(p, label, kFontBody, kInk, {82, y + 5, 328, 22});
      draw_label(p, FormatMegabytes(s.size), kFontBody, kGrey, {410, y + 5, 88, 22}, Align::Far);
    }
    // The list takes the place of the source line and status, which would overlap it: the second
    // row already covers y 272 to 300.
    return;
  }
  p.DrawLine({56, 273}, {500, 273}, Pen{0xFF2B2418, 1.6f});
  draw_label(p, w.sourceLine, kFontBody, w.sourceStrong ? kInk : kGrey, {56, 248, 444, 24});
  draw_label(p, w.status, kFontBody, w.statusColour, {56, 280, 610, 42}, Align::Near, true);
}

void paint_progress(Painter& p, const SetupWindow& w) {
  // A fourth row of the package list would start at y 332, on top of the stamp line.
  if (w.screen == SetupScreen::PickOne) return;
  draw_label(p, w.stamp, kFontStampLine, w.stampColour, {56, 330, 380, 22});
  draw_label(p, w.progressDetail, kFontBody, kGrey, {346, 330, 320, 22}, Align::Far);
  if (w.showProgress) {
    p.DrawRect({56, 354, 610, 16}, Pen{0xFF2B2418, 1.4f});
    // The bar has 606 units inside a frame of 610, with 2 left at each end, so 50 percent gives
    // 303. percent is not limited here and must already lie between 0 and 100.
    const float fill = static_cast<float>(w.percent) * 606.0f / 100.0f;
    if (fill > 1) {
      p.FillRect({58, 356, fill, 12},
                 ui::HatchBrush{ui::HatchStyle::DarkUpwardDiagonal, 0xFF2B2418, 0xFF3D3322});
    }
  }
  draw_label(p, w.resultDetail, kFontBody, kGrey, {56, 374, 610, 22});
  if (w.screen == SetupScreen::Installed) draw_stamp(p, "APPROVED", 592, 318, -9, 170);
}

void paint_options(Painter& p, const SetupWindow& w) {
  static const char* kLabels[] = {"START IN FULLSCREEN", "CREATE DESKTOP SHORTCUT", "100% GAME COMPLETION"};
  static const char* kTexts[] = {
      "You can switch at any time in Help & Options > Video Settings.",
      "Adds a Tamberlyn Q88 icon to your desktop that opens this folder's game.",
      "Unlocks every mission on every difficulty, Q88 mode and all cheats.",
  };
  // Same order as the labels and texts above and as the item numbers from kItemFullscreen on; a
  // change to one order has to be made in all of them.
  const bool ticked[] = {w.extras.fullscreen, w.extras.desktopShortcut, w.extras.fullCompletion};
  const Pen box_pen{0xFF2B2418, 1.6f};
  for (int k = 0; k < 3; ++k) {
    const float y = 432 + 42.0f * static_cast<float>(k);
    if (w.hot == kItemFullscreen + k) p.FillRect({54, y - 4, 612, 40}, ui::SolidBrush{0x286B5A38});
    p.DrawRect({58, y + 3, 20, 20}, box_pen);
    if (ticked[k]) draw_cross(p, 58, y + 3);
    draw_label(p, kLabels[k], kFontOptionLabel, kInk, {94, y - 1, 570, 22});
    draw_label(p, kTexts[k], kFontOptionText, kBrown, {94, y + 19, 570, 20});
  }
  // The saves row sits where k = 3 would put it: 432 + 126 = 558, so its box is at 561. It lights
  // up for its folder button as well as for the row itself.
  if (w.hot == kItemSavesRow || w.hot == kItemChooseFolder) p.FillRect({54, 554, 612, 40}, ui::SolidBrush{0x286B5A38});
  p.DrawRect({58, 561, 20, 20}, box_pen);
  if (!w.chosenSaves.empty()) draw_cross(p, 58, 561);
  draw_label(p, "KEEP SAVES AND SETTINGS IN ANOTHER FOLDER", kFontOptionLabel, kInk, {94, 557, 416, 22});
  if (w.chosenSaves.empty()) {
    draw_label(p, "Off: they stay in this folder (resources/userdata).", kFontOptionText, kBrown,
               {94, 577, 416, 20});
  } else {
    draw_label(p, w.chosenSaves, kFontOptionText, kInk, {94, 577, 416, 20});
  }
}

}  // namespace

// Entries are looked up by position, so their order must follow the kFont constants. A number
// outside the table gets the body font instead of a read past the end. The table is built once, on
// the first call.
const ui::Font& SetupWindowFont(int font) {
  static const ui::Font kFonts[kFontCount] = {
      {"Arial Black", 32, false},           {"Courier New", 12, true},
      {"Courier New", 44.0f / 3, true},     {"Courier New", 38.0f / 3, true},
      {"Segoe UI Semibold", 14, false},     {"Segoe UI", 13, false},
      {"Courier New", 34.0f / 3, false},    {"Courier New", 38.0f / 3, true},
      {"Courier New", 56.0f / 3, true},     {"Courier New", 14, true},
      {"Segoe UI", 38.0f / 3, false},       {"Courier New", 14, true},
      {"Arial Black", 64.0f / 3, false},    {"Courier New", 10, true},
      {"Arial Black", 64.0f / 3, false},    {"Courier New", 32.0f / 3, true},
  };
  return kFonts[font >= 0 && font < kFontCount ? font : kFontBody];
}

void PaintSetupWindow(const SetupWindow& w, Painter& p) {
  p.Save();
  // From here to Restore, coordinates are design units; Save and Restore leave the caller's
  // transform as it was.
  p.Scale(w.scale, w.scale);
  const bool importing = w.screen == SetupScreen::Importing;

  p.FillRect({-1, -1, 732, 694}, ui::GradientBrush{{0, 0, 730, 692}, 0xFF3A2A1C, 0xFF1E150E, 60, true});
  paint_step_tabs(p, w);
  {
    ui::Path shadow;
    // Same size as the body but 4 to the right and 7 down, so the body painted over it leaves only
    // a strip at the right and bottom.
    shadow.AddRoundedRect({26, 47, 658, 634}, 8);
    p.FillPath(shadow, ui::SolidBrush{0x6E000000});
    ui::Path tab;
    // Reaches down to y 48, 8 below the body's top edge, so the body hides its lower rounded
    // corners.
    tab.AddRoundedRect({52, 18, 214, 30}, 8);
    p.FillPath(tab, ui::SolidBrush{0xFFD0B87C});
    p.DrawTextAt("FILE " + title_id_text() + "  " + kDot + "  " + kSealMark, SetupWindowFont(kFontFolderTab),
                 0xFF5A4A2A, {66, 24});
    ui::Path body;
    body.AddRoundedRect({22, 40, 658, 634}, 8);
    p.FillPath(body, ui::GradientBrush{{22, 40, 658, 634}, 0xFFD8C38E, 0xFFC3A96C, 80, true});
  }
  p.FillRect({36, 54, 630, 608}, ui::SolidBrush{0xFFF2EAD2});
  // Twenty ruled lines from y 84 to 654; the paper ends at 662.
  for (int y = 84; y <= 654; y += 30) {
    p.DrawLine({36, static_cast<float>(y)}, {666, static_cast<float>(y)}, Pen{0x3796AAC8, 1});
  }
  p.DrawLine({46, 54}, {46, 662}, Pen{0x46AC1C22, 1});
  p.DrawRect({36, 54, 630, 608}, Pen{0x3C3C2D14, 1});

  p.DrawEllipse({60, 68, 90, 90}, Pen{0xFF5B4B2D, 2});
  p.DrawEllipse({66, 74, 78, 78}, Pen{0xFF5B4B2D, 2});
  draw_centred(p, kSealMark, kFontSealMark, 0xFF5B4B2D, {60, 92, 90, 28});
  draw_centred(p, "PC", kFontSealPc, 0xFF5B4B2D, {60, 118, 90, 16});

  draw_label(p, "TAMBERLYN Q88", kFontHeader, kInk, {164, 64, 400, 48});
  draw_label(p, std::string("PC CONVERSION  ") + kDot + "  V" + kLauncherVersion, kFontVersion, kGrey,
             {170, 114, 340, 20});
  draw_label(p,
             w.screen == SetupScreen::Installed ? "RE: READY FOR DUTY"
             : importing                         ? "RE: IMPORTING YOUR GAME"
                                                 : "RE: SET UP YOUR GAME",
             kFontRe, kInk, {170, 140, 380, 22});
  draw_stamp(p, "CLASSIFIED", 578, 150, -6, 200);

  draw_label(p, w.title, kFontTitle, kInk, {56, 190, 450, 24});
  draw_label(p, w.subtitle, kFontBody, kGrey, {56, 214, 610, 22});
  paint_middle(p, w);
  // Disabled during an import and once importedNow is set, when the label changes too.
  draw_button(p, w, kItemBrowse, w.importedNow ? "IMPORTED" : "BROWSE PACKAGE", !w.importedNow && !importing, false,
              kFontButton);
  paint_progress(p, w);

  draw_label(p, std::string("OPTIONAL EXTRAS  ") + kDot + "  APPLIED WHEN YOU PRESS PLAY", kFontStampLine, kInk,
             {56, 404, 610, 22});
  p.DrawLine({56, 426}, {666, 426}, Pen{0x782B2418, 1});
  paint_options(p, w);
  draw_button(p, w, kItemChooseFolder, "CHOOSE FOLDER", !importing, false, kFontButton);

  draw_label(p, std::string("XBOX LIVE ARCADE  ") + kDot + "  TITLE ID " + title_id_text(), kFontFooter, kGrey,
             {56, 626, 340, 18});
  // cancel is atomic and may change during painting, so it is read once; the button's label and
  // its disabled look then agree.
  const bool cancelling = importing && w.cancel.load();
  draw_button(p, w, kItemClose, importing ? (cancelling ? "CANCELLING" : "CANCEL") : "CLOSE", !cancelling, false,
              kFontButton);
  // Needs both the Installed screen and the installed flag; either alone leaves PLAY disabled.
  draw_button(p, w, kItemPlay, "PLAY", w.screen == SetupScreen::Installed && w.installed, true, kFontPlay);
  p.Restore();
}

ui::Image RenderSetupWindow(const SetupWindow& w) {
  // Adding 0.5 before the cast rounds to the nearest pixel: 912.5 gives 913, 912.4 gives 912.
  ui::Image image(static_cast<int>(kDesignWidth * w.scale + 0.5f), static_cast<int>(kDesignHeight * w.scale + 0.5f));
  {
    // The inner scope ends the painter before the image it draws on is returned.
    Painter painter(image);
    PaintSetupWindow(w, painter);
  }
  return image;
}

}  // namespace tb::launcher
