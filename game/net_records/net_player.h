#pragma once
// The network-player object: one per player of a network game, local or
// remote, 36 of them built once in one table and reused all run long. The
// network core owns its base part (construction, the id fields, its two
// replicated sub-objects, the per-source hit tallies and the resets); the
// matchmaking code the rest (net_records/net_player_table.h).
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kNetPlayerCount = 36;
inline constexpr uint32_t kNetPlayerSize = 2536;
inline constexpr uint32_t kNetPlayerTableBytes = 8 + kNetPlayerCount * kNetPlayerSize;

inline constexpr uint32_t kNetPlayerClass = 0x82018D08;
inline constexpr uint32_t kNetRecordClass = 0x82018850;
inline constexpr uint32_t kNetRecordBaseClass = 0x82018800;

// The network record: the network core's part of the object (its first 768
// bytes, before the player's name). Single letters name fields whose use
// belongs to the player class; the offsets are the ones the translated
// routines address.
inline constexpr uint32_t kRecordHistory = 36;
struct NetRecord {
  be<uint32_t> class_word;       // +0
  be<uint32_t> next, previous;   // +4 object list
  be<uint32_t> owner;            // +12 peer record
  be<uint32_t> header16, header20;
  be<uint32_t> owned;            // +24 player-state replica (local motion record) or 0
  be<uint32_t> attached;         // +28 motion history of a remote player or 0
  uint8_t f1;                    // +32
  uint8_t pad33[3];
  be<uint32_t> w1;               // +36
  be<float> start[3];            // +40 placement velocity
  be<float> v1;                  // +52 placement catch-up factor
  uint8_t f0;                    // +56 snap request
  uint8_t pad57[3];
  be<uint32_t> handle[4];        // +60 id handle: class, index, type, state
  be<uint32_t> property_list;    // +76
  be<float> v2;                  // +80
  be<uint32_t> w2;               // +84
  uint8_t f2;                    // +88
  uint8_t pad89[3];
  be<float> v3;                  // +92
  be<uint32_t> self_kind;        // +96 self reference: 2 while the id map may hand it out
  be<uint32_t> self_class;       // +100
  be<uint32_t> object_id;        // +104 object id map index, the invalid-id word when none
  be<uint32_t> self_target;      // +108
  be<uint32_t> self_last;        // +112
  uint8_t joined;                // +116 in the online session
  uint8_t pad117[3];
  be<uint32_t> w3;               // +120
  be<uint32_t> last_weapon_fire; // +124
  be<float> respawn[3];          // +128; the third is the replicated amount
  uint8_t respawn_flag;          // +140
  uint8_t pad141[3];
  be<uint32_t> w4;               // +144
  uint8_t f3;                    // +148
  uint8_t pad149[3];
  be<uint32_t> w5;               // +152 last dispatch argument, the generation
  be<int32_t> local_index;       // +156 0..35, -1 none
  be<float> history1[kRecordHistory];     // +160 tally A amounts
  be<uint32_t> history2[kRecordHistory];  // +304 tally A times
  be<float> history3[kRecordHistory];     // +448 tally B amounts
  be<uint32_t> history4[kRecordHistory];  // +592 tally B times
  be<uint32_t> w6;               // +736
  uint8_t marker;                // +740
  uint8_t pad741[3];
  be<float> v4;                  // +744
  be<uint32_t> w7;               // +748
  uint8_t remote_respawn_mark;   // +752
  uint8_t f4;                    // +753
  uint8_t pad754[2];
  be<uint32_t> w8;               // +756
  be<uint32_t> w9;               // +760
  be<float> v5;                  // +764
};
static_assert(offsetof(NetRecord, start) == 40 && offsetof(NetRecord, handle) == 60 && offsetof(NetRecord, object_id) == 104);
static_assert(offsetof(NetRecord, respawn) == 128 && offsetof(NetRecord, local_index) == 156);
static_assert(offsetof(NetRecord, history4) == 592 && offsetof(NetRecord, remote_respawn_mark) == 752);
static_assert(sizeof(NetRecord) == 768);
inline NetRecord& NetRecordAt(uint8_t* base, uint32_t o) { return View<NetRecord>(base, o); }

// The record's defaults: D1 fills histories 1 and 3, D2 is the respawn value,
// D3 (not known) the value of V5; the start triple is the zero vector.
inline constexpr uint32_t kRecordDefaultD1 = kConstA80;
inline constexpr uint32_t kRecordDefaultD2 = kConstB80;
inline constexpr uint32_t kRecordStartTriple = kConst62E20;
inline constexpr uint32_t kRecordDefaultD3 = kUnplacedBase + 0xF5E000;
inline constexpr uint8_t kRecordMarkerStart = 0xFF;

