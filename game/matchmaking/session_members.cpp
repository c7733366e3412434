// The online session record's own operations: construction, its virtual
// operations, the match option setters, opening and closing, and the member
// list kept in step with the network players.
#include "matchmaking/matchmaking.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "game_pools/pools.h"
#include "players/player_identity.h"
#include "players/user_presence.h"
#include "net_transport/net_objects.h"
#include "net_records/net_player.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_state.h"
#include "rex/logging.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// Keeps an online session record in step with the game: it builds the record, forwards its virtual
// operations to the request routines, and holds a fixed table of members matched to the network
// players. Hosting and joining clear that table, then go out through the record's virtual slots.
// Each frame QosListenUpdate syncs members, runs the life-cycle driver and tries to start
// listening. Members are joined or left only while the record is open and the current session is
// hosting or joined through the system. Ending closes the record before it asks for the delete,
// because the leave requests need a live session.
constexpr uint32_t kPropertyGetSlot = 6;
constexpr uint32_t kTitleProperty = 0x10000001;
constexpr uint32_t kNameProperty = 0x10000002;
constexpr uint32_t kContextMode = 1, kContextA = 0, kContextB = 2, kContextFlag = 3;

// An id of 0 marks a free entry, and the sync and close loops skip such entries. The user index is
// -1 because 0 is a real index. Only the table changes here; no leave request is sent.
void clear_members(SessionRecord& r) {
  for (uint32_t i = 0; i < kSessionMembers; ++i) {
    r.member_ids[i] = 0;
    r.member_local[i] = 0;
    r.member_user[i] = -1;
  }
}

void clear_member(SessionRecord& r, uint32_t i) {
  r.member_ids[i] = 0;
  r.member_local[i] = 0;
  r.member_user[i] = -1;
}

void leave_remote(PPCContext& ctx, uint8_t* base, uint32_t record, uint64_t id) {
  slots::SessionLeaveRemote.Call(ctx, base, record, id);
}

// A local member leaves by user index, a remote one by 64-bit id. Both are read from the entry, so
// it is cleared only after the request has gone out.
void leave_member(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t i) {
  auto& r = SessionAt(base, record);
  if (r.member_local[i])
    slots::SessionLeaveLocal.Call(ctx, base, record, static_cast<uint32_t>(r.member_user[i]));
  else
    leave_remote(ctx, base, record, r.member_ids[i]);
  clear_member(r, i);
}

uint32_t current_session(PPCContext& ctx, uint8_t* base) { return slots::NetTitleWordGet.Call(ctx, base); }

// The state is read from the current session, while the system flag comes from the record passed
// in. With no current session the answer is false before address 0 could be viewed as a record. A
// key-only session is never live here, so it gets no member requests.
bool current_session_live(PPCContext& ctx, uint8_t* base, const SessionRecord& r) {
  const uint32_t current = current_session(ctx, base);
  if (current == 0) return false;
  const uint32_t state = View<SessionRecord>(base, current).state;
  return (state == kSessionHosting || state == kSessionJoined) && r.system_session;
}

// Goes through the record's virtual slot, not straight to the request, so SessionRecordContextSet
// can drop repeated game type and game mode values.
void context(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t user, uint32_t id, uint32_t value) {
  CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotUserContext), {record, user, id, value});
}

// Slot counts go to the private slots when the flag is set, else the public ones.
std::pair<uint32_t, uint32_t> split_slots(uint32_t count, bool private_flag) {
  // With a count of 16, a set flag gives {0, 16} and a clear one {16, 0}; the two never share the
  // count.
  return private_flag ? std::pair{0u, count} : std::pair{count, 0u};
}

}  // namespace

