#pragma once
// Host hooks of the port inside the game's own code.
#include <array>
#include <functional>
#include <optional>

#include "tb_pch.h"

// (f1 the stage's near distance) -> f1 the near distance every projection
// built for a view uses.
TB_DECLARE_GUEST(NearPlaneHook, 0)

// () -> r3 non-zero when the port drew the frame's post-processing itself;
// it never does, so the game's modifier tests choose the chain.
TB_DECLARE_GUEST(PostFxHookPoint, 0)

// (record) -> f1 the record's float at +936, widened: the view effect's
// strength for a followed object.
TB_DECLARE_GUEST(FloatFromRecordHook, 0)
inline constexpr uint32_t kFloatFromRecordOffset = 936;

// Loads the screen width into r3 and the height into r4.
TB_DECLARE_GUEST(ScreenSizeArgsHook, 0)
// (address of the pad's pressed buttons, address of the pad index) -> r3
// non-zero when the debug menu is to be toggled in this pass.
TB_DECLARE_GUEST(DebugMenuKeyHook, 0)
// (stage): the port's switch byte of the stage, before the stage set-up.
TB_DECLARE_GUEST(StageSetupHook, 0)
// (text id) -> for the port's own ids (61440..61695) r3 the text and r4 a
// non-zero low byte; otherwise r3 the id (it may turn 40335 into one of the
// port's ids) and r4 a zero low byte. The text lookup asks it first once the
// port installs it.
TB_DECLARE_GUEST(CustomTextLookupHook, 0)

// Model fixes around model drawing.
// (address of the drawn instance word): kept for the two hooks below.
TB_DECLARE_GUEST(RecordDrawnInstance, 0)
// (address of the part-list word) -> r3 non-zero when it is not to be drawn.
TB_DECLARE_GUEST(tb_model_draw_fixes, 0)
// (address of the part-list word): may patch one draw-list word for the draw.
TB_DECLARE_GUEST(tb_door_draw_begin, 0)
// (): puts the patched word back.
TB_DECLARE_GUEST(RestoreGlassBlock, 0)
// (after the front-end screen number was compared with 25) -> r3 non-zero:
// the graphics mode follows the player's option on the front end too.
TB_DECLARE_GUEST(FrontEndModeBranchHook, 0)

// Pad look of the port, inside the pad control.
// (control layout): kept for the look hook.
TB_DECLARE_GUEST(PadLookStyleHook, 0)
// (pad work state, invert-not-set flag, look copy x address, look copy y
// address): may take over the look and centre the look stick.
TB_DECLARE_GUEST(tb_pad_look, 0)
// (player record): clears its +524 when the look was taken over.
TB_DECLARE_GUEST(PadLookRateClearHook, 0)

// The port's once-a-frame tick, called by the pad poll between reading the
// four pad states and turning them into button edges; it may rewrite them.
TB_DECLARE_GUEST(tb_inject_keyboard, 0)
// In the menu stick routine, right after it moved the cursor's x, then y:
// the clamp becomes the visible window.
TB_DECLARE_GUEST(ClampMenuCursorX, 0)
TB_DECLARE_GUEST(ClampMenuCursorY, 0)
// In the character select screen's draw: the cursor while the mouse drives.
TB_DECLARE_GUEST(CharSelCursorDrawHook, 0)
// (address of the in-game options screen's state word), at each examination.
TB_DECLARE_GUEST(OptionsScreenStateHook, 0)
// () -> r3 non-zero once the options screen settled: the routine that calls
// it then returns true at once.
TB_DECLARE_GUEST(OptionsPageSettledHook, 0)

// (the arguments of the player's outline routine): gives the player's
// outline unless the port's flag leaves the player out.
TB_DECLARE_GUEST(PlayerOutlineHook, 0)
// (r11 the split layout just worked out): 3, one view, while the port's flag
// is set.
TB_DECLARE_GUEST(LobbyCheckHook, 0)

