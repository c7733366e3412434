// The two motion records: the local capture (yaw wrapped into one turn,
// pitch clamped, only network players captured) and the remote history's
// pool of 120 samples, its lag start and its one pending event.
#include <algorithm>
#include <string>
#include "game/net_replication/motion_bench.h"

namespace tb::test {
namespace {

// The object at index 4 belongs to the peer on connection 2, so what is built for it is a remote
// history. The order in SetUp matters: the object needs its peer and the history needs its object.
class RemoteHistoryTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    peer_ = Remote(2, 8);
    o_ = Object(peer_, 4, false);
    h_ = History(o_);
  }
  RemotePlayerMotionHistory& H() { return View<RemotePlayerMotionHistory>(base(), h_); }
  // Stores a sample that differs only in time and x. The other values are fixed (yaw 0.5, pitch
  // 0.25, state byte 3, state word 0x1234), so a test can read them back by number.
  void Add(uint32_t time, float x = 0) {
    WriteF32(kScratch, x);
    WriteF32(kScratch + 4, 0);
    WriteF32(kScratch + 8, 0);
    const uint32_t empty = Call(slots::EmptySharedObjectRefGet).u32();
    Call(slots::MotionSampleAdd, {h_, time, kScratch, 0, 0, empty, 3, 0x1234}, {0.5, 0.25});
  }
  void Event(uint32_t t, int32_t k) { Call(slots::MotionEventRecord, {h_, t, static_cast<uint32_t>(k)}); }
  // The word 16 bytes into the free list counts the samples in use: 120 when the pool is full, 0
  // after a destroy.
  uint32_t Taken() const { return ReadU32(h_ + uint32_t{offsetof(RemotePlayerMotionHistory, free_list)} + 16); }
  // Index 0 is the oldest sample. The time sits 4 bytes in, behind the link word.
  uint32_t TimeAt(int32_t i) { return ReadU32(Call(slots::SampleHistoryValueAt, {h_, static_cast<uint32_t>(i)}).u32() + 4); }
  uint32_t peer_ = 0, o_ = 0, h_ = 0;
};

TEST_F(RemoteHistoryTest, A121stSampleEvictsTheOldest) {
  // Times 1001 to 1121 go into 120 places. The last add pushes out 1001, so index 0 holds 1002 and
  // index 119 holds 1121, while the count of taken samples stays at 120.
  for (uint32_t t = 1; t <= 121; ++t) Add(1000 + t);
  EXPECT_EQ(H().history.map.count, 120);
  EXPECT_EQ(Taken(), 120u);
  EXPECT_EQ(TimeAt(0), 1002u);
  EXPECT_EQ(TimeAt(119), 1121u);
  const auto& s = View<MotionSample>(base(), Call(slots::SampleHistoryValueAt, {h_, 119}).u32());
  EXPECT_FLOAT_EQ(s.yaw, 0.5f);
  EXPECT_FLOAT_EQ(s.pitch, 0.25f);
  EXPECT_EQ(s.state_byte, 3);
  EXPECT_EQ(s.state_word, 0x1234);
}

// Destroying a history clears its pool, gives every sample the root class
// word and frees the record only when asked.
TEST_F(RemoteHistoryTest, DestroyingTheHistoryResetsItsSamplesAndFreesItOnlyWhenAsked) {
  CallRecorder& freed = Double(slots::GameFree);
  // A recognisable root class word, so a sample that was reset can be told from one that was not.
  WriteU32(kObjectRootClassWord, 0x00ABCDEF);
  const uint32_t kept = Alloc(sizeof(RemotePlayerMotionHistory));
  Call(slots::RemotePlayerMotionHistoryInit, {kept, 0});
  // Goes into h_ only, so that history is destroyed with a sample still taken while the other is
  // destroyed empty.
  Add(1000);
  for (auto [r, flags] : {std::pair{kept, 0u}, {h_, 1u}}) {
    Call(slots::RemotePlayerMotionHistoryDestroy, {r, flags});
    const auto& h = View<RemotePlayerMotionHistory>(base(), r);
    for (uint32_t i : {0u, kRemoteSamples - 1}) EXPECT_EQ(h.samples[i].link, 0x00ABCDEFu) << flags << " " << i;
    // A reset loop running one sample too far would land on the first word of the free list.
    EXPECT_NE(h.free_list[0], 0x00ABCDEFu) << "the pool's words after the last sample";
    EXPECT_EQ(ReadU32(r + uint32_t{offsetof(RemotePlayerMotionHistory, free_list)} + 16), 0u)
        << "no sample of the pool left taken";
    // Counted by address, so frees of other blocks do not disturb the result. The expected count
    // is the flag itself: 0 for the kept record, 1 for the other.
    const auto record_freed = std::count_if(freed.calls.begin(), freed.calls.end(),
                                            [r](const RecordedCall& c) { return static_cast<uint32_t>(c.r[0]) == r; });
    EXPECT_EQ(record_freed, flags) << flags;
  }
}

