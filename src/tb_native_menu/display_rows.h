#pragma once
// The rows of the display and LAN pages that carry logic of their own:
// display mode, window size, screen ratio, render scale, the LAN address,
// and the restarts the two pages offer when the player leaves them.
#include <cstdint>
#include <string>
#include <vector>

namespace tb::menu {

struct WindowSize {
  int32_t width, height;
  const char* ratio;
};
extern const WindowSize kWindowSizes[9];

std::string DisplayModeText();
void ActivateDisplayMode();
std::string ResolutionText();
void ActivateResolution();
// tb_screen_ratio, or for "auto" the window's (or in fullscreen the
// monitor's) shape: 21:9 from 2.2 on, 16:9 from 1.55 on, else 4:3.
std::string EffectiveScreenRatio();
void ActivateScreenRatio();
std::string RenderScaleRowText();
void ActivateRenderScale();
std::string LanAddressText();
void ActivateLanAddress();
std::string ThisPcAddressText();

std::vector<WindowSize> WindowSizesForRatio(const std::string& ratio);
void ApplyWindowSize(const WindowSize& size);
void RefreshLocalAddresses();
// Once a run, before the LAN page's first build: the address in force.
void TakeLanAddressSnapshot();

void RestartIfRenderScaleChanged();
void RestartIfLanAddressChanged();

void ResetDisplayRowsForTesting();

}  // namespace tb::menu
