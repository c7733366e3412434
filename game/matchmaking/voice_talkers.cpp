// The remote talkers the voice engine knows and the users' hear and send
// lists. When the talker list is full, a talker silent longer than two
// seconds makes room; received voice of a talker no local user hears never
// reaches the engine.
#include "consolelib/voice_engine.h"
#include "matchmaking/voice_talkers.h"
#include "net_transport/net_clock.h"

using namespace tb;

namespace {

// Zero until CreateVoiceEngine's create call fills the word in, and the list routines below take
// zero as a reason to do nothing.
uint32_t engine(const uint8_t* base) { return Load32(base, kVoiceEngine); }

// An engine operation with a 64-bit id as its first argument.
uint32_t engine_call(PPCContext& ctx, uint8_t* base, uint32_t offset, uint64_t id, std::initializer_list<uint32_t> rest) {
  // The engine's first word is the address of its routine table, so the word must be nonzero here:
  // offset 80, for example, reads the routine stored 80 bytes into that table.
  const uint32_t e = engine(base);
  const uint32_t routine = Load32(base, Load32(base, e) + offset);
  SetArguments(ctx, {e, 0});
  ctx.r4.u64 = id;
  // The remaining values go in r5 upwards, after the engine in r3 and the id in r4. For
  // set_priority that gives r5 = user and r6 = priority.
  unsigned r = 5;
  for (uint32_t v : rest) ctx.gpr(r++).u64 = v;
  // An empty table entry answers 0, the value VoiceLocalDataPoll takes as success; it zeroes its
  // packet count beforehand so that nothing is forwarded then.
  if (routine == 0) return 0;
  rex::CallIndirect(ctx, base, routine);
  return ctx.r3.u32;
}

bool list_contains(uint8_t* base, uint32_t list, uint32_t count, uint64_t id) {
  for (uint32_t i = 0; i < count; ++i)
    if (Load64(base, list + 8 * i) == id) return true;
  return false;
}

bool hears(uint8_t* base, uint32_t user, uint64_t id) {
  const auto& u = VoiceUser(base, user);
  // The stored count is capped by the shared capacity, which CreateVoiceEngine sets to 0 when a
  // hear list could not be allocated. The list address is then not read at all.
  return list_contains(base, u.hear, std::min<uint32_t>(u.hear_count, Load32(base, kVoiceHearCapacity)), id);
}

uint32_t talker_count(const uint8_t* base) {
  return std::min<uint32_t>(Load32(base, kVoiceTalkerCount), Load32(base, kVoiceTalkerCapacity));
}

uint32_t talker_at(const uint8_t* base, uint32_t i) { return Load32(base, kVoiceTalkers) + kVoiceTalkerBytes * i; }

uint32_t now_ms(PPCContext& ctx, uint8_t* base) { return slots::NetTimeElapsedMs.Call(ctx, base); }

void set_priority(PPCContext& ctx, uint8_t* base, uint64_t id, uint32_t user, uint32_t priority) {
  engine_call(ctx, base, kEnginePriority, id, {user, priority});
}

}  // namespace

// Appends without looking for the id, so callers search first, as VoiceTalkerFindOrAdd does. The
// result in r3 is the new index, or -1 when the list is full.
TB_GUEST_FUNCTION(VoiceTalkerAdd) {
  // Kept in a local because the clock and engine calls below reuse the argument registers.
  const uint64_t id = ctx.r3.u64;
  const uint32_t n = Load32(base, kVoiceTalkerCount);
  if (n >= Load32(base, kVoiceTalkerCapacity)) {
    ctx.r3.s64 = -1;
    return;
  }
  const uint32_t at = talker_at(base, n);
  View<VoiceTalker>(base, at).id = id;
  View<VoiceTalker>(base, at).heard_ms = now_ms(ctx, base);
  Store32(base, kVoiceTalkerCount, n + 1);
  GuestFrame frame(ctx, 8);
  const uint32_t mode = frame.locals();
  // The mode is copied to the guest stack because the engine is handed the address of a mode list
  // and its length, here 1.
  Store32(base, mode, Load32(base, kVoiceProcessingMode));
  engine_call(ctx, base, kEngineRegisterRemote, id, {0, 0, 0});
  engine_call(ctx, base, kEngineStartRemote, id, {mode, 1});
  // Every local user gets a priority for the new talker. This also picks up ids that
  // UserListIdAddB put on a hear list before the talker was known.
  for (uint32_t j = 0; j < kVoiceLocalUsers; ++j)
    set_priority(ctx, base, id, j, hears(base, j, id) ? kVoicePriorityHear : kVoicePriorityNever);
  // Set last, since the engine calls leave their own results in r3.
  ctx.r3.s64 = n;
}