TEST_F(RemoteHistoryTest, ASampleAtAStoredTimeGoesBackToThePool) {
  Add(500);
  // The different x tells the two samples apart: 0.0 read back below means the first one stayed.
  // The taken count of 1 shows that the refused sample did not leak from the pool.
  Add(500, 9.0f);
  EXPECT_EQ(H().history.map.count, 1);
  EXPECT_EQ(Taken(), 1u);
  EXPECT_FLOAT_EQ(View<MotionSample>(base(), Call(slots::SampleHistoryValueAt, {h_, 0}).u32()).position[0], 0.0f);
}

TEST_F(RemoteHistoryTest, EventsMergeAndOutOfOrderOnesAreIgnored) {
  Event(1000, 2);
  // Earlier than the pending 1000, so neither its time nor its higher kind is taken over.
  Event(900, 3);
  EXPECT_EQ(H().event_time, 1000u);
  EXPECT_EQ(H().event_kind, 2);
  Event(1000, 1);  // equal time accepted, a snap outranks it
  EXPECT_EQ(H().event_kind, 2);
  Event(1100, 3);
  EXPECT_EQ(H().event_kind, 3);
  EXPECT_EQ(H().event_time, 1100u);
  // Reached at 1100: that time again is ignored, one later is accepted; of
  // the far ones, the last still before it is ignored, half a range counts
  // as later.
  H().event_pending = 0;
  // These fields are set by hand to what a reached event leaves behind: nothing pending, no kind,
  // and the time it was reached.
  H().event_reached = 1;
  H().reached_time = 1100;
  H().event_kind = kEventNone;
  Event(1100, 2);
  EXPECT_EQ(H().event_pending, 0);
  // Times are compared modulo 2^32. Here 1100 minus the event time is 0x7FFFFFFF, the largest
  // distance still read as earlier; at 0x80000000 the event is read as later and becomes pending.
  Event(1100u - 0x7FFFFFFFu, 2);
  EXPECT_EQ(H().event_pending, 0);
  Event(1100u - 0x80000000u, 7);
  EXPECT_EQ(H().event_pending, 1);
  EXPECT_EQ(H().event_time, 1100u - 0x80000000u);
  EXPECT_EQ(H().event_kind, kEventNone);
  H().event_pending = 0;
  // Pending was cleared first, so this is measured against the reached time 1100 and not against
  // the far event before it.
  Event(1101, 0);
  EXPECT_EQ(H().event_pending, 1);
  EXPECT_EQ(H().event_kind, 0);
  Event(1102, 7);  // no kind: time and pending only
  EXPECT_EQ(H().event_kind, 0);
  EXPECT_EQ(H().event_time, 1102u);
}

// The lag runs from the previous sample at 100 unless a pending event lies between the two: 150
// and 200 do, 90 is already past. A gap of 5000 is still bridged, one of 5001 starts at the sample
// itself.
TEST_F(RemoteHistoryTest, TheLagStartsAtThePreviousSampleExceptAcrossAnEvent) {
  struct Case {
    uint8_t pending;
    uint32_t event;
    uint32_t p, s, expect;
  } cases[] = {
      {0, 0, 100, 200, 100},  {1, 150, 100, 200, 200}, {1, 90, 100, 200, 100},
      {1, 200, 100, 200, 200}, {0, 0, 100, 5100, 100}, {0, 0, 100, 5101, 5101},
  };
  for (const Case& c : cases) {
    // Written directly, because MotionEventRecord would refuse 90 after a pending 150 and the
    // cases would affect each other.
    H().event_pending = c.pending;
    H().event_time = c.event;
    const uint32_t s = Sample(c.s), p = Sample(c.p);
    EXPECT_EQ(Call(slots::RemoteMotionSampleTime, {h_, s, p}).u32(), c.expect) << c.event << " " << c.s;
  }
  // With no previous sample the lag starts at the sample's own time.
  EXPECT_EQ(Call(slots::RemoteMotionSampleTime, {h_, Sample(42), 0}).u32(), 42u);
}

