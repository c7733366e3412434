// Network start-up, once from the game's start-up, and the frame's receive
// and network-object drivers.
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "game_overlay/game_overlay.h"
#include "game_pools/pools.h"
#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"
#include "lobby_control/session_control.h"
#include "lobby_control/voice_messages.h"
#include "net_transport/property_messages.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "matchmaking/session_search.h"
#include "matchmaking/session_members.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_replication/player_motion.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_core/session_debug_pass.h"
#include "net_records/id_maps.h"
#include "net_replication/lobby_link_messages.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/control_messages.h"
#include "net_transport/system_link.h"

#include "net_session/object_table.h"

#include "net_replication/replica_messages.h"
#include "net_replication/session_player_list.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_session/class_registrations.h"
#include "net_session/net_drivers.h"
#include "net_session/online_state_machine.h"
#include "net_session/system_link_classes.h"
#include "net_transport/transport_state.h"
#include "tb_pch/slot_named.h"
#include "net_records/net_player.h"
#include "net_session/leaving.h"

using namespace tb;

namespace {

// Brings the network up in one fixed order, then drives it frame by frame. NetStartup runs the
// static set-up, the socket library, the transport and the lobby manager, each resting on what
// came before. NetFrameReceive hands the switch bytes on, pumps arrivals and updates the online
// state; once no local player is left in a network game it announces the leave and heads for the
// front end. NetPlayersFrameUpdate steps the network objects through their own routine tables.
constexpr uint32_t kStartupBlockSize = 13;
// Slot i is reached at slots + i * slot_size, so slot 3 starts 132 bytes in and the size must
// cover a ConnectionSlot. ReceivedMessagesDispatch orders at most kDispatchOrderMax (64)
// connections a pass, so more records than that could leave some unread.
constexpr uint32_t kConnectionRecords = 64, kConnectionSlotSize = 44;
constexpr uint32_t kMessageClasses = 94, kClassIdWidth = 8;

// Objects of this console's network players: step 13's check.
bool local_players_gone(PPCContext& ctx, uint8_t* base) {
  // Starts true, so a console without a player object counts as having none left, and
  // NetFrameReceive goes on to leave.
  bool all_gone = true;
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    // This return ends only the visit to this object; the walk goes on, so players already gone
    // are still cleared below.
    if (View<NetPlayer>(base, o).user_gone == 0) {
      all_gone = false;
      return;
    }
    if (slots::NetFlagGet.Call(ctx, base) >= 2) {
      slots::SessionFlagPropertySet.Call(ctx, base, o);
      slots::NetUserFlagSet.Call(ctx, base, View<NetPlayer>(base, o).user_word.get() & 0xFF, uint8_t{0});
    }
  });
  return all_gone;
}

}  // namespace

// The classes are registered before NetStartup calls MessageTableInit, so a registration added
// here can't count on what that call sets up.
TB_GUEST_SIGNED_FUNCTION(NetStaticInit) {
  slots::IdListInit.Call(ctx, base, kFreePeerIdList, 0u, kPeerIds);
  slots::IdListInit.Call(ctx, base, kParkedPeerIdList, 0u, kParkedPeerIds);
  slots::IdMapInit.Call(ctx, base, kPeerIdMap);
  slots::IdMapInit.Call(ctx, base, kObjectIdMap);
  slots::IdListInit.Call(ctx, base, kFreeObjectIndices, 0u, kObjectIndices);
  slots::SessionRecordInit.Call(ctx, base, kSessionRecordA);
  slots::SessionRecordInit.Call(ctx, base, kSessionRecordB);
  slots::SessionControlConstruct.Call(ctx, base, kSessionControl);
  slots::SessionQueryInit.Call(ctx, base, kNetStatusBlock);
  slots::QosHostProbeInit.Call(ctx, base, kQosHostProbe);
  TB_CALL(TransportClassesRegister);
  TB_CALL(PeerKeyClassesRegister);
  TB_CALL(SystemLinkClassesRegister);
  TB_CALL(LobbyLinkClassesRegister);
  TB_CALL(LobbyDomainsStaticInit);
  TB_CALL(PropertyMessageClassesRegister);
  TB_CALL(LobbyCycleStaticInit);
  TB_CALL(PeerStatusClassesRegister);
  TB_CALL(SharedObjectStaticInit);
  TB_CALL(PlayerMotionClassesRegister);
  slots::GameSessionRecordConstruct.Call(ctx, base, kGameSessionRecord);
  TB_CALL(SessionHelloClassRegister);
  TB_CALL(SessionPlayerListClassRegister);
  TB_CALL(ReplicaClassesRegister);
  slots::BandwidthProbeConstruct.Call(ctx, base, kBandwidthProbe);
  TB_CALL(SharedWorldClassesRegister);
  TB_CALL(ObjectTableClassesRegister);
  TB_CALL(VoiceClassRegister);
}

