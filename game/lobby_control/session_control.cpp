// The session control record's life and its per-frame steps: the
// single-player result session, the match statistics writes and the
// leaderboard read queue, in that order once a frame.
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "signed_words.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"
#include "lobby_control/session_control.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/stats_tasks.h"
#include "matchmaking/request_records.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/game_session.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "player_control/player_view.h"
#include "tb_pch/slot_named.h"
#include "player_control/upper_calls.h"
#include "matchmaking/session_lifecycle.h"

namespace {

using namespace tb;

// The session record's virtual slots this code calls.
constexpr uint32_t kSessionStepSlot = 1, kSessionDeleteSlot = 6, kSessionEndSlot = 9;
// The read task's slots: deleting destructor, poll, start.
constexpr uint32_t kTaskDeleteSlot = 0, kTaskPollSlot = 1, kTaskStartSlot = 2;
// The lobby manager's statistics switch and its property's value slot.
constexpr uint32_t kStatsAllowedProperty = 988, kPropertyValueSlot = 6;
// The session information's state word.
constexpr uint32_t kSessionInfoState = 1904;
// Bounds both the player list and the guest stack space in MatchResultsPrepare: 36 entries of 8
// bytes make 288.
constexpr uint32_t kMaxRanked = 36;

// The slot is an index, scaled by 4 here. The object is used only to find the routine, so callers
// must also pass it as the first argument.
uint32_t virtual_call(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                      std::initializer_list<uint32_t> args) {
  return CallRoutine(ctx, base, Load32(base, Load32(base, object) + 4 * slot), args);
}

// A failed task counts as finished too, so it is released instead of holding its place for good.
bool task_finished(const uint8_t* base, uint32_t task) {
  const uint32_t state = Load32(base, task + offsetof(RequestRecord, state));
  return state == kRequestIdle || state == kRequestFailed;
}

// The request is reset before its memory is freed, and the word is cleared last through the
// reference, so the record keeps no address of freed memory and the loops skip the entry.
void release_task(PPCContext& ctx, uint8_t* base, be<uint32_t>& word) {
  slots::StatsWriteRequestReset.Call(ctx, base, static_cast<uint32_t>(word));
  slots::GameFree.Call(ctx, base, static_cast<uint32_t>(word));
  word = 0;
}

// The lobby's switch that allows statistics to be written; none without a lobby.
bool stats_allowed_property(PPCContext& ctx, uint8_t* base) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  if (lobby == 0) return false;
  const uint32_t property = lobby + kStatsAllowedProperty;
  return (virtual_call(ctx, base, property, kPropertyValueSlot, {property}) & 0xFF) != 0;
}

void free_request(PPCContext& ctx, uint8_t* base, be<uint32_t>& slot_word) {
  const auto& request = View<ReadRequest>(base, slot_word);
  // The id list belongs to the request and goes first, because its address is stored in the
  // request.
  if (request.ids != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(request.ids));
  slots::GameFree.Call(ctx, base, static_cast<uint32_t>(slot_word));
  slot_word = 0;
}

// The index moved on to the next slot that holds a request, or all the way
// round to where it started.
void advance_to_request(SessionControlRecord& r) {
  const uint32_t start = r.current_slot;
  uint32_t index = start;
  // The start slot is looked at last. If it alone is filled, or no slot is, the index comes back
  // to it, so the caller still has to test the slot for a request.
  do {
    index = (index + 1) % kReadSlots;
  } while (index != start && r.read_slots[index] == 0);
  r.current_slot = index;
}