namespace tb {

// Ties host functions to the guest addresses found in the class's method table, so that virtual
// calls through SessionVirtual reach them. Table entries are 4-byte words, so slot 3 is read at
// kSessionRecordClass + 12. The settings-changing and settings-done slots both get the no-op.
void BindSessionRecordOperations(uint8_t* base) {
  const std::pair<uint32_t, PPCFunc*> kOperations[] = {
      {kSlotDelete, &ThroughSlot<slots::SessionRecordDelete>},
      {kSlotFrameStep, &ThroughSlot<slots::QosListenUpdate>},
      {kSlotCreate, &ThroughSlot<slots::SessionCreate>},
      {kSlotJoin, &ThroughSlot<slots::SessionRecordJoin>},
      {kSlotModify, &ThroughSlot<slots::SessionRecordModify>},
      {kSlotEnd, &ThroughSlot<slots::SessionEnd>},
      {kSlotUserProperty, &ThroughSlot<slots::SessionRecordUserPropertySet>},
      {kSlotUserContext, &ThroughSlot<slots::SessionRecordContextSet>},
      {kSlotSettingsChanging, &ThroughSlot<slots::SessionRecordNoOp>},
      {kSlotSettingsDone, &ThroughSlot<slots::SessionRecordNoOp>},
  };
  for (const auto& [slot, fn] : kOperations) BindIndirectEntry(base, Load32(base, kSessionRecordClass + 4 * slot), fn);
}

}  // namespace tb

// Works as the guest constructor and returns the record's address. Binding comes first, so the
// virtual operations are in place before the record can be used.
TB_GUEST_SIGNED_FUNCTION(SessionRecordInit, uint32_t record) {
  BindSessionRecordOperations(base);
  slots::SessionBaseInit.Call(ctx, base, record);
  auto& r = SessionAt(base, record);
  // Written after the base construction, so the record ends up with this class's method table
  // whatever the base left there.
  r.class_word = kSessionRecordClass;
  r.qos_listening = 0;
  r.listen_config = 0;
  r.listen_zero = 0;
  r.listen_ranked = 0;
  r.slot_count = 64;
  r.private_slots = 0;
  r.open = 0;
  r.sync_suspended = 0;
  r.game_type_known = 0;
  // The 0xFFFF values have no effect while the known flags are 0: SessionRecordContextSet compares
  // a stored value only once its flag is set.
  r.game_type = 0xFFFF;
  r.game_mode_known = 0;
  r.game_mode = 0xFFFF;
  clear_members(r);
  return record;
}

// Sets the class word back to this class, then lets the base teardown replace it with the base
// class's. The memory is not freed here.
TB_GUEST_SIGNED_FUNCTION(SessionRecordDestroy, uint32_t record) {
  Store32(base, record, kSessionRecordClass);
  slots::SessionObjectBaseDestroy.Call(ctx, base, record);
}

// Bit 0 of flags decides whether the memory is freed too: 1 destroys and frees, 0 only destroys.
// The address is returned either way, but after a free it must not be used as a record.
TB_GUEST_SIGNED_FUNCTION(SessionRecordDelete, uint32_t record, uint32_t flags) {
  slots::SessionRecordDestroy.Call(ctx, base, record);
  if (flags & 1) slots::GameFree.Call(ctx, base, record);
  return record;
}

// Passes all fifteen arguments on in order, the record being position 1. ArgumentAt fetches them
// by position because they don't all fit in registers.
TB_GUEST_FUNCTION(SessionRecordJoin) {
  const auto a = [&](unsigned position) { return ArgumentAt(ctx, base, position); };
  slots::SessionJoinTask.Call(ctx, base, a(1), a(2), a(3), a(4), a(5), a(6), a(7), a(8), a(9), a(10), a(11), a(12), a(13),
                              a(14), a(15));
}

// Takes the same fifteen positions as SessionRecordJoin but hands them to the routine that creates
// the session in one blocking step. They are all collected before the call, which sets up its own
// argument registers and stack.
TB_GUEST_FUNCTION(SessionRecordCreateFromInfo) {
  std::vector<uint32_t> args;
  for (unsigned i = 1; i <= 15; ++i) args.push_back(ArgumentAt(ctx, base, i));
  CallWithArguments(ctx, base, 0, &slots::SessionCreateNoKeyTask, args);
}

// The argument registers go on untouched, so nothing may be called before this that would change
// them.
TB_GUEST_FUNCTION(SessionRecordModify) { TB_CALL(SessionSettingsRequest); }

TB_GUEST_SIGNED_FUNCTION(SessionRecordUserPropertySet, uint32_t, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  slots::UserPropertySetTask.Call(ctx, base, 0u, arg2, arg3, arg4, arg5);
}

