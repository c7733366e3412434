// Hosting and joining: the lobby start of a host, the join start of a
// client, a late local player's admission on the host, and the hosting
// set-up that opens the sockets and the system session. A start without a
// player slot, or a join without a free peer record, ends with event 2 and
// the teardown instead of running on half made.
#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "matchmaking/upper_calls.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_records/net_object_records.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "lobby_control/upper_calls.h"
#include "net_core/game_session.h"
#include "net_core/peer_records.h"
#include "net_core/upper_calls.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_session/transport_classes.h"
#include "net_session/hosting.h"
#include "net_session/join_messages.h"
#include "rex/logging.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

// Starts a console as host or as client and builds the system session behind it. LobbyHostStart
// readies the local peer and its players, sets mode 1 and runs host_session_setup;
// SessionJoinStart joins a given session, opens a connection, sets mode 2 and reserves a peer
// record for the host. BecomeHost reuses the same set-up during a migration, on the session record
// that is not in use. PeerJoinAccept admits a late local player and announces it to the peers, and
// SessionOptionsRefresh writes changed lobby options to the live session. They share the net state
// block, the current session record pointer and the lobby manager's options.
constexpr uint32_t kOptionFlagA = 540, kRankedOption = 1044, kOptionByteC = 1172;
// These, like the offsets above, are byte distances from the lobby manager to a property object
// inside it; option adds them to the manager's address.
constexpr uint32_t kOptionValueD = 652, kGameModeOption = 708, kOptionValueE = 764;
// Some code reaches these fields by constant offset and this code by struct member. A layout
// change that separates the two stops the build here instead of writing to the wrong guest
// address.
static_assert(offsetof(NetRecord, self_kind) == kNetObjectStateWord && offsetof(NetPlayer, joined_active) == kNetPlayerJoinedActive);
constexpr uint32_t kStartFailedEvent = 2;

// Reads through the property's own virtual value call and gives 0 when there is no lobby manager,
// so an absent manager looks like an option that is off. Callers keep the low byte only.
uint32_t option(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t l = Load32(base, kLobbyManagerInstance);
  return l != 0 ? CallVirtual(ctx, base, l + offset, kPropertyValueSlot) : 0;
}

void option_set_true(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t l = Load32(base, kLobbyManagerInstance);
  if (l != 0) slots::PropertySetBool.Call(ctx, base, l + offset, static_cast<uint32_t>(1));
}

// The object's first word is the address of its method table, and entries are 4 bytes wide, so the
// setter's address is loaded from table + 4 * slot. The object itself goes in as the first
// argument.
void set_object_id(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t id) {
  CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectIdSetterSlot), {object, id});
}

void flag_operation(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t value) {
  CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectFlagSlot), {object, value});
}

// What a match starts from: the first two respawn values at D2, the third
// (the replicated amount) at D1, the respawn flag, the respawn word and the
// three per-life flag bytes clear.
void match_fields_start(uint8_t* base, uint32_t o) {
  auto& r = NetRecordAt(base, o);
  const float d2 = ImageFloat(base, kRecordDefaultD2);
  r.respawn[0] = d2;
  r.respawn[1] = d2;
  r.respawn[2] = ImageFloat(base, kRecordDefaultD1);
  r.respawn_flag = 0;
  View<NetPlayer>(base, o).respawn_word = 0;
  for (uint32_t at : {kUserGone, kSpawnPending, kSpawnPending + 1}) Store8(base, o + at, 0);
}

// Undoes nothing itself: it raises the event and sets the pending flag, and callers must return at
// once so that the half-made start goes no further.
void fail_start(PPCContext& ctx, uint8_t* base, const char* why) {
  rex::GetLogger("net")->warn("Network start stopped: {}", why);
  slots::NetEventFlagSet.Call(ctx, base, kStartFailedEvent);
  slots::NetPendingFlagSet.Call(ctx, base);
}

