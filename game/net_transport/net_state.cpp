#include "net_transport/net_state.h"

#include "net_records/peer_table.h"
#include "net_records/properties.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {
uint8_t* event_flag(uint8_t* base, uint32_t index) {
  return index < kNetEventFlagCount ? &NetState(base).event_flags[index] : nullptr;
}
uint8_t* user_event_flag(uint8_t* base, uint32_t user, uint32_t reason) {
  if (user >= kLocalUsers || reason >= kNetEventFlagCount) return nullptr;
  return &NetState(base).user_event_flags[user * kNetEventFlagCount + reason];
}
}  // namespace

TB_GUEST_FUNCTION(NetConfigGet) { ctx.r3.u64 = NetState(base).config; }
TB_GUEST_FUNCTION(NetModeGet) { ctx.r3.s64 = NetState(base).mode; }
TB_GUEST_SIGNED_FUNCTION(NetModeSet, int32_t arg1) { NetState(base).mode = arg1; }
TB_GUEST_SIGNED_FUNCTION(NetTitleWordGet) { return Load32(base, kCurrentSessionRecordPtr); }
TB_GUEST_FUNCTION(NetConnectWordGet) { ctx.r3.u64 = NetState(base).connect; }
TB_GUEST_SIGNED_FUNCTION(NetStatusBlockAddr) { return kNetStatusBlock; }
TB_GUEST_SIGNED_FUNCTION(NetSessionInfoAddr) { return kGameSessionRecord; }
TB_GUEST_FUNCTION(NetWord64Get) { ctx.r3.u64 = NetState(base).join_nonce; }
TB_GUEST_FUNCTION(NetLocalAddressAddr) { ctx.r3.u64 = kNetStateBlock + offsetof(NetStateBlock, title_address); }
TB_GUEST_SIGNED_FUNCTION(JoinRefusedFlagSet) { NetState(base).join_refused = 1; }
TB_GUEST_FUNCTION(TitleAddressKnownGet) { ctx.r3.u64 = NetState(base).title_address_known; }
TB_GUEST_FUNCTION(NetSystemLinkGet) { ctx.r3.u64 = NetState(base).system_link; }
TB_GUEST_SIGNED_FUNCTION(NetPendingFlagSet) { NetState(base).pending = 1; }
TB_GUEST_SIGNED_FUNCTION(NetPendingTest) { return NetState(base).host_migration != 0 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(NetMultiplayerFlagSet, uint32_t arg1) { NetState(base).multiplayer = arg1; }
TB_GUEST_FUNCTION(NetMultiplayerFlagGet) { ctx.r3.u64 = NetState(base).multiplayer; }

TB_GUEST_SIGNED_FUNCTION(NotificationDataCopy, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint64_t arg4) {
  auto& s = NetState(base);
  rex::ReadBytes(base, arg1, s.invite_session_id, sizeof s.invite_session_id);
  s.invite_pending = 1;
  rex::ReadBytes(base, arg2, s.invite_key, sizeof s.invite_key);
  rex::ReadBytes(base, arg3, s.invite_host_address, sizeof s.invite_host_address);
  s.invite_user_id = arg4;
}

TB_GUEST_SIGNED_FUNCTION(NetEventFlagSet, uint32_t arg1) {
  if (uint8_t* f = event_flag(base, arg1)) *f = 1;
}
TB_GUEST_SIGNED_FUNCTION(NetEventFlagClear, uint32_t arg1) {
  if (uint8_t* f = event_flag(base, arg1)) *f = 0;
}
TB_GUEST_FUNCTION(NetEventFlagGet) {
  const uint8_t* f = event_flag(base, ctx.r3.u32);
  ctx.r3.u64 = f != nullptr ? *f : 0;
}
TB_GUEST_SIGNED_FUNCTION(NetEventFlagsClearAll) {
  std::memset(NetState(base).event_flags, 0, kNetEventFlagCount);
}
TB_GUEST_SIGNED_FUNCTION(UserEventFlagSet, uint32_t arg1, uint32_t arg2) {
  if (uint8_t* f = user_event_flag(base, arg1, arg2)) *f = 1;
}
TB_GUEST_SIGNED_FUNCTION(UserEventFlagClear, uint32_t arg1, uint32_t arg2) {
  if (uint8_t* f = user_event_flag(base, arg1, arg2)) *f = 0;
}

TB_GUEST_FUNCTION(NetSessionActiveGet) {
  const uint32_t own = CallGuest(ctx, base, slots::NetSessionObjectGet, {});
  ctx.r3.u64 = own != 0 ? Peer(base, own).lobby_owner : 0;
}

TB_GUEST_FUNCTION(LobbyOwnerIdGet) {
  const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
  ctx.r3.s64 = owner != 0 ? Peer(base, owner).connection : -1;
}

TB_GUEST_SIGNED_FUNCTION(NetFrontEndRecordAddr) { return kNetFrontEndRecord; }

TB_GUEST_FUNCTION(NetStatusRecordSet) {
  const uint32_t r = ctx.r3.u32;
  Store8(base, r + 132, ctx.r4.u8);
  Store32(base, r + 136, ctx.r5.u32);
  Store32(base, r + 140, ctx.r6.u32);
}

TB_GUEST_FUNCTION(SessionFlagPropertySet) {
  const uint32_t list = Load32(base, ctx.r3.u32 + kNetObjectPropertyList);
  slots::PropertySetBool.Call(ctx, base, list + kNetObjectRemovalProperty, static_cast<uint32_t>(1));
}
