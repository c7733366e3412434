/*
 * Draws the update window from its current state, in design units that one scale call turns into
 * pixels. RenderUpdateWindow makes the image and passes a painter on it to PaintUpdateWindow,
 * which copies the worker's status once and has DescribeUpdate turn that copy into the texts,
 * colours, bar and stamp of the stage. Shapes go on from back to front, so the order of the draw
 * calls matters. Button rectangles, labels and enabled rules come from the window's own code, so
 * what is drawn matches what can be clicked.
 */
#include "update/update_paint.h"

#include <algorithm>
#include <cstdio>

#include "import/game_identity.h"

namespace tb::launcher {
namespace {

using ui::Align;
using ui::Painter;
using ui::Pen;
using ui::RectF;

constexpr const char* kDot = "\xC2\xB7";
constexpr const char* kDefaultNote =
    "Only the program files change. Your saves, settings and imported game data are kept.";

void add_rounded(ui::Path& path, RectF rect) { path.AddRoundedRect(rect, 8); }

// One line of text, ended with an ellipsis when it is too wide for rect. Empty text is skipped, so
// a stage without a size text needs no test at the call.
void draw_line_text(Painter& p, const std::string& text, int font, uint32_t colour, RectF rect,
                    Align align = Align::Near) {
  if (text.empty()) return;
  ui::TextFormat format;
  format.horizontal = align;
  format.trim = ui::Trim::EndEllipsis;
  p.DrawText(text, UpdateWindowFont(font), colour, rect, format);
}

// Clipping is off, so text slightly larger than rect spills over its edges instead of being cut.
void draw_centred(Painter& p, const std::string& text, int font, uint32_t colour, RectF rect) {
  ui::TextFormat format;
  format.horizontal = Align::Centre;
  format.vertical = Align::Centre;
  format.clip = false;
  p.DrawText(text, UpdateWindowFont(font), colour, rect, format);
}

// Disabled wins over pressed, and pressed over hovered. The hover and press marks can outlast the
// enabled state when the stage changes under a still pointer, so the enabled test comes first. A
// held button keeps its pressed fill when the pointer slides off, because MouseUp is what clears
// pressedButton.
void draw_button(Painter& p, const UpdateWindow& w, int button, const std::string& label) {
  const bool enabled = w.IsButtonEnabled(button);
  const bool pressed = w.pressedButton == button;
  const bool hovered = w.hoverButton == button;
  uint32_t fill, border, text;
  float border_width = 2;
  if (!enabled) {
    fill = 0xFFE4DAC0;
    border = 0xFFC8BA95;
    text = 0xFFB2A585;
  } else if (button == kUpdateButtonPlay) {
    fill = pressed ? 0xFFE3C2A9 : hovered ? 0xFFEDD3BF : 0xFFF4E3D2;
    border = 0xFFAC1C22;
    border_width = 3;
    text = 0xFFAC1C22;
  } else {
    fill = pressed ? 0xFFD1C29A : hovered ? 0xFFDDD0AE : 0xFFEAE0C5;
    border = 0xFF3D3322;
    text = 0xFF2B2418;
  }
  const RectF r = UpdateButtonRect(button);
  p.FillRect(r, ui::SolidBrush{fill});
  p.DrawRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, Pen{border, border_width});
  draw_centred(p, label, button == kUpdateButtonPlay ? kUpdateFontPlayButton : kUpdateFontSecondaryButton, text,
               {r.x, r.y + 1, r.w, r.h});
}

void draw_stamp(Painter& p, const std::string& text) {
  constexpr uint32_t kStampColour = 0xBEAC1C22;
  p.Save();
  // Moving the origin to the stamp's centre before rotating tilts the stamp in place. The box is
  // then laid out around 0,0: text measuring 100 x 20 gives {-58, -12, 116, 24}. The Restore below
  // undoes both, so the buttons painted next stay straight.
  p.Translate(500, 82);
  p.Rotate(-8);
  const ui::SizeF size = p.MeasureText(text, UpdateWindowFont(kUpdateFontStamp));
  const RectF box{-(size.w + 16) / 2, -(size.h + 4) / 2, size.w + 16, size.h + 4};
  p.DrawRect(box, Pen{kStampColour, 3});
  draw_centred(p, text, kUpdateFontStamp, kStampColour, box);
  p.Restore();
}

}  // namespace

