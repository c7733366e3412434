// The port's four X-track music slots, driven by two AI commands: each hook
// reads its operands at the running list's command and moves the list on.
// While a slot is busy the stage music is paused through the game's music
// state machine; when all are free again it resumes, or restarts the stage
// track when the cue cannot be resumed.
#include <chrono>

#include "ai_commands/ai_commands.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "stage_words/stage_words.h"
#include "render_models/render_models.h"
#include "rex/indirect_check.h"
#include "rex/logging.h"
#include "players/player_record.h"
#include "ai_commands/upper_calls.h"

using namespace tb;

namespace {

// Turns slot timers into music state changes. The play and stop commands edit g_slots, the frame
// tick runs the timers down, and all three end in tb_refresh_xtrack_state, which compares
// XtrackBusy with the game's music state and asks tb_set_mission_music_state for the paired state:
// 1 with 2, or 4 with 5. That routine pauses or revives the cue in music slot 0.
// g_last_music_state links the two, telling a change made here from one the game made itself.
constexpr double kLongestFrame = 0.25;  // seconds a frame counts at most

std::array<XtrackSlot, kXtrackSlotCount> g_slots{};
// The cue in music slot 0 that was paused and can be resumed; 0 means leaving the X-track state
// must restart the stage track.
uint32_t g_paused_primary_cue = 0;
int32_t g_last_music_state = 0;
bool g_slots_used = false;
// 0 means no frame has been timed yet, so the first tick counts no time.
uint64_t g_last_frame_ns = 0;

uint64_t steady_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
std::function<uint64_t()> g_clock = steady_ns;

auto xtrack_log() { return rex::GetLogger("krnl"); }
int32_t music_state(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kMusicState)); }
void clear_slots() { g_slots = {}; }

bool front_end(const uint8_t* base) {
  return static_cast<int32_t>(Load32(base, game_main::kCurrentStage)) == game_main::kFrontEndStage ||
         static_cast<int32_t>(Load32(base, game_main::kNextStage)) == game_main::kFrontEndStage;
}

void stop_music_slot(PPCContext& ctx, uint8_t* base, uint32_t slot) { slots::StopMusicSlot.Call(ctx, base, slot); }

}  // namespace

