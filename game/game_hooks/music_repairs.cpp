// Two music repairs of the frame tick: the Mission Select music on the
// return from a mission to the front end, where the game leaves silence, and
// the watch music while the in-game watch is open, pausing (or stopping) the
// music it interrupts and resuming (or restarting) it on closing.
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "stage_words/stage_words.h"
#include "render_models/render_models.h"
#include "rex/logging.h"
#include "tb_pch/signed_words.h"
#include "players/player_record.h"

using namespace tb;

namespace {

// Follows the stage words and the watch's open flag from tick to tick, keeping what it must
// remember in g_music. A mission sets a latch, the way to the front end turns that latch into a
// short countdown, and the countdown ends in one attempt to start the music. The watch part acts
// only when the flag changes: opening records which slot was interrupted and whether its cue was
// paused or stopped, and closing uses up that record. Starting the front end's music drops the
// record too.
constexpr uint32_t kMissionSelectMusic = 23, kWatchMusic = 24;
constexpr uint32_t kWatchOpenWord = 744;  // PlayerRecord

struct MusicRepairState {
  bool in_mission = false;
  bool armed = false;
  uint32_t armed_frames = 0;
  uint32_t native_cue = 0;  // 1 Mission Select, 2 the watch
  int32_t native_cue_slot = -1;
  bool watch_open = false;
  int32_t paused_slot = -1;
  uint32_t paused_cue = 0;
  // Music state at the moment the watch opened; closing reads it only when stopped_instead is set.
  int32_t paused_state = 0;
  bool stopped_instead = false;
};
MusicRepairState g_music;

auto repair_log() { return rex::GetLogger("krnl"); }

void stop_slot(PPCContext& ctx, uint8_t* base, int32_t slot) {
  slots::StopMusicSlot.Call(ctx, base, static_cast<uint32_t>(slot));
}
// The call runs on a copy of the context, so the registers it changes do not reach the caller's.
void play(PPCContext& ctx, uint8_t* base, int32_t slot, uint32_t music) {
  PPCContext call = ctx;
  slots::PlayMusicCue.Call(call, base, static_cast<uint32_t>(slot), static_cast<int32_t>(music));
}

void mission_select(PPCContext& ctx, uint8_t* base, bool transition) {
  auto& m = g_music;
  const int32_t stage = LoadS32(base, game_main::kCurrentStage), next = LoadS32(base, game_main::kNextStage);
  const bool active = ActivePlayerExists(base);
  // Latched only while neither stage word names the front end, so sitting in the menus can never
  // arm the cue.
  if (stage != game_main::kFrontEndStage && active && next != game_main::kFrontEndStage) m.in_mission = true;
  if (m.in_mission && transition) {
    m.in_mission = false;
    m.armed = true;
    m.armed_frames = 0;
    repair_log()->info("TBMISSINGMUSIC armed Mission Select cue at stage transition current={} pending={}", stage, next);
  }
  if (m.armed && stage == game_main::kFrontEndStage) {
    // Counts only ticks whose current stage is already the front end: the first two wait and the
    // third plays. Disarming comes before the attempt, so a failed start is logged once and not
    // retried.
    if (++m.armed_frames > 2) {
      m.armed = false;
      stop_slot(ctx, base, 0);
      stop_slot(ctx, base, 1);
      // Forgets the watch's slot and the interrupted cue. A watch that closes after this would
      // otherwise stop the slot the new music is in, or wake the mission's cue.
      m.native_cue = 0, m.native_cue_slot = -1, m.stopped_instead = false, m.paused_slot = -1, m.paused_cue = 0;
      play(ctx, base, 0, kMissionSelectMusic);
      if (!MusicSlotHasSound(base, 0)) {
        repair_log()->error("TBMISSINGMUSIC could not play native Mission Select current={} pending={}", stage, next);
      } else {
        m.native_cue = 1, m.native_cue_slot = 0;
        repair_log()->info("TBMISSINGMUSIC started native XACT Mission Select cue at stage transition current={} pending={}",
                    stage, next);
      }
    }
  } else if (!transition && (active || LoadS32(base, kMusicState) != 0) && m.native_cue == 1) {
    m.native_cue = 0, m.native_cue_slot = -1;  // the mission's own music took over
  }
}

void watch_opens(PPCContext& ctx, uint8_t* base) {
  auto& m = g_music;
  const int32_t state = LoadS32(base, kMusicState);
  // The conditional covers the whole "or" chain: slot 1 in state 2 or 5 or with an X-track slot
  // busy, otherwise slot 0.
  m.paused_slot = state == 2 || state == 5 || XtrackBusy() ? 1 : 0;
  m.paused_state = state;
  m.paused_cue = MusicSlotHasSound(base, static_cast<uint32_t>(m.paused_slot))
                     ? MusicSlotCue(base, static_cast<uint32_t>(m.paused_slot))
                     : 0;
  const auto result = PauseCue(ctx, base, m.paused_cue, true);
  // An empty slot gives cue 0, for which PauseCue returns nothing, so it also counts as stopped
  // and closing restarts the music.
  m.stopped_instead = !result || *result < 0;
  if (m.stopped_instead) {
    stop_slot(ctx, base, m.paused_slot);
    m.paused_cue = 0;
  }
  m.native_cue = 0, m.native_cue_slot = -1;
  // The watch plays in the other slot so that the paused cue keeps its own: pausing slot 0 puts
  // the watch in slot 1, and the reverse.
  const int32_t watch_slot = m.paused_slot == 0 ? 1 : 0;
  play(ctx, base, watch_slot, kWatchMusic);
  if (!MusicSlotHasSound(base, static_cast<uint32_t>(watch_slot))) {
    repair_log()->error("TBWATCHMUSIC could not play native watch cue");
    return;
  }
  m.native_cue = 2, m.native_cue_slot = watch_slot;
  repair_log()->info("TBWATCHMUSIC paused slot {} cue={:08X}; watch in slot {}", m.paused_slot, m.paused_cue, watch_slot);
}

void watch_closes(PPCContext& ctx, uint8_t* base, bool transition) {
  auto& m = g_music;
  if (m.native_cue == 2) {
    stop_slot(ctx, base, m.native_cue_slot);
    m.native_cue = 0, m.native_cue_slot = -1;
  }
  bool resumed = false;
  // Resumes only if the slot still holds the very cue that was paused; a different cue means the
  // slot was given other music meanwhile, which is left alone.
  if (m.paused_cue != 0 && !transition && m.paused_slot >= 0 &&
      MusicSlotHasSound(base, static_cast<uint32_t>(m.paused_slot)) &&
      MusicSlotCue(base, static_cast<uint32_t>(m.paused_slot)) == m.paused_cue) {
    const auto result = PauseCue(ctx, base, m.paused_cue, false);
    if (result && *result >= 0) {
      repair_log()->info("TBWATCHMUSIC resumed slot {} cue={:08X}", m.paused_slot, m.paused_cue);
      resumed = true;
    }
  }
  // With the cue stopped there is nothing to resume, so the track is chosen again: slot 1 for the
  // X-track case, slot 0 through RestartStageMusic otherwise. On the way to the front end neither
  // happens.
  if (!resumed && !transition && m.stopped_instead) {
    if (m.paused_state == 2 || m.paused_state == 5 || XtrackBusy()) {
      PPCContext call = ctx;
      const auto track =
          static_cast<int32_t>(static_cast<uint32_t>(slots::StageMusicTrackC.Call(call, base,
                                                                                  static_cast<int32_t>(Load32(base, kStageMusicKey)))));
      if (track >= 0) play(ctx, base, 1, static_cast<uint32_t>(track));
      repair_log()->info("TBWATCHMUSIC restored elevator/X-track cue");
    } else {
      RestartStageMusic(ctx, base);
      repair_log()->info("TBWATCHMUSIC restored primary level cue");
    }
  }
  m.stopped_instead = false, m.paused_slot = -1, m.paused_cue = 0;
}

}  // namespace

namespace tb {

void MusicRepairsTick(PPCContext& ctx, uint8_t* base) {
  const bool transition = LoadS32(base, game_main::kCurrentStage) == game_main::kFrontEndStage ||
                          LoadS32(base, game_main::kNextStage) == game_main::kFrontEndStage;
  mission_select(ctx, base, transition);
  const uint32_t player = HookedPlayer(base);
  // The player test comes first because the watch word is read relative to the player's address.
  // Losing the player counts as closing the watch.
  const bool open = player != 0 && Load32(base, kPauseWord) != 0 && Load32(base, player + kWatchOpenWord) != 0;
  if (open == g_music.watch_open) return;
  g_music.watch_open = open;
  if (open) {
    watch_opens(ctx, base);
  } else {
    watch_closes(ctx, base, transition);
  }
}

void ResetMusicRepairsForTesting() { g_music = {}; }

}  // namespace tb