// Field offsets of the object.
#define TB_RECORD_AT(field) static_cast<uint32_t>(offsetof(::tb::NetRecord, field))
namespace netplayer {
inline constexpr uint32_t kOwner = TB_RECORD_AT(owner);
inline constexpr uint32_t kReplica = TB_RECORD_AT(owned);          // 5,524 bytes
inline constexpr uint32_t kSecondObject = TB_RECORD_AT(attached);  // 6,144 bytes
inline constexpr uint32_t kStageWords = TB_RECORD_AT(start);       // 3 x u32
inline constexpr uint32_t kStageFloat = TB_RECORD_AT(v1);
inline constexpr uint32_t kResetDone = TB_RECORD_AT(f0);           // u8
inline constexpr uint32_t kHandle = TB_RECORD_AT(handle);          // class, index, type, state
inline constexpr uint32_t kHandleIndex = kHandle + 4;
inline constexpr uint32_t kHandleType = kHandle + 8;
inline constexpr uint32_t kHandleState = kHandle + 12;             // 4 after construction, 1 once registered
inline constexpr uint32_t kPropertyBlockPtr = TB_RECORD_AT(property_list);
inline constexpr uint32_t kResetFloat = TB_RECORD_AT(v2);
inline constexpr uint32_t kResetByte = TB_RECORD_AT(f2);
inline constexpr uint32_t kStageFloatB = TB_RECORD_AT(v3);
inline constexpr uint32_t kState = TB_RECORD_AT(self_kind);        // 2 while the id map may hand it out
inline constexpr uint32_t kMapNode = TB_RECORD_AT(self_class);     // class, +104 id, +108 object, +112 kind
inline constexpr uint32_t kRecordId = TB_RECORD_AT(object_id);
inline constexpr uint32_t kMapNodeObject = TB_RECORD_AT(self_target);
inline constexpr uint32_t kMapNodeKind = TB_RECORD_AT(self_last);
inline constexpr uint32_t kInSession = TB_RECORD_AT(joined);       // u8
inline constexpr uint32_t kValueA = TB_RECORD_AT(respawn), kValueB = kValueA + 4;
inline constexpr uint32_t kResetByteB = TB_RECORD_AT(respawn_flag);
inline constexpr uint32_t kResetWord = TB_RECORD_AT(w4);
inline constexpr uint32_t kDispatchWord = TB_RECORD_AT(w5);
inline constexpr uint32_t kTallyIndex = TB_RECORD_AT(local_index); // s32, -1 unassigned
inline constexpr uint32_t kTallyAAmounts = TB_RECORD_AT(history1); // 36 x f32
inline constexpr uint32_t kTallyATimes = TB_RECORD_AT(history2);   // 36 x u32
inline constexpr uint32_t kTallyBAmounts = TB_RECORD_AT(history3);
inline constexpr uint32_t kTallyBTimes = TB_RECORD_AT(history4);
inline constexpr uint32_t kResetByteC = TB_RECORD_AT(remote_respawn_mark);
inline constexpr uint32_t kMark = TB_RECORD_AT(f4);
inline constexpr uint32_t kName = sizeof(NetRecord);  // 16 bytes, +783 always 0
inline constexpr uint32_t kNameBytes = 16;
inline constexpr uint32_t kUserId = 784;        // u64
inline constexpr uint32_t kCreationFlag = 792;
inline constexpr uint32_t kCompanionFlag = 793;
inline constexpr uint32_t kPlayerNumber = 796;  // s32 0..3, -1 none
inline constexpr uint32_t kStageByte = 816;
inline constexpr uint32_t kUserWord = 820;      // user index
inline constexpr uint32_t kConstructedZero = 824;
inline constexpr uint32_t kNetworkId = 832;     // s32, -1 unset
inline constexpr uint32_t kPlayerIndex = 844;
inline constexpr uint32_t kUserGone = 864;
inline constexpr uint32_t kSpawnPending = 865;
inline constexpr uint32_t kTimerA = 868, kTimerB = 872, kTimerC = 876;
inline constexpr uint32_t kRespawnWord = 880;
inline constexpr uint32_t kPropertyBlock = 884;
}  // namespace netplayer
#undef TB_RECORD_AT