// Game type and game mode are remembered while hosting or joined, and a value that was already
// sent is not sent again. Setting mode 1 twice in a hosted session sends one request. Outside
// those states nothing is remembered and each call sends. Other ids go to LookupIdTable.
TB_GUEST_SIGNED_FUNCTION(SessionRecordContextSet, uint32_t record, uint32_t user, uint32_t id, uint32_t value) {
  if (id != kContextGameType && id != kContextGameMode) {
    slots::LookupIdTable.Call(ctx, base, user, id, value);
    return;
  }
  auto& r = SessionAt(base, record);
  bool changed = true;
  if (r.state == kSessionHosting || r.state == kSessionJoined) {
    uint8_t& known = id == kContextGameType ? r.game_type_known : r.game_mode_known;
    be<uint32_t>& stored = id == kContextGameType ? r.game_type : r.game_mode;
    if (known && stored == value) {
      changed = false;
    } else {
      known = 1;
      stored = value;
    }
  }
  if (changed) slots::UserContextSetTask.Call(ctx, base, record, user, id, value);
}

TB_GUEST_SIGNED_FUNCTION(SessionRecordNoOp) {}
TB_GUEST_SIGNED_FUNCTION(SessionRecordResumeSync, uint32_t record) { SessionAt(base, record).sync_suspended = 0; }

// For a system session with no online player slot found, the play step is zeroed along with the
// start flag. SessionDeleteTask waits for both to be clear, so a delete is then no longer held
// back. Otherwise only the start flag is reset and the play step stays.
TB_GUEST_SIGNED_FUNCTION(SessionRecordFlagClear, uint32_t record) {
  auto& r = SessionAt(base, record);
  if (r.system_session && slots::FindOnlinePlayerSlot.Call(ctx, base) == 0) {
    r.start_wanted = 0;
    r.play_step = 0;
    return;
  }
  slots::SessionRecordFlagReset.Call(ctx, base, record);
}

// Acts only when a and d are both above zero, or b and c are. Closing makes a live session's
// members leave; opening again restores the earlier flag. Sync is suspended first and stays so
// until SessionRecordResumeSync, so the members are not joined again at once. A record that was
// closed stays closed.
TB_GUEST_SIGNED_FUNCTION(SessionRecordReopen, uint32_t record, int32_t a, int32_t b, int32_t c, int32_t d) {
  if (!((a > 0 && d > 0) || (c > 0 && b > 0))) return;
  auto& r = SessionAt(base, record);
  const uint8_t was_open = r.open;
  r.sync_suspended = 1;
  slots::SessionSetOpen.Call(ctx, base, record, uint8_t{0});
  slots::SessionSetOpen.Call(ctx, base, record, was_open);
}

// Values out of range become 0 instead of being clamped: 6 stays 6, 7 gives 0. The value is
// unsigned, so a negative one arrives as a large number and gives 0 too.
TB_GUEST_SIGNED_FUNCTION(ContextValueCheck7, uint32_t value) { return value < 7 ? value : 0; }
TB_GUEST_SIGNED_FUNCTION(ContextValueCheck12, uint32_t value) { return value < 12 ? value : 0; }
TB_GUEST_SIGNED_FUNCTION(ContextValueCheck15, uint32_t value) { return value < 15 ? value : 0; }

TB_GUEST_SIGNED_FUNCTION(SessionOptionApplyA, uint32_t record, uint32_t user, uint32_t option) {
  const uint32_t value = slots::ContextValueCheck12.Call(ctx, base, option);
  context(ctx, base, record, user, kContextA, value);
}

TB_GUEST_SIGNED_FUNCTION(SessionOptionApplyB, uint32_t record, uint32_t user, uint32_t option) {
  const uint32_t value = slots::ContextValueCheck15.Call(ctx, base, option);
  context(ctx, base, record, user, kContextB, value);
}

TB_GUEST_SIGNED_FUNCTION(SessionOptionApplyFlag, uint32_t record, uint32_t user, uint8_t flag) {
  context(ctx, base, record, user, kContextFlag, flag != 0 ? 1 : 0);
}

// The context and the listen byte run opposite ways: ranked 1 writes context 0 and byte 1, ranked
// 0 writes context 1 and byte 0.
TB_GUEST_SIGNED_FUNCTION(SessionRankedSet, uint32_t arg1, uint32_t arg2, uint8_t arg3) {
  const uint32_t record = arg1, user = arg2, ranked = arg3;
  context(ctx, base, record, user, kContextGameType, ranked != 0 ? 0 : 1);
  slots::QosListenDataByteSet.Call(ctx, base, record, static_cast<uint8_t>(ranked));
}