TB_GUEST_SIGNED_FUNCTION(NetStartup) {
  // The game's static initialisers run before its main program;
  // nothing of the network is used before this point.
  TB_CALL(NetStaticInit);
  slots::NetClockInit.Call(ctx, base, 0u, 60u);
  {
    GuestFrame frame(ctx, 16);
    const uint32_t block = frame.locals();
    // Zeroing first keeps leftover stack bytes out of the nine fields not set below; byte 0 then
    // gives the block's own size, 13.
    for (uint32_t i = 0; i < kStartupBlockSize; ++i) Store8(base, block + i, 0);
    Store8(base, block + 0, kStartupBlockSize);
    Store8(base, block + 4, 64);
    Store8(base, block + 5, 64);
    Store8(base, block + 7, 224);
    CallGuest(ctx, base, slots::__imp__XNetStartup, {block});
  }
  TB_CALL(NetSocketsStartup);
  // The transport calls these from guest code, so it gets guest addresses, and gets them before
  // TransportInit runs.
  const uint32_t alloc = slots::AllocFromPoolZero.guest_address(), release = slots::PoolFreeDefault.guest_address();
  slots::TransportAllocSet.Call(ctx, base, alloc);
  slots::TransportFreeSet.Call(ctx, base, release);
  slots::TransportAllocSetB.Call(ctx, base, alloc);
  slots::TransportFreeSetB.Call(ctx, base, release);
  slots::TransportInit.Call(ctx, base, kConnectionRecords, kConnectionSlotSize);
  slots::MessageTableInit.Call(ctx, base, kMessageClasses, kClassIdWidth);
  static const rex::GuestFunctionSlot& empty_routine = SlotNamed("SharedEmptyRoutine");
  const uint32_t empty = empty_routine.guest_address();
  slots::TransportCallbackSetA.Call(ctx, base, empty);
  slots::TransportCallbackSetB.Call(ctx, base, empty);
  slots::TransportCallbackSetC.Call(ctx, base, empty);
  TB_CALL(LinkStatusInit);
  // Installs the transport's hooks, among them the one that dispatches received messages, so it
  // follows TransportInit and MessageTableInit. If it finds no peer record it logs and returns,
  // and the steps below still run.
  TB_CALL(LobbyManagerInit);
  TB_CALL(NetObjectListsInit);
  slots::VoiceStart.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(NetFrameReceive, double step) {
  slots::NetTimerWrap.Call(ctx, base, step);
  // The switch bytes are read afresh on each call and handed on ahead of ReceivePump, so a changed
  // switch already counts for this frame's arrivals.
  slots::BandwidthOverrideSet.Call(ctx, base, kBandwidthProbe,
                                   static_cast<uint8_t>(Load8(base, kNetFixedRateSwitch) != 0 ? 1u : 0u),
                                   kFixedRateBits, kFixedRateBits);
  slots::TransportWordSetA.Call(ctx, base, Load8(base, kNetDebugSwitchA));
  slots::TransportWordSetB.Call(ctx, base, Load8(base, kNetDebugSwitchB));
  slots::TransportWordSetC.Call(ctx, base, Load8(base, kNetSwitchC));
  slots::TransportWordSetD.Call(ctx, base, Load8(base, kNetSwitchD));
  Store8(base, kNetStatusBlock + kNetStatusRecordByte, Load8(base, kNetStatusImageByte) != 0 ? 1 : 0);
  const uint32_t front_end = slots::NetFrontEndRecordAddr.Call(ctx, base);
  slots::NetStatusRecordSet.Call(ctx, base, front_end, static_cast<uint8_t>(Load8(base, kNetSwitchE) != 0 ? 1u : 0u),
                                 0x10000u, 0x10000u);
  if (Load8(base, kSessionDebugSwitch) != 0) TB_CALL(SessionDebugPass);
  TB_CALL(VoiceFrameUpdate);
  TB_CALL(SessionFlagsFromFrame);
  TB_CALL(LinkStatusPoll);
  // The pump runs before OnlineStateUpdate, so the state machine sees what this frame's messages
  // changed; swapped, it would act on them a frame late.
  TB_CALL(ReceivePump);
  TB_CALL(OnlineStateUpdate);
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return;
  if (!local_players_gone(ctx, base)) return;
  const int32_t mode = static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)));
  // LobbyMessageSend is NetLeaveAnnounce under another name. From mode 4, say, it sets mode 5, so
  // the next frame skips the call.
  if (mode != 5 && mode != 0) TB_CALL(LobbyMessageSend);
  // Asked again because the leave may have changed the state since the first test. Until the stage
  // really changes this block repeats each frame with the same values; the stage test ends that.
  if (slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 &&
      slots::CurrentStage.Call(ctx, base) != static_cast<uint32_t>(game_main::kFrontEndStage)) {
    slots::SetFrontEndNoticeByte.Call(ctx, base, 1u);
    slots::SetFrontEndNetState.Call(ctx, base, kFrontEndNetStateLocalsGone);
    slots::SetNextStage.Call(ctx, base, static_cast<uint32_t>(game_main::kFrontEndStage));
  }
}

TB_GUEST_SIGNED_FUNCTION(NetPlayersFrameUpdate) {
  // Runs ahead of the test below, so input is updated in the front end and in mode 0 too.
  TB_CALL(NetPlayerInputUpdate);
  if (slots::IsFrontEndStage.Call(ctx,
                                  base) != 0 || static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0) return;
  ForEachNetObject(ctx, base, 0, kNetObjectTypeAny, [&](uint32_t o) {
    // An object's first word is the address of its routine table. The entries at 40 and 44, words
    // 10 and 11 counted from 0, are both called for one object before the next is visited.
    const uint32_t table = Load32(base, o);
    CallGuestAddress(ctx, base, Load32(base, table + 40), {o});
    CallGuestAddress(ctx, base, Load32(base, table + 44), {o});
  });
}

TB_GUEST_SIGNED_FUNCTION(NetStatsOverlayDraw) {
  if (Load8(base, kNetStatsFlag) != 0) TB_CALL(DrawMemoryStatsOverlay);
}