// The local player's object of a player slot, with its narrowed name.
uint32_t local_player(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t user) {
  // The name buffer lives on the guest stack because the guest routines take a guest address. It
  // is given back when the frame goes out of scope, so name must not be kept after the return.
  GuestFrame frame(ctx, kNetPlayerNameBytes);
  const uint32_t name = frame.locals();
  Store8(base, name, 0);
  slots::NarrowNameCopy.Call(ctx, base, static_cast<uint32_t>(slots::PlayerSlotField1276.Call(ctx, base, slot)), name,
                             kNetPlayerNameBytes);
  // The last byte is forced to 0 after the copy, so a name that fills the buffer is cut to
  // kNetPlayerNameBytes - 1 characters and still ends.
  Store8(base, name + kNetPlayerNameBytes - 1, 0);
  slots::PlayerSlotUserId.Call(ctx, base, slot);
  // The user id needs all 64 bits of r3 and has to be taken before the next guest call puts its
  // own result there.
  const uint64_t user_id = ctx.r3.u64;
  const uint32_t online = slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF;
  return slots::NetPlayerNumberAssign.Call(ctx, base, static_cast<int32_t>(user), user_id, static_cast<uint8_t>(online),
                                           name);
}

// Collects the children of the local peer before any of them is changed, so callers can assign ids
// and flags without a list iterator open in guest memory.
std::vector<uint32_t> local_players(PPCContext& ctx, uint8_t* base, uint32_t local) {
  std::vector<uint32_t> out;
  GuestFrame frame(ctx, sizeof(ChildListIterator));
  for (uint32_t o = slots::ListIterBegin.Call(ctx, base, frame.locals(), local); o != 0;
       o = slots::ListIterNext.Call(ctx, base, frame.locals()))
    out.push_back(o);
  return out;
}

void announce(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t except) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    // Skips the excepted peer, peers with flag_a clear and peers without a connection. The sign
    // test has to come before the cast below, which would turn -1 into 4294967295.
    if (peer == except || Peer(base, peer).flag_a == 0 || Peer(base, peer).connection < 0) return;
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerAnnounceMessage)));
    // Each peer gets a message of its own. When the pool is empty that peer is passed over, and
    // the walk goes on to the next.
    if (m == 0) return;
    slots::PlayerAnnounceMessageInit.Call(ctx, base, m, object, uint8_t{0});
    slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

void host_session_setup(PPCContext& ctx, uint8_t* base, uint32_t system_link, uint32_t open) {
  NetStateBlock& s = NetState(base);
  s.system_link = system_link;
  // Stays 0 on a system link and when no online slot is found; the full online path fills it in at
  // its end.
  s.host_user_id = 0;
  slots::OpenDatagramSocket.Call(ctx, base);
  const uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  // A system link session also needs the broadcast socket, and is created only when a primary
  // player slot exists and the title address is known. It is never ranked, so that option is
  // cleared before leaving.
  if (system_link != 0) {
    slots::OpenBroadcastSocket.Call(ctx, base);
    const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
    if (slot != 0 && NetState(base).title_address_known == 1)
      slots::SessionCreateForHost.Call(ctx, base, record, 0,
                                       kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)});
    const uint32_t l = Load32(base, kLobbyManagerInstance);
    if (l != 0) slots::PropertySetBool.Call(ctx, base, l + kRankedOption, static_cast<uint32_t>(0));
    return;
  }
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  if (slot == 0) return;
  const uint32_t user = Load32(base, slot + uint32_t{offsetof(PlayerSlot, user_index)});
  // Has to come before the option is read back further down, so that both the flag and the member
  // reset see the new value.
  if (slots::PlayerSlotOnlineFlag.Call(ctx, base) & 0xFF) option_set_true(ctx, base, kOptionFlagA);
  slots::SessionFixedPropertySetB.Call(ctx, base, record, user, static_cast<uint32_t>(NetState(base).config));
  {
    // The inner scope gives the name's stack space back before the option calls that follow.
    GuestFrame frame(ctx, kNetPlayerNameBytes);
    Store8(base, frame.locals(), 0);
    slots::NarrowNameCopy.Call(ctx, base, static_cast<uint32_t>(slots::PlayerSlotField1276.Call(ctx, base, slot)),
                               frame.locals(), kNetPlayerNameBytes);
    slots::SessionPropertiesApply.Call(ctx, base, record, user, frame.locals());
  }
  // Read once, so the users' context, the written context and the member reset below all agree on
  // whether the session is ranked.
  const uint32_t ranked = option(ctx, base, kRankedOption) & 0xFF;
  CallGuest(ctx, base, slots::SessionUsersContextSet, {record, ranked});
  slots::SessionOptionApplyMode.Call(ctx, base, record, user,
                                     static_cast<int32_t>(option(ctx, base, kGameModeOption) & 0xFF));
  CallGuest(ctx, base, slots::SessionContextWrite, {record, user, ranked});
  slots::SessionOptionApplyA.Call(ctx, base, record, user, option(ctx, base, kOptionValueD) & 0xFF);
  slots::SessionOptionApplyB.Call(ctx, base, record, user, option(ctx, base, kOptionValueE) & 0xFF);
  const uint32_t flag_a = option(ctx, base, kOptionFlagA) & 0xFF;
  slots::SessionOptionApplyFlag.Call(ctx, base, record, user, static_cast<uint8_t>(flag_a));
  // The run 1, 1, 1, ranked as 0 or 1, 1, 0, 0, 0 is the same one that a joining console passes to
  // SessionSettingsApply. The slot count comes from the option here, while the joiner passes 64.
  slots::SessionMembersReset.Call(ctx, base, record, user, 1u, 1u, 1u, ranked != 0 ? 1u : 0u, 1u, 0u, 0u, 0u,
                                  option(ctx, base, kOptionByteC) & 0xFF, flag_a);
  // A fresh host passes 1 and is open from the start. BecomeHost passes 0, and MigrationCommit
  // opens the session once the change has held.
  slots::SessionSetOpen.Call(ctx, base, record, static_cast<uint8_t>(open));
  slots::PlayerSlotUserId.Call(ctx, base, slot);
  NetState(base).host_user_id = ctx.r3.u64;
}

