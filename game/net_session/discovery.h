#pragma once
// System-link discovery: the probe (class 3) and reply (class 4) records,
// the found-games table the LAN join screen lists, and the reply's build,
// read and merge.
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kDiscoveryProbeClassId = 3, kDiscoveryReplyClassId = 4;
inline constexpr uint32_t kFoundGamesMax = 100;
inline constexpr uint32_t kHostNameMax = 20;  // characters; the field keeps a terminator

struct DiscoveryProbeMessage {
  NetMessage header;
  be<uint64_t> nonce;   // +40
  be<uint32_t> config;  // +48
  uint8_t pad52[4];
};
static_assert(sizeof(DiscoveryProbeMessage) == 56);

struct DiscoveryReplyMessage {
  NetMessage header;
  uint8_t complete;                  // +40 every field arrived
  uint8_t pad41[7];
  be<uint64_t> nonce;                // +48
  be<uint32_t> config;               // +56
  be<uint32_t> extra;                // +60 last on the wire
  uint8_t session_id[8];             // +64
  uint8_t session_key[16];           // +72
  uint8_t host_address[kXnAddrSize]; // +88
  be<uint32_t> setting_a;            // +124 6 bits
  uint8_t setting_b;                 // +128 1 bit
  uint8_t pad129[3];
  be<uint32_t> player_limit;         // +132 7 bits
  char host_name[24];                // +136 at most 20 characters and the end
  be<uint64_t> host_user_id;         // +160
  uint8_t host_online;               // +168
  uint8_t pad169[7];
};
static_assert(offsetof(DiscoveryReplyMessage, nonce) == 48 && offsetof(DiscoveryReplyMessage, setting_a) == 124);
static_assert(offsetof(DiscoveryReplyMessage, host_name) == 136 && offsetof(DiscoveryReplyMessage, host_online) == 168);
static_assert(sizeof(DiscoveryReplyMessage) == 176);

struct FoundGameRecord {
  be<uint32_t> config;               // +0
  be<uint32_t> extra;                // +4
  uint8_t session_id[8];             // +8
  uint8_t session_key[16];           // +16
  uint8_t host_address[kXnAddrSize]; // +32 the entry's identity
  be<uint32_t> setting_a;            // +68
  uint8_t setting_b;                 // +72
  uint8_t pad73[3];
  be<uint32_t> player_limit;         // +76
  char host_name[kHostNameMax];      // +80
  uint8_t name_end;                  // +100 always 0
  uint8_t pad101[3];
  be<uint64_t> host_user_id;         // +104
  uint8_t host_online;               // +112
  uint8_t pad113[7];
};
static_assert(offsetof(FoundGameRecord, host_name) == 80 && offsetof(FoundGameRecord, host_user_id) == 104);
static_assert(sizeof(FoundGameRecord) == 120);

inline constexpr uint32_t kFoundGamesTable = 0x83079898;
struct DiscoveryState {
  uint8_t active;       // replies count only while set
  uint8_t pad1[7];
  be<uint64_t> nonce;   // of the current probe
  be<uint32_t> start;   // NetTimeElapsedMs when the probe went out
  be<uint32_t> count;   // valid entries, 0..100
};
static_assert(sizeof(DiscoveryState) == 24);
inline constexpr uint32_t kDiscoveryState = kFoundGamesTable + kFoundGamesMax * sizeof(FoundGameRecord);
static_assert(kDiscoveryState == 0x8307C778);

// The default host name when no player slot is signed in.
inline constexpr uint32_t kDefaultHostName = 0x82019218;
// Match properties the reply carries (offsets in the lobby manager).
inline constexpr uint32_t kMatchSettingAProperty = 596, kMatchSettingBProperty = 1044;
inline constexpr uint32_t kMatchPlayerLimitProperty = 1100;
// A network player's name, online id and user index, read for the host name.
inline constexpr uint32_t kNetPlayerNameAt = 768, kNetPlayerUserIdAt = 784, kNetPlayerUserIndexAt = 820;

// The class words of the two classes: the port's tables (0 until the
// registrations set them); the factories read them.
inline constexpr uint32_t kDiscoveryProbeClassWord = kUnplacedBase + 0xF5D000;
inline constexpr uint32_t kDiscoveryReplyClassWord = kUnplacedBase + 0xF5D004;

inline DiscoveryState& Discovery(uint8_t* base) { return View<DiscoveryState>(base, kDiscoveryState); }
inline FoundGameRecord& FoundGame(uint8_t* base, uint32_t i) {
  return View<FoundGameRecord>(base, kFoundGamesTable + i * static_cast<uint32_t>(sizeof(FoundGameRecord)));
}

}  // namespace tb

// (message, stream): class id, nonce (64 bits), config word.
TB_DECLARE_GUEST(DiscoveryProbeWrite, 0x8215E688)
// (reply, nonce in r4, session id address, key address, title address):
// a fresh reply filled from this host's match and player.
TB_DECLARE_GUEST(DiscoveryReplyBuild, 0x8215EFA0)
// (reply, stream): a short packet, or a name past 20 bytes, leaves it
// incomplete.
TB_DECLARE_GUEST_SIGNED(DiscoveryReplyRead, 0x8215EA00, void(uint32_t, uint32_t))
// (reply) -> 1: a complete answer to the current search merged into the
// found games, one entry per host address.
TB_DECLARE_GUEST_SIGNED(DiscoveryReplyApply, 0x8215EDF0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(DiscoveryActiveGet, 0x8215E570, uint32_t())
// () -> milliseconds since the probe went out.
TB_DECLARE_GUEST_SIGNED(DiscoveryElapsedMs, 0x8215E580, uint32_t())
// () -> 3; () -> 4.
TB_DECLARE_GUEST_SIGNED(DiscoveryProbeClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(DiscoveryReplyClassId, 0, uint32_t())
