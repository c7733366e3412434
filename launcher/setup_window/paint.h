// Painting of the setup window: a paper dossier in a manila folder, drawn
// whole from the window's state on every paint in a 730 x 692 design space
// scaled by the window's scale.
#pragma once

#include "setup_window/setup_window.h"
#include "ui/painter.h"

namespace tb::launcher {

// The sixteen faces of the window, in the order the window makes them.
enum SetupFont : int {
  kFontHeader = 0,
  kFontVersion,
  kFontRe,
  kFontStampLine,
  kFontTitle,
  kFontBody,
  kFontFooter,
  kFontButton,
  kFontPlay,
  kFontOptionLabel,
  kFontOptionText,
  kFontTabLabel,
  kFontSealMark,
  kFontSealPc,
  kFontStamp,
  kFontFolderTab,
  kFontCount,
};

const ui::Font& SetupWindowFont(int font);

// The three letters on the seal and the folder tab.
inline constexpr const char* kSealMark = "SRA";

void PaintSetupWindow(const SetupWindow& window, ui::Painter& painter);
// A new image of the window's size with the window painted in it.
ui::Image RenderSetupWindow(const SetupWindow& window);

}  // namespace tb::launcher