// Sorts 8-byte entries in place by the signed word at their front, largest first: keys 3, 9, 5
// become 9, 5, 3. Entries with equal keys may change places.
void sort_by_key(uint8_t* base, uint32_t array, int32_t first, int32_t last) {
  auto key = [&](int32_t i) { return LoadS32(base, array + 8 * static_cast<uint32_t>(i)); };
  int32_t i = first, j = last;
  const int32_t pivot = key(first + (last - first) / 2);
  while (i <= j) {
    while (key(i) > pivot) ++i;
    while (key(j) < pivot) --j;
    // Both words of an entry move as one 64-bit value, so the object stays with its score. When i
    // and j meet, the swap changes nothing but moves both on, which ends the loop.
    if (i <= j) {
      const uint64_t a = Load64(base, array + 8 * static_cast<uint32_t>(i));
      Store64(base, array + 8 * static_cast<uint32_t>(i), Load64(base, array + 8 * static_cast<uint32_t>(j)));
      Store64(base, array + 8 * static_cast<uint32_t>(j), a);
      ++i;
      --j;
    }
  }
  if (first < j) sort_by_key(base, array, first, j);
  if (i < last) sort_by_key(base, array, i, last);
}

bool net_players_pending(PPCContext& ctx, uint8_t* base) {
  bool pending = false;
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    if (Load8(base, o + netstats::kPending) != 0) pending = true;
  });
  return pending;
}

// The 12 arguments of the single-player result session's creation.
void create_result_session(PPCContext& ctx, uint8_t* base, uint32_t session, uint32_t user) {
  slots::SessionMembersReset.Call(ctx, base, session, user, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 1u);
}

// Answers nonzero when the write was taken up; the callers clear their pending mark only then.
uint32_t write_start(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t rank, uint32_t team, uint64_t id) {
  SetArguments(ctx, {record, rank, team, 0});
  // The id needs all 64 bits of r6, so it is set after SetArguments, which would otherwise
  // overwrite it with the placeholder 0.
  ctx.r6.u64 = id;
  slots::StatsWriteStart.Call(ctx, base);
  return ctx.r3.u32;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionControlGet) { return kSessionControl; }

// The words are overwritten without releasing what they held, so this is for fresh memory: on a
// record in use, its tasks and requests would be lost.
TB_GUEST_SIGNED_FUNCTION(SessionControlConstruct, uint32_t record) {
  auto& r = SessionControlAt(base, record);
  for (auto& w : r.read_tasks) w = 0;
  for (auto& w : r.read_slots) w = 0;
  r.current_slot = 0;
  r.last_read_time = 0;
  for (auto& w : r.match_tasks) w = 0;
  r.single_task = 0;
  for (auto& id : r.zero_ids) id = 0;
  r.results_prepared = 0;
  r.result_stage = 0;
  r.result_difficulty = 0;
  r.result_value = 0;
  r.result_time = 0;
  r.result_pending = 0;
  slots::SessionRecordInit.Call(ctx, base, record + static_cast<uint32_t>(offsetof(SessionControlRecord, session)));
  // Each block reads one view: kind 0 by user list, 1 from a rank, 2 around a user.
  struct BlockWords {
    uint32_t columns, view, column, kind;
  };
  static constexpr BlockWords kBlocks[kReadBlocks] = {
      {3, 0xFFFF0001, 61, 0}, {1, 0xFFFF0001, 61, 1}, {0, 2, 0, 1},
      {0, 2, 0, 0},           {1, 0xFFFF0001, 61, 2}, {0, 2, 0, 2},
  };
  for (uint32_t b = 0; b < kReadBlocks; ++b) {
    const uint32_t block = ReadBlockAddress(record, b);
    std::memset(rex::GuestToHost(base, block), 0, kReadBlockSize);
    auto& read = View<LeaderboardReadBlock>(base, block);
    read.entry_count = 1;
    read.first_columns = kBlocks[b].columns;
    read.first_view = kBlocks[b].view;
    // A block with no columns asks for its view as a whole, and LeaderboardReadStart then reads no
    // column word. Block 1 asks for column 61 of its view, block 2 for all of view 2.
    if (kBlocks[b].columns != 0) read.first_column = kBlocks[b].column;
    read.kind = kBlocks[b].kind;
  }
  return record;
}

TB_GUEST_SIGNED_FUNCTION(SessionControlDestruct, uint32_t record) {
  auto& r = SessionControlAt(base, record);
  // The write tasks are let go before the session record is destroyed; the read tasks and queued
  // requests follow in LeaderboardReadsRelease.
  for (auto& task : r.match_tasks)
    if (task != 0) release_task(ctx, base, task);
  if (r.single_task != 0) release_task(ctx, base, r.single_task);
  slots::SessionRecordDestroy.Call(ctx, base, record + static_cast<uint32_t>(offsetof(SessionControlRecord, session)));
  slots::LeaderboardReadsRelease.Call(ctx, base, record);
}

