#include "tb_hooks/key_bindings.h"

#include <fmt/format.h>

#include <algorithm>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"

namespace tb::hooks {
namespace {

constexpr std::array<const char*, kBindingCount> kNames = {
    "tb_key_mv_up", "tb_key_mv_down", "tb_key_mv_left", "tb_key_mv_right", "tb_key_a",     "tb_key_b",
    "tb_key_x",     "tb_key_y",       "tb_key_lt",      "tb_key_rt",       "tb_key_lb",    "tb_key_rb",
    "tb_key_l3",    "tb_key_r3",      "tb_key_dup",     "tb_key_ddown",    "tb_key_dleft", "tb_key_dright",
    "tb_key_start", "tb_key_back",    "tb_key_look_up", "tb_key_look_down", "tb_key_look_left",
    "tb_key_look_right"};

// True when every key of `part` is in `whole` (and `part` has one).
bool holds_every_key(const KeyBinding& whole, const KeyBinding& part) {
  if (part.keys.empty()) return false;
  return std::all_of(part.keys.begin(), part.keys.end(), [&](int key) {
    return std::find(whole.keys.begin(), whole.keys.end(), key) != whole.keys.end();
  });
}

}  // namespace

const char* BindingSettingName(Binding b) { return kNames[static_cast<size_t>(b)]; }

KeyBinding ParseKeyBinding(std::string_view text) {
  KeyBinding out;
  for (const std::string_view name : rex::ui::SplitKeyNames(text)) {
    const int wheel = rex::ui::ParseWheelName(name);
    const int key = wheel > 0 ? kWheelUpKey : wheel < 0 ? kWheelDownKey : rex::ui::ParseVirtualKey(name);
    if (key != 0) out.keys.push_back(key);
  }
  return out;
}

std::vector<std::string> KeyBindingClashes(const std::array<std::string, kBindingCount>& texts,
                                           const std::array<std::string, kBindingCount>& defaults) {
  std::array<KeyBinding, kBindingCount> now, first;
  for (size_t i = 0; i < kBindingCount; ++i) {
    now[i] = ParseKeyBinding(texts[i]);
    first[i] = ParseKeyBinding(defaults[i]);
  }
  std::vector<std::string> clashes;
  for (size_t whole = 0; whole < kBindingCount; ++whole) {
    for (size_t part = 0; part < kBindingCount; ++part) {
      if (part == whole || !holds_every_key(now[whole], now[part])) continue;
      if (holds_every_key(first[whole], first[part])) continue;
      const bool same = holds_every_key(now[part], now[whole]);
      if (same && part < whole) continue;  // said once, for the first of the two
      if (same)
        clashes.push_back(fmt::format("{} and {} have the same keys ({}): each press gives both", kNames[whole],
                                      kNames[part], texts[part]));
      else
        clashes.push_back(fmt::format("{} \"{}\" holds every key of {} (\"{}\"): each of them gives both, and "
                                      "none gives {} alone",
                                      kNames[whole], texts[whole], kNames[part], texts[part], kNames[part]));
    }
  }
  return clashes;
}

size_t WarnKeyBindingClashes() {
  std::array<std::string, kBindingCount> texts, defaults;
  for (size_t i = 0; i < kBindingCount; ++i) {
    const auto info = rex::cvar::GetFlagInfo(kNames[i]);
    if (!info) return 0;  // the bindings are not all registered: nothing to compare
    texts[i] = info->value;
    defaults[i] = info->default_value;
  }
  const auto clashes = KeyBindingClashes(texts, defaults);
  const auto log = rex::GetLogger("input");
  for (const std::string& clash : clashes) log->warn("Key bindings: {}", clash);
  return clashes.size();
}

}  // namespace tb::hooks
