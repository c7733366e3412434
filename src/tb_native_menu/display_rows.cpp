/*
 * Produces the texts of the display and LAN rows and carries out their presses. The rows keep no
 * values of their own: each text is read again from the settings, and a press writes the next
 * value back, either through ApplyMenuSetting or directly, followed by a save. Window size and
 * screen ratio depend on each other, as the ratio selects which sizes can be stepped through. The
 * LAN rows share one cached address list and a snapshot of the address setting, which must be
 * taken before a change for the restart check to notice it.
 */
#include "tb_native_menu/display_rows.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "rex/cvar.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"

namespace tb::menu {

// Within a ratio the sizes ascend, and ActivateResolution steps through them in this order. The
// ratio texts must match the values of tb_screen_ratio exactly.
const WindowSize kWindowSizes[9] = {
    {1024, 768, "4:3"},   {1440, 1080, "4:3"},  {1280, 720, "16:9"},  {1600, 900, "16:9"},  {1920, 1080, "16:9"},
    {2560, 1440, "16:9"}, {3840, 2160, "16:9"}, {2560, 1080, "21:9"}, {3440, 1440, "21:9"},
};

namespace {

constexpr uint64_t kAddressListReuseNs = 3'000'000'000ull;

struct LanState {
  std::string snapshot;
  bool snapshot_taken = false;
  std::vector<LocalIPv4Address> addresses;
  uint64_t refreshed_ns = 0;  // 0: never
};
LanState g_lan;

bool fullscreen() { return SettingIsTrue("fullscreen"); }

// Text that does not start with a number counts as 0, which EffectiveScreenRatio treats as an
// unknown size.
int32_t setting_int(const char* name) { return rex::cvar::ParseInt32Prefix(SettingText(name)).value_or(0); }

void set_direct(const char* name, const std::string& text) { rex::cvar::SetFlagByName(name, text); }

std::optional<MonitorSize> monitor() {
  auto& f = PageHost().monitor_size;
  return f ? f() : std::nullopt;
}

bool is_listed(const std::vector<WindowSize>& sizes, int32_t w, int32_t h) {
  for (const WindowSize& s : sizes)
    if (s.width == w && s.height == h) return true;
  return false;
}

// 1.5 is the only fraction shown; other values are cut to whole numbers, so 2.7 reads "2x". The
// clamp keeps the cast within the integer's range.
std::string scale_text(float r) {
  if (r == 1.5f) return "1.5x";
  return std::to_string(static_cast<int64_t>(std::trunc(std::clamp(r, -1e9f, 1e9f)))) + "x";
}

}  // namespace

std::string DisplayModeText() { return fullscreen() ? "Fullscreen" : "Windowed"; }

void ActivateDisplayMode() {
  const bool on = !fullscreen();
  set_direct("fullscreen", on ? "true" : "false");
  CallSetFullscreen(on);
  CallSaveSettings();
}

std::string ResolutionText() {
  if (fullscreen()) {
    const auto m = monitor();
    if (!m) return "Screen size";
    return std::to_string(m->width) + "x" + std::to_string(m->height);
  }
  return SettingText("tb_window_width") + "x" + SettingText("tb_window_height");
}

void ActivateResolution() {
  if (fullscreen()) return;
  const auto sizes = WindowSizesForRatio(EffectiveScreenRatio());
  // A ratio text that matches no table entry leaves the list empty, and sizes[next] would then
  // read past it.
  if (sizes.empty()) return;
  const int32_t w = setting_int("tb_window_width"), h = setting_int("tb_window_height");
  // A size not in the list goes to the first entry, and the last wraps round: in 16:9, 3840x2160
  // is followed by 1280x720.
  size_t next = 0;
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i].width == w && sizes[i].height == h) {
      next = (i + 1) % sizes.size();
      break;
    }
  ApplyWindowSize(sizes[next]);
}

std::string EffectiveScreenRatio() {
  const std::string ratio = SettingText("tb_screen_ratio");
  if (ratio != "auto") return ratio;
  int32_t w = setting_int("tb_window_width"), h = setting_int("tb_window_height");
  if (fullscreen()) {
    if (const auto m = monitor()) {
      w = m->width;
      h = m->height;
    }
  }
  // Also keeps the division below from a zero height.
  if (w <= 0 || h <= 0) return "16:9";
  // 2560x1080 gives 2.37 and so "21:9", 1920x1200 gives 1.6 and so "16:9", 1440x1080 gives 1.33
  // and so "4:3".
  const float r = static_cast<float>(w) / static_cast<float>(h);
  return r >= 2.2f ? "21:9" : r >= 1.55f ? "16:9" : "4:3";
}

