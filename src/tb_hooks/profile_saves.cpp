#include "tb_hooks/profile_saves.h"

#include <mutex>
#include <vector>

#include "consolelib/user_services.h"
#include "players/local_players.h"
#include "players/player_slots.h"
#include "players/profile_progress.h"
#include "rex/logging.h"
#include "tb_hooks/game_words.h"

namespace tb::hooks {
namespace {

// A write takes some ten steps of its slot; a slot still not done after
// these is left as it is (a device choice that waits for the player).
constexpr int kMaxSaveSteps = 400;
// Frames a save due on leaving a stage waits for the slots to be idle.
constexpr int kLeaveWaitFrames = 600;

std::mutex g_mutex;
bool g_ticked = false;
std::vector<std::function<void()>> g_before_exit;
int32_t g_last_stage = -1, g_left_stage = -1;
int g_leave_wait = 0;  // frames left for a save due on leaving a stage

auto log() { return rex::GetLogger("players"); }

template <typename F>
void each_slot(uint8_t* base, F&& f) {
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    const uint32_t slot = PlayerSlotEntry(base, i);
    if (slot != 0 && SlotAt(base, slot).in_use != 0) f(slot);
  }
}

// Between requests: nothing asked for, no write running or about to. A
// slot waiting for the player's device choice counts too: nothing ends
// that wait without the player.
bool settled(rex::PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const PlayerSlot& s = SlotAt(base, slot);
  // States 9 and 10 look for the device before a write or a read.
  if (s.requested_state != -1 || s.state == kSlotStateWriteSettings || s.state == kSlotStateWriteSettings + 1)
    return false;
  return CallGuest(ctx, base, slots::PlayerSlotBusy, {slot}) == 0;
}

bool all_settled(rex::PPCContext& ctx, uint8_t* base) {
  bool all = true;
  each_slot(base, [&](uint32_t slot) { all = all && settled(ctx, base, slot); });
  return all;
}

bool any_changed(uint8_t* base) {
  bool any = false;
  each_slot(base, [&](uint32_t slot) { any = any || SlotAt(base, slot).settings_changed != 0; });
  return any;
}

// One frame of the slots alone: their machines, then the frame's end,
// which completes the system's requests due.
void step_slots(rex::PPCContext& ctx, uint8_t* base) {
  each_slot(base, [&](uint32_t slot) { slots::UpdatePlayerSlots.Call(ctx, base, slot); });
  user_services::EndFrame(base);
}

void leaving_stage(rex::PPCContext& ctx, uint8_t* base) {
  const int32_t stage = LoadS32(base, kCurrentStage);
  const int32_t last = g_last_stage;
  g_last_stage = stage;
  if (last != -1 && last != kFrontEndStage && stage == kFrontEndStage) {
    g_leave_wait = kLeaveWaitFrames;
    g_left_stage = last;
  }
  if (g_leave_wait == 0) return;
  if (!any_changed(base)) {
    g_leave_wait = 0;
    return;
  }
  // A slot that is not idle drops a request: it waits for them to be.
  if (all_settled(ctx, base)) {
    log()->info("TBSAVE leaving stage {}: the changed profiles are saved", g_left_stage);
    slots::SaveAllPlayerProfiles.Call(ctx, base);
    g_leave_wait = 0;
  } else if (--g_leave_wait == 0) {
    log()->warn("TBSAVE the player slots stayed busy: the profiles changed in the stage are saved later");
  }
}

}  // namespace

ProfileSaves SaveChangedProfilesNow(rex::PPCContext& ctx, uint8_t* base) {
  std::vector<uint32_t> changed;
  each_slot(base, [&](uint32_t slot) {
    if (SlotAt(base, slot).settings_changed != 0) changed.push_back(slot);
  });
  ProfileSaves result;
  if (changed.empty()) return result;
  bool asked = false;
  for (int step = 0; step < kMaxSaveSteps; ++step) {
    if (all_settled(ctx, base)) {
      if (asked) break;
      slots::SaveAllPlayerProfiles.Call(ctx, base);
      asked = true;
    }
    step_slots(ctx, base);
  }
  for (uint32_t slot : changed) {
    const PlayerSlot& s = SlotAt(base, slot);
    if (s.settings_changed == 0) {
      ++result.saved;
    } else {
      ++result.not_saved;
      // A write that failed has told why; a slot the game does not save
      // (saving off, no device) is named here.
      log()->warn("TBSAVE the profile of user {} was not saved: its changes since its last save are lost",
                  s.user_index.get());
    }
  }
  log()->info("TBSAVE before the end: {} profile(s) saved, {} not", result.saved, result.not_saved);
  return result;
}

void ProfileSavesTick(rex::PPCContext& ctx, uint8_t* base) {
  std::vector<std::function<void()>> done;
  {
    std::lock_guard lock(g_mutex);
    g_ticked = true;
    done.swap(g_before_exit);
  }
  if (!done.empty()) {
    SaveChangedProfilesNow(ctx, base);
    for (auto& d : done) d();
    return;
  }
  leaving_stage(ctx, base);
}

void SaveProfilesBeforeExit(std::function<void()> done) {
  {
    std::lock_guard lock(g_mutex);
    if (g_ticked) {
      g_before_exit.push_back(std::move(done));
      return;
    }
  }
  done();  // no frame has run: no profile is loaded
}

void ResetProfileSavesForTesting() {
  std::lock_guard lock(g_mutex);
  g_ticked = false;
  g_before_exit.clear();
  g_last_stage = g_left_stage = -1;
  g_leave_wait = 0;
}

}  // namespace tb::hooks
