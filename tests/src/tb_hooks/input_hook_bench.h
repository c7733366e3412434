#pragma once
// The bench of the input hooks: guest memory, a scripted input source in
// place of the window, every hook state back at the start of a run, and
// settings changed by name that are put back after the test.
#include <map>
#include <optional>
#include <string>

#include "game_hooks/game_hooks.h"
#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/scripted_input.h"
#include "tb_native_menu/menu_ticks.h"

namespace tb::test {

class InputHookBench : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40100000;
  static constexpr uint32_t kSlot = 0x40200000;

  void SetUp() override {
    GuestBench::SetUp();
    hooks::ResetInputHooksForTesting();
    menu::ResetMenuTicksForTesting();
    input::SetInputSource(&input_);
    Stage(20);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) rex::cvar::SetFlagByName(name, value);
    input::SetInputSource(nullptr);
    hooks::ResetInputHooksForTesting();
    GuestBench::TearDown();
  }

  // Changes a setting for this test only.
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) saved_[name] = rex::cvar::GetFlagByName(name).value_or("");
    ASSERT_TRUE(rex::cvar::SetFlagByName(name, value)) << name << "=" << value;
  }

  void Stage(int32_t stage) { WriteU32(game_main::kCurrentStage, static_cast<uint32_t>(stage)); }
  void Screen(int32_t screen) { WriteU32(hooks::kCurrentScreen, static_cast<uint32_t>(screen)); }
  hooks::PadState& Pad0() { return hooks::Pad0(base()); }

  // One pass of the pad poll's tick, pad 0 as the pad left it (`buttons`).
  void Tick(uint16_t buttons = 0) {
    Pad0() = {};
    Pad0().buttons = buttons;
    ASSERT_FALSE(Call(slots::tb_inject_keyboard).stopped);
  }

  PlayerRecord& MakePlayer() {
    PlayerRecordBuilder(base(), kPlayer).Slot(0).Current();
    return View<PlayerRecord>(base(), kPlayer);
  }
  // The first player slot, in use, with its option word.
  void MakeSlot(uint32_t options) {
    WriteU32(tb::kPlayerSlots, kSlot);
    WriteU8(kSlot + hooks::kSlotInUse, 1);
    WriteU32(kSlot + hooks::kSlotOptions, options);
  }

  input::ScriptedInput input_;

 private:
  std::map<std::string, std::string> saved_;
};

}  // namespace tb::test