TB_GUEST_SIGNED_FUNCTION(LeaderboardReadsRelease, uint32_t record) {
  auto& r = SessionControlAt(base, record);
  for (auto& task : r.read_tasks) {
    if (task == 0) continue;
    // The argument 1 asks the deleting destructor to free the memory as well, so no GameFree
    // follows.
    virtual_call(ctx, base, task, kTaskDeleteSlot, {task, 1});
    task = 0;
  }
  // Requests still waiting in the queue are dropped along with the one being read.
  for (auto& slot : r.read_slots)
    if (slot != 0) free_request(ctx, base, slot);
}

TB_GUEST_SIGNED_FUNCTION(SessionFrameStep, uint32_t record) {
  CallGuest(ctx, base, slots::SinglePlayerResultStep, {record});
  slots::MatchStatsStep.Call(ctx, base, record);
  slots::LeaderboardReadStep.Call(ctx, base, record);
}

// Only notes the result; SinglePlayerResultStep creates a session and writes it over the following
// frames. A new result replaces one not yet written.
TB_GUEST_SIGNED_FUNCTION(MatchResultCollect, uint32_t record) {
  static const rex::GuestFunctionSlot& menu_slot = SlotNamed("MenuPlayerSlot");
  const uint32_t slot = CallGuest(ctx, base, menu_slot, {});
  if (slot == 0 || slots::IsPlayerSlotOnline.Call(ctx, base, slot) == 0) return;
  // NetStageStartPlayers sets both bytes when a stage starts with the menu player online, and
  // SinglePlayerResultStep clears the second if that player is found offline during the mission. A
  // result therefore counts only if no such break was seen.
  if (const PlayerSlot& s = View<PlayerSlot>(base, slot); s.bytes0[1] == 0 || s.bytes0[2] == 0) return;
  auto& r = SessionControlAt(base, record);
  r.result_pending = 1;
  r.result_stage = slots::CurrentStage.Call(ctx, base);
  r.result_difficulty = slots::CurrentDifficulty.Call(ctx, base);
  static const rex::GuestFunctionSlot& completion_score = SlotNamed("ProfileCompletionScore");
  r.result_value = CallGuest(ctx, base, completion_score, {});
  const uint32_t stamp = slots::GetFrameStamp.Call(ctx, base);
  const float time = static_cast<float>(stamp) * LoadF32(base, kConst19B0) * LoadF32(base, kMissionTimeScaleB);
  // Toward zero, saturating at the 64-bit range; the low word is kept.
  int64_t whole;
  // Only NaN differs from itself, and it becomes 0. The limits are tested first because C++ leaves
  // the conversion of an out-of-range float undefined.
  if (!(time == time)) whole = 0;
  else if (time >= 9.2233720368547758e18f) whole = INT64_MAX;
  else if (time <= -9.2233720368547758e18f) whole = INT64_MIN;
  else whole = static_cast<int64_t>(time);
  // So 12.9 is kept as 12 and -1.5 as 0xFFFFFFFF, while a value held at the upper limit also
  // leaves 0xFFFFFFFF and one at the lower limit 0.
  r.result_time = static_cast<uint32_t>(whole);
}

// The session control record the stage start hands in is not read here.
TB_GUEST_SIGNED_FUNCTION(NetStageStartPlayers, uint32_t) {
  // Network games leave the two bytes alone, as their statistics go through MatchStatsStep.
  if (slots::IsNetworkGame.Call(ctx, base) != 0) return;
  static const rex::GuestFunctionSlot& menu_slot = SlotNamed("MenuPlayerSlot");
  const uint32_t slot = CallGuest(ctx, base, menu_slot, {});
  if (slot == 0 || slots::IsPlayerSlotOnline.Call(ctx, base, slot) == 0) return;
  PlayerSlot& s = View<PlayerSlot>(base, slot);
  s.bytes0[1] = 1;
  s.bytes0[2] = 1;
}