namespace tb {

std::array<XtrackSlot, kXtrackSlotCount>& XtrackSlots() { return g_slots; }

// A stopped slot stays busy until its minimum has run out, but never beyond its total. With
// minimum 5 and total 30, a stop after 2 seconds leaves it busy for 3 more.
bool XtrackSlot::busy() const { return total > 0 && (active != 0 || minimum > 0); }

bool XtrackBusy() {
  for (const auto& s : g_slots)
    if (s.busy()) return true;
  return false;
}

// Follows two words: the slot's entry points to a sound, whose first word is the cue. An empty
// slot gives 0.
uint32_t MusicSlotCue(const uint8_t* base, uint32_t slot) {
  const uint32_t sound = Load32(base, kMusicSlotSounds + 4 * slot);
  return sound != 0 ? Load32(base, sound) : 0;
}

bool MusicSlotHasSound(const uint8_t* base, uint32_t slot) { return Load32(base, kMusicSlotSounds + 4 * slot) != 0; }

// Calls the routine at byte 48 of the cue's method table with 1 to pause or 0 to resume. No value
// means no call was made, as for cue 0; callers take a negative result as failure too.
std::optional<int32_t> PauseCue(PPCContext& ctx, uint8_t* base, uint32_t cue, bool pause) {
  const uint32_t table = cue != 0 ? Load32(base, cue) : 0;
  const uint32_t method = table != 0 ? Load32(base, table + 48) : 0;
  if (method == 0) return std::nullopt;
  // A slot's sound that has ended may leave a cue whose table is no longer
  // one: a pause that cannot be made falls back as a missing method does,
  // instead of stopping the game's thread on a call into nothing.
  if (!rex::IndirectTargetResolves(base, method)) {
    xtrack_log()->warn("TBXTRACK cue {:08X} has no pause routine (0x{:08X} is no function): stopped instead", cue,
                       method);
    return std::nullopt;
  }
  PPCContext call = ctx;
  return static_cast<int32_t>(CallGuestAddress(call, base, method, {cue, pause ? 1u : 0u}));
}

bool ActivePlayerExists(const uint8_t* base) { return FirstViewPlayer(base) != 0; }

void RestartStageMusic(PPCContext& ctx, uint8_t* base) {
  PPCContext call = ctx;
  const auto track = static_cast<int32_t>(static_cast<uint32_t>(slots::PickStageMusicTrack.Call(call, base,
                                                                                                static_cast<int32_t>(Load32(base, kStageMusicKey)))));
  // A negative track means there is nothing to play, and slot 0 is left as it is.
  if (track >= 0) slots::PlayMusicCue.Call(call, base, 0u, static_cast<int32_t>(track));
}

void XtrackTimersTick(PPCContext& ctx, uint8_t* base) {
  const uint64_t now = g_clock();
  const uint64_t before = g_last_frame_ns != 0 ? g_last_frame_ns : now;
  // Stored before the early return below, so time spent in the menus is not charged to the slots
  // afterwards.
  g_last_frame_ns = now;
  const bool menus = front_end(base);
  if (menus && XtrackBusy()) xtrack_log()->info("TBXTRACK clearing slots for Mission Select transition");
  if (menus || !ActivePlayerExists(base)) {
    if (g_slots_used) {
      clear_slots();
      g_slots_used = false;
    }
    g_paused_primary_cue = 0;
    // Keeps the remembered state current while the refresh is skipped, so the next mission is not
    // judged against an old one.
    g_last_music_state = music_state(base);
    return;
  }
  g_slots_used = true;
  double dt = std::min(static_cast<double>(now - before) / 1e9, kLongestFrame);
  // A paused game freezes the timers, yet the refresh below still runs. The frame time was already
  // stored, so the pause is not made up later.
  if (Load32(base, kPauseWord) != 0) dt = 0;
  if (dt > 0) {
    for (auto& s : g_slots) {
      if (s.active == 0 && s.minimum <= 0) continue;
      // Both timers run side by side, the minimum stopping at 0: 0.1 left and a frame of 0.25
      // gives 0, not a negative rest.
      if (s.minimum > 0) s.minimum = std::max(0.0, s.minimum - dt);
      if (s.total > 0) {
        s.total -= dt;
        // Running out of total ends the slot without a stop command and frees it for the next play
        // command.
        if (s.total <= 0) {
          s.total = 0;
          s.active = 0;
        }
      }
    }
  }
  // A timer that ran out changes the music only through this call, so it must follow the
  // countdown.
  slots::tb_refresh_xtrack_state.Call(ctx, base);
}

void ResetMusicForTesting() {
  clear_slots();
  g_paused_primary_cue = 0;
  g_last_music_state = 0;
  g_slots_used = false;
  g_last_frame_ns = 0;
  g_clock = steady_ns;
  ResetMusicRepairsForTesting();
}

void SetMusicClockForTesting(std::function<uint64_t()> clock) { g_clock = clock ? std::move(clock) : steady_ns; }

}  // namespace tb

TB_GUEST_FUNCTION(tb_music_xtrack_play) {
  AiRun* run = CurrentAiRun();
  if (run == nullptr) return;
  const uint8_t index = AiOperand8(base, *run, 1);
  const uint8_t minimum = AiOperand8(base, *run, 2), total = AiOperand8(base, *run, 3);
  // Moves on after the operands are read, since they are found from the current offset, and before
  // the slot check, so a bad slot number does not hold up the list.
  run->offset += 4;
  if (index >= kXtrackSlotCount) {
    xtrack_log()->error("TBXTRACK ignored F4 with invalid slot {}", index);
    return;
  }
  XtrackSlot& s = g_slots[index];
  // A play command for a slot still active changes nothing, neither restarting nor lengthening it.
  // A stopped slot takes the new times even while its old minimum runs.
  if (s.active == 0) {
    s = {1, static_cast<double>(minimum), static_cast<double>(total)};
    xtrack_log()->info("TBXTRACK F4 play slot={} minimum={} total={}", index, minimum, total);
  }
  TB_CALL(tb_refresh_xtrack_state);
}

TB_GUEST_FUNCTION(tb_music_xtrack_stop) {
  AiRun* run = CurrentAiRun();
  if (run == nullptr) return;
  const uint8_t index = AiOperand8(base, *run, 1);
  run->offset += 2;
  // The high bit means every slot and drops their minimums as well, so the music can return at
  // once.
  if ((index & 0x80) != 0) {
    clear_slots();
    xtrack_log()->info("TBXTRACK F5 stopped all slots");
  } else if (index < kXtrackSlotCount) {
    // Only the active mark goes; the minimum keeps the slot busy until the frame tick has run it
    // down.
    g_slots[index].active = 0;
    xtrack_log()->info("TBXTRACK F5 stop slot={}", index);
  } else {
    xtrack_log()->error("TBXTRACK ignored F5 with invalid slot {}", index);
  }
  TB_CALL(tb_refresh_xtrack_state);
}

