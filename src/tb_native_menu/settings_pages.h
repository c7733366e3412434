#pragma once
// The PC settings pages shown inside the game's options screen: the row
// record, the pages' contents, what confirming a row does, and the texts of
// the value column. A page is built anew each time it is drawn or read, so
// its values always follow the settings.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::menu {

enum class RowKind : int32_t { kToggle = 0, kChoice = 1, kSlider = 2, kAction = 3, kTextEntry = 4, kKeyBinding = 5, kInfo = 6 };

enum Page : int32_t {
  kNoPage = 0,
  kMousePage = 1,
  kDisplayPage = 2,
  kPostProcessingPage = 3,
  kLanPlayPage = 4,
  kMovementKeysPage = 5,
  kButtonKeysPage = 6,
  kUpdatesPage = 7,
  kControllerPage = 8,
};

struct ChoiceOption {
  const char* label;
  const char* value;
};

struct Row {
  RowKind kind = RowKind::kInfo;
  std::string label;
  const char* setting = nullptr;  // a constant registry name
  std::vector<ChoiceOption> options;
  float min = 0.0f;
  float max = 1.0f;
  float step = 0.1f;
  std::function<void()> on_activate;
  std::function<std::string()> value_text;
  int32_t max_length = 15;
};
using RowList = std::vector<Row>;

struct KeyRowSpec {
  const char* label;
  const char* setting;
};
// The fifteen bindings of pages 5 (the first eight) and 6 (the last seven).
extern const KeyRowSpec kPageKeyRows[15];

// The page on screen (0: the game's own options page) and the request of a
// "Done" row to leave the pages. Front-end thread only.
int32_t& CurrentSettingsPage();
bool& LeaveSettingsPages();

RowList BuildPage(int32_t page);
void AddSlider(RowList& rows, std::string label, const char* setting, float min, float max, float step);
void AddAction(RowList& rows, std::string label, std::function<void()> on_activate, std::function<std::string()> value_text);
void AddChoice(RowList& rows, std::string label, const char* setting, std::vector<ChoiceOption> options);
void AddToggle(RowList& rows, std::string label, const char* setting);
void AddInfo(RowList& rows, std::string label, std::function<std::string()> value_text = {});
void AddKeyBindingRows(RowList& rows, const KeyRowSpec* pairs, size_t count);
// Lines of at most 38 characters, broken at the last space that fits.
void AddWrappedText(RowList& rows, std::string_view text);

// Confirming a row that is not a slider.
void ActivateRow(const Row& row);
// The value column of a row as the page shows it.
std::string RowValueText(const Row& row);

// The one way the pages write a setting: set by name, the setting's side
// effect, then the settings file saved.
void ApplyMenuSetting(std::string_view name, std::string_view text);

// Settings read by name: the text ("" when unknown), booleans true only for
// exactly "true", numbers as a leading decimal number (0 when none).
std::string SettingText(std::string_view name);
bool SettingIsTrue(std::string_view name);
double LeadingNumber(std::string_view text);

// The slider's coarse step in `direction` (-1, +1) and the value under the
// pointer while dragged, both clamped, snapped to the step and as "%.3f".
std::string SliderStepText(const Row& row, int direction);
std::string SliderDragText(const Row& row, float cursor_x);
// The fill of the slider's track, 0..1.
float SliderFraction(const Row& row);

// Rows 11 and up share the 216 units of a long page; shorter pages use 24.
float RowSpacing(size_t rows);

void ResetSettingsPagesForTesting();

}  // namespace tb::menu