void lobby_host_start(PPCContext& ctx, uint8_t* base, uint32_t system_link, uint32_t user) {
  if (NetState(base).mode != 0) slots::NetSessionReset.Call(ctx, base);
  // Stored after the reset and ahead of the calls below, although host_session_setup writes the
  // same value again near the end.
  NetState(base).system_link = system_link;
  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
  // Tested before the peer is activated and before mode becomes 1, so a refused start has not
  // begun to act as host.
  if (slot == 0 || local == 0) return fail_start(ctx, base, "no player slot for the host");
  local_player(ctx, base, slot, user);
  slots::PeerActivate.Call(ctx, base, local, slots::FreePeerIdFirst.Call(ctx, base));
  slots::LocalUsersJoinCheck.Call(ctx, base, 1u);
  for (uint32_t o : local_players(ctx, base, local)) {
    // Only objects still carrying the invalid id get a new one. An object that already has an id
    // keeps it.
    if (View<NetRecord>(base, o).object_id == Load32(base, kInvalidIdWord))
      set_object_id(ctx, base, o, slots::TrackedIdFirstGet.Call(ctx, base));
    View<NetPlayer>(base, o).joined_active = 0;
  }
  NetState(base).host_migration = 0;
  slots::TimeSyncReset.Call(ctx, base);
  TB_CALL(OrderHistoryReset);
  slots::LobbyHandlersRun.Call(ctx, base);
  slots::LobbyModeEnter.Call(ctx, base);
  // Marks the local peer with 1 in three places; session_join_start runs the same three steps with
  // 0.
  slots::PeerFlagSet.Call(ctx, base, local, uint8_t{1});
  Peer(base, local).flag_b = 1;
  slots::PeerFlagSetAndNotify.Call(ctx, base, local, uint8_t{1});
  for (uint32_t o : local_players(ctx, base, local)) {
    flag_operation(ctx, base, o, 1);
    // Kind 2 is set before the id is assigned, the same order peer_join_accept uses. A client's
    // players get kind 0 and no id here.
    View<NetRecord>(base, o).self_kind = 2;
    slots::NetObjectAssignId.Call(ctx, base, o);
    match_fields_start(base, o);
  }
  NetState(base).mode = 1;
  slots::LobbyManagerSetActive.Call(ctx, base, local, uint8_t{1});
  // BecomeHost compares the current record with connect to tell whether it is in use, so the two
  // must name the same record once hosting has begun.
  NetState(base).connect = Load32(base, kCurrentSessionRecordPtr);
  host_session_setup(ctx, base, system_link, 1);
  // Fills the 8 bytes of join_nonce with random data, so each host start has its own value. The
  // call takes the guest address of the field, not a host pointer.
  CallGuest(ctx, base, slots::__imp__XNetRandom, {kNetStateBlock + uint32_t{offsetof(NetStateBlock, join_nonce)}, 8});
}