// Carries one result through a session of its own, a step per frame: create it, join the user,
// write once play_step is 2, then end and delete it when nothing is pending. Between these points
// it only runs the session's own step and waits.
TB_GUEST_FUNCTION(SinglePlayerResultStep) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t session = record + static_cast<uint32_t>(offsetof(SessionControlRecord, session));
  static const rex::GuestFunctionSlot& menu_slot = SlotNamed("MenuPlayerSlot");
  const uint32_t slot = CallGuest(ctx, base, menu_slot, {});
  const bool online = slot != 0 && slots::IsPlayerSlotOnline.Call(ctx, base, slot) != 0;
  if (slots::IsNetworkGame.Call(ctx, base) == 0 && slots::IsFrontEndStage.Call(ctx, base) == 0 &&
      slots::MissionCompleteFlag.Call(ctx, base) == 0 && slot != 0 && !online)
    View<PlayerSlot>(base, slot).bytes0[2] = 0;
  auto& r = SessionControlAt(base, record);
  // The outcome is collected before the code below may release the task.
  if (r.single_task != 0) slots::SessionTaskResultCollect.Call(ctx, base, static_cast<uint32_t>(r.single_task));
  // Going offline drops the result. It also means that a pending result implies a nonzero slot,
  // which the two branches below rely on when they read the user index.
  if (!online) r.result_pending = 0;
  const uint32_t state = r.session.state;
  if (state == kSessionNone && r.result_pending) {
    const uint32_t user = static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index);
    slots::UserSigninStateGet.Call(ctx, base, session, uint8_t{0});
    create_result_session(ctx, base, session, user);
  } else if (state == kSessionHosting && r.result_pending) {
    const uint32_t user = static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index);
    if (r.session.play_step == 0) {
      slots::SessionJoinLocal.Call(ctx, base, session, user, uint8_t{1});
      slots::SessionGameModeClear.Call(ctx, base, session, user);
      slots::SessionRecordFlagSet.Call(ctx, base, session);
    } else if (r.session.play_step == 2) {
      slots::PlayerSlotUserId.Call(ctx, base, slot);
      const uint64_t id = ctx.r3.u64;
      SetArguments(ctx, {record, 0, r.result_time, r.result_stage, r.result_difficulty, r.result_value});
      // As in write_start, the 64-bit id goes into its register after SetArguments has filled the
      // others.
      ctx.r4.u64 = id;
      slots::StatsWriteStartB.Call(ctx, base);
      // On 0 the result stays pending, and the write is tried again on the next frame.
      if (ctx.r3.u32 != 0) {
        Store8(base, slot, 1);
        r.result_pending = 0;
      }
    }
  } else if (state == kSessionHosting) {
    bool busy = false;
    // The session must outlast the write: while the task is pending it is neither ended nor
    // deleted.
    if (r.single_task != 0) {
      const uint32_t task_state = Load32(base, r.single_task + offsetof(RequestRecord, state));
      if (task_state == kRequestIdle || task_state == kRequestFailed) release_task(ctx, base, r.single_task);
      else if (task_state == kRequestPending) busy = true;
    }
    if (!busy) {
      // Ending and deleting fall on different frames: a session in play is ended first, and
      // deleted once its play_step is back at 0.
      if (r.session.play_step == 2) virtual_call(ctx, base, session, kSessionEndSlot, {session});
      else if (r.session.play_step == 0) virtual_call(ctx, base, session, kSessionDeleteSlot, {session});
    }
  }
  // Runs whatever was decided above, in network games too, since the session moves from state to
  // state through this step.
  virtual_call(ctx, base, session, kSessionStepSlot, {session});
}