// Both records start every sample at its defaults over memory that held a
// pattern: no field keeps what was there before (a remote sample's first word
// then links the pool).
class MotionRecordInitTest : public MotionBench {
 protected:
  void ExpectFresh(const MotionSample& s, const std::string& where) {
    EXPECT_EQ(s.time, 0u) << where;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s.position[i], ReadF32(kMotionDefaultPosition + 4 * i)) << where;
    EXPECT_EQ(s.yaw, ReadF32(kMotionZero)) << where;
    EXPECT_EQ(s.pitch, ReadF32(kMotionZero)) << where;
    EXPECT_EQ(s.ref.kind, 0u) << where;
    EXPECT_EQ(s.ref.id, ReadU32(kInvalidIdWord)) << where;
    EXPECT_EQ(s.ref.flag, 0u) << where;
    EXPECT_EQ(s.state_byte, 0) << where;
    EXPECT_EQ(s.state_word, 0) << where;
  }
};

TEST_F(MotionRecordInitTest, EverySampleOfBothRecordsStartsAtItsDefaults) {
  const uint32_t local = Alloc(sizeof(LocalPlayerMotionRecord)), remote = Alloc(sizeof(RemotePlayerMotionHistory));
  // The pattern has to be laid before the init calls. A field they skipped would then read back as
  // 0xEE bytes, which match none of the defaults.
  rex::FillBytes(base(), local, 0xEE, sizeof(LocalPlayerMotionRecord));
  rex::FillBytes(base(), remote, 0xEE, sizeof(RemotePlayerMotionHistory));
  Call(slots::LocalPlayerMotionRecordInit, {local, 0});
  Call(slots::RemotePlayerMotionHistoryInit, {remote, 0});
  const auto& l = View<LocalPlayerMotionRecord>(base(), local);
  // The two ends of the array are enough to show a loop that starts late or stops early.
  for (uint32_t i : {0u, kCaptureRing - 1}) ExpectFresh(l.samples[i], "local " + std::to_string(i));
  const auto& r = View<RemotePlayerMotionHistory>(base(), remote);
  for (uint32_t i : {0u, kRemoteSamples - 1}) ExpectFresh(r.samples[i], "remote " + std::to_string(i));
}

class LocalRecordTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    o_ = Object(Own(), 3, true);
    r_ = SendRecord(o_);
    p_ = Player(0);
  }
  // Valid only after a successful capture: until then the tail is -1 and indexes no sample.
  MotionSample& Captured() {
    auto& rec = View<LocalPlayerMotionRecord>(base(), r_);
    return rec.samples[rec.ring.ring_tail];
  }
  uint32_t o_ = 0, r_ = 0, p_ = 0;
};