void session_join_start(PPCContext& ctx, uint8_t* base, uint32_t session_id, uint32_t key, uint32_t host_address,
                        uint32_t host_config, uint32_t system_link) {
  if (NetState(base).mode != 0) slots::NetSessionReset.Call(ctx, base);
  const uint32_t ours = NetState(base).config;
  // Both consoles must run the same config value. With ours at 5, a host at 4 raises event 11 and
  // a host at 6 raises event 12. The test precedes any work on the session record, but an earlier
  // session has already been reset by then.
  if (host_config != ours) {
    NetState(base).event_flags[host_config < ours ? 11 : 12] = 1;
    return;
  }
  const uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  if (system_link != 0) {
    slots::SessionJoinLinkTask.Call(ctx, base, record, session_id, key, host_address);
  } else if (const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base)) {
    const uint32_t user = Load32(base, slot + uint32_t{offsetof(PlayerSlot, user_index)});
    const uint32_t ranked = option(ctx, base, kRankedOption) & 0xFF;
    CallGuest(ctx, base, slots::SessionUsersContextSet, {record, ranked});
    CallVirtual(ctx, base, record, 4 * kSlotUserContext, {user, kContextGameMode, 1});
    // Settings 4 to 8, then 64 public slots and no private one.
    slots::SessionSettingsApply.Call(ctx, base, record, user, session_id, key, host_address, 1u, 1u, 1u,
                                     ranked != 0 ? 1u : 0u, 1u, 0u, 0u, 0u, 64u, 0u);
    slots::SessionSetOpen.Call(ctx, base, record, uint8_t{1});
  }
  NetState(base).connect = record;
  NetState(base).host_user_id = 0;
  const uint32_t state = record != 0 ? View<SessionRecord>(base, record).state.get() : 0;
  // Catches every way the session part can fail, including no online slot or no record, which
  // counts as state 0. Only states 3 and 4 go on to open a connection.
  if (state != 3 && state != 4) {
    slots::NetSessionReset.Call(ctx, base);
    return;
  }
  NetState(base).system_link = system_link;
  const int32_t c = slots::ConnectionOpen.Call(ctx, base);
  if (c < 0) return;
  auto& cs = View<ConnectionSlot>(base, slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(c)));
  // The slot is wiped before SlotAllocate ties the host's peer record to it, so nothing from an
  // earlier connection is taken for the host's.
  cs.peer = 0;
  for (auto& w : cs.words) w = 0;
  cs.close_request = 0;
  cs.address_text[0] = 0;
  NetState(base).mode = 2;
  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  slots::LobbyManagerSetActive.Call(ctx, base, local, uint8_t{0});
  slots::PeerFlagSet.Call(ctx, base, local, uint8_t{0});
  Peer(base, local).flag_b = 0;
  slots::PeerFlagSetAndNotify.Call(ctx, base, local, uint8_t{0});
  NetState(base).host_migration = 0;
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  if (slot != 0) local_player(ctx, base, slot, 0);
  const uint32_t host = slots::SlotAllocate.Call(ctx, base, uint8_t{0}, static_cast<int32_t>(c));
  // At this point mode is 2 and the connection is open, unlike the host's failure, which comes
  // ahead of both. The pending flag has to lead to a teardown of that as well.
  if (host == 0) return fail_start(ctx, base, "no free peer record for the host");
  Peer(base, host).live_state = kPeerLive;
  // The local record was made inactive above and the host's takes its place, so the lobby manager
  // follows the remote host from here on.
  slots::LobbyManagerSetActive.Call(ctx, base, host, uint8_t{1});
  slots::SlotListLinkAlias.Call(ctx, base, host);
  slots::LocalUsersJoinCheck.Call(ctx, base, 0u);
  for (uint32_t o : local_players(ctx, base, local)) {
    flag_operation(ctx, base, o, 0);
    match_fields_start(base, o);
    View<NetRecord>(base, o).self_kind = 0;
    View<NetPlayer>(base, o).joined_active = 0;
  }
  slots::LobbyHandlersNotify.Call(ctx, base);
  slots::TimeSyncReset.Call(ctx, base);
  TB_CALL(OrderHistoryReset);
  slots::LobbyHandlersRun.Call(ctx, base);
  slots::LobbyModeEnter.Call(ctx, base);
  NetState(base).join_refused = 0;
  // The state is read afresh, and the request goes out now only if it is 4; in state 3 no request
  // is sent from here. The record cannot be 0, since that would have ended the join at the state
  // test.
  if (View<SessionRecord>(base, record).state.get() == 4) CallGuest(ctx, base, slots::JoinRequestSend, {});
}

