#pragma once
// The network layer's state block: mode, session-change phase, host
// migration, the 20 event flags and their per-user copies, and the words
// beside them, with their accessors.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kNetEventFlagCount = 20;
inline constexpr uint32_t kLocalUsers = 4;

struct NetStateBlock {
  uint8_t invite_session_id[8];     // +0x00
  uint8_t title_address[36];        // +0x08
  uint8_t invite_host_address[36];  // +0x2C
  uint8_t debug_address[36];        // +0x50
  uint8_t invite_key[16];           // +0x74
  be<uint32_t> config;              // +0x84
  be<int32_t> mode;                 // +0x88
  uint8_t join_refused;             // +0x8C
  uint8_t title_address_known;      // +0x8D
  uint8_t debug_address_known;      // +0x8E
  uint8_t byte8f;                   // +0x8F
  be<uint64_t> join_nonce;          // +0x90
  be<uint32_t> pending;             // +0x98
  be<uint32_t> system_link;         // +0x9C
  be<uint32_t> host_migration;      // +0xA0
  be<uint32_t> online_phase;        // +0xA4
  be<uint32_t> migration_peers;     // +0xA8
  be<uint32_t> connect;             // +0xAC
  be<uint32_t> invite_pending;      // +0xB0
  uint8_t ethernet_link_up;         // +0xB4
  uint8_t padb5[3];
  be<uint64_t> invite_user_id;      // +0xB8
  uint8_t event_flags[kNetEventFlagCount];  // +0xC0
  be<uint32_t> multiplayer;         // +0xD4
  uint8_t user_event_flags[kLocalUsers * kNetEventFlagCount];  // +0xD8
  be<uint64_t> host_user_id;        // +0x128
};
static_assert(offsetof(NetStateBlock, config) == 0x84 && offsetof(NetStateBlock, join_nonce) == 0x90);
static_assert(offsetof(NetStateBlock, event_flags) == 0xC0 && offsetof(NetStateBlock, multiplayer) == 0xD4);
static_assert(offsetof(NetStateBlock, host_user_id) == 0x128);

inline constexpr uint32_t kNetStateBlock = 0x8307C7C0;
// The search-status object inside the block (its layout is the sessions').
inline constexpr uint32_t kNetStatusBlock = 0x8307C918;
inline constexpr uint32_t kNetConfigValue = 0x00702016;
// The current one of the two session records, 0 before the first session.
inline constexpr uint32_t kCurrentSessionRecordPtr = 0x82ED6670;
inline constexpr uint32_t kGameSessionRecord = 0x8307DF48;
inline constexpr uint32_t kNetFrontEndRecord = 0x82ED65BC;

inline NetStateBlock& NetState(uint8_t* base) { return View<NetStateBlock>(base, kNetStateBlock); }

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(NetConfigGet, 0x8215F9D0, uint32_t())
// -> CurrentSessionRecordPtr.
TB_DECLARE_GUEST_SIGNED(NetTitleWordGet, 0x8215F9E0, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetConnectWordGet, 0x8215F9F0, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetStatusBlockAddr, 0x8215FA00, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetSessionInfoAddr, 0x8215FA10, uint32_t())
TB_DECLARE_GUEST_SIGNED(JoinRefusedFlagSet, 0x8215FB28, void())
// (session id, key, host address, user id as r6).
TB_DECLARE_GUEST_SIGNED(NotificationDataCopy, 0x8215FB38, void(uint32_t, uint32_t, uint32_t, uint64_t))
// (index): indices past 19 are ignored and read 0.
TB_DECLARE_GUEST_SIGNED(NetEventFlagGet, 0x8215FB90, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetEventFlagClear, 0x8215FBB0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetEventFlagSet, 0x8215FBD0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetEventFlagsClearAll, 0x8215FBF0, void())
// (mode).
TB_DECLARE_GUEST_SIGNED(NetModeSet, 0x8215FC98, void(int32_t))
// () -> the join nonce.
TB_DECLARE_GUEST_SIGNED(NetWord64Get, 0, uint64_t())
TB_DECLARE_GUEST_SIGNED(NetLocalAddressAddr, 0, uint64_t())
// (user, reason): users past 3 and reasons past 19 are ignored. The clear is
// also known as PlayerNumberTableClear.
TB_DECLARE_GUEST_SIGNED(UserEventFlagSet, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(UserEventFlagClear, 0, void(uint32_t, uint32_t))
// () -> the connection of the lobby owner's record, -1 when none or ours.
TB_DECLARE_GUEST_SIGNED(LobbyOwnerIdGet, 0, int32_t())
// () -> 1 for a system-link game.
TB_DECLARE_GUEST_SIGNED(NetSystemLinkGet, 0x8215FD20, uint32_t())
TB_DECLARE_GUEST_SIGNED(TitleAddressKnownGet, 0x8215FD30, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetPendingFlagSet, 0x8215FD50, void())
// (value).
TB_DECLARE_GUEST_SIGNED(NetMultiplayerFlagSet, 0x82160598, void(uint32_t))
// () -> 1 while a host migration runs.
TB_DECLARE_GUEST_SIGNED(NetPendingTest, 0x821603D8, uint32_t())
// () -> the network front-end record; (record, byte, w1, w2): +132, +136, +140.
TB_DECLARE_GUEST_SIGNED(NetFrontEndRecordAddr, 0x8215B5F0, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetStatusRecordSet, 0x8215B670, void(uint32_t, uint8_t, uint32_t, uint32_t))
// (network object): the boolean property +68 of its property list set.
TB_DECLARE_GUEST_SIGNED(SessionFlagPropertySet, 0x821603C8, void(uint32_t))

// The same routines under the names the transport's other callers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& NetPendingWordGet = NetSystemLinkGet;
inline ::rex::GuestFunctionSlot& NetProbeReplyGet = TitleAddressKnownGet;
inline ::rex::GuestFunctionSlot& NetJoinRefusedSet = JoinRefusedFlagSet;
}  // namespace tb::slots
