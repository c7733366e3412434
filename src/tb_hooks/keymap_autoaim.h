#pragma once
// Keeps the PC settings and the game's own options in step: the key layout
// of an older settings file brought up to date once, the auto-aim setting
// and the game's Auto-Aim option following each other, the wheel as a key
// name for the key capture, and the in-game options screen's settled state.
#include <cstdint>
#include <functional>
#include <string>

namespace tb::hooks {

// True when a binding changed (the app then saves the settings file).
bool MigrateKeymap();
void AutoAimTick(uint8_t* base);
// "WheelUp" or "WheelDown" when a step is pending (all of that direction's
// steps are taken), else empty.
std::string TakeWheelKey();
bool OptionsPageSettled();
// Saves the settings file (the app's save callback).
void SetSaveSettingsCallback(std::function<void()> save);

void ResetKeymapAutoAimForTesting();

}  // namespace tb::hooks