// 370 degrees becomes 10, -10 becomes 350 and 720 becomes 0. Pitch does not wrap: 100 and -100
// stop at a quarter turn either way.
TEST_F(LocalRecordTest, CaptureWrapsYawIntoOneTurnAndClampsPitch) {
  struct Case {
    float yaw_degrees, pitch_degrees, yaw, pitch;
  } cases[] = {
      {370.0f, 0.0f, kTurn * 10 / 360, 0.0f},      {-10.0f, 0.0f, kTurn * 350 / 360, 0.0f},
      {720.0f, 100.0f, 0.0f, kTurn / 4},           {0.0f, -100.0f, 0.0f, -kTurn / 4},
  };
  WriteF32(p_ + kPlayerPositionField, 5.0f);
  // The state word and byte are not fields of the player. The capture reaches them through the
  // player's body and that body's owner record.
  WriteU16(ReadU32(ReadU32(p_ + kPlayerBodyField) + kBodyOwnerRecord), 0x0102);
  WriteU8(ReadU32(ReadU32(p_ + kPlayerBodyField) + kBodyOwnerRecord) + 2, 7);
  Now(4242);
  for (const Case& c : cases) {
    WriteF32(p_ + kPlayerYawDegrees, c.yaw_degrees);
    WriteF32(p_ + kPlayerPitchDegrees, c.pitch_degrees);
    ASSERT_EQ(Call(slots::PeerStateRingAdvance, {r_}).u32(), 1u);
    EXPECT_NEAR(Captured().yaw, c.yaw, 1e-5) << c.yaw_degrees;
    // The tolerance above would let a yaw just below zero pass in the 720 degree case. These
    // bounds keep the range half open: zero is allowed, a full turn is not.
    EXPECT_GE(Captured().yaw, 0.0f);
    EXPECT_LT(Captured().yaw, kTurn);
    EXPECT_NEAR(Captured().pitch, c.pitch, 1e-6) << c.pitch_degrees;
  }
  EXPECT_FLOAT_EQ(Captured().position[0], 5.0f);
  EXPECT_EQ(Captured().time, 4242u);
  EXPECT_EQ(Captured().state_word, 0x0102);
  EXPECT_EQ(Captured().state_byte, 7);
  EXPECT_EQ(Captured().ref.id, 0xFFFFu);
}

TEST_F(LocalRecordTest, AnOwnerThatIsNoNetworkPlayerCapturesNothing) {
  // The object gets a class table of its own whose type getter answers 1, which the capture does
  // not accept as a network player.
  WriteU32(kObjectTypeTable + 0x100 + kNetObjectGetTypeSlot, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; }));
  WriteU32(o_, kObjectTypeTable + 0x100);
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::PeerStateRingAdvance, {r_}).u32(), 0u);
  // A refused capture must not advance the ring, or a later send would find a sample that was
  // never filled.
  EXPECT_EQ(View<PeerStateRing>(base(), r_).ring_tail, -1);
  View<LocalPlayerMotionRecord>(base(), r_).owner = 0;
  EXPECT_EQ(Call(slots::StoreRingEntry, {r_, 0}).u32(), 0u);
}

TEST_F(LocalRecordTest, PeerResetClearsOnlyThatPeersEntries) {
  const uint32_t peer = Remote(5, 12);
  auto& rec = View<LocalPlayerMotionRecord>(base(), r_);
  // The neighbours on both sides get the same values as entry 5, so a reset that is off by one
  // shows up.
  for (uint32_t k : {4u, 5u, 6u}) {
    rec.last_sent_x[k] = 1.0f;
    rec.last_sent_z[k] = 2.0f;
    rec.ring.entries[k].settled = 1;
  }
  // Only the peer is passed; the walk has to find the record itself.
  Call(slots::SendScheduleWalk, {peer});
  EXPECT_FLOAT_EQ(rec.last_sent_x[5], 0.0f);
  EXPECT_FLOAT_EQ(rec.last_sent_z[5], 0.0f);
  EXPECT_EQ(rec.ring.entries[5].settled, 0);
  for (uint32_t k : {4u, 6u}) {
    EXPECT_FLOAT_EQ(rec.last_sent_x[k], 1.0f);
    EXPECT_EQ(rec.ring.entries[k].settled, 1);
  }
}

TEST_F(LocalRecordTest, DestroyingTheRecordDestroysItsChangeMessages) {
  for (int i = 0; i < 3; ++i) {
    const uint32_t m = Call(slots::AllocFromPoolZero, {sizeof(PlayerStateChangeMessage)}).u32();
    Call(slots::PlayerStateChangeInit, {m, o_, 100, 2, r_});
  }
  // Taken after the setup, so only the three linked messages count towards the difference.
  const size_t released = destroyed_->count();
  Call(slots::LocalPlayerMotionRecordDestroy, {r_, 1});
  EXPECT_EQ(destroyed_->count(), released + 3);
  EXPECT_EQ(View<LocalPlayerMotionRecord>(base(), r_).change_messages, 0u);
  // Off the send list.
  EXPECT_EQ(SendObjects(base()).head, 0u);
}

}  // namespace
}  // namespace tb::test
