#pragma once
// The network-player object: one per player of a network game, local or
// remote, 36 of them built once in one table and reused all run long. The
// network core owns its base part (construction, the id fields, its two
// replicated sub-objects, the per-source hit tallies and the resets); the
// matchmaking code the rest (matchmaking/net_players.h).
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kNetPlayerCount = 36;
inline constexpr uint32_t kNetPlayerSize = 2536;
inline constexpr uint32_t kNetPlayerTableBytes = 8 + kNetPlayerCount * kNetPlayerSize;

inline constexpr uint32_t kNetPlayerClass = 0x82018D08;
inline constexpr uint32_t kNetRecordClass = 0x82018850;
inline constexpr uint32_t kNetRecordBaseClass = 0x82018800;

// Field offsets of the object.
namespace netplayer {
inline constexpr uint32_t kOwner = 12;          // peer record
inline constexpr uint32_t kReplica = 24;        // player-state replica (5,524 bytes) or 0
inline constexpr uint32_t kSecondObject = 28;   // second replicated object (6,144 bytes) or 0
inline constexpr uint32_t kStageWords = 40;     // 3 x u32
inline constexpr uint32_t kStageFloat = 52;
inline constexpr uint32_t kResetDone = 56;      // u8
inline constexpr uint32_t kHandle = 60;         // id handle: class, index, type, state
inline constexpr uint32_t kHandleIndex = 64;
inline constexpr uint32_t kHandleType = 68;
inline constexpr uint32_t kHandleState = 72;    // 4 after construction, 1 once registered
inline constexpr uint32_t kPropertyBlockPtr = 76;
inline constexpr uint32_t kResetFloat = 80;
inline constexpr uint32_t kResetByte = 88;
inline constexpr uint32_t kStageFloatB = 92;
inline constexpr uint32_t kState = 96;          // 2 while the id map may hand it out
inline constexpr uint32_t kMapNode = 100;       // class, +104 id, +108 object, +112 kind
inline constexpr uint32_t kRecordId = 104;
inline constexpr uint32_t kMapNodeObject = 108;
inline constexpr uint32_t kMapNodeKind = 112;
inline constexpr uint32_t kInSession = 116;     // u8
inline constexpr uint32_t kValueA = 128, kValueB = 132;
inline constexpr uint32_t kResetByteB = 140;
inline constexpr uint32_t kResetWord = 144;
inline constexpr uint32_t kDispatchWord = 152;
inline constexpr uint32_t kTallyIndex = 156;    // s32, -1 unassigned
inline constexpr uint32_t kTallyAAmounts = 160; // 36 x f32
inline constexpr uint32_t kTallyATimes = 304;   // 36 x u32
inline constexpr uint32_t kTallyBAmounts = 448;
inline constexpr uint32_t kTallyBTimes = 592;
inline constexpr uint32_t kResetByteC = 752;
inline constexpr uint32_t kMark = 753;
inline constexpr uint32_t kName = 768;          // 16 bytes, +783 always 0
inline constexpr uint32_t kNameBytes = 16;
inline constexpr uint32_t kUserId = 784;        // u64
inline constexpr uint32_t kCreationFlag = 792;
inline constexpr uint32_t kCompanionFlag = 793;
inline constexpr uint32_t kPlayerNumber = 796;  // s32 0..3, -1 none
inline constexpr uint32_t kStageByte = 816;
inline constexpr uint32_t kUserWord = 820;
inline constexpr uint32_t kConstructedZero = 824;
inline constexpr uint32_t kNetworkId = 832;     // s32, -1 unset
inline constexpr uint32_t kPlayerIndex = 844;
inline constexpr uint32_t kUserGone = 864;
inline constexpr uint32_t kSpawnPending = 865;
inline constexpr uint32_t kTimerA = 868, kTimerB = 872, kTimerC = 876;
inline constexpr uint32_t kRespawnWord = 880;
inline constexpr uint32_t kPropertyBlock = 884;
}  // namespace netplayer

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
inline constexpr uint32_t kNetRecordAfterResetSlot = 60;
// The replica's state operation: (replica, state).
inline constexpr uint32_t kReplicaStateSlot = 16;
inline constexpr uint32_t kReplicaStateWord = 12;
inline constexpr uint32_t kReplicaNew = 4;

inline constexpr uint32_t kReplicaBytes = 5524, kSecondObjectBytes = 6144;

}  // namespace tb

TB_DECLARE_GUEST(NetRecordConstruct, 0x8214B968)
TB_DECLARE_GUEST(NetRecordDestroy, 0x8214B9F0)
// (object, id); (object): the record id set, or back to the no-id word.
TB_DECLARE_GUEST(NetRecordFieldSet, 0x8214BB88)
TB_DECLARE_GUEST(NetRecordFieldSetB, 0x8214BB90)
// (object, byte): non-zero makes the player-state replica, zero the second object.
TB_DECLARE_GUEST(NetObjectCreateA, 0x8214BAE0)
// (object hit, source object; f1 amount, f2 weight).
TB_DECLARE_GUEST(NetObjectTimedUpdate, 0x8214BBE8)
TB_DECLARE_GUEST(NetPlayerStateUpdate, 0x8214BCC8)
// (object, value); (object) -> the after-reset slot's result.
TB_DECLARE_GUEST(NetPlayerResetWithValue, 0x8214BE00)
TB_DECLARE_GUEST(NetPlayerResetDefault, 0x8214BE78)
// (object, a, b, byte c, d, e) -> the chosen slot's result.
TB_DECLARE_GUEST(NetPlayerDispatch, 0x8214BF50)
TB_DECLARE_GUEST(NetPlayerFlagByteSet, 0x8214B9E8)
TB_DECLARE_GUEST(OwnerIdValidTest, 0x8214B850)
TB_DECLARE_GUEST(NetRecordEmptyMethod, 0x8214B894)
// (object, flags) -> object.
TB_DECLARE_GUEST(PropertyValueDelete, 0x8214B148)
TB_DECLARE_GUEST(NetObjectQueryDelete, 0x8214B238)
// (object): the first free tally index when it has none.
TB_DECLARE_GUEST(LocalIndexAssign, 0x8214BBA0)
// (address of a network reference) -> the object it names, or 0.
TB_DECLARE_GUEST(NetRefResolve, 0x8214B878)
// (session information record, user id as r4, local byte, user index).
TB_DECLARE_GUEST(SessionJoinIfActive, 0x8214D088)
