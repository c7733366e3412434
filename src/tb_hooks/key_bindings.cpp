/*
 * Turns the comma-separated key texts of the pad bindings into lists of key numbers and reports
 * pairs of bindings that share keys. WarnKeyBindingClashes reads the current and default texts
 * from the settings registry, KeyBindingClashes parses both sets and compares the pairs, and the
 * resulting texts are logged. No state is kept between calls, so a changed setting is seen when
 * the caller asks again.
 */
#include "tb_hooks/key_bindings.h"

#include <fmt/format.h>

#include <algorithm>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"

namespace tb::hooks {
namespace {

// Indexed by the Binding value, so the order must match the enum. A name left out would shift the
// later ones and leave a null pointer at the end.
constexpr std::array<const char*, kBindingCount> kNames = {
    "tb_key_mv_up", "tb_key_mv_down", "tb_key_mv_left", "tb_key_mv_right", "tb_key_a",     "tb_key_b",
    "tb_key_x",     "tb_key_y",       "tb_key_lt",      "tb_key_rt",       "tb_key_lb",    "tb_key_rb",
    "tb_key_l3",    "tb_key_r3",      "tb_key_dup",     "tb_key_ddown",    "tb_key_dleft", "tb_key_dright",
    "tb_key_start", "tb_key_back",    "tb_key_look_up", "tb_key_look_down", "tb_key_look_left",
    "tb_key_look_right"};

bool has_key(const KeyBinding& binding, int key) {
  return std::find(binding.keys.begin(), binding.keys.end(), key) != binding.keys.end();
}

// True when every key of `part` is in `whole` (and `part` has one).
bool holds_every_key(const KeyBinding& whole, const KeyBinding& part) {
  // all_of is true for an empty list, so without this an unbound input would count as contained in
  // every other binding.
  if (part.keys.empty()) return false;
  return std::all_of(part.keys.begin(), part.keys.end(), [&](int key) { return has_key(whole, key); });
}

// The keys two bindings share, in the first one's order.
std::vector<int> shared_keys(const KeyBinding& a, const KeyBinding& b) {
  // A key written twice is listed once: "E,E" against "E,Q" gives just E.
  std::vector<int> shared;
  for (const int key : a.keys)
    if (has_key(b, key) && std::find(shared.begin(), shared.end(), key) == shared.end()) shared.push_back(key);
  return shared;
}

std::string key_names(const std::vector<int>& keys) {
  std::string names;
  for (const int key : keys) {
    if (!names.empty()) names += ",";
    // The wheel constants are negative and no virtual keys, so they are named here before the key
    // lookup.
    names += key == kWheelUpKey ? "WheelUp" : key == kWheelDownKey ? "WheelDown" : rex::ui::VirtualKeyToString(key);
  }
  return names;
}

}  // namespace

const char* BindingSettingName(Binding b) { return kNames[static_cast<size_t>(b)]; }

KeyBinding ParseKeyBinding(std::string_view text) {
  KeyBinding out;
  for (const std::string_view name : rex::ui::SplitKeyNames(text)) {
    const int wheel = rex::ui::ParseWheelName(name);
    // The sign of the wheel result picks the direction; zero means no wheel name, and the text is
    // then tried as a key. A key result of 0 is dropped below.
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
  for (size_t a = 0; a < kBindingCount; ++a) {
    // Starting at a + 1 takes each pair once and never compares a binding with itself: 24 bindings
    // make 276 pairs.
    for (size_t b = a + 1; b < kBindingCount; ++b) {
      // One shared key that the defaults do not give both is enough to report the pair. If the
      // defaults share F and the player adds G to both, the pair is reported.
      const std::vector<int> shared = shared_keys(now[a], now[b]);
      if (shared.empty()) continue;
      // A key the defaults give both as well is meant to.
      if (std::all_of(shared.begin(), shared.end(), [&](int key) { return has_key(first[a], key) && has_key(first[b], key); }))
        continue;
      // Containment both ways means equal sets whatever the order, so "E,F" and "F,E" count as the
      // same keys.
      const bool a_in_b = holds_every_key(now[b], now[a]), b_in_a = holds_every_key(now[a], now[b]);
      if (a_in_b && b_in_a) {
        clashes.push_back(fmt::format("{} and {} have the same keys ({}): each press gives both", kNames[a], kNames[b],
                                      texts[b]));
      } else if (a_in_b || b_in_a) {
        // Exactly one direction holds here. With "Q" for a and "Q,E" for b, b is the whole and a
        // the part.
        const size_t whole = a_in_b ? b : a, part = a_in_b ? a : b;
        clashes.push_back(fmt::format("{} \"{}\" holds every key of {} (\"{}\"): each of them gives both, and "
                                      "none gives {} alone",
                                      kNames[whole], texts[whole], kNames[part], texts[part], kNames[part]));
      } else {
        clashes.push_back(fmt::format("{} \"{}\" and {} \"{}\" share {}: a press of {} gives both", kNames[a],
                                      texts[a], kNames[b], texts[b], key_names(shared),
                                      shared.size() == 1 ? "it" : "any of them"));
      }
    }
  }
  return clashes;
}

// A result of 0 means either no clash or a setting that was not found.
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