uint32_t peer_join_accept(PPCContext& ctx, uint8_t* base, uint32_t user, uint64_t user_id, uint32_t online,
                          uint32_t name) {
  // The first refusal that applies picks the event: a closed session that is also full raises 7
  // and not 1. A user who already has a player object is refused without an event of its own.
  bool ok = true;
  if ((slots::SessionStateBelow3Test.Call(ctx, base, kGameSessionRecord) & 0xFF) == 0) {
    slots::UserEventFlagSet.Call(ctx, base, user, 7u);
    ok = false;
  }
  if (ok && (slots::LobbyHasRoom.Call(ctx, base, 1u) & 0xFF) == 0) {
    slots::UserEventFlagSet.Call(ctx, base, user, 1u);
    ok = false;
  }
  if (slots::NetObjectFindByUserWord.Call(ctx, base, user) != 0) ok = false;
  if (!ok) return 0;
  const uint32_t o = slots::NetPlayerNumberAssign.Call(ctx, base, static_cast<int32_t>(user), user_id,
                                                       static_cast<uint8_t>(online), name);
  // No player number was left to give, so the caller gets 0, the same answer as for a refusal.
  if (o == 0) return 0;
  set_object_id(ctx, base, o, slots::TrackedIdFirstGet.Call(ctx, base));
  View<NetRecord>(base, o).self_kind = 2;
  slots::NetObjectAssignId.Call(ctx, base, o);
  // A player admitted while the net state is active starts with 1, while those present at the
  // lobby start begin with 0.
  View<NetPlayer>(base, o).joined_active = slots::NetStateActiveTest.Call(ctx, base) & 0xFF ? 1 : 0;
  slots::NetMarkFlagSet.Call(ctx, base, o);
  slots::PropertySetBool.Call(ctx, base, View<NetRecord>(base, o).property_list + kNetPlayerNewFlag,
                              static_cast<uint32_t>(1));
  // No peer record has address 0, so passing 0 excepts nobody.
  announce(ctx, base, o, 0);
  return o;
}

}  // namespace

TB_GUEST_FUNCTION(LobbyHostStart) {
  // Both registers are copied out before anything is called, since guest calls reuse them.
  const uint32_t system_link = ctx.r3.u32, user = ctx.r4.u32;
  lobby_host_start(ctx, base, system_link, user);
}

TB_GUEST_SIGNED_FUNCTION(SessionJoinStart, uint32_t id, uint32_t key, uint32_t host, uint32_t config, uint32_t link) {
  session_join_start(ctx, base, id, key, host, config, link);
}

TB_GUEST_FUNCTION(PeerJoinAccept) {
  // The user id is taken as 64 bits and the online flag as a single byte. The new object's
  // address, or 0 when refused, goes back in r3.
  ctx.r3.u64 = peer_join_accept(ctx, base, ctx.r3.u32, ctx.r4.u64, ctx.r5.u8, ctx.r6.u32);
}