// The table is indexed by UpdateFont, so its order must follow that enum. It is built on the first
// call and lives until the program ends, which keeps the returned reference valid. An index out of
// range is clamped: -1 gives the title font.
const ui::Font& UpdateWindowFont(int font) {
  static const ui::Font kFonts[kUpdateFontCount] = {
      {"Arial Black", 32, false},          {"Courier New", 12, true},        {"Courier New", 14.666667f, true},
      {"Courier New", 12.666667f, true},   {"Segoe UI", 13, false},          {"Courier New", 12.666667f, true},
      {"Courier New", 18.666666f, true},   {"Arial Black", 21.333334f, false},
  };
  return kFonts[std::clamp(font, 0, kUpdateFontCount - 1)];
}

std::string FormatDownloadMB(uint64_t bytes) {
  // Even the largest uint64_t gives only 16 characters (17592186044416.0), so the buffer cannot
  // cut the text.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

UpdateLines DescribeUpdate(const UpdateStatus& status, const std::string& this_version) {
  constexpr uint32_t kBrownInk = 0xFF6B5A38;
  constexpr uint32_t kGreen = 0xFF3F6B2A;
  // The version is empty until the release check has answered; the bare "V" is then left out too.
  const std::string v = status.latest_version.empty() ? "" : "V" + status.latest_version;
  UpdateLines lines;
  // Defaults for every stage. The cases replace only what differs, so a bar, size text or stamp
  // appears only where a case sets it.
  lines.note = kDefaultNote;
  lines.status_colour = kBrownInk;
  switch (status.stage) {
    case UpdateStage::Waiting:
      lines.subject = "RE: UPDATING YOUR GAME";
      lines.status = "WAITING FOR THE GAME TO CLOSE";
      break;
    case UpdateStage::Checking:
      lines.subject = "RE: UPDATING YOUR GAME";
      lines.status = "ASKING GITHUB FOR THE LATEST RELEASE";
      break;
    case UpdateStage::Downloading:
      lines.subject = "RE: UPDATING TO " + v;
      lines.status = "DOWNLOADING";
      // With 1572864 of 6291456 bytes this reads "1.5 / 6.0 MB" and the fraction is 0.25. While
      // the total is still 0 it reads "1.5 MB" and the bar stays empty, which also avoids dividing
      // by zero.
      lines.size_text = FormatDownloadMB(status.downloaded) +
                        (status.total != 0 ? " / " + FormatDownloadMB(status.total) : std::string()) + " MB";
      lines.bar = true;
      lines.fraction = status.total != 0 ? static_cast<float>(static_cast<double>(status.downloaded) /
                                                              static_cast<double>(status.total))
                                         : 0.0f;
      break;
    case UpdateStage::Verifying:
    case UpdateStage::Unpacking:
    case UpdateStage::Installing:
      lines.subject = "RE: UPDATING TO " + v;
      lines.status = status.stage == UpdateStage::Verifying   ? "CHECKING THE DOWNLOAD (SHA-256)"
                     : status.stage == UpdateStage::Unpacking ? "UNPACKING"
                                                              : "INSTALLING";
      lines.bar = true;
      // These stages report no progress of their own, so the bar stays full as the download left
      // it.
      lines.fraction = 1;
      break;
    case UpdateStage::Installed:
      lines.subject = "RE: UPDATED TO " + v;
      lines.status = "READY FOR DUTY";
      lines.status_colour = kGreen;
      lines.note = "Press Play to start the new version.";
      lines.stamp = "APPROVED";
      break;
    case UpdateStage::UpToDate:
      lines.subject = "RE: NO NEWER VERSION";
      lines.status = "UP TO DATE";
      lines.status_colour = kGreen;
      lines.note = "You have the latest version (v" + this_version + ").";
      break;
    case UpdateStage::Failed:
      lines.subject = "RE: THE UPDATE DID NOT COMPLETE";
      lines.status = "UPDATE FAILED";
      lines.status_colour = 0xFFAC1C22;
      lines.note = status.error_text + " Details: resources/runtime/logs/setup.log";
      lines.stamp = "VOID";
      break;
    // Fail() chooses this stage over Failed once a cancel was requested, so error_text may be
    // filled here; it is not shown.
    case UpdateStage::Cancelled:
      lines.subject = "RE: UPDATE CANCELLED";
      lines.status = "NOTHING WAS CHANGED";
      lines.status_colour = 0xFF8A7A58;
      break;
  }
  return lines;
}

void PaintUpdateWindow(const UpdateWindow& w, Painter& p) {
  const UpdateStatus status = w.Status();  // a copy: the worker keeps going meanwhile
  const UpdateLines lines = DescribeUpdate(status, w.version());
  p.Save();
  p.Scale(w.scale, w.scale);

  // Reaches one unit past the design area on each side. The window size is rounded to whole
  // pixels: at scale 1.18 the width of 620 covers 731.6 of 732 pixels, and the extra unit fills
  // the rest.
  p.FillRect({-1, -1, 622, 402}, ui::GradientBrush{{0, 0, 620, 400}, 0xFF3A2A1C, 0xFF1E150E, 60});
  ui::Path shadow;
  add_rounded(shadow, {22, 41, 584, 350});
  p.FillPath(shadow, ui::SolidBrush{0x6E000000});
  // The tab ends at y 42 and the folder starts at 34. Painting the folder later hides the tab's
  // lower rounded corners, so the two look joined.
  ui::Path tab;
  add_rounded(tab, {48, 12, 214, 30});
  p.FillPath(tab, ui::SolidBrush{0xFFD0B87C});
  char title_id[16];
  std::snprintf(title_id, sizeof title_id, "%08X", Game().titleId);
  p.DrawTextAt(std::string("FILE ") + title_id + "  " + kDot + "  UPDATE", UpdateWindowFont(kUpdateFontSmall),
               0xFF5A4A2A, {62, 18});
  ui::Path folder;
  add_rounded(folder, {18, 34, 584, 350});
  p.FillPath(folder, ui::GradientBrush{{18, 34, 584, 350}, 0xFFD8C38E, 0xFFC3A96C, 80});
  p.FillRect({30, 46, 560, 326}, ui::SolidBrush{0xFFF2EAD2});
  for (int i = 0; i < 10; ++i) {
    // Ten ruled lines from y 76 to 346, all inside the paper, which spans 46 to 372.
    const float y = 76 + 30.0f * static_cast<float>(i);
    p.DrawLine({30, y}, {590, y}, Pen{0x3796AAC8, 1});
  }
  p.DrawLine({40, 46}, {40, 372}, Pen{0x46AC1C22, 1});
  p.DrawRect({30, 46, 560, 326}, Pen{0x3C3C2D14, 1});
  draw_line_text(p, "TAMBERLYN Q88", kUpdateFontTitle, 0xFF2B2418, {50, 56, 400, 48});
  draw_line_text(p, std::string("PC CONVERSION  ") + kDot + "  UPDATE  " + kDot + "  THIS COPY V" + w.version(),
                 kUpdateFontSmall, 0xFF8A7A58, {56, 104, 400, 20});

  draw_line_text(p, lines.subject, kUpdateFontSubject, 0xFF2B2418, {56, 136, 520, 24});
  draw_line_text(p, lines.status, kUpdateFontStatus, lines.status_colour, {56, 182, 360, 22});
  // Aligned to the right so that the text ends at x 574, level with the right end of the bar
  // below.
  draw_line_text(p, lines.size_text, kUpdateFontBody, 0xFF8A7A58, {370, 182, 204, 22}, Align::Far);
  ui::TextFormat note_format;
  note_format.wrap = true;
  note_format.trim = ui::Trim::Word;
  p.DrawText(lines.note, UpdateWindowFont(kUpdateFontBody),
             status.stage == UpdateStage::Failed ? 0xFF4A3F2A : 0xFF8A7A58, {56, 232, 518, 66}, note_format);
  if (lines.bar) {
    p.DrawRect({56, 206, 518, 16}, Pen{0xFF2B2418, 1.4f});
    // 514 is the frame's 518 less a gap of 2 on each side, so a fraction of 0.5 fills 257 units
    // from x 58. The cap keeps the fill inside the frame if more bytes arrive than the announced
    // total.
    const float fill = std::min(lines.fraction, 1.0f) * 514;
    if (fill > 1) {
      p.FillRect({58, 208, fill, 12}, ui::HatchBrush{ui::HatchStyle::DarkUpwardDiagonal, 0xFF2B2418, 0xFF3D3322});
    }
  }
  if (!lines.stamp.empty()) draw_stamp(p, lines.stamp);

  // The buttons ask the window for the stage again instead of using the copy above. If the stage
  // moves on in between, the refresh the worker sends after the change repaints both.
  draw_button(p, w, kUpdateButtonSecondary, w.SecondaryLabel());
  draw_button(p, w, kUpdateButtonPlay, "PLAY");
  p.Restore();
}

ui::Image RenderUpdateWindow(const UpdateWindow& window) {
  // Bounds of zero or less still give an image of one pixel. Otherwise the size is the one
  // ApplyDpi derived from the same scale the painting uses.
  ui::Image image(std::max(window.bounds.w, 1), std::max(window.bounds.h, 1));
  ui::Painter painter(image);
  PaintUpdateWindow(window, painter);
  return image;
}

}  // namespace tb::launcher