// Undoes VoiceTalkerAdd in reverse order, stop before unregister. An index outside the list is
// ignored.
TB_GUEST_SIGNED_FUNCTION(VoiceTalkerRemoveAt, int32_t index) {
  const uint32_t n = talker_count(base);
  if (index < 0 || static_cast<uint32_t>(index) >= n) return;
  const uint32_t at = talker_at(base, static_cast<uint32_t>(index));
  const uint64_t id = Load64(base, at);
  GuestFrame frame(ctx, 8);
  const uint32_t mode = frame.locals();
  Store32(base, mode, Load32(base, kVoiceProcessingMode));
  engine_call(ctx, base, kEngineStopRemote, id, {mode, 1});
  engine_call(ctx, base, kEngineUnregisterRemote, id, {});
  // The last talker fills the gap, so an index held from before a removal may now name another
  // talker or none. Removing the last entry copies it onto itself, which memmove permits.
  std::memmove(rex::GuestToHost(base, at), rex::GuestToHost(base, talker_at(base, n - 1)), kVoiceTalkerBytes);
  Store32(base, kVoiceTalkerCount, n - 1);
}

TB_GUEST_FUNCTION(VoiceTalkerFindOrAdd) {
  const uint64_t id = ctx.r3.u64;
  const uint32_t n = talker_count(base);
  for (uint32_t i = 0; i < n; ++i)
    if (Load64(base, talker_at(base, i)) == id) {
      ctx.r3.s64 = i;
      return;
    }
  if (n >= Load32(base, kVoiceTalkerCapacity)) {
    const uint32_t now = now_ms(ctx, base);
    int32_t oldest = -1;
    uint32_t oldest_age = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Unsigned subtraction stays right when the millisecond clock wraps: heard at 0xFFFFFF00 and
      // now 500 gives an age of 756.
      const uint32_t age = now - View<VoiceTalker>(base, talker_at(base, i)).heard_ms;
      // The first talker is taken even at age 0, and on equal ages the lower index stays. Ages of
      // 1500, 2400 and 2400 pick index 1.
      if (oldest < 0 || age > oldest_age) {
        oldest = static_cast<int32_t>(i);
        oldest_age = age;
      }
    }
    // The limit is strict: a talker silent for exactly 2000 ms keeps its place.
    if (oldest >= 0 && oldest_age > kVoiceEvictMs)
      slots::VoiceTalkerRemoveAt.Call(ctx, base, static_cast<int32_t>(oldest));
    // Counted again because the removal may not have happened. With every talker recent, or a
    // capacity of 0, the new id is refused with -1.
    if (talker_count(base) >= Load32(base, kVoiceTalkerCapacity)) {
      ctx.r3.s64 = -1;
      return;
    }
  }
  // The clock and removal calls may have changed r3, so the id is put back. VoiceTalkerAdd then
  // leaves its index or -1 there, which is this routine's result as well.
  ctx.r3.u64 = id;
  slots::VoiceTalkerAdd.Call(ctx, base);
}

TB_GUEST_FUNCTION(VoiceChatDataSubmit) {
  const uint64_t id = ctx.r3.u64;
  const uint32_t data = ctx.r4.u32, size = ctx.r5.u32;
  if (engine(base) == 0) return;
  bool heard = false;
  // Tested before the talker lookup, so an id that nobody hears can neither take a slot nor push
  // out another talker.
  for (uint32_t j = 0; j < kVoiceLocalUsers && !heard; ++j) heard = hears(base, j, id);
  if (!heard) return;
  ctx.r3.u64 = id;
  slots::VoiceTalkerFindOrAdd.Call(ctx, base);
  const int32_t index = ctx.r3.s32;
  if (index < 0) return;
  // Refreshed on each accepted packet; this is the time the eviction in VoiceTalkerFindOrAdd
  // measures silence from.
  View<VoiceTalker>(base, talker_at(base, static_cast<uint32_t>(index))).heard_ms = now_ms(ctx, base);
  GuestFrame frame(ctx, 8);
  const uint32_t bytes = frame.locals();
  // The engine gets the address of the size, not the size itself.
  Store32(base, bytes, size);
  engine_call(ctx, base, kEngineSubmit, id, {data, bytes});
}

