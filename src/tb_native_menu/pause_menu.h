#pragma once
// The PC pause menu: a dossier folder drawn over the game with five tabs
// (AUDIO, VIDEO, INPUT, ONLINE, SYSTEM) of settings read and written by
// name. UI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rex/ui/imgui_drawer.h"
#include "tb_app/pause_menu_callbacks.h"

struct ImFont;

namespace tb::menu {

enum class MenuTab : int32_t { kAudio = 0, kVideo, kInput, kOnline, kSystem };
inline constexpr int32_t kMenuTabCount = 5;

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The 24 rows of REBIND KEYS: label and key setting.
struct RebindRow {
  const char* label;
  const char* setting;
};
extern const RebindRow kRebindRows[24];

// The runtime's key number taken by the capture for a key it saw pressed;
// 0 for keys the capture passes over (Escape, F13 and above, Windows keys,
// lock and print keys, the keypad's decimal point ...).
int CaptureKeyFor(int virtual_key);

inline constexpr int kPostFxPresetCount = 9;
int PostFxPresetCount();
std::string PostFxPresetName(int index);
// Writes postfx_enabled and the twelve values of the preset (no save).
void ApplyPostFxPreset(int index);
void ResetPostFx();

class TbMenuDialog : public rex::ui::ImGuiDialog {
 public:
  TbMenuDialog(rex::ui::ImGuiDrawer* drawer, MenuCallbacks callbacks);
  ~TbMenuDialog() override;

  void OnDraw(ImGuiIO& io) override;
  void OnClose() override;

  MenuTab current_tab() const { return static_cast<MenuTab>(current_tab_); }
  const Rect& folder_rect() const { return folder_rect_; }
  float tab_width() const { return tab_width_; }
  // Tab i's rectangle in the last frame.
  const Rect& tab_rect(int i) const { return tab_rects_[i]; }
  const char* capture_setting() const { return capture_setting_; }
  int32_t online_port() const { return online_port_; }
  bool quit_requested() const { return quit_requested_ != 0; }
  // Where a named widget (a slider's label, a rebind row's setting, a
  // button's face) lay in the last frame; null when it was not drawn.
  const Rect* WidgetRect(std::string_view name) const;

 private:
  void Layout(ImGuiIO& io);
  void DrawMenuHeader();
  void DrawMenuTabs(ImGuiIO& io);
  void DrawPauseMenuContent();
  void DrawAudioPage();
  void DrawVideoPage(float cw);
  void DrawInputPage(float cw);
  void DrawOnlinePage(float cw);
  void DrawSystemPage(float cw);
  void RunKeyCapture();
  void UpdateNavigationForCapture();
  void Save();
  void NoteWidget(const char* name);

  MenuCallbacks callbacks_;
  int32_t current_tab_ = 0;
  uint8_t quit_requested_ = 0;
  Rect folder_rect_;
  float tab_width_ = 0;
  const char* capture_setting_ = nullptr;
  int32_t capture_delay_ = 0;
  int32_t saved_nav_flags_ = -1;
  uint8_t online_loaded_ = 0;
  bool online_enable_ = false;
  int32_t online_port_ = 31000;
  char name_buffer_[16] = {};
  char server_buffer_[64] = {};
  Rect tab_rects_[kMenuTabCount];
  std::vector<std::pair<const char*, Rect>> widget_rects_;
};

// The debug menu's help line, naming the key that really opens it.
std::string DebugMenuHelpText();

// What the closed combos show for a setting's text.
const char* ShownRenderScale(const std::string& value);
const char* ShownTextureFiltering(const std::string& value);

// The game's system-UI request arrived: opens the menu unless one is open.
void RequestPauseMenu();

}  // namespace tb::menu
