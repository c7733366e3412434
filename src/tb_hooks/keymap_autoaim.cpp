#include "tb_hooks/keymap_autoaim.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "game_hooks/game_hooks.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"

namespace tb::hooks {
namespace {

// The key map's layout: 1 set the action keys, 2 moved the back button off
// the middle button, 3 put fire on the left button.
constexpr int32_t kCurrentLayout = 3;
constexpr uint32_t kStableFrames = 60;

struct AutoAim {
  uint32_t slot = 0;
  bool synced = false;
  uint32_t stable_frames = 0;
  uint32_t last_word = 0;
  bool last_bit = false;
};
AutoAim g_aim;
std::function<void()> g_save;

void set(const char* name, const char* value) {
  if (!rex::cvar::SetFlagByName(name, value)) rex::GetLogger("krnl")->warn("TBKEYS could not set {}", name);
}

// A binding the migration rewrites, with what it held.
struct Rewrite {
  const char* name;
  std::string before;
};

void rewrite(std::vector<Rewrite>& rewrites, const char* name, const char* value) {
  const std::string before = rex::cvar::GetFlagByName(name).value_or("");
  set(name, value);
  const std::string after = rex::cvar::GetFlagByName(name).value_or("");
  if (after != before) rewrites.push_back({name, before});
}

}  // namespace

bool MigrateKeymap() {
  const int32_t version = rex::cvar::ParseInt32Prefix(rex::cvar::GetFlagByName("tb_keymap_version").value_or("0"))
                              .value_or(0);
  if (version >= kCurrentLayout) return false;
  std::vector<Rewrite> rewrites;
  if (version < 1) {
    rewrite(rewrites, "tb_key_a", "E");
    rewrite(rewrites, "tb_key_b", "Q");
    rewrite(rewrites, "tb_key_x", "R");
    rewrite(rewrites, "tb_key_y", "WheelUp,WheelDown");
    rewrite(rewrites, "tb_key_lb", "RMB");
    rewrite(rewrites, "tb_key_rb", "F");
    rewrite(rewrites, "tb_key_l3", "Control");
    rewrite(rewrites, "tb_key_r3", "");
  }
  if (version < 2 && rex::cvar::GetFlagByName("tb_key_back").value_or("") == "MMB")
    rewrite(rewrites, "tb_key_back", "Tab");
  // The left button fires (the game's fire is the left trigger) and the
  // right one aims; triggers a player bound otherwise stay as they are.
  if (rex::cvar::GetFlagByName("tb_key_lt").value_or("") == "RMB" &&
      rex::cvar::GetFlagByName("tb_key_rt").value_or("") == "LMB") {
    rewrite(rewrites, "tb_key_lt", "LMB");
    rewrite(rewrites, "tb_key_rt", "RMB");
  }
  set("tb_keymap_version", std::to_string(kCurrentLayout).c_str());
  const auto log = rex::GetLogger("krnl");
  log->info("TBKEYS key map brought from layout {} to layout {}{}", version, kCurrentLayout,
            version < 1 ? " (the action keys set to their defaults)" : "");
  if (rewrites.empty()) return false;
  // The player's own keys may be among them (a file without the layout's
  // number is taken for the first layout): each is named with what it held.
  std::string changed;
  for (const Rewrite& r : rewrites)
    changed += fmt::format("{}{} \"{}\" is now \"{}\"", changed.empty() ? "" : ", ", r.name, r.before,
                           rex::cvar::GetFlagByName(r.name).value_or(""));
  log->warn("TBKEYS the settings file's key layout {}{} is brought to layout {}: {}; bind them again on the "
            "controls page or in the settings file if they were yours",
            version, version < 1 ? " (no tb_keymap_version)" : "", kCurrentLayout, changed);
  return true;
}

void AutoAimTick(uint8_t* base) {
  const uint32_t slot = FirstPlayerSlot(base);
  if (slot == 0 || Load8(base, slot + kSlotInUse) == 0) {
    g_aim.slot = 0;
    return;
  }
  const uint32_t word = Load32(base, slot + kSlotOptions);
  const bool bit = (word & kAutoAimBit) != 0;
  if (slot != g_aim.slot) {
    g_aim = {slot, false, 0, word, g_aim.last_bit};
    return;
  }
  if (g_aim.synced) {
    if (bit == g_aim.last_bit) return;
    // Changed in the game's own options: the setting follows.
    g_aim.last_bit = bit;
    set("tb_autoaim", bit ? "true" : "false");
    if (g_save) g_save();
    rex::GetLogger("krnl")->info("TBAUTOAIM {}", bit ? "on" : "off");
    return;
  }
  if (word != g_aim.last_word) {
    g_aim.last_word = word;
    g_aim.stable_frames = 0;
    return;
  }
  if (++g_aim.stable_frames != kStableFrames) return;
  const bool wanted = Settings().autoaim;
  if (bit != wanted) Store32(base, slot + kSlotOptions, wanted ? word | kAutoAimBit : word & ~kAutoAimBit);
  g_aim.synced = true;
  g_aim.last_bit = wanted;
}

std::string TakeWheelKey() {
  auto& s = Shared();
  if (s.wheel_up.exchange(0) > 0) {
    s.wheel_down = 0;
    return "WheelUp";
  }
  if (s.wheel_down.exchange(0) > 0) return "WheelDown";
  return {};
}

bool OptionsPageSettled() { return Shared().options_page_settled; }

void SetSaveSettingsCallback(std::function<void()> save) { g_save = std::move(save); }

void ResetKeymapAutoAimForTesting() { g_aim = {}; }

}  // namespace tb::hooks

// (address of the options screen's state word) at each of its examinations.
TB_GUEST_FUNCTION(OptionsScreenStateHook) {
  const uint32_t word = ctx.r3.u32;
  switch (tb::hooks::LoadS32(base, word)) {
    case 6: Store32(base, word, 7); break;
    case 7:
      Store32(base, word, 8);
      tb::hooks::Shared().options_page_settled = false;
      break;
    case 8: tb::hooks::Shared().options_page_settled = true; break;
    default: break;
  }
}

// () -> r3 non-zero: the routine returns true at once.
TB_GUEST_FUNCTION(OptionsPageSettledHook) { ctx.r3.u64 = tb::hooks::OptionsPageSettled() ? 1 : 0; }