TB_GUEST_SIGNED_FUNCTION(VoiceHearListContains, uint32_t user, uint64_t arg2) {
  return engine(base) != 0 && user < kVoiceLocalUsers && hears(base, user, arg2) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(VoiceHearListRemove, uint32_t user, uint64_t id) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  const uint32_t n = std::min<uint32_t>(u.hear_count, Load32(base, kVoiceHearCapacity));
  uint32_t i = 0;
  while (i < n && Load64(base, u.hear + 8 * i) != id) ++i;
  if (i == n) return;
  // The last id moves into the gap, so the list does not keep its order. One match is enough
  // because UserListIdAddB refuses duplicates.
  Store64(base, u.hear + 8 * i, Load64(base, u.hear + 8 * (n - 1)));
  // Stored before the search for other listeners below, which would otherwise still count this
  // user.
  u.hear_count = n - 1;
  int32_t talker = -1;
  for (uint32_t t = 0; t < talker_count(base); ++t)
    if (Load64(base, talker_at(base, t)) == id) talker = static_cast<int32_t>(t);
  // An id the engine has no talker for needs only the list change.
  if (talker < 0) return;
  bool still = false;
  for (uint32_t j = 0; j < kVoiceLocalUsers; ++j) still = still || hears(base, j, id);
  // While another local user hears the talker, only this user's priority drops. After the last
  // listener goes, the talker's slot is freed.
  if (still) set_priority(ctx, base, id, user, kVoicePriorityNever);
  else slots::VoiceTalkerRemoveAt.Call(ctx, base, static_cast<int32_t>(talker));
}

TB_GUEST_SIGNED_FUNCTION(VoiceSendListAdd, uint32_t user, uint64_t id) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  const uint32_t n = std::min<uint32_t>(u.send_count, Load32(base, kVoiceSendCapacity));
  // A full list and an id already present both leave the list as it is. Keeping ids unique lets
  // UserListIdRemove stop at its first match.
  if (n >= Load32(base, kVoiceSendCapacity) || list_contains(base, u.send, n, id)) return;
  Store64(base, u.send + 8 * n, id);
  u.send_count = n + 1;
}

TB_GUEST_SIGNED_FUNCTION(UserListIdAddB, uint32_t user, uint64_t id) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  const uint32_t capacity = Load32(base, kVoiceHearCapacity);
  const uint32_t n = std::min<uint32_t>(u.hear_count, capacity);
  if (n >= capacity || list_contains(base, u.hear, n, id)) return;
  Store64(base, u.hear + 8 * n, id);
  u.hear_count = n + 1;
  // A talker not known yet is simply not found; VoiceTalkerAdd reads the hear list when it
  // arrives.
  for (uint32_t t = 0; t < talker_count(base); ++t)
    if (Load64(base, talker_at(base, t)) == id) {
      set_priority(ctx, base, id, user, kVoicePriorityHear);
      break;
    }
}

TB_GUEST_SIGNED_FUNCTION(UserListIdRemove, uint32_t user, uint64_t id) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  const uint32_t n = std::min<uint32_t>(u.send_count, Load32(base, kVoiceSendCapacity));
  for (uint32_t i = 0; i < n; ++i)
    if (Load64(base, u.send + 8 * i) == id) {
      // Filled from the end, as in the hear list, so positions given to UserListIdAtA shift after
      // a removal.
      Store64(base, u.send + 8 * i, Load64(base, u.send + 8 * (n - 1)));
      u.send_count = n - 1;
      return;
    }
}

TB_GUEST_SIGNED_FUNCTION(UserListIdAtA, uint32_t user, uint32_t position) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) {
    return 0;
  }
  const auto& u = VoiceUser(base, user);
  const uint32_t n = std::min<uint32_t>(u.send_count, Load32(base, kVoiceSendCapacity));
  // A position past the end also gives 0, which a caller cannot tell from a stored id of 0.
  return position < n ? Load64(base, u.send + 8 * position) : 0;
}

