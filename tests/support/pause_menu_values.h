#pragma once
// The menu of the synthetic game's network matches (the pause menu), as a
// player's image holds it: the table of option rows (id, page, label text),
// the words that lay the rows out in the player's view, and the rows'
// labels and values in the in-game menu's text bank. The first page holds
// the row that resumes play, the one that opens the options page, the two
// the port keeps off the page, and the one that quits the game; the options
// page holds the control layout, three option switches and the way back.
// The tool and the tests write the same rows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tb::test {

struct PauseMenuRow {
  int32_t id;
  int32_t page;
  uint16_t label;  // text id
};
std::vector<PauseMenuRow> PauseMenuRows();

// The labels, the title and the switches' values: text id and text, all in
// the in-game menu's bank (kInGameMenuTextBank).
std::vector<std::pair<uint16_t, std::u16string>> PauseMenuTexts();

// The rows, their count and the layout words: rows shown at once, the first
// row's place and the rows' spacing, the labels' and values' columns. In
// the player's 320 x 240 plane from the middle of the view, as the port's
// pointer finds them.
void WritePauseMenuRows(uint8_t* base);

// Where the first row and the rows after it lie (the layout words' values),
// and the labels' column: a full view's rows from y 70, its labels at x 110
// (over the synthetic stage's sky, where their texts read back whole).
inline constexpr int32_t kPauseFirstRowY = -50, kPauseRowSpacing = 16, kPauseLabelX = -50;

}  // namespace tb::test
