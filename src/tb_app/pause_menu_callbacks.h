#pragma once
// The services the PC menu dialog gets from the app.
#include <functional>

namespace tb {

struct MenuCallbacks {
  std::function<void()> on_closed;
  std::function<void()> quit;
  std::function<bool()> is_fullscreen;
  std::function<void(bool)> set_fullscreen;
  std::function<void()> save_settings;
  std::function<void()> save_and_restart;
};

// "tb.toml" where the settings file lies, written now.
void SaveSettingsFile();

}  // namespace tb