TB_GUEST_SIGNED_FUNCTION(HostSessionSetup, uint32_t arg1, uint32_t arg2) { host_session_setup(ctx, base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(BecomeHost) {
  // A console that is already hosting has nothing to take over. Otherwise phase 1 stands until
  // MigrationCommit puts it back to 0.
  if (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) return;
  NetState(base).online_phase = 1;
  uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  // If connect is A and A holds a session, current becomes B while connect stays at A. The old
  // session thus lives on until MigrationCommit, and a failed change has not overwritten it.
  if (record == NetState(base).connect && record != 0 && View<SessionRecord>(base, record).state.get() != 0) {
    record = record == kSessionRecordA ? kSessionRecordB : kSessionRecordA;
    Store32(base, kCurrentSessionRecordPtr, record);
  }
  // The session is given up, not the record: the record's deleting
  // destructor would leave it with the base class's operations.
  if (record != 0 && View<SessionRecord>(base, record).state.get() != 0) slots::SessionDeleteRequest.Call(ctx, base, record);
  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  slots::LobbyManagerSetActive.Call(ctx, base, local, uint8_t{1});
  slots::LobbyHandlersCallA.Call(ctx, base, 0u);
  slots::LobbyHandlersRun.Call(ctx, base);
  slots::LobbyHandlersCallB.Call(ctx, base, slots::LobbyManagerGet.Call(ctx, base));
  // The pointer must already be switched, because the set-up reads the current record itself. The
  // link type is carried over from the old game.
  host_session_setup(ctx, base, NetState(base).system_link, 0);
}

TB_GUEST_SIGNED_FUNCTION(SessionOptionsRefresh) {
  const uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  // The null test comes first, as the other two read the record. Without a system session there is
  // nothing to write the options to.
  if (record == 0 || View<SessionRecord>(base, record).state.get() == 0 || View<SessionRecord>(base, record).system_session == 0) return;
  const bool hosting = (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) != 0;
  // Only a host forces the option on, and it does so before the options are read below, so the
  // same call already applies the new value. Nothing here turns it off.
  if (hosting) {
    const uint32_t primary = slots::PrimaryPlayerSlot.Call(ctx, base);
    if (primary != 0 && (slots::IsPlayerSlotOnline.Call(ctx, base, primary) & 0xFF) != 0 &&
        (option(ctx, base, kOptionFlagA) & 0xFF) == 0)
      option_set_true(ctx, base, kOptionFlagA);
    if (slots::NetStateActiveTest.Call(ctx, base) & 0xFF) option_set_true(ctx, base, kOptionFlagA);
  }
  const uint32_t ranked = option(ctx, base, kRankedOption) & 0xFF;
  const uint32_t flag_a = option(ctx, base, kOptionFlagA) & 0xFF;
  const uint32_t slot_count = option(ctx, base, kOptionByteC) & 0xFF;
  slots::SessionSlotConfigSet.Call(ctx, base, record, ranked != 0 ? 1u : 0u, 0u, 0u, 0u, slot_count, flag_a);
  // The flag is written on behalf of an online user; without one, the slot configuration above is
  // still applied.
  if (const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base))
    slots::SessionOptionApplyFlag.Call(ctx, base, record,
                                       Load32(base, slot + uint32_t{offsetof(PlayerSlot, user_index)}), static_cast<uint8_t>(flag_a));
}

// The lobby, the network players and the lobby manager below run these
// through their interfaces.
const tb::UpperRoutineFill fill_lobby_host_start{tb::LobbyCallsUp().lobby_host_start, tb::slots::LobbyHostStart};
// Nothing here refers to these constants by name. They do their work through their constructors at
// start-up, so they must stay even though they look unreferenced.
const tb::UpperRoutineFill fill_peer_join_accept{tb::MatchmakingCallsUp().peer_join_accept, tb::slots::PeerJoinAccept};
const tb::UpperRoutineFill fill_session_options_refresh{tb::NetCoreCallsUp().session_options_refresh,
                                                       tb::slots::SessionOptionsRefresh};