// (address of the hand number, of the drawn item code, of the word holding
// the guest address of the hand block's +8): the extra effect of items 15 and
// 16 while their flash shows.
TB_DECLARE_GUEST(HeldItemExtraEffectHook, 0)

// (dying character) -> r3 low byte non-zero when the port holds the body this
// step (the death step then does nothing).
TB_DECLARE_GUEST(tb_corpse_linger, 0)
// (shooter's frame, its r30 base: the hit word lies at +21268) -> non-zero
// when the bullet's impact (frame +112) is to be left out.
TB_DECLARE_GUEST(tb_guard_miss_spark, 0)
// (addresses of five words: the hit test's stack pointer, the part index, the
// glass-record word, the object, its part matrices) -> r3 low byte non-zero
// when the hit is not to be recorded. It may rewrite the part index and the
// glass word, and the stop word at stack pointer +92.
TB_DECLARE_GUEST(tb_obj_hit_part, 0)
// (object, shot hit entry): may break a door's window once its pane took
// enough passing hits.
TB_DECLARE_GUEST(tb_door_window_shatter, 0)
// (address of the word holding the portrait table's address): may point it
// at the port's enlarged copy of the table.
TB_DECLARE_GUEST(PortraitTableHook, 0)
// Front-end screens: () -> r3 non-zero when screen 2 is not to be drawn;
// (register context): r3's low 16 bits become the text id screen 5 shows;
// (register context): r3 may become the lobby's ready-state text for the
// first prompt.
TB_DECLARE_GUEST(Screen02DrawHook, 0)
TB_DECLARE_GUEST(Screen05TextIdHook, 0)
TB_DECLARE_GUEST(PromptTextHook, 0)
// (address of the word holding r30 of the front-end texture load): the
// port's character pictures into portrait textures of its own.
TB_DECLARE_GUEST(tb_portraits_load, 0)
// (address of the word holding the name text id, of the word holding the
// character entry's byte offset): two characters' fixed names.
TB_DECLARE_GUEST(PortraitNameTextHook, 0)
// Music slots of the port, in place of two AI commands: each reads its
// operands at the running list's current command and moves the offset on.
TB_DECLARE_GUEST(tb_music_xtrack_play, 0)
TB_DECLARE_GUEST(tb_music_xtrack_stop, 0)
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

// Audio hooks of the port. (emitter of the 3D-audio block): the curve
// distance scaler set to kAudioDistanceScale.
TB_DECLARE_GUEST(SetAudioDistanceScale, 0)
// (sound id, handle word) inside PlayRandomSoundAtObject, with its
// registers: the sound of a hit body played without a position, then the
// second sound (PlaySecondarySoundAt).
TB_DECLARE_GUEST(HitSoundUnpositionedHook, 0)
// (random music list, its count) -> r3 non-zero and r4 the music number when
// the lobby host chose the match music.
TB_DECLARE_GUEST(tb_match_music, 0)

namespace tb {
// The match music the lobby host chose: an index into the random music
// list, -1 for none.
void SetMatchMusicChoice(int32_t index);
int32_t MatchMusicChoice();
}  // namespace tb

// () -> non-zero when the hook chose the last network hit's sound.
TB_DECLARE_GUEST(HitSoundOverrideActive, 0)

// The port's start of a sound at the current player, with the arguments of
// PlaySoundEffect; in split games it places the sound at the player's body.
TB_DECLARE_GUEST(PlaySoundAtCurrentPlayer, 0)
// (engine record, sound, handle, bank, source, line): the network hit's hurt
// sound; the hook picks the hurt voice itself.
TB_DECLARE_GUEST(PlayNetworkHitSound, 0)

// (object record): when a thing taken on another console is hidden for its
// respawn, an object of kind 21 gives its value to the nearest player within
// reach.
TB_DECLARE_GUEST(RespawnPickupHook, 0)
// (address of the guest register slot that holds the firing player's record):
// a replayed weapon fire's sound of the item in hand 0; leaves every
// register as it was.
TB_DECLARE_GUEST(RemoteFireSoundHook, 0)
