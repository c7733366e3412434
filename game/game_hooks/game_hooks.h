#pragma once
// Host hooks of the port inside the game's own code: the slots of those
// placed in a folder below stand in that folder's port_hooks.h, included here
// for the port that fills them.
#include <array>
#include <functional>
#include <optional>

#include "active_objects/port_hooks.h"
#include "ai_commands/port_hooks.h"
#include "characters/port_hooks.h"
#include "core_view/port_hooks.h"
#include "front_end_lobby/port_hooks.h"
#include "front_end_setup/port_hooks.h"
#include "game_audio/port_hooks.h"
#include "game_menus/port_hooks.h"
#include "net_replication/port_hooks.h"
#include "player_control/port_hooks.h"
#include "player_support/port_hooks.h"
#include "players/port_hooks.h"
#include "render_draw/port_hooks.h"
#include "render_models/port_hooks.h"
#include "render_text/port_hooks.h"
#include "stage_objects/port_hooks.h"
#include "tb_pch.h"

// () -> r3 non-zero when the port drew the frame's post-processing itself;
// it never does, so the game's modifier tests choose the chain.
TB_DECLARE_GUEST(PostFxHookPoint, 0)

// Loads the screen width into r3 and the height into r4.
TB_DECLARE_GUEST(ScreenSizeArgsHook, 0)
// (address of the pad's pressed buttons, address of the pad index) -> r3
// non-zero when the debug menu is to be toggled in this pass.
TB_DECLARE_GUEST(DebugMenuKeyHook, 0)
// (stage): the port's switch byte of the stage, before the stage set-up.
TB_DECLARE_GUEST(StageSetupHook, 0)

// (): the music slots measured against the game's music state.
TB_DECLARE_GUEST(tb_refresh_xtrack_state, 0)
// (state): the mission music moved to the state, pausing or resuming the
// primary cue.
TB_DECLARE_GUEST(tb_set_mission_music_state, 0)

// The X-track music slots, shared by the AI commands and the frame tick.
namespace tb {
inline constexpr uint32_t kXtrackSlotCount = 4;
inline constexpr uint32_t kPlayerViewCornerWord = 2308;     // 0 for a player with the first view

// An X-track slot: busy while its total runs and it plays or waits out its
// minimum (seconds).
struct XtrackSlot {
  uint8_t active = 0;
  double minimum = 0;
  double total = 0;
  bool busy() const;
};
std::array<XtrackSlot, kXtrackSlotCount>& XtrackSlots();
bool XtrackBusy();
// Word 0 of a music slot's sound record (its cue), 0 when it has none.
uint32_t MusicSlotCue(const uint8_t* base, uint32_t slot);
bool MusicSlotHasSound(const uint8_t* base, uint32_t slot);
// The cue's pause method (word 12 of its interface table) on a copy of the
// registers: its result, nothing when the cue, table or method is missing.
std::optional<int32_t> PauseCue(rex::PPCContext& ctx, uint8_t* base, uint32_t cue, bool pause);
// Some player of the four entries exists with the first view.
bool ActivePlayerExists(const uint8_t* base);
// The stage's track picked again and played in music slot 0.
void RestartStageMusic(rex::PPCContext& ctx, uint8_t* base);
// Once a frame: the slots' timers, then tb_refresh_xtrack_state.
void XtrackTimersTick(rex::PPCContext& ctx, uint8_t* base);
// Once a frame after the timers: the Mission Select music on the return to
// the front end, and the watch music while the watch is open.
void MusicRepairsTick(rex::PPCContext& ctx, uint8_t* base);
void ResetMusicForTesting();
void ResetMusicRepairsForTesting();
void SetMusicClockForTesting(std::function<uint64_t()> clock);
}  // namespace tb

namespace tb {
// The match music the lobby host chose: an index into the random music
// list, -1 for none.
void SetMatchMusicChoice(int32_t index);
int32_t MatchMusicChoice();
}  // namespace tb

