// Painting of the update window: a typed memo on paper in a manila folder,
// drawn whole from the window's state in a 620 x 400 design space scaled by
// the window's scale.
#pragma once

#include <cstdint>
#include <string>

#include "ui/painter.h"
#include "update/update_window.h"

namespace tb::launcher {

enum UpdateFont : int {
  kUpdateFontTitle = 0,
  kUpdateFontSmall,
  kUpdateFontSubject,
  kUpdateFontStatus,
  kUpdateFontBody,
  kUpdateFontSecondaryButton,
  kUpdateFontPlayButton,
  kUpdateFontStamp,
  kUpdateFontCount,
};
const ui::Font& UpdateWindowFont(int font);

// The lines that depend on the stage.
struct UpdateLines {
  std::string subject;
  std::string status;
  uint32_t status_colour = 0;
  std::string size_text;  // empty: none
  std::string note;
  bool bar = false;
  float fraction = 0;  // of the bar, when shown
  std::string stamp;   // empty: none
};
UpdateLines DescribeUpdate(const UpdateStatus& status, const std::string& this_version);

// Bytes as mebibytes with one decimal ("3.2").
std::string FormatDownloadMB(uint64_t bytes);

void PaintUpdateWindow(const UpdateWindow& window, ui::Painter& painter);
// A new image of the window's size with the window painted in it.
ui::Image RenderUpdateWindow(const UpdateWindow& window);

}  // namespace tb::launcher
