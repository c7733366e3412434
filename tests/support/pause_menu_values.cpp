#include "support/pause_menu_values.h"

#include "game_menus/pause_menu.h"
#include "rex/memory.h"

namespace tb::test {
namespace {

// The layout words beside the row table after the rows shown at once, the
// first row's place and the spacing (kPauseWindowRows, kFirstRowY,
// kRowSpacing): the labels' column and the values' columns (the third
// page's apart).
constexpr uint32_t kLabelColumn = 0x82DEDD44, kValueColumn = 0x82DEDD48, kValueColumnPage3 = 0x82DEDD4C;
constexpr int32_t kShownRows = 6, kValueX = 60;

// The switches' values as the page names them, and the rows' labels past
// the ids the watch's pages take (44071 to 44163).
constexpr uint16_t kOnText = 44057, kOffText = 44058, kInvertedText = 44059, kNormalText = 44060, kHoldText = 44061,
                   kToggleText = 44062;
constexpr uint16_t kResumeText = 44170, kOptionsText = 44171, kFriendsText = 44172, kPlayersText = 44173,
                   kQuitText = 44174, kLayoutText = 44175, kInversionText = 44176, kAutoAimText = 44177,
                   kAimModeText = 44178, kBackText = 44179;

}  // namespace

std::vector<PauseMenuRow> PauseMenuRows() {
  return {{8, 0, kResumeText},      {10, 0, kOptionsText},   {11, 0, kFriendsText},  {12, 0, kPlayersText},
          {24, 0, kQuitText},       {16, 1, kLayoutText},    {17, 1, kInversionText}, {18, 1, kAutoAimText},
          {19, 1, kAimModeText},    {25, 1, kBackText}};
}

std::vector<std::pair<uint16_t, std::u16string>> PauseMenuTexts() {
  return {{kOnText, u"ON"},          {kOffText, u"OFF"},           {kInvertedText, u"INVERTED"},
          {kNormalText, u"NORMAL"},  {kHoldText, u"HOLD"},         {kToggleText, u"TOGGLE"},
          {kResumeText, u"RESUME"},  {kOptionsText, u"OPTIONS"},   {kFriendsText, u"FRIENDS"},
          {kPlayersText, u"PLAYERS"}, {kQuitText, u"QUIT GAME"},   {kLayoutText, u"LAYOUT"},
          {kInversionText, u"LOOK INVERSION"}, {kAutoAimText, u"AUTO-AIM"}, {kAimModeText, u"AIM MODE"},
          {kBackText, u"BACK"}};
}

void WritePauseMenuRows(uint8_t* base) {
  const auto rows = PauseMenuRows();
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const uint32_t at = kPauseOptionRows + kPauseOptionRowSize * i;
    rex::Store32(base, at, static_cast<uint32_t>(rows[i].id));
    rex::Store32(base, at + 4, static_cast<uint32_t>(rows[i].page));
    rex::Store32(base, at + 8, rows[i].label);
  }
  rex::Store32(base, kPauseOptionRowCount, static_cast<uint32_t>(rows.size()));
  rex::Store32(base, kPauseWindowRows, static_cast<uint32_t>(kShownRows));
  rex::Store32(base, kFirstRowY, static_cast<uint32_t>(kPauseFirstRowY));
  rex::Store32(base, kRowSpacing, static_cast<uint32_t>(kPauseRowSpacing));
  rex::Store32(base, kLabelColumn, static_cast<uint32_t>(kPauseLabelX));
  rex::Store32(base, kValueColumn, static_cast<uint32_t>(kValueX));
  rex::Store32(base, kValueColumnPage3, static_cast<uint32_t>(kValueX));
}

}  // namespace tb::test
