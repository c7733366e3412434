#pragma once
// Player motion replication: the receive side's tracked objects with their
// two position slots and the time-ordered sample history that plays a
// remote player back behind its newest samples; the send side's per-peer
// baselines and capture ring of a local player; and the messages between
// them (0x1d, 0x1e player state, 0x1f position baseline, 0x20 state change).
// Times are u32 network milliseconds, compared through signed differences
// so every comparison survives the counter's wrap.
#include "net_records/net_object_records.h"
#include "net_replication/send_objects.h"
#include "net_replication/shared_objects.h"
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// ---- Receive side -------------------------------------------------------

struct TrackedObjectList {
  be<uint32_t> head;
  be<uint32_t> tail;
};

struct TrackedObjectLink {
  be<uint32_t> table;  // +0
  be<uint32_t> next;   // +4 toward the tail
  be<uint32_t> prev;   // +8
};

struct TrackedPosition {
  TrackedObjectLink link;
  be<uint32_t> slot_owner[2];        // +12 peer record, 0 free
  be<float> slot_position[2][3];     // +20
  be<uint32_t> slot_time[2];         // +44
};
static_assert(sizeof(TrackedPosition) == 52);

struct SampleMap {
  be<uint32_t> values;    // sample addresses, parallel to keys
  be<uint32_t> keys;      // u32 keys, ascending unsigned
  be<uint16_t> capacity;
  be<int16_t> count;
};
static_assert(sizeof(SampleMap) == 12);

inline constexpr uint32_t kLagRingEntries = 90;

struct SampleHistory {
  TrackedPosition base;
  SampleMap map;                           // +52
  uint8_t started;                         // +64
  uint8_t resync_pending;                  // +65
  uint8_t pad66[2];
  be<int32_t> playback_offset;             // +68
  be<int32_t> offset_step;                 // +72
  be<int32_t> lag_ring[kLagRingEntries];   // +76
  be<uint32_t> arrival_ring[kLagRingEntries];  // +436
  be<int32_t> ring_head;                   // +796 -1 empty
  be<int32_t> ring_tail;                   // +800
};
static_assert(offsetof(SampleHistory, map) == 52 && offsetof(SampleHistory, ring_head) == 796);
static_assert(sizeof(SampleHistory) == 804);

inline constexpr uint16_t kSampleMapStart = 128;
inline constexpr uint32_t kSampleMapGrowStep = 32;
inline constexpr uint32_t kLagWindowMs = 5000;

// One motion state. Word 0 is the class word, and the free-list link while
// the sample is free; word 1 the time the sample history sorts by.
struct MotionSample {
  be<uint32_t> link;         // +0
  be<uint32_t> time;         // +4
  be<float> position[3];     // +8
  be<float> yaw;             // +20 [0, full turn)
  be<float> pitch;           // +24
  SharedObjectRef ref;             // +28
  uint8_t state_byte;        // +40
  uint8_t pad41;
  be<uint16_t> state_word;   // +42
};
static_assert(sizeof(MotionSample) == 44 && offsetof(MotionSample, ref) == 28);

inline constexpr uint32_t kRemoteSamples = 120;
inline constexpr int32_t kEventNone = 4;

struct RemotePlayerMotionHistory {
  SampleHistory history;
  be<uint32_t> owner;                         // +804
  MotionSample samples[kRemoteSamples];       // +808
  be<uint32_t> free_list[6];                  // +6088 the fixed block pool of the samples
  uint8_t event_pending;                      // +6112
  uint8_t pad6113[3];
  be<uint32_t> event_time;                    // +6116
  be<int32_t> event_kind;                     // +6120 0..3, 4 none
  uint8_t event_reached;                      // +6124
  uint8_t pad6125[3];
  be<uint32_t> reached_time;                  // +6128
  uint8_t pad6132[12];
};
static_assert(offsetof(RemotePlayerMotionHistory, free_list) == 6088);
static_assert(sizeof(RemotePlayerMotionHistory) == 6144);

