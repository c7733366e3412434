#pragma once
// Host hooks of the port inside the game's own code. Those built here stand
// below, and the game's folders reach them through their upper interfaces
// (upper_calls.h), which this folder fills at start-up; the slots of those
// the host builds (src/) stand in the placing folder's port_hooks.h,
// included here for the port.
#include <array>
#include <functional>
#include <optional>

#include "active_objects/port_hooks.h"
#include "characters/port_hooks.h"
#include "front_end_lobby/port_hooks.h"
#include "front_end_menus/main_menu_port_hooks.h"
#include "front_end_setup/port_hooks.h"
#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/port_hooks.h"
#include "lobby_control/lobby_hooks.h"
#include "player_control/port_hooks.h"
#include "player_support/port_hooks.h"
#include "players/player_hooks.h"
#include "players/port_hooks.h"
#include "render_draw/port_hooks.h"
#include "render_models/port_hooks.h"
#include "render_text/port_hooks.h"
#include "stage_objects/port_hooks.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> r3 non-zero when the port drew the frame's post-processing itself;
// it never does, so the game's modifier tests choose the chain.
TB_DECLARE_GUEST_SIGNED(PostFxHookPoint, 0, uint32_t())

// Loads the screen width into r3 and the height into r4.
TB_DECLARE_GUEST(ScreenSizeArgsHook, 0)
// (address of the pad's pressed buttons, address of the pad index) -> r3
// non-zero when the debug menu is to be toggled in this pass.
TB_DECLARE_GUEST(DebugMenuKeyHook, 0)
// (stage): the port's switch byte of the stage, before the stage set-up.
TB_DECLARE_GUEST(StageSetupHook, 0)

// (): the music slots measured against the game's music state.
TB_DECLARE_GUEST_SIGNED(tb_refresh_xtrack_state, 0, void())
// (state): the mission music moved to the state, pausing or resuming the
// primary cue.
TB_DECLARE_GUEST_SIGNED(tb_set_mission_music_state, 0, void(uint32_t))

// The hooks built here, each filling a place of the folder that reaches it.

// The view (core_view): (f1 the stage's near distance) -> f1 the near
// distance every projection built for a view uses.
TB_DECLARE_GUEST(NearPlaneHook, 0)

// The audio (game_audio). (emitter of the 3D-audio block): the curve
// distance scaler set to kAudioDistanceScale.
TB_DECLARE_GUEST(SetAudioDistanceScale, 0)
// (sound id, handle word) inside PlayRandomSoundAtObject, with its
// registers: the sound of a hit body played without a position, then the
// second sound (PlaySecondarySoundAt).
TB_DECLARE_GUEST(HitSoundUnpositionedHook, 0)
// (random music list, its count) -> r3 non-zero and r4 the music number when
// the lobby host chose the match music.
TB_DECLARE_GUEST(tb_match_music, 0)

// The view effect (render_draw): (record) -> f1 the record's float at +936,
// widened: the view effect's strength for a followed object.
TB_DECLARE_GUEST(FloatFromRecordHook, 0)

// The players (players): (address of a word holding the value about to
// become option bit 3 in the settled state): the port sets it to 1.
TB_DECLARE_GUEST(ForceOptionBit3Hook, 0)

// The placed things (active_objects), the player's control and hands.
// (the arguments of the player's outline routine): gives the player's
// outline unless the port's flag leaves the player out.
TB_DECLARE_GUEST(PlayerOutlineHook, 0)
// The port's start of a sound at the current player, with the arguments of
// PlaySoundEffect; in split games it places the sound at the player's body.
TB_DECLARE_GUEST_SIGNED(PlaySoundAtCurrentPlayer, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// The AI commands (ai_commands): music slots of the port in place of two
// commands; each reads its operands at the running list's current command
// and moves the offset on.
TB_DECLARE_GUEST(tb_music_xtrack_play, 0)
TB_DECLARE_GUEST(tb_music_xtrack_stop, 0)

// The player's control (player_control). () -> non-zero when the hook chose
// the last network hit's sound.
TB_DECLARE_GUEST(HitSoundOverrideActive, 0)
// (engine record, sound, handle, bank, source, line): the network hit's hurt
// sound; the hook picks the hurt voice itself.
TB_DECLARE_GUEST_SIGNED(PlayNetworkHitSound, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// The replication (net_replication). (object record): when a thing taken on
// another console is hidden for its respawn, an object of kind 21 gives its
// value to the nearest player within reach.
TB_DECLARE_GUEST(RespawnPickupHook, 0)
// (address of the guest register slot that holds the firing player's
// record): a replayed weapon fire's sound of the item in hand 0; leaves every
// register as it was.
TB_DECLARE_GUEST(RemoteFireSoundHook, 0)

// The lobby screens (front_end_lobby). (r11 the split layout just worked
// out): 3, one view, while the port's flag is set.
TB_DECLARE_GUEST(LobbyCheckHook, 0)
// (address of the row word holding 9): the card's further rows of another
// console's player are no row (-1).
TB_DECLARE_GUEST(PlayerCardStateHook, 0)

// The main menu (front_end_menus, screen 7). (address of the item index
// word) -> r3 non-zero while the next index, past 2, 3 and 5, is below 8;
// the word then holds it.
TB_DECLARE_GUEST(MainMenuItemSkipHook, 0)
// (the item's shown result) -> r3 non-zero when its low byte is 0: the item
// is left out.
TB_DECLARE_GUEST(MainMenuItemVisibleHook, 0)
// (): the end of a drawn item; nothing.
TB_DECLARE_GUEST(EmptyMenuHook, 0)
// (): the items 0, 1, 2, 5 and 7, the version line on screen 7, then the
// draw's tail.
TB_DECLARE_GUEST(MainMenuDrawLoopHook, 0)

// The in-game menu (game_menus). (r3 the options page row): a row above 10
// becomes 0, below 0 becomes 10, stored in the row word; the port's page has
// eleven rows.
TB_DECLARE_GUEST(OptionsRowWrapHook, 0)
// (r11 the moved main-list row, r10 0, r9 the menu words' base): rows 3 and 4
// are hidden, so a move down onto them lands on 5, up on 2; then the main
// list's input goes on at its tail.
TB_DECLARE_GUEST(MainCursorDownHook, 0)
TB_DECLARE_GUEST(MainCursorUpHook, 0)
// (slot) -> the slot's volume byte A halved; (slot, byte): stored doubled.
TB_DECLARE_GUEST(VolumeAReadHook, 0)
TB_DECLARE_GUEST(VolumeAWriteHook, 0)
// (slot) -> the slot's music volume halved; (slot, value): stored doubled.
TB_DECLARE_GUEST(MusicVolumeReadHook, 0)
TB_DECLARE_GUEST(MusicVolumeWriteHook, 0)
// (address of the next option row) after each row of the options page: the
// port's page ends after row 8 and keeps its cursor on its eleven rows; its
// rows are in the table before row 2 is drawn.
TB_DECLARE_GUEST(OptionRowLoopHook, 0)
// (main list row) -> the row drawn there: the hidden rows 3 and 4 are passed.
TB_DECLARE_GUEST(MainListStepHook, 0)

// The X-track music slots, shared by the AI commands and the frame tick.
namespace tb {
inline constexpr uint32_t kXtrackSlotCount = 4;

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