TB_GUEST_SIGNED_FUNCTION(tb_refresh_xtrack_state) {
  const int32_t s = music_state(base);
  // Changes made here update g_last_music_state at once, so finding 1 or 4 after a remembered 2 or
  // 5 means the game left the state itself.
  const bool host_paused = g_last_music_state == 2 || g_last_music_state == 5;
  // Outside the mission music, or resumed by the game itself: what the
  // slots held is stale.
  if (s == 0 || s == 3 || s >= 6 || (host_paused && (s == 1 || s == 4))) {
    if (XtrackBusy()) {
      clear_slots();
      xtrack_log()->info("TBXTRACK cleared stale slots at native state {}", s);
    }
    g_paused_primary_cue = 0;
    g_last_music_state = s;
    return;
  }
  g_last_music_state = s;
  int32_t next = s;
  // Each test reads s, not next, so one refresh makes at most one step: busy in state 1 asks for
  // 2, idle in 5 asks for 4.
  if (XtrackBusy()) {
    if (s == 4) next = 5;
    if (s == 1) next = 2;
  } else {
    if (s == 5) next = 4;
    if (s == 2) next = 1;
  }
  if (next != s) slots::tb_set_mission_music_state.Call(ctx, base, static_cast<uint32_t>(next));
}

TB_GUEST_SIGNED_FUNCTION(tb_set_mission_music_state, uint32_t arg1) {
  const auto n = static_cast<int32_t>(arg1);
  // Read before SetMusicState runs, because the branches below need the state being left.
  const int32_t o = music_state(base);
  if (n == o) return;
  slots::SetMusicState.Call(ctx, base, static_cast<uint32_t>(n));
  if ((o == 1 && n == 2) || (o == 4 && n == 5)) {
    const uint32_t cue = MusicSlotCue(base, 0);
    const auto result = PauseCue(ctx, base, cue, true);
    if (result && *result >= 0) {
      g_paused_primary_cue = cue;
      xtrack_log()->info("TBXTRACK paused primary cue={:08X}", cue);
    } else {
      // Forgetting the cue sends the way back to the restart branch, as the stopped cue cannot be
      // resumed.
      g_paused_primary_cue = 0;
      stop_music_slot(ctx, base, 0);
      xtrack_log()->error("TBXTRACK could not pause primary cue; using restart fallback");
    }
  } else if ((o == 2 && n == 1) || (o == 5 && n == 4)) {
    stop_music_slot(ctx, base, 1);
    // Slot 0 may have been given another cue meanwhile; then the stage track is restarted instead
    // of resuming a cue no longer there.
    const bool same = g_paused_primary_cue != 0 && g_paused_primary_cue == MusicSlotCue(base, 0);
    const auto result = same ? PauseCue(ctx, base, g_paused_primary_cue, false) : std::nullopt;
    if (result && *result >= 0) {
      xtrack_log()->info("TBXTRACK resumed primary cue={:08X}", g_paused_primary_cue);
    } else {
      RestartStageMusic(ctx, base);
      xtrack_log()->error("TBXTRACK could not resume primary cue; used restart fallback");
    }
    g_paused_primary_cue = 0;
  }
  // Read back rather than taken from n, so the remembered state is what the game holds. Left at 2
  // after a step to 1, it would make the next refresh take the step for the game's own and clear a
  // slot just started.
  const int32_t now = music_state(base);
  g_last_music_state = now;
  const uint32_t slot1 = Load32(base, kMusicSlotSounds + 4);
  xtrack_log()->info("TBXTRACK state {} -> {} (native cue slot1={:08X})", o, now, slot1 != 0 ? Load32(base, slot1) : 0);
}

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_music_xtrack_play{tb::AiCommandsCallsUp().music_xtrack_play, tb::slots::tb_music_xtrack_play};
const tb::UpperRoutineFill fill_music_xtrack_stop{tb::AiCommandsCallsUp().music_xtrack_stop, tb::slots::tb_music_xtrack_stop};