// ---- Send side ----------------------------------------------------------

struct PeerBaselineEntry {
  uint8_t settled;              // +0 1 once the last baseline message was delivered
  uint8_t current;              // +1 buffer holding the position sent last
  uint8_t pad2[2];
  be<float> position[2][3];     // +4 as the receiver rebuilds them
  be<uint32_t> outstanding;     // +28 baseline message in flight, 0 none
  be<uint32_t> settled_time;    // +32
};
static_assert(sizeof(PeerBaselineEntry) == 36);

inline constexpr uint32_t kBaselineEntries = 64;
inline constexpr uint32_t kCaptureRing = 60;

struct PeerStateRing {
  SendObject schedule;                          // +0 list links, state word, send times, schedule flag
  PeerBaselineEntry entries[kBaselineEntries];  // +52 by connection slot index
  be<int32_t> ring_head;                        // +2356
  be<int32_t> ring_tail;                        // +2360 newest captured sample, -1 none
};
static_assert(sizeof(PeerStateRing) == 2364);

struct LocalPlayerMotionRecord {
  PeerStateRing ring;
  be<uint32_t> owner;                         // +2364 the network object
  MotionSample samples[kCaptureRing];         // +2368
  be<uint32_t> change_messages;               // +5008 newest state change message
  be<float> last_sent_x[kBaselineEntries];    // +5012 by connection slot index
  be<float> last_sent_z[kBaselineEntries];    // +5268
};
static_assert(offsetof(LocalPlayerMotionRecord, change_messages) == 5008);
static_assert(sizeof(LocalPlayerMotionRecord) == 5524);

// ---- Messages -----------------------------------------------------------

struct StateMessage {
  NetMessage header;
  be<uint32_t> baseline;   // +40 the sender's record; 0 when received
  be<int32_t> buffer;      // +44 0 or 1
  be<int32_t> qpos[3];     // +48
  be<uint32_t> time;       // +60
};
static_assert(sizeof(StateMessage) == 64);

struct PositionBaselineMessage {
  StateMessage state;
  NetRef object;  // +64
};
static_assert(sizeof(PositionBaselineMessage) == 84);

struct PlayerStateMessageBase {
  NetMessage header;
  NetRef object;      // +40
  be<float> yaw;            // +60
  be<float> position[3];    // +64
  be<float> pitch;          // +76
  uint8_t state_byte;       // +80
  uint8_t pad81;
  be<uint16_t> state_word;  // +82
  be<uint32_t> time;        // +84
  uint8_t valid;            // +88
  uint8_t pad89[3];
};
static_assert(sizeof(PlayerStateMessageBase) == 92);

struct PlayerStateMessage {
  PlayerStateMessageBase base;
  uint8_t fine;  // +92
  uint8_t pad93[3];
};
static_assert(sizeof(PlayerStateMessage) == 96);

struct PlayerStateRefMessage {
  PlayerStateMessageBase base;
  SharedObjectRef ref;  // +92; its flag byte is not sent
};
static_assert(sizeof(PlayerStateRefMessage) == 104);

struct PlayerStateChangeMessage {
  NetMessage header;
  NetRef object;    // +40
  be<uint32_t> time;      // +60
  be<int32_t> state;      // +64
  be<uint32_t> owner;     // +68 the record whose list holds it; not sent
  be<uint32_t> list_next; // +72
  be<uint32_t> list_prev; // +76
};
static_assert(sizeof(PlayerStateChangeMessage) == 80);

inline constexpr uint32_t kPlayerStateClassId = 0x1d, kPlayerStateRefClassId = 0x1e;
inline constexpr uint32_t kPositionBaselineClassId = 0x1f, kPlayerStateChangeClassId = 0x20;
inline constexpr uint32_t kStatePlaying = 4;
inline constexpr uint32_t kMotionResendMs = 300;

// ---- Class slots (bytes into a class table) ----------------------------