TB_GUEST_SIGNED_FUNCTION(MatchStatsStep, uint32_t record) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return;
  auto& r = SessionControlAt(base, record);
  // The results are prepared once, when the lobby is in its end states and the scan is done;
  // results_prepared then keeps later frames from ranking the players again.
  if (slots::LobbyStateIs9To11.Call(ctx, base) != 0 && slots::LobbyEndScanDoneGet.Call(ctx, base) != 0 &&
      !r.results_prepared) {
    r.results_prepared = 1;
    slots::MatchResultsPrepare.Call(ctx, base, record);
  }
  const bool allowed =
      stats_allowed_property(ctx, base) || slots::NetSessionActiveGet.Call(ctx, base) != 0;
  if (allowed && r.results_prepared) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t state = slots::FindNetPlayerStateForPlayer.Call(ctx, base, i);
      if (state == 0 || Load8(base, state + netstats::kPending) == 0) continue;
      // The mark is cleared only when the write was taken up, so a refused one is tried again on
      // the next frame.
      if (write_start(ctx, base, record, Load32(base, state + netstats::kRank), Load32(base, state + netstats::kTeam),
                      Load64(base, state + netplayer::kUserId)) != 0)
        Store8(base, state + netstats::kPending, 0);
    }
    // The ids MatchResultsPrepare gathered are written with rank and team 0, and each is zeroed
    // once its write has started.
    for (auto& id : r.zero_ids) {
      if (id == 0) continue;
      if (write_start(ctx, base, record, 0, 0, id) != 0) id = 0;
    }
  }
  for (auto& task : r.match_tasks) {
    if (task == 0) continue;
    // The outcome must be collected before the release, which frees the task.
    slots::SessionTaskResultCollect.Call(ctx, base, static_cast<uint32_t>(task));
    if (task_finished(base, task)) release_task(ctx, base, task);
  }
}

TB_GUEST_SIGNED_FUNCTION(ResultKeySort, uint32_t, uint32_t array, int32_t first, int32_t last) {
  // An empty range or a single entry needs no sorting; the first argument is not used.
  if (first < last) sort_by_key(base, array, first, last);
}

TB_GUEST_SIGNED_FUNCTION(MatchResultsPrepare, uint32_t record) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  std::vector<uint32_t> players;
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    // Players past the limit are left out of the ranking and keep the rank and team they had.
    if (players.size() < kMaxRanked) players.push_back(o);
  });
  const uint32_t n = static_cast<uint32_t>(players.size());
  GuestFrame frame(ctx, 8 * kMaxRanked);
  const uint32_t entries = frame.locals();
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t setting = slots::NetPlayerSettingGet.Call(ctx, base, players[i]);
    static const rex::GuestFunctionSlot& player_score = SlotNamed("PlayerScore");
    // Each entry holds the score first and the object's address at +4, the layout ResultKeySort
    // expects.
    Store32(base, entries + 8 * i, CallGuest(ctx, base, player_score, {setting}));
    Store32(base, entries + 8 * i + 4, players[i]);
  }
  if (n > 1) slots::ResultKeySort.Call(ctx, base, 0u, entries, 0, static_cast<int32_t>(n - 1));
  if (type < 5) {
    // The best score gets the highest rank, equal scores share one, and each lower score takes one
    // off: 30, 20, 20, 10 among four players give 4, 3, 3, 2. Because the entries are sorted,
    // comparing with the one before is enough.
    uint32_t rank = n;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0 && LoadS32(base, entries + 8 * i) < LoadS32(base, entries + 8 * (i - 1))) --rank;
      const uint32_t object = Load32(base, entries + 8 * i + 4);
      Store32(base, object + netstats::kRank, rank);
      Store32(base, object + netstats::kTeam, slots::NetPlayerSettingGet.Call(ctx, base, object));
    }
  }
  const uint32_t info = slots::NetSessionInfoAddr.Call(ctx, base);
  // Without a session the member ids stay as they are; only the ranking above has been done.
  if (Load32(base, info + kSessionInfoState) == 0) return;
  auto& r = SessionControlAt(base, record);
  for (auto& id : r.zero_ids) id = 0;
  const uint32_t entries_in = slots::SessionMemberCountGet.Call(ctx, base, info);
  uint32_t next = 0;
  // Four words hold the members: any past them are not written.
  for (uint32_t e = 0; e < entries_in && next < kZeroIds; ++e) {
    // Entries whose byte is 0 are skipped and use up none of the id words.
    if ((slots::SessionEntryByteGet.Call(ctx, base, info, e) & 0xFF) == 0) continue;
    slots::SessionEntryIdGet.Call(ctx, base, info, e);
    // The id is 64 bits wide, so it is taken whole from r3.
    r.zero_ids[next++] = ctx.r3.u64;
  }
}