// The whole object: the network record, then the player class's part. The
// constants above stay for the callers that pass a field's address on.
struct NetPlayer {
  NetRecord record;               // +0
  uint8_t name[16];               // +768, +783 always 0
  be<uint64_t> user_id;           // +784
  uint8_t creation_flag;          // +792
  uint8_t companion_flag;         // +793
  uint8_t pad794[2];
  be<int32_t> player_number;      // +796, 0..3, -1 none
  uint8_t byte800;               // +800
  uint8_t joined_active;          // +801
  uint8_t pad802[2];
  be<uint32_t> word804, word808, word812;  // +804
  uint8_t stage_byte;             // +816
  uint8_t pad817[3];
  be<uint32_t> user_word;         // +820, user index
  be<uint32_t> constructed_zero;  // +824
  be<uint32_t> word828;           // +828
  be<int32_t> network_id;         // +832, -1 unset
  be<uint32_t> word836, word840;  // +836
  be<uint32_t> player_index;      // +844
  uint8_t byte848, byte849;       // +848
  uint8_t pad850[14];
  uint8_t user_gone;              // +864
  uint8_t spawn_pending;          // +865
  uint8_t byte866;                // +866
  uint8_t pad867;
  be<float> timer_a, timer_b, timer_c;  // +868
  be<uint32_t> respawn_word;      // +880
  uint8_t property_block[kNetPlayerSize - netplayer::kPropertyBlock - 4];  // +884
  uint8_t pad_end[4];
};
#define TB_NET_PLAYER_FIELD(field, offset) static_assert(offsetof(NetPlayer, field) == (offset), #field);
TB_NET_PLAYER_FIELD(name, netplayer::kName)
TB_NET_PLAYER_FIELD(user_id, netplayer::kUserId)
TB_NET_PLAYER_FIELD(creation_flag, netplayer::kCreationFlag)
TB_NET_PLAYER_FIELD(companion_flag, netplayer::kCompanionFlag)
TB_NET_PLAYER_FIELD(player_number, netplayer::kPlayerNumber)
TB_NET_PLAYER_FIELD(byte800, 800)
TB_NET_PLAYER_FIELD(word804, 804)
TB_NET_PLAYER_FIELD(stage_byte, netplayer::kStageByte)
TB_NET_PLAYER_FIELD(user_word, netplayer::kUserWord)
TB_NET_PLAYER_FIELD(constructed_zero, netplayer::kConstructedZero)
TB_NET_PLAYER_FIELD(word828, 828)
TB_NET_PLAYER_FIELD(network_id, netplayer::kNetworkId)
TB_NET_PLAYER_FIELD(word836, 836)
TB_NET_PLAYER_FIELD(player_index, netplayer::kPlayerIndex)
TB_NET_PLAYER_FIELD(byte848, 848)
TB_NET_PLAYER_FIELD(user_gone, netplayer::kUserGone)
TB_NET_PLAYER_FIELD(spawn_pending, netplayer::kSpawnPending)
TB_NET_PLAYER_FIELD(byte866, 866)
TB_NET_PLAYER_FIELD(timer_a, netplayer::kTimerA)
TB_NET_PLAYER_FIELD(timer_c, netplayer::kTimerC)
TB_NET_PLAYER_FIELD(respawn_word, netplayer::kRespawnWord)
TB_NET_PLAYER_FIELD(property_block, netplayer::kPropertyBlock)
#undef TB_NET_PLAYER_FIELD
static_assert(sizeof(NetPlayer) == kNetPlayerSize);

inline constexpr uint32_t kTallySources = 36;
inline constexpr uint32_t kTallyAWindowMs = 30000;
inline constexpr uint32_t kTallyBWindowMs = 5000;
// The reset value of the tallies (the game's 0.0f).
inline constexpr uint32_t kTallyResetFloat = kConstA80;

// Index table: byte i non-zero while tally index i is taken.
inline constexpr uint32_t kLocalIndexTable = 0x83077148;

// Class slots (bytes into the class table) the base part calls.
inline constexpr uint32_t kNetRecordClassIdSlot = 20;
inline constexpr uint32_t kNetRecordFrameSlot = 44;
inline constexpr uint32_t kNetRecordDispatchSlotD = 48, kNetRecordDispatchSlotC = 52, kNetRecordDispatchSlot = 56;
inline constexpr uint32_t kNetRecordAfterResetSlot = 60;  // the respawn (snap) operation
inline constexpr uint32_t kNetRecordReleaseSlot = 32;     // leaves the object id map
// The replica's state operation: (replica, state).
inline constexpr uint32_t kReplicaStateSlot = 16;
inline constexpr uint32_t kReplicaStateWord = 12;
inline constexpr uint32_t kReplicaNew = 4;

inline constexpr uint32_t kReplicaBytes = 5524, kSecondObjectBytes = 6144;

}  // namespace tb