TB_GUEST_SIGNED_FUNCTION(SessionGameModeClear, uint32_t record, uint32_t user) {
  context(ctx, base, record, user, kContextGameMode, 0);
  slots::QosListenDataByteSet.Call(ctx, base, record, uint8_t{0});
}

TB_GUEST_SIGNED_FUNCTION(SessionFixedPropertySetB, uint32_t record, uint32_t user, uint32_t value) {
  rex::GetLogger("net")->debug("Session property {:X} = {}", kTitleProperty, value);
  slots::SessionUserPropertySet.Call(ctx, base, record, user, kTitleProperty, value);
}

// Stores the byte at once but calls the network only if listening is already on; otherwise
// QosListenUpdate sends it with the rest of the data when listening starts.
TB_GUEST_SIGNED_FUNCTION(QosListenDataByteSet, uint32_t record, uint8_t byte) {
  auto& r = SessionAt(base, record);
  if (byte == r.listen_ranked) return;
  r.listen_ranked = byte;
  if (!r.qos_listening) return;
  const uint32_t id = record + static_cast<uint32_t>(offsetof(SessionRecord, info)), data = record + static_cast<uint32_t>(offsetof(SessionRecord, listen_config));
  if (CallGuest(ctx, base, slots::__imp__XNetQosListen, {id, data, 12, 0, 4}) != 0) {
    // If the new data is refused, listening is shut off and its flag cleared, which lets
    // QosListenUpdate start it afresh on a later frame.
    CallGuest(ctx, base, slots::__imp__XNetQosListen, {id, 0, 0, 0, 2});
    r.qos_listening = 0;
  }
}

// Starts a join: the slot figures are stored, the member table is emptied and the record is closed
// before the request goes out, so no members of an earlier session carry over. The fifteen
// arguments must keep the order SessionRecordJoin reads: thirteen passed through, then public and
// private slots. Only the low byte of private_word counts, so 0x100 means public.
TB_GUEST_SIGNED_FUNCTION(SessionSettingsApply, uint32_t record, uint32_t user, uint32_t id, uint32_t key, uint32_t host,
                         uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5, uint32_t s6,
                         uint32_t s7, uint32_t count, uint32_t private_word) {
  std::vector<uint32_t> args{record, user, id, key, host, s0, s1, s2, s3, s4, s5, s6, s7};
  const bool private_flag = (private_word & 0xFF) != 0;
  auto& r = SessionAt(base, record);
  r.slot_count = count;
  r.private_slots = private_flag;
  clear_members(r);
  r.open = 0;
  r.sync_suspended = 0;
  const auto [pub, priv] = split_slots(count, private_flag);
  args.push_back(pub);
  args.push_back(priv);
  CallWithArguments(ctx, base, SessionVirtual(base, record, kSlotJoin), nullptr, args);
}

// The four slot bytes and the private flag are the low bytes of their
// registers, as the guest reads them.
TB_GUEST_SIGNED_FUNCTION(SessionSlotConfigSet, uint32_t record, uint32_t b0_word, uint32_t b1_word, uint32_t b2_word,
                         uint32_t b3_word, uint32_t count, uint32_t private_word) {
  const uint32_t b0 = static_cast<uint8_t>(b0_word), b1 = static_cast<uint8_t>(b1_word);
  const uint32_t b2 = static_cast<uint8_t>(b2_word), b3 = static_cast<uint8_t>(b3_word);
  const bool private_flag = static_cast<uint8_t>(private_word) != 0;
  auto& r = SessionAt(base, record);
  r.private_slots = private_flag;
  r.slot_count = count;
  const auto [pub, priv] = split_slots(count, private_flag);
  // Unlike a join or a create, changing the slots leaves the member table and the open flag alone.
  CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotModify), {record, b0, b1, b2, b3, pub, priv});
}