// The raw count, not capped by the capacity, and the user must be below kVoiceLocalUsers.
// UserListsClear caps it before reading the list.
TB_GUEST_SIGNED_FUNCTION(VoiceHearListCountGet, uint32_t arg1) { return VoiceUser(base, arg1).hear_count; }
TB_GUEST_SIGNED_FUNCTION(VoiceSendListCountGet, uint32_t arg1) { return VoiceUser(base, arg1).send_count; }

// Each removal takes the first id; a removal that takes nothing (no engine
// any more) ends the loop instead of spinning on a count that stays.
TB_GUEST_SIGNED_FUNCTION(UserListsClear, uint32_t user) {
  if (user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  auto sends = [&] { return slots::VoiceSendListCountGet.Call(ctx, base, user); };
  // Hides the helper of the same name within this routine and gives the count instead.
  auto hears = [&] { return slots::VoiceHearListCountGet.Call(ctx, base, user); };
  // Position 0 is refilled from the end each time, so a list of A, B, C is emptied in the order A,
  // C, B.
  for (uint32_t before = sends(); before > 0; before = sends()) {
    slots::UserListIdAtA.Call(ctx, base, user, 0u);
    const uint64_t first = ctx.r3.u64;
    slots::UserListIdRemove.Call(ctx, base, user, first);
    if (sends() >= before) break;
  }
  for (uint32_t before = hears(); before > 0; before = hears()) {
    const uint32_t n = std::min<uint32_t>(before, Load32(base, kVoiceHearCapacity));
    // With a capacity of 0 the list may have no memory behind it, so its first id must not be
    // read.
    if (n == 0) break;
    SetArguments(ctx, {user, 0});
    ctx.r4.u64 = Load64(base, u.hear);
    // Goes through the full hear removal, so talkers that no local user hears any more are dropped
    // from the engine too.
    slots::UserListIdRemoveB.Call(ctx, base);
    if (hears() >= before) break;
  }
}

TB_GUEST_SIGNED_FUNCTION(VoiceLocalTalkerRegister, uint32_t user) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  // A repeated call does nothing, so the engine sees one registration until UserListEntryUpdate
  // clears the byte.
  if (u.registered) return;
  u.registered = 1;
  GuestFrame frame(ctx, 8);
  const uint32_t mode = frame.locals();
  Store32(base, mode, Load32(base, kVoiceProcessingMode));
  engine_call(ctx, base, kEngineRegisterLocal, user, {});
  engine_call(ctx, base, kEngineStartLocal, user, {mode, 1});
  // Talkers added earlier get their priority for this user set again from the hear list.
  for (uint32_t t = 0; t < talker_count(base); ++t) {
    const uint64_t id = Load64(base, talker_at(base, t));
    set_priority(ctx, base, id, user, hears(base, user, id) ? kVoicePriorityHear : kVoicePriorityNever);
  }
}

TB_GUEST_SIGNED_FUNCTION(VoiceUserRegisteredGet, uint32_t user) {
  return user < kVoiceLocalUsers ? VoiceUser(base, user).registered : 0;
}

// The registration undone in reverse: processing stopped, then the talker.
TB_GUEST_SIGNED_FUNCTION(UserListEntryUpdate, uint32_t user) {
  if (engine(base) == 0 || user >= kVoiceLocalUsers) return;
  auto& u = VoiceUser(base, user);
  if (!u.registered) return;
  u.registered = 0;
  GuestFrame frame(ctx, 8);
  const uint32_t mode = frame.locals();
  Store32(base, mode, Load32(base, kVoiceProcessingMode));
  engine_call(ctx, base, kEngineStopLocal, user, {mode, 1});
  engine_call(ctx, base, kEngineUnregisterLocal, user, {});
}

