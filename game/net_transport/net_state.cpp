/*
 * Guest-callable accessors over the single network state block at a fixed guest address: getters
 * and setters read or write its fields in place, so a change is seen by the next reader at once.
 * Event flags and their per-user copies go through two bounds-checked helpers that return null for
 * a bad index. A few routines work on records outside the block: the session's own peer, the lobby
 * owner, a status record and a network object's property list. No locking is done here.
 */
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
// Index 20 would land at 0xC0 + 20 = 0xD4, the first byte of the multiplayer word, so the bound
// keeps a bad index from changing another field.
uint8_t* event_flag(uint8_t* base, uint32_t index) {
  return index < kNetEventFlagCount ? &NetState(base).event_flags[index] : nullptr;
}
// The table is one row of 20 reasons per user: user 1, reason 3 is byte 1 * 20 + 3 = 23. Both
// bounds matter, since reason 20 of user 0 would otherwise be user 1's reason 0.
uint8_t* user_event_flag(uint8_t* base, uint32_t user, uint32_t reason) {
  if (user >= kLocalUsers || reason >= kNetEventFlagCount) return nullptr;
  return &NetState(base).user_event_flags[user * kNetEventFlagCount + reason];
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetConfigGet) { return NetState(base).config; }
TB_GUEST_SIGNED_FUNCTION(NetModeGet) { return NetState(base).mode; }
TB_GUEST_SIGNED_FUNCTION(NetModeSet, int32_t arg1) { NetState(base).mode = arg1; }
TB_GUEST_SIGNED_FUNCTION(NetTitleWordGet) { return Load32(base, kCurrentSessionRecordPtr); }
TB_GUEST_SIGNED_FUNCTION(NetConnectWordGet) { return NetState(base).connect; }
TB_GUEST_SIGNED_FUNCTION(NetStatusBlockAddr) { return kNetStatusBlock; }
TB_GUEST_SIGNED_FUNCTION(NetSessionInfoAddr) { return kGameSessionRecord; }
TB_GUEST_SIGNED_FUNCTION(NetWord64Get) { return NetState(base).join_nonce; }
// Returns a guest address, not the bytes: 0x8307C7C0 + 8 = 0x8307C7C8, where the 36-byte title
// address starts.
TB_GUEST_SIGNED_FUNCTION(NetLocalAddressAddr) { return kNetStateBlock + offsetof(NetStateBlock, title_address); }
TB_GUEST_SIGNED_FUNCTION(JoinRefusedFlagSet) { NetState(base).join_refused = 1; }
TB_GUEST_SIGNED_FUNCTION(TitleAddressKnownGet) { return NetState(base).title_address_known; }
TB_GUEST_SIGNED_FUNCTION(NetSystemLinkGet) { return NetState(base).system_link; }
TB_GUEST_SIGNED_FUNCTION(NetPendingFlagSet) { NetState(base).pending = 1; }
// Reads the host migration phase, not the pending word that NetPendingFlagSet writes; any non-zero
// phase gives 1.
TB_GUEST_SIGNED_FUNCTION(NetPendingTest) { return NetState(base).host_migration != 0 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(NetMultiplayerFlagSet, uint32_t arg1) { NetState(base).multiplayer = arg1; }
TB_GUEST_SIGNED_FUNCTION(NetMultiplayerFlagGet) { return NetState(base).multiplayer; }

// One invite is held at a time, so a later call overwrites the earlier one. The first three
// arguments are guest addresses of at least 8, 16 and 36 readable bytes.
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
TB_GUEST_SIGNED_FUNCTION(NetEventFlagGet, uint32_t index) {
  const uint8_t* f = event_flag(base, index);
  return f != nullptr ? uint32_t{*f} : 0u;
}
// Leaves the per-user copies as they are; those are cleared one by one with UserEventFlagClear.
TB_GUEST_SIGNED_FUNCTION(NetEventFlagsClearAll) {
  std::memset(NetState(base).event_flags, 0, kNetEventFlagCount);
}
TB_GUEST_SIGNED_FUNCTION(UserEventFlagSet, uint32_t arg1, uint32_t arg2) {
  if (uint8_t* f = user_event_flag(base, arg1, arg2)) *f = 1;
}
TB_GUEST_SIGNED_FUNCTION(UserEventFlagClear, uint32_t arg1, uint32_t arg2) {
  if (uint8_t* f = user_event_flag(base, arg1, arg2)) *f = 0;
}

// The answer is the lobby-owner byte of this console's own peer record, and 0 while there is no
// such record.
TB_GUEST_SIGNED_FUNCTION(NetSessionActiveGet) {
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  return own != 0 ? uint32_t{Peer(base, own).lobby_owner} : 0u;
}

TB_GUEST_SIGNED_FUNCTION(LobbyOwnerIdGet) {
  const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
  return owner != 0 ? Peer(base, owner).connection : -1;
}

TB_GUEST_SIGNED_FUNCTION(NetFrontEndRecordAddr) { return kNetFrontEndRecord; }

TB_GUEST_SIGNED_FUNCTION(NetStatusRecordSet, uint32_t r, uint8_t arg2, uint32_t arg3, uint32_t arg4) {
  Store8(base, r + 132, arg2);
  Store32(base, r + 136, arg3);
  Store32(base, r + 140, arg4);
}

// The value at the object's property-list offset is a pointer, so it is loaded first and the
// property's offset added to it. The set goes through PropertySetBool, which stores and marks
// dirty on a change.
TB_GUEST_SIGNED_FUNCTION(SessionFlagPropertySet, uint32_t arg1) {
  const uint32_t list = Load32(base, arg1 + kNetObjectPropertyList);
  slots::PropertySetBool.Call(ctx, base, list + kNetObjectRemovalProperty, static_cast<uint32_t>(1));
}