// Opening only sets the flag; SessionMembersSync then joins the players on its next run. Closing
// sends a leave for each member, but only while the current session is live. Setting the same
// value again does nothing.
TB_GUEST_SIGNED_FUNCTION(SessionSetOpen, uint32_t record, uint8_t open) {
  auto& r = SessionAt(base, record);
  if (open == r.open) return;
  r.open = open;
  if (open != 0 || !current_session_live(ctx, base, r)) return;
  for (uint32_t i = 0; i < kSessionMembers; ++i)
    if (r.member_ids[i] != 0) leave_member(ctx, base, record, i);
}

// Takes the id in r3 and answers there too. The first match is kept while the walk runs on to its
// end; 0 means no player has the id.
TB_GUEST_FUNCTION(NetPlayerFindByXuid) {
  const uint64_t id = ctx.r3.u64;
  uint32_t found = 0;
  ForEachNetObject(ctx, base, 0, 2, [&](uint32_t player) {
    if (found == 0 && View<NetPlayer>(base, player).user_id.get() == id) found = player;
  });
  ctx.r3.u64 = found;
}

// Two passes: first drop members whose player has gone, then join players not yet in the table.
// The drops come first so that a freed slot can be filled in the same call. A local member is
// dropped as well when its player now has another user index, and is then joined again under the
// new one.
TB_GUEST_FUNCTION(SessionMembersSync) {
  const uint32_t record = ctx.r3.u32;
  auto& r = SessionAt(base, record);
  if (!r.open || r.sync_suspended || !current_session_live(ctx, base, r)) return;
  for (uint32_t i = 0; i < kSessionMembers; ++i) {
    const uint64_t id = r.member_ids[i];
    if (id == 0) continue;
    ctx.r3.u64 = id;
    TB_CALL(NetPlayerFindByXuid);
    const uint32_t player = ctx.r3.u32;
    if (player == 0 || (r.member_local[i] && View<NetPlayer>(base, player).user_word.get() !=
                                                  static_cast<uint32_t>(static_cast<int32_t>(r.member_user[i]))))
      leave_member(ctx, base, record, i);
  }
  std::vector<uint32_t> players;
  // The players are gathered before any join, so the join requests are not made from inside the
  // object walk.
  ForEachNetObject(ctx, base, 0, 2, [&](uint32_t player) { players.push_back(player); });
  for (uint32_t player : players) {
    const uint64_t id = View<NetPlayer>(base, player).user_id;
    if (id == 0) continue;
    bool present = false;
    for (uint32_t i = 0; i < kSessionMembers && !present; ++i) present = r.member_ids[i] == id;
    if (present) continue;
    const uint32_t slot = View<NetRecord>(base, player).object_id;
    // The player's object id is also its index in the member table, so it must be in range and the
    // entry free. A player that fails this is passed over and looked at again on the next sync.
    if (slot == kNoSessionSlot || slot >= kSessionMembers || r.member_ids[slot] != 0) continue;
    const uint32_t user = View<NetPlayer>(base, player).user_word;
    const bool local = slots::NetObjectIsLocal.Call(ctx, base, player) != 0;
    r.member_ids[slot] = id;
    r.member_local[slot] = local;
    r.member_user[slot] = static_cast<int32_t>(user);
    if (local) {
      slots::SessionJoinLocal.Call(ctx, base, record, user, r.private_slots);
    } else {
      slots::SessionJoinRemote.Call(ctx, base, record, id, r.private_slots);
    }
  }
}

// The hosting twin of SessionSettingsApply, without id, key and host. A mode of 0 makes the whole
// capacity public, any other makes it private: 12 with mode 1 passes 0 and 12. The request goes
// through the create slot to SessionCreate.
TB_GUEST_SIGNED_FUNCTION(SessionMembersReset, uint32_t record, uint32_t user, uint32_t f0, uint32_t f1, uint32_t f2,
                         uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7, uint32_t capacity,
                         uint32_t mode_word) {
  std::vector<uint32_t> args{record, user, f0, f1, f2, f3, f4, f5, f6, f7};
  const uint8_t mode = static_cast<uint8_t>(mode_word);
  auto& r = SessionAt(base, record);
  r.slot_count = capacity;
  r.private_slots = mode;
  clear_members(r);
  r.open = 0;
  r.sync_suspended = 0;
  args.push_back(mode == 0 ? capacity : 0);
  args.push_back(mode == 0 ? 0 : capacity);
  CallWithArguments(ctx, base, SessionVirtual(base, record, kSlotCreate), nullptr, args);
}