// Tracked objects: destroy, forget a peer, the per-frame step; a sample
// history then answers its four questions and its clear.
inline constexpr uint32_t kTrackedForgetPeerSlot = 4, kTrackedStepSlot = 8;
inline constexpr uint32_t kHistorySampleTimeSlot = 12, kHistoryReleaseSlot = 16;
inline constexpr uint32_t kHistoryMayJumpSlot = 20, kHistoryResyncSlot = 24, kHistoryClearSlot = 28;
// Send schedules: destroy, the walk's per-peer reset, the frame's capture,
// the per-peer send, the state word, the budget question; then the
// baseline's message maker and the ring's capture of one entry.
inline constexpr uint32_t kScheduleWalkSlot = 4, kScheduleFrameSlot = kSendObjectPrepareSlot;
inline constexpr uint32_t kSchedulePeerSendSlot = kSendObjectWriteSlot, kScheduleStateSlot = 16;
inline constexpr uint32_t kBaselineCreateSlot = 24, kRingStoreSlot = 28;
// Messages of the state family: the target record after the base's twenty.
inline constexpr uint32_t kMessageTableSlots = 24;
inline constexpr uint32_t kStateMessageTargetSlot = 4 * 20;
// The object the replicated-object map files: a point from its own frame
// into the world, (object, in, out) -> byte.
inline constexpr uint32_t kSharedObjectTransformSlot = 24;

// ---- The port's words and tables (no image place is known) -------------

inline constexpr uint32_t kMotionWords = kUnplacedBase + 0xF56000;
inline constexpr uint32_t kTrackedObjectList = kMotionWords;           // {head, tail}
inline constexpr uint32_t kMotionClassWords = kMotionWords + 0x10;     // class words, one word each
inline constexpr uint32_t kTrackedLinkClassWord = kMotionClassWords + 0;
inline constexpr uint32_t kTrackedPositionClassWord = kMotionClassWords + 4;
inline constexpr uint32_t kSampleHistoryClassWord = kMotionClassWords + 8;
inline constexpr uint32_t kRemoteMotionClassWord = kMotionClassWords + 12;
inline constexpr uint32_t kLocalMotionClassWord = kMotionClassWords + 16;
inline constexpr uint32_t kStateMessageClassWord = kMotionClassWords + 20;
inline constexpr uint32_t kPositionBaselineClassWord = kMotionClassWords + 24;
inline constexpr uint32_t kPlayerStateBaseClassWord = kMotionClassWords + 28;
inline constexpr uint32_t kPlayerStateClassWord = kMotionClassWords + 32;
inline constexpr uint32_t kPlayerStateRefClassWord = kMotionClassWords + 36;
inline constexpr uint32_t kPlayerStateChangeClassWord = kMotionClassWords + 40;
inline constexpr uint32_t kMotionSampleClassWord = kMotionClassWords + 44;
inline constexpr uint32_t kObjectRootClassWord = kMotionClassWords + 48;
inline constexpr uint32_t kMotionClassTables = kMotionWords + 0x100;   // 96 bytes each
inline constexpr uint32_t kMotionClassRecords = kMotionWords + 0x800;  // four NetClassInfo
inline constexpr uint32_t kMotionClassNames = kMotionWords + 0x880;    // 12 bytes each