// front_end_step holds the lobby back while this answers 1. A session in any state but none
// counts, and so do writes under way and member ids whose write has not started.
TB_GUEST_SIGNED_FUNCTION(SessionWorkPending, uint32_t record) {
  auto& r = SessionControlAt(base, record);
  bool pending = r.session.state != kSessionNone;
  for (uint32_t task : r.match_tasks)
    if (task != 0 && Load32(base, task + offsetof(RequestRecord, state)) == kRequestPending) pending = true;
  if (r.single_task != 0 && Load32(base, r.single_task + offsetof(RequestRecord, state)) == kRequestPending)
    pending = true;
  for (uint64_t id : r.zero_ids)
    if (id != 0) pending = true;
  if (!pending) {
    // Work not yet started is looked for last: players still marked in a network game, an unsent
    // result otherwise.
    if (slots::IsNetworkGame.Call(ctx, base) != 0) pending = net_players_pending(ctx, base);
    else pending = r.result_pending != 0;
  }
  return pending ? 1 : 0;
}

TB_GUEST_FUNCTION(MatchStatsMarkAll) {
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != 2) return;
  // Only this console's players: their flags are the ones the write step clears.
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    // The condition is the one MatchStatsStep tests before writing. When it fails, an old mark is
    // cleared as well, so it can't keep SessionWorkPending at 1.
    const bool mark = slots::NetSessionActiveGet.Call(ctx, base) != 0 || stats_allowed_property(ctx, base);
    Store8(base, o + netstats::kPending, mark ? 1 : 0);
  });
}

// Serves one request at a time. With no task running it starts the next one, otherwise it polls
// the tasks and retires the request when one finishes.
TB_GUEST_SIGNED_FUNCTION(LeaderboardReadStep, uint32_t record) {
  auto& r = SessionControlAt(base, record);
  if (r.read_tasks[0] == 0 && r.read_tasks[1] == 0 && r.read_tasks[2] == 0) {
    // A time of 0 means nothing has been read yet, so the first request starts without waiting.
    // Later ones wait until more than kReadIntervalMs has passed since the last start.
    if (r.last_read_time != 0 && slots::NetTimeCachedGet.Call(ctx, base) - r.last_read_time <= kReadIntervalMs)
      return;
    // The move happens before the start, so current_slot names the request being read until its
    // task is done. The slot is tested again because the whole queue may be empty.
    if (r.read_slots[r.current_slot % kReadSlots] == 0) advance_to_request(r);
    if (r.read_slots[r.current_slot % kReadSlots] != 0)
      slots::LeaderboardReadStart.Call(ctx, base, record, r.current_slot % kReadSlots);
    return;
  }
  bool finished = false;
  for (auto& task : r.read_tasks) {
    if (task == 0) continue;
    // A task still pending is only polled; it is deleted on a later frame, once it no longer
    // reports itself pending.
    if (slots::StatsTaskIsPending.Call(ctx, base, static_cast<uint32_t>(task)) != 0) {
      virtual_call(ctx, base, task, kTaskPollSlot, {task});
      continue;
    }
    virtual_call(ctx, base, task, kTaskDeleteSlot, {task, 1});
    task = 0;
    finished = true;
  }
  if (!finished) return;
  auto& current = r.read_slots[r.current_slot % kReadSlots];
  // current_slot has not moved since the start, so this frees the request whose task has just
  // finished.
  if (current != 0) free_request(ctx, base, current);
  advance_to_request(r);
}