void ActivateScreenRatio() {
  const std::string now = EffectiveScreenRatio();
  // Starts from the effective ratio, so a press on "auto" stores the ratio after the detected one.
  // The cycle never returns to "auto".
  const char* next = now == "4:3" ? "16:9" : now == "16:9" ? "21:9" : now == "21:9" ? "4:3" : "16:9";
  ApplyMenuSetting("tb_screen_ratio", next);
  if (fullscreen()) return;
  const auto sizes = WindowSizesForRatio(next);
  const int32_t w = setting_int("tb_window_width"), h = setting_int("tb_window_height");
  if (sizes.empty() || is_listed(sizes, w, h)) return;
  const WindowSize* nearest = &sizes.front();
  // The closest height wins, and the earlier entry on a tie: 1024x768 changed to 16:9 becomes
  // 1280x720, 48 lines away. The 64-bit difference cannot overflow whatever height is set.
  for (const WindowSize& s : sizes)
    if (std::abs(static_cast<int64_t>(s.height) - h) < std::abs(static_cast<int64_t>(nearest->height) - h)) nearest = &s;
  ApplyWindowSize(*nearest);
}

std::string RenderScaleRowText() {
  const float r = PageRequestedRenderScale(), applied = PageAppliedRenderScale();
  std::string text = scale_text(r);
  // An applied scale of 0 means there is nothing to compare with. With 2 requested and 1 applied
  // the row reads "2x - restarts"; with both at 2, "2x (restart)".
  if (applied != 0.0f && applied != r) {
    text += " - restarts";
  } else if (r > 1.0f) {
    text += " (restart)";
  }
  return text;
}

void ActivateRenderScale() {
  const float r = PageRequestedRenderScale();
  // Steps 1, 1.5, 2, 3 and back to 1; without the native renderer 1.5 is left out.
  const char* next = r >= 3.0f ? "1" : r >= 2.0f ? "3" : (r >= 1.5f || !NativeRendererActive()) ? "2" : "1.5";
  ApplyMenuSetting("tb_render_scale", next);
}

void RefreshLocalAddresses() {
  auto& host = PageHost();
  const uint64_t now = host.steady_now_ns ? host.steady_now_ns() : 0;
  // Without a clock, now is 0 and refreshed_ns is 1, so the unsigned difference wraps to a huge
  // value and the list is read afresh at each call.
  if (g_lan.refreshed_ns != 0 && now - g_lan.refreshed_ns <= kAddressListReuseNs) return;
  g_lan.addresses = host.local_addresses ? host.local_addresses() : std::vector<LocalIPv4Address>{};
  g_lan.refreshed_ns = now != 0 ? now : 1;
}

std::string LanAddressText() {
  const std::string address = SettingText("net_address");
  if (address.empty()) return "Automatic";
  RefreshLocalAddresses();
  for (const LocalIPv4Address& a : g_lan.addresses) {
    if (FormatIPv4(a.address) != address) continue;
    const std::string& name = a.name.empty() ? address : a.name;
    // At most 13 characters are shown: "Ethernet adapter" becomes "Ethernet ada.".
    return name.size() > 13 ? name.substr(0, 12) + "." : name;
  }
  return address;
}

void ActivateLanAddress() {
  RefreshLocalAddresses();
  std::vector<std::string> candidates{""};
  for (const LocalIPv4Address& a : g_lan.addresses) candidates.push_back(FormatIPv4(a.address));
  const std::string address = SettingText("net_address");
  size_t i = candidates.size();
  // The last match counts, so an address listed twice does not step onto itself. An address no
  // longer listed leaves i at the size: with three candidates, (3 + 1) % 3 picks the first real
  // address.
  for (size_t k = 0; k < candidates.size(); ++k)
    if (candidates[k] == address) i = k;
  ApplyMenuSetting("net_address", candidates[(i + 1) % candidates.size()]);
}

std::string ThisPcAddressText() {
  if (g_lan.snapshot_taken && SettingText("net_address") != g_lan.snapshot) return "after restart";
  auto& f = PageHost().lan_address_in_use;
  return FormatIPv4(f ? f() : 0);
}

std::vector<WindowSize> WindowSizesForRatio(const std::string& ratio) {
  std::vector<WindowSize> out;
  for (const WindowSize& s : kWindowSizes)
    if (ratio == "auto" || ratio == s.ratio) out.push_back(s);
  return out;
}

void ApplyWindowSize(const WindowSize& size) {
  set_direct("tb_window_width", std::to_string(size.width));
  set_direct("tb_window_height", std::to_string(size.height));
  CallSaveSettings();
  CallResizeWindow(size.width, size.height);
}

void TakeLanAddressSnapshot() {
  // Later calls must not move the snapshot, or a changed address would no longer count as changed.
  if (g_lan.snapshot_taken) return;
  g_lan.snapshot_taken = true;
  g_lan.snapshot = SettingText("net_address");
}

void RestartIfRenderScaleChanged() {
  const float applied = PageAppliedRenderScale();
  if (applied != 0.0f && PageRequestedRenderScale() != applied) CallSaveAndRestart();
}

void RestartIfLanAddressChanged() {
  // Compares values, not presses: stepping round to the original address causes no restart.
  if (g_lan.snapshot_taken && SettingText("net_address") != g_lan.snapshot) CallSaveAndRestart();
}

void ResetDisplayRowsForTesting() { g_lan = LanState{}; }

}  // namespace tb::menu