// Game data whose values and places are not known; each reads 0 until set.
inline constexpr uint32_t kMotionConstants = kMotionWords + 0x900;
inline constexpr uint32_t kMotionDefaultPosition = kMotionConstants + 0x00;  // 3 x f32
inline constexpr uint32_t kBaselineQuantScale = kMotionConstants + 0x10;
inline constexpr uint32_t kBaselineDequantScale = kMotionConstants + 0x14;
inline constexpr uint32_t kBaselineRounding = kMotionConstants + 0x18;
inline constexpr uint32_t kPlaybackCatchUpRate = kMotionConstants + 0x1C;
inline constexpr uint32_t kPlaybackRounding = kMotionConstants + 0x20;
inline constexpr uint32_t kStateAngleScale = kMotionConstants + 0x24;
inline constexpr uint32_t kStateRoundOffset = kMotionConstants + 0x28;
inline constexpr uint32_t kStateFineScale = kMotionConstants + 0x2C;
inline constexpr uint32_t kStateFineStep = kMotionConstants + 0x30;
inline constexpr uint32_t kStatePitchOffset = kMotionConstants + 0x34;  // also the pitch's upper limit
inline constexpr uint32_t kStatePitchSpan = kMotionConstants + 0x38;
inline constexpr uint32_t kStateYawStep = kMotionConstants + 0x3C;
inline constexpr uint32_t kStatePitchStep = kMotionConstants + 0x40;
inline constexpr uint32_t kDegreesToMotionAngle = kMotionConstants + 0x44;
inline constexpr uint32_t kMotionFullTurn = kMotionConstants + 0x48;
inline constexpr uint32_t kMotionHalfTurn = kMotionConstants + 0x4C;
inline constexpr uint32_t kMotionNegHalfTurn = kMotionConstants + 0x50;
inline constexpr uint32_t kMotionPitchLower = kMotionConstants + 0x54;
inline constexpr uint32_t kFineRadius = kMotionConstants + 0x58;
// The game's 0.0f serves as the zero constant, zero fraction and float zero.
inline constexpr uint32_t kMotionZero = kConstA80;

// Player record and body fields the capture reads.
inline constexpr uint32_t kPlayerYawDegrees = 596, kPlayerPitchDegrees = 612;
inline constexpr uint32_t kPlayerPositionField = 1460, kPlayerBodyField = 428;
inline constexpr uint32_t kBodyOwnerRecord = 8;
// Network-object fields the motion code reads.
inline constexpr uint32_t kNetObjectSendRecord = 24, kNetObjectReceiveRecord = 28;
inline constexpr uint32_t kNetObjectSelfIndex = 104, kNetObjectInSession = 116;
inline constexpr uint32_t kNetObjectGetTypeSlot = 20;

inline TrackedObjectList& TrackedObjects(uint8_t* base) { return View<TrackedObjectList>(base, kTrackedObjectList); }
inline SampleHistory& History(uint8_t* base, uint32_t h) { return View<SampleHistory>(base, h); }

// The writers' largest fine width: x and z take w + 8 bits and a field holds
// at most 32.
inline constexpr uint32_t kFineWidthLimit = 24;

}  // namespace tb

