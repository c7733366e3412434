// The class tables of the motion records and messages, and the
// registration of classes 0x1d to 0x20. The image's tables of these classes
// are not known (of 0x1e only its class word and three routines), so the
// port builds its own in its block at start-up, as the game's static
// initialisers would have them before the main program.
#include <cstring>

#include "net_replication/player_motion.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"

using namespace tb;

namespace {

constexpr uint32_t kTableBytes = 4 * kMessageTableSlots;

// byte_slot is an offset in bytes into the table, not a slot number.
struct Op {
  uint32_t byte_slot;
  rex::GuestFunctionSlot* routine;
};

// A table of the port's: empty, or for a message the base class's sixteen
// operations first; a class word already set is kept.
void build(uint8_t* base, uint32_t class_word_at, uint32_t table, bool message, std::initializer_list<Op> ops) {
  // The caller has already drawn the table's place by then, so a kept class word leaves its place
  // unused and the tables after it stay at the same addresses.
  if (Load32(base, class_word_at) != 0) return;
  // Cleared first, so that a slot named neither by the base class nor by ops holds 0.
  std::memset(rex::GuestToHost(base, table), 0, kTableBytes);
  if (message)
    CopyMessageBaseClass(base, table);
  // Comes after the base copy so that the listed routines replace the base class's.
  for (const Op& op : ops) Store32(base, table + op.byte_slot, rex::GuestRoutineAddress(*op.routine));
  // Stored last: a class word other than 0 means that its table is complete, which the test at the
  // top relies on.
  Store32(base, class_word_at, table);
}

// Message operations are numbered by word, so operation 3 lies at byte 12. The tracked, history,
// schedule and target slots are passed without this step because they are byte offsets already.
uint32_t op(uint32_t message_slot) { return 4 * message_slot; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerMotionClassesRegister) {
  uint32_t t = kMotionClassTables;
  // Hands out consecutive places, one for each build call. The thirteen calls below need 13 *
  // kTableBytes from kMotionClassTables on, and changing their order moves the tables.
  auto next = [&]() {
    const uint32_t at = t;
    t += kTableBytes;
    return at;
  };
  // The plainest tracked class: forgetting a peer and stepping both do nothing. It shares its
  // destroy routine with the tracked position.
  build(base, kTrackedLinkClassWord, next(), false,
        {{0, &slots::TrackedPositionDestroy}, {kTrackedForgetPeerSlot, &slots::SampleHistoryNoOp},
         {kTrackedStepSlot, &slots::SampleHistoryNoOp}});
  // Differs from the link's table in one slot: it does forget a peer.
  build(base, kTrackedPositionClassWord, next(), false,
        {{0, &slots::TrackedPositionDestroy}, {kTrackedForgetPeerSlot, &slots::TrackedPositionForgetPeer},
         {kTrackedStepSlot, &slots::SampleHistoryNoOp}});
  build(base, kSampleHistoryClassWord, next(), false,
        {{0, &slots::SampleHistoryDestroy},
         {kTrackedForgetPeerSlot, &slots::TrackedPositionForgetPeer},
         {kTrackedStepSlot, &slots::SampleHistoryAdvance},
         {kHistorySampleTimeSlot, &slots::SampleHistorySampleTime},
         {kHistoryReleaseSlot, &slots::SampleHistoryNoOp},
         {kHistoryMayJumpSlot, &slots::SampleHistoryMayJump},
         {kHistoryResyncSlot, &slots::SampleHistoryNoOp},
         {kHistoryClearSlot, &slots::SampleHistoryClear}});
  // Takes over the plain history's step, resync and clear, but brings its own destroy, sample
  // time, release and jump test. Release matters most: its samples come from a fixed pool and have
  // to go back there, where the plain history does nothing.
  build(base, kRemoteMotionClassWord, next(), false,
        {{0, &slots::RemotePlayerMotionHistoryDestroy},
         {kTrackedForgetPeerSlot, &slots::TrackedPositionForgetPeer},
         {kTrackedStepSlot, &slots::SampleHistoryAdvance},
         {kHistorySampleTimeSlot, &slots::RemoteMotionSampleTime},
         {kHistoryReleaseSlot, &slots::RemoteMotionReleaseSample},
         {kHistoryMayJumpSlot, &slots::RemoteMotionMayJump},
         {kHistoryResyncSlot, &slots::SampleHistoryNoOp},
         {kHistoryClearSlot, &slots::SampleHistoryClear}});
  // The owner's record has a different slot layout from the histories above. StoreRingEntry is the
  // slot that captures a sample into the ring.
  build(base, kLocalMotionClassWord, next(), false,
        {{0, &slots::LocalPlayerMotionRecordDestroy},
         {kScheduleWalkSlot, &slots::LocalPlayerMotionPeerReset},
         {kScheduleFrameSlot, &slots::PeerStateRingAdvance},
         {kSchedulePeerSendSlot, &slots::PlayerStateSend},
         {kScheduleStateSlot, &slots::PlayerStateWordSet},
         {kSendObjectWantsSlot, &slots::LocalPlayerMotionWants},
         {kBaselineCreateSlot, &slots::LocalMotionCreateStateMessage},
         {kRingStoreSlot, &slots::StoreRingEntry}});
  // Adds nothing to the base class's operations; the table gives the class word an address of its
  // own.
  build(base, kStateMessageClassWord, next(), true, {});
  // The target slot is an addition to the message operations, so it is given as a byte offset
  // without op().
  build(base, kPositionBaselineClassWord, next(), true,
        {{op(kMessageOpDestroy), &slots::PositionBaselineMessageDestroy},
         {op(kMessageOpClassId), &slots::PositionBaselineMessageClassId},
         {op(kMessageOpWrite), &slots::PositionBaselineMessageWrite},
         {op(kMessageOpRead), &slots::PositionBaselineMessageRead},
         {op(kMessageOpApply), &slots::StateMessageArrive},
         {op(kMessageOpOnQueued), &slots::PositionBaselineMessageOnQueued},
         {kStateMessageTargetSlot, &slots::PositionBaselineMessageTarget}});
  build(base, kPlayerStateBaseClassWord, next(), true, {{op(kMessageOpDestroy), &slots::PlayerStateMessageDestroy}});
  build(base, kPlayerStateClassWord, next(), true,
        {{op(kMessageOpDestroy), &slots::PlayerStateMessageDestroy},
         {op(kMessageOpClassId), &slots::PlayerStateMessageClassId},
         {op(kMessageOpWrite), &slots::PlayerStateMessageWrite},
         {op(kMessageOpRead), &slots::PlayerStateMessageRead},
         {op(kMessageOpApply), &slots::PlayerStateMessageApply}});
  // Shares the destroy routine with the player state, but has its own id, wire format and apply.
  build(base, kPlayerStateRefClassWord, next(), true,
        {{op(kMessageOpDestroy), &slots::PlayerStateMessageDestroy},
         {op(kMessageOpClassId), &slots::PlayerStateRefMessageClassId},
         {op(kMessageOpWrite), &slots::PlayerStateRefMessageWrite},
         {op(kMessageOpRead), &slots::PlayerStateRefMessageRead},
         {op(kMessageOpApply), &slots::PlayerStateRefMessageApply}});
  build(base, kPlayerStateChangeClassWord, next(), true,
        {{op(kMessageOpDestroy), &slots::PlayerStateChangeMessageDestroy},
         {op(kMessageOpClassId), &slots::PlayerStateChangeMessageClassId},
         {op(kMessageOpWrite), &slots::PlayerStateChangeMessageWrite},
         {op(kMessageOpRead), &slots::PlayerStateChangeMessageRead},
         {op(kMessageOpApply), &slots::PlayerStateChangeMessageApply}});
  // This table and the next stay all zero, so no operation may be called through them. Their
  // addresses still serve as class words: samples carry the first while in use and the second once
  // their record is destructed.
  build(base, kMotionSampleClassWord, next(), false, {});
  build(base, kObjectRootClassWord, next(), false, {});

  struct Registration {
    uint32_t id;
    const char* name;
    rex::GuestFunctionSlot* factory;
  };
  // Just the four classes with a factory are entered in the class list; the other tables built
  // above serve as bases or for records. All tables are built by now, so the class words are set
  // before a factory can be called.
  const Registration registrations[] = {
      {kPlayerStateClassId, "PlayerState", &slots::PlayerStateMessageCreate},
      {kPlayerStateRefClassId, "PlayerStRef", &slots::PlayerStateRefMessageCreate},
      {kPositionBaselineClassId, "PosBaseline", &slots::PositionBaselineMessageCreate},
      {kPlayerStateChangeClassId, "PlayerStChg", &slots::PlayerStateChangeMessageCreate},
  };
  // Record and name advance together, one NetClassInfo and one kClassNameSize for each row, so
  // both areas must hold four entries.
  uint32_t record = kMotionClassRecords, name = kMotionClassNames;
  for (const Registration& r : registrations) {
    WriteClassName(base, name, r.name);
    slots::NetClassRegister.Call(ctx, base, record, r.id, name, rex::GuestRoutineAddress(*r.factory), 0u, 0u);
    record += sizeof(NetClassInfo);
    name += kClassNameSize;
  }
}