// The engine's packets of each registered user go to the send callback here,
// on the game's thread inside the network frame, since the callback queues
// messages on the transport's connections.
TB_GUEST_SIGNED_FUNCTION(VoiceLocalDataPoll) {
  if (engine(base) == 0) return;
  const uint32_t callback = Load32(base, kVoiceSendCallback);
  GuestFrame frame(ctx, kVoiceLocalDataBytes + 16);
  // The frame holds 100 bytes of packets, the size word at +100 and the packet count at +104.
  const uint32_t buffer = frame.locals(), size_at = buffer + kVoiceLocalDataBytes, count_at = size_at + 4;
  for (uint32_t j = 0; j < kVoiceLocalUsers; ++j) {
    const auto& u = VoiceUser(base, j);
    if (!u.registered) continue;
    // Both words are set again for each user, since the engine gets their addresses and may have
    // changed them for the user before.
    Store32(base, size_at, kVoiceLocalDataBytes);
    Store32(base, count_at, 0);
    if (engine_call(ctx, base, kEngineLocalData, j, {buffer, size_at, count_at}) != 0) continue;
    const uint32_t sends = std::min<uint32_t>(u.send_count, Load32(base, kVoiceSendCapacity));
    // Checked after the engine call, so the engine is asked for a registered user's data even when
    // there is nobody to send it to.
    if (sends == 0 || callback == 0) continue;
    // Never more packets than the buffer holds, whatever the engine says.
    const uint32_t packets = std::min<uint32_t>(Load32(base, count_at), kVoiceLocalDataBytes / kVoiceLocalPacketBytes);
    for (uint32_t k = 0; k < packets; ++k)
      CallRoutine(ctx, base, callback, {j, sends, u.send, buffer + kVoiceLocalPacketBytes * k, kVoiceLocalPacketBytes});
  }
}

// Storing 0 stops VoiceLocalDataPoll from forwarding packets.
TB_GUEST_SIGNED_FUNCTION(VoiceWordSet, uint32_t arg1) { Store32(base, kVoiceSendCallback, arg1); }
TB_GUEST_SIGNED_FUNCTION(VoiceWordGet) { return Load32(base, kVoiceThread); }

TB_GUEST_SIGNED_FUNCTION(CreateVoiceEngine, uint32_t send, uint32_t hear, uint32_t talkers, uint32_t allocate,
                         uint32_t release) {
  Store32(base, kVoiceSendCapacity, send);
  Store32(base, kVoiceHearCapacity, hear);
  Store32(base, kVoiceTalkerCapacity, talkers);
  Store32(base, kVoiceAllocate, allocate);
  Store32(base, kVoiceFree, release);
  // A list that could not be allocated holds nothing: its capacity is 0.
  auto list = [&](uint32_t bytes) { return bytes != 0 ? CallRoutine(ctx, base, allocate, {bytes}) : 0u; };
  for (uint32_t j = 0; j < kVoiceLocalUsers; ++j) {
    auto& u = VoiceUser(base, j);
    u.send_count = 0;
    u.send = list(8 * send);
    u.hear_count = 0;
    u.hear = list(8 * hear);
    u.registered = 0;
    u.spare = 0;
    // The capacity is shared by all four users, so one failed allocation turns this kind of list
    // off for everyone.
    if (u.send == 0) Store32(base, kVoiceSendCapacity, 0);
    if (u.hear == 0) Store32(base, kVoiceHearCapacity, 0);
  }
  Store32(base, kVoiceTalkers, list(kVoiceTalkerBytes * talkers));
  if (Load32(base, kVoiceTalkers) == 0) Store32(base, kVoiceTalkerCapacity, 0);
  Store32(base, kVoiceTalkerCount, 0);
  GuestFrame frame(ctx, 64);
  // The set-up block takes the first 24 bytes and the mode list starts at +48, so the two do not
  // overlap in the 64 bytes.
  const uint32_t block = frame.locals(), modes = block + 48;
  std::memset(rex::GuestToHost(base, block), 0, 64);
  // The local list's second value is a game-data word whose place is not
  // known here, so 0 stands in for it; the engine reads neither value of the
  // list, and the remote list holds only the first.
  Store32(base, modes, Load32(base, kVoiceProcessingMode));
  Store32(base, modes + 4, 0);
  auto& setup = View<VoiceEngineSetup>(base, block);
  setup.talkers = talkers;
  setup.local_users = kVoiceLocalUsers;
  setup.local_modes = modes;
  setup.local_mode_count = 2;
  setup.remote_modes = modes;
  setup.remote_mode_count = 1;
  // Cleared before the create call gets the addresses of both words. If it stores no engine, the
  // routines that test for one keep returning early.
  Store32(base, kVoiceEngine, 0);
  Store32(base, kVoiceThread, 0);
  CallGuest(ctx, base, slots::VoiceEngineCreate, {block, kVoiceThread, kVoiceEngine});
}