// ---- Sample history (the base of the remote motion history) ------------
// (map, key) -> greatest index at or below key, -1 none; the mirror.
TB_DECLARE_GUEST_SIGNED(SampleMapFindFloor, 0, int32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleMapFindCeil, 0, int32_t(uint32_t, uint32_t))
// (map, sample, key) -> index, -1 when the key is present or the map cannot grow.
TB_DECLARE_GUEST_SIGNED(SampleMapInsert, 0, int32_t(uint32_t, uint32_t, uint32_t))
// (map, index).
TB_DECLARE_GUEST_SIGNED(SampleMapRemoveAt, 0, void(uint32_t, int32_t))
// (map, needed) -> 1, 0 when the arrays cannot be had (the map is kept).
TB_DECLARE_GUEST_SIGNED(SampleMapGrow, 0, uint32_t(uint32_t, uint32_t))
// (history).
TB_DECLARE_GUEST_SIGNED(SampleHistoryConstruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryDestruct, 0, void(uint32_t))
// (history, flags).
TB_DECLARE_GUEST_SIGNED(SampleHistoryDestroy, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryClear, 0, void(uint32_t))
// (history, sample) -> 1 added, 0 refused.
TB_DECLARE_GUEST(SampleHistoryAdd, 0)
TB_DECLARE_GUEST_SIGNED(SampleHistoryCount, 0, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryValueAt, 0, uint32_t(uint32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryRemoveAt, 0, void(uint32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryNewestIndex, 0, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryOldestIndex, 0, int32_t(uint32_t))
// (history): the playback clock's frame step; the tracked step of a history.
TB_DECLARE_GUEST_SIGNED(SampleHistoryAdvance, 0, void(uint32_t))
// (history, out from, out to, out fraction f32, out at-newest u8).
TB_DECLARE_GUEST_SIGNED(SampleHistoryInterpolate, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (history, time) -> 1 when the sample under playback is at or after time.
TB_DECLARE_GUEST_SIGNED(SampleHistoryReached, 0, uint32_t(uint32_t, uint32_t))
// The base's answers: (history, sample, previous) -> time; (history) -> 1; (history).
TB_DECLARE_GUEST_SIGNED(SampleHistorySampleTime, 0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SampleHistoryMayJump, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(SampleHistoryNoOp, 0, void())

// ---- Tracked objects, send schedules, baselines ------------------------
// () -> the tracked-object list record.
TB_DECLARE_GUEST_SIGNED(TrackedObjectListAddress, 0, uint32_t())
// (peer record): every tracked object forgets the peer.
TB_DECLARE_GUEST_SIGNED(TrackedObjectsForgetPeer, 0, void(uint32_t))
// (): every tracked object's frame step; run once a frame after the receive.
TB_DECLARE_GUEST_SIGNED(TrackedObjectsFrameStep, 0, void())
// (argument): every send schedule's walk operation.
TB_DECLARE_GUEST_SIGNED(SendScheduleWalk, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TrackedPositionConstruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TrackedPositionDestruct, 0, void(uint32_t))
// (object, flags).
TB_DECLARE_GUEST_SIGNED(TrackedPositionDestroy, 0, uint32_t(uint32_t, uint32_t))
// (object, peer).
TB_DECLARE_GUEST_SIGNED(TrackedPositionForgetPeer, 0, void(uint32_t, uint32_t))
// (object, peer, slot, position, time).
TB_DECLARE_GUEST_SIGNED(TrackedPositionStore, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (object, peer, slot, time, out position) -> 1 or 0.
TB_DECLARE_GUEST_SIGNED(TrackedPositionGet, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerBaselineConstruct, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerBaselineDestruct, 0, void(uint32_t))
// (baseline, peer).
TB_DECLARE_GUEST_SIGNED(BaselineEntryReset, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(BaselineEntrySettled, 0)
// (baseline, peer, out buffer, out position).
TB_DECLARE_GUEST_SIGNED(BaselineEntryGet, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (baseline, peer, f1 x, f2 y, f3 z).
TB_DECLARE_GUEST(BaselineSend, 0)
TB_DECLARE_GUEST_SIGNED(PeerStateRingConstruct, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerStateRingDestruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerStateRingReset, 0, void(uint32_t))
// (ring) -> the capture's result.
TB_DECLARE_GUEST(PeerStateRingAdvance, 0)

// ---- State message and position baseline (0x1f) ------------------------
TB_DECLARE_GUEST_SIGNED(StateMessageInit, 0, uint32_t(uint32_t))
// (message, baseline, buffer, qx, qy, qz, time).
TB_DECLARE_GUEST_SIGNED(StateMessageInitWith, 0, uint32_t(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t))
TB_DECLARE_GUEST(StateMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(StateMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(StateMessageArrive, 0)
TB_DECLARE_GUEST_SIGNED(StateMessageDestruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageOnQueued, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageTarget, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PositionBaselineMessageDestroy, 0, uint32_t(uint32_t, uint32_t))
// (message, object, buffer, qx, qy, qz, time).
TB_DECLARE_GUEST(PositionBaselineMessageInit, 0)

// ---- Player state messages (0x1d, 0x1e) and state change (0x20) --------
TB_DECLARE_GUEST_SIGNED(PlayerStateMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerStateMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST(PlayerStateMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(PlayerStateMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateMessageApply, 0, uint32_t(uint32_t))
// (message, flags): both classes.
TB_DECLARE_GUEST_SIGNED(PlayerStateMessageDestroy, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateRefMessageCreate, 0x821689C8, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerStateRefMessageConstruct, 0x82168908, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateRefMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST(PlayerStateRefMessageWrite, 0x82168A10)
TB_DECLARE_GUEST_SIGNED(PlayerStateRefMessageRead, 0x82168CE8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateRefMessageApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST(PlayerStateChangeMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeMessageApply, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeMessageDestroy, 0, uint32_t(uint32_t, uint32_t))
// (message, object, f1 yaw, f2 x, f3 y, f4 z, f5 pitch, time, state byte, state word).
TB_DECLARE_GUEST(PlayerStateMessageInit, 0)
// (message, object, time, state, owner record).
TB_DECLARE_GUEST_SIGNED(PlayerStateChangeInit, 0, void(uint32_t, uint32_t, uint32_t, int32_t, uint32_t))
// (): the four classes' tables built and registered, as the game's static
// start-up does before the main program.
TB_DECLARE_GUEST_SIGNED(PlayerMotionClassesRegister, 0, void())

// ---- Local motion record and remote motion history ---------------------
// (record, owner) -> record: the send-side record of a local player.
TB_DECLARE_GUEST_SIGNED(LocalPlayerMotionRecordInit, 0x82169160, uint32_t(uint32_t, uint32_t))  // also known as NetObjectInitFields
TB_DECLARE_GUEST_SIGNED(LocalPlayerMotionRecordDestruct, 0, void(uint32_t))
// (record, flags).
TB_DECLARE_GUEST_SIGNED(LocalPlayerMotionRecordDestroy, 0, uint32_t(uint32_t, uint32_t))
// (record, index) -> 1 captured, 0 when the owner is no network player.
TB_DECLARE_GUEST_SIGNED(StoreRingEntry, 0, uint32_t(uint32_t, uint32_t))
// (record, peer): the baseline entry and the peer's last sent x and z.
TB_DECLARE_GUEST_SIGNED(LocalPlayerMotionPeerReset, 0, void(uint32_t, uint32_t))
// () -> 0: a motion record is never budgeted.
TB_DECLARE_GUEST_SIGNED(LocalPlayerMotionWants, 0, uint32_t())
// (record, owner) -> record: the receive-side record of a remote player.
TB_DECLARE_GUEST_SIGNED(RemotePlayerMotionHistoryInit, 0x8216A5B0, uint32_t(uint32_t, uint32_t))  // also known as NetObjectConstruct
TB_DECLARE_GUEST_SIGNED(RemotePlayerMotionHistoryDestruct, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(RemotePlayerMotionHistoryDestroy, 0, uint32_t(uint32_t, uint32_t))
// (record, time, position, f1 yaw, f2 pitch, ref, state byte, state word).
TB_DECLARE_GUEST(MotionSampleAdd, 0)
// (record, time, kind).
TB_DECLARE_GUEST_SIGNED(MotionEventRecord, 0, void(uint32_t, uint32_t, int32_t))
// The record's answers: (record, sample, previous) -> time; (record, sample); (record) -> u8.
TB_DECLARE_GUEST_SIGNED(RemoteMotionSampleTime, 0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RemoteMotionReleaseSample, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RemoteMotionMayJump, 0, uint32_t(uint32_t))
// (history, position, yaw, pitch, at-newest, event-reached, kind-2, kind-3,
// tag; stack: state byte, state word, span): the pose to draw this frame.
TB_DECLARE_GUEST_SIGNED(RemotePlayerMotion, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// ---- Sending ------------------------------------------------------------
// (record, peer record).
TB_DECLARE_GUEST(PlayerStateSend, 0)
// (record, state).
TB_DECLARE_GUEST_SIGNED(PlayerStateWordSet, 0, void(uint32_t, int32_t))
// (record, buffer, qx, qy, qz, time) -> a baseline message or 0.
TB_DECLARE_GUEST_SIGNED(LocalMotionCreateStateMessage, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