TB_GUEST_SIGNED_FUNCTION(LeaderboardReadStart, uint32_t arg1, uint32_t arg2) {
  const uint32_t record = arg1, index = arg2 % kReadSlots;
  auto& r = SessionControlAt(base, record);
  const uint32_t request_at = r.read_slots[index];
  if (request_at == 0) return;
  const auto& request = View<ReadRequest>(base, request_at);
  const uint32_t block = request.block;
  const uint32_t kind = View<LeaderboardReadBlock>(base, block).kind;
  // The kind indexes the size table, the constructor table and read_tasks, so it is checked before
  // any of them is used.
  if (kind >= kReadKinds) return;
  using ReadStart = SignedGuestSlot<GuestFn<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>>;
  static const ReadStart* const kStart[kReadKinds] = {
      &slots::StatsReadByUsersConstruct, &slots::StatsEnumByRankConstruct, &slots::StatsEnumByUserConstruct};
  const uint32_t task = slots::PoolAlloc.Call(ctx, base, kReadTaskBytes[kind], static_cast<uint32_t>(0));
  // If the pool has no room the request stays queued and last_read_time is unchanged, so the next
  // frame can try again.
  if (task == 0) return;
  kStart[kind]->Call(ctx, base, task, kStatsTitleId, slots::StatsTaskAlloc.guest_address(),
                     slots::StatsTaskRelease.guest_address());
  // Recorded before the start, so LeaderboardReadStep finds the task, polls it and deletes it.
  r.read_tasks[kind] = task;
  if (kind == 0) {
    bool accepted = false;
    for (uint32_t i = 0; i < request.id_count && request.ids != 0; ++i) {
      if (slots::StatsReadSetupD.Call(ctx, base, task, Load64(base, request.ids + 8 * i)) != 0) accepted = true;
    }
    // One accepted user is enough for a read. With none, the task is deleted without being started
    // and its word cleared, so the step doesn't take it for a running one.
    if (!accepted) {
      virtual_call(ctx, base, task, kTaskDeleteSlot, {task, 1});
      r.read_tasks[0] = 0;
      return;
    }
  } else {
    // The rows asked for, and the first rank or the user the page is around.
    auto& t = View<StatsTaskRecord>(base, task);
    t.id_count = request.count;
    if (kind == 1) Store32(base, task + kStatsPivot, request.start);
    else t.ids[0] = request.ids != 0 ? Load64(base, request.ids) : 0;  // the pivot user
  }
  // Entries: {column count, view, columns...}, back to back inside the block.
  const uint32_t entries = Load32(base, block);
  if (slots::StatsRequestReserve.Call(ctx, base, task, entries) != 0) {
    // The block opens with its entry count, so the entries begin at +4. With one entry of one
    // column, the column count is at +4, the view at +8 and the column at +12. The kind word marks
    // the end, and a count too large for the block stops there.
    uint32_t at = block + 4;
    const uint32_t end = block + kReadBlockKind;
    for (uint32_t e = 0; e < entries && at + 8 <= end; ++e) {
      const uint32_t columns = Load32(base, at), view = Load32(base, at + 4);
      at += 8;
      // A count of 0 adds the view as a whole; the column loop then has nothing to do.
      if (columns == 0) slots::StatsSpecViewAdd.Call(ctx, base, task, view);
      for (uint32_t c = 0; c < columns && at + 4 <= end; ++c, at += 4)
        slots::StatsSpecColumnAdd.Call(ctx, base, task, view, Load32(base, at));
    }
  }
  // The start comes last, when the users or rows and the views are all in the task.
  virtual_call(ctx, base, task, kTaskStartSlot, {task, request.context, request.slot});
  // The interval counts from the start of a read, so after one that outlasts it the next request
  // need not wait.
  r.last_read_time = slots::NetTimeCachedGet.Call(ctx, base);
}

// The player's support code reaches these through its interface.
const tb::UpperRoutineFill fill_session_control_get{tb::PlayerControlCallsUp().session_control_get, tb::slots::SessionControlGet};
// A namespace-scope object that is there for what its construction does; nothing else here uses
// its name.
const tb::UpperRoutineFill fill_match_result_collect{tb::PlayerControlCallsUp().match_result_collect,
                                                     tb::slots::MatchResultCollect};
