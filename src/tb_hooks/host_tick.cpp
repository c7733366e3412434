#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/host_tick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/bodies.h"
#include "tb_hooks/character_select.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/extra_pads.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/key_mapping.h"
#include "tb_hooks/stage_end_memory.h"
#include "tb_hooks/keymap_autoaim.h"
#include "tb_hooks/menu_cursor.h"
#include "tb_hooks/mouse_look.h"
#include "tb_hooks/pad_look.h"
#include "tb_hooks/profile_saves.h"
#include "tb_hooks/menu_keys.h"
#include "tb_hooks/watch_pointer.h"
#include "tb_input/input_source.h"

namespace tb::hooks {
namespace {

constexpr uint32_t kImageDumpStart = rex::kImageBase, kImageDumpBytes = 0x1200000;
constexpr uint32_t kMenuEntrySize = 12;
constexpr uint32_t kHiddenGroup = 99;


bool g_first_call_done = false;
bool g_image_dumped = false;

uint64_t now_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void run(const HostTickSteps::Step& step, rex::PPCContext& ctx, uint8_t* base) {
  if (step) step(ctx, base);
}

void dump_image(const uint8_t* base) {
  g_image_dumped = true;
  std::FILE* f = std::fopen("tb_guest_image.bin", "wb");
  if (!f) return;
  const bool whole = std::fwrite(base + kImageDumpStart, 1, kImageDumpBytes, f) == kImageDumpBytes;
  const bool closed = std::fclose(f) == 0;
  if (whole && closed) {
    rex::GetLogger("krnl")->info("TBDEBUG guest image 0x82000000..0x83200000 written to tb_guest_image.bin");
  } else {
    rex::GetLogger("krnl")->warn("TBDEBUG guest image dump to tb_guest_image.bin is incomplete");
  }
}

// The split-screen menu's items 11 and 12 stay out of its first group.
void hide_split_menu_items(uint8_t* base) {
  const int32_t count = std::min<int32_t>(LoadS32(base, kPauseOptionRowCount), 64);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = kPauseOptionRows + kMenuEntrySize * static_cast<uint32_t>(i);
    const uint32_t item = Load32(base, entry);
    if ((item == 11 || item == 12) && Load32(base, entry + 4) == 0) Store32(base, entry + 4, kHiddenGroup);
  }
}

bool binds_left_button(Binding b) {
  const auto& keys = Settings().binding(b).keys;
  return std::find(keys.begin(), keys.end(), rex::ui::vk::kLButton) != keys.end();
}

void zero_pad0(uint8_t* base) {
  PadState& pad = Pad0(base);
  pad.buttons = 0;
  pad.left_trigger = pad.right_trigger = 0;
  pad.left_x = pad.left_y = pad.right_x = pad.right_y = 0;
}

}  // namespace

// Built on first use: other files fill it during static initialisation.
HostTickSteps& TickSteps() {
  static HostTickSteps steps;
  return steps;
}

void AppendStep(HostTickSteps::Step& step, HostTickSteps::Step mine) {
  if (!step) {
    step = std::move(mine);
    return;
  }
  step = [earlier = std::move(step), mine = std::move(mine)](rex::PPCContext& ctx, uint8_t* base) {
    earlier(ctx, base);
    mine(ctx, base);
  };
}

void HostTick(rex::PPCContext& ctx, uint8_t* base) {
  const uint64_t entry = now_ns();
  const auto& settings = Settings();
  auto& shared = Shared();
  // One look at the keys for the whole frame: a press that comes while the
  // frame runs waits for the next, so the save notices, which look first,
  // see it before the menus and the game can.
  input::Input().TakeFrameKeys();
  if (settings.debug_dump_image && !g_image_dumped) dump_image(base);
  if (!g_first_call_done) {
    g_first_call_done = true;
    run(TickSteps().first_frame_fixes, ctx, base);
  }
  run(TickSteps().stage_fixes, ctx, base);
  ProfileSavesTick(ctx, base);
  CorpseSlotsTick(base);
  run(TickSteps().notices, ctx, base);
  run(TickSteps().lobby, ctx, base);
  // A press that closed a save notice was the notice's alone.
  if (shared.held_for_notice && !input::Input().AnyKeyDown()) shared.held_for_notice = false;

  if (shared.mapping_suspended || shared.held_for_notice) {
    // Text entry, key capture or a notice's press: nothing reaches the game
    // through pad 0.
    InputScriptPlayer();
    CutScriptPad1();
    zero_pad0(base);
  } else {
    StartMouseThread();
    run(TickSteps().start_workers, ctx, base);
    if (settings.mouselook_enable) {
      MouseLookTick(base);
    } else {
      MenuPointerTick(base);
    }
    InputScriptPlayer();
    AdvanceScriptPads(base);
    hide_split_menu_items(base);
    run(TickSteps().controls_texts, ctx, base);
    WatchPointerTick(ctx, base);
    run(TickSteps().unlock_all, ctx, base);
    run(TickSteps().frame_ticks, ctx, base);
    AutoAimTick(base);
    CharacterSelectTick(base);
    ScriptTriggerPulses(base);
    SniperZoomCheck(base, Script().aim > 0);
    if (settings.keyboard_enable && !shared.pc_menu_open && input::Input().Foreground()) MapKeysToPad(base);
    SniperZoomDrive(base);
    MenuPadStep(ctx, base);
    WatchControlsTab(base);
    if (CharacterSelectOnScreen()) {
      // The screen's clicks and back are the host's: a trigger the left
      // button drives and B from the keys must not reach the game there.
      if (input::Input().KeyDown(rex::ui::vk::kLButton)) {
        if (binds_left_button(Binding::kLt)) Pad0(base).left_trigger = 0;
        if (binds_left_button(Binding::kRt)) Pad0(base).right_trigger = 0;
      }
      Pad0(base).buttons = static_cast<uint16_t>(Pad0(base).buttons & ~kPadB);
    }
  }
  if (TickSteps().statistics) TickSteps().statistics(entry);
}

void ResetInputHooksForTesting() {
  g_first_call_done = false;
  g_image_dumped = false;
  ResetInputFlagsForTesting();
  ResetKeyMappingForTesting();
  ResetMouseLookForTesting();
  ResetMenuCursorForTesting();
  ResetMenuKeysForTesting();
  ResetPadLookForTesting();
  ResetInputScriptForTesting();
  ResetExtraPadsForTesting();
  ResetKeymapAutoAimForTesting();
  ResetBodiesForTesting();
  ResetCharacterSelectForTesting();
  ResetWatchPointerForTesting();
  ResetProfileSavesForTesting();
  ResetFixesForTesting();
  ResetStageEndMemoryForTesting();
  InvalidateHookSettings();
}

}  // namespace tb::hooks

// (pointer into the caller's registers, not used) between the pad poll's
// two loops.
TB_GUEST_FUNCTION(tb_inject_keyboard) {
  tb::diag::PollTimer poll_timer;  // the input-poll statistics, kept as it ends
  tb::hooks::HostTick(ctx, base);
}