TB_GUEST_FUNCTION(SessionCreate) {
  const auto a = [&](unsigned position) { return ArgumentAt(ctx, base, position); };
  slots::SessionHostTask.Call(ctx, base, a(1), a(2), a(3), a(4), a(5), a(6), a(7), a(8), a(9), a(10), a(11), a(12));
}

// The order matters: listening stops and the members leave while the session still has its state
// and handle, and the delete request comes last.
TB_GUEST_SIGNED_FUNCTION(SessionEnd, uint32_t record) {
  auto& r = SessionAt(base, record);
  if (r.qos_listening) {
    if (r.state == kSessionHosting || r.state == kSessionJoined)
      CallGuest(ctx, base, slots::__imp__XNetQosListen, {record + static_cast<uint32_t>(offsetof(SessionRecord, info)), 0, 0, 0, 2});
    r.qos_listening = 0;
  }
  r.private_slots = 0;
  r.slot_count = 64;
  slots::SessionSetOpen.Call(ctx, base, record, uint8_t{0});
  CallGuest(ctx, base, slots::SessionMembersSync, {record});
  // Forgetting the sent values makes the next session send its game type and mode even when they
  // are unchanged.
  r.game_type_known = 0;
  r.game_mode_known = 0;
  slots::SessionDeleteRequest.Call(ctx, base, record);
}

// Packs the 16 bytes into four words, lowest byte first, and sends them as properties 0x10000002
// to 0x10000005. Bytes 41 42 43 44 hex become 0x44434241.
TB_GUEST_SIGNED_FUNCTION(SessionPropertiesApply, uint32_t record, uint32_t user, uint32_t name) {
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) value |= uint32_t{Load8(base, name + 4 * k + i)} << (8 * i);
    slots::SessionUserPropertySet.Call(ctx, base, record, user, kNameProperty + k, value);
  }
}

// Modes 0 to 6 pass and others, negatives included, become 0. The game mode context is then set to
// 1, where SessionGameModeClear sets it to 0.
TB_GUEST_SIGNED_FUNCTION(SessionOptionApplyMode, uint32_t record, uint32_t user, int32_t mode) {
  context(ctx, base, record, user, kContextMode, mode >= 0 && mode <= 6 ? static_cast<uint32_t>(mode) : 0);
  context(ctx, base, record, user, kContextGameMode, 1);
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueIs, uint32_t arg1, uint8_t arg2) {
  const uint32_t property = arg1, value = arg2;
  const uint32_t current = CallGuestAddress(ctx, base, SessionVirtual(base, property, kPropertyGetSlot), {property});
  // Only the low byte is compared, so a property of 0x105 matches 5.
  return (current & 0xFF) == value ? 1 : 0;
}

// The record is examined after the sync and the driver have run, so listening follows the state
// they leave behind. Only the current session listens.
TB_GUEST_SIGNED_FUNCTION(QosListenUpdate, uint32_t record) {
  CallGuest(ctx, base, slots::SessionMembersSync, {record});
  slots::SessionLifecycleDriver.Call(ctx, base, record);
  auto& r = SessionAt(base, record);
  if (r.qos_listening || current_session(ctx, base) != record) return;
  const bool system = r.system_session != 0;
  // A system session listens only on its host; a key-only session listens when joined as well.
  const bool allowed = system ? r.state == kSessionHosting : r.state == kSessionHosting || r.state == kSessionJoined;
  if (!allowed) return;
  r.listen_config = slots::NetConfigGet.Call(ctx, base);
  const uint32_t id = record + static_cast<uint32_t>(offsetof(SessionRecord, info)), data = record + static_cast<uint32_t>(offsetof(SessionRecord, listen_config));
  // The flag is set only on success, so a refused call is tried again on the next frame.
  if (CallGuest(ctx, base, slots::__imp__XNetQosListen, {id, data, 12, system ? 4096u : 16384u, 13}) == 0)
    r.qos_listening = 1;
}

// The players' code reaches this through its interface.
const tb::UpperRoutineFill fill_session_option_apply_a{tb::PlayersCallsUp().session_option_apply_a,
                                                       tb::slots::SessionOptionApplyA};
