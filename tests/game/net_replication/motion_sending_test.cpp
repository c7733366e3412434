// Sending a local player's motion (state messages after the baseline, the
// fine flag per peer, the reliable broadcast out of normal play) and the
// remote side's pose: interpolation, the yaw's wrap and one-shot events.
#include "game/net_replication/motion_bench.h"

namespace tb::test {
namespace {

// Two peers, on connections 1 and 2, watch one player owned here, so state kept per peer can be
// told from state they share.
class MotionSendingTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    a_ = Remote(1, 5);
    b_ = Remote(2, 6);
    o_ = Object(Own(), 3, true);
    r_ = SendRecord(o_);
    p_ = Player(0);
  }
  // Sets x and z, leaves the height as it is, and stores a new sample. Sending reads the stored
  // capture and not the player, so a move without a capture would go unseen.
  void Capture(float x, float z) {
    WriteF32(p_ + kPlayerPositionField, x);
    WriteF32(p_ + kPlayerPositionField + 8, z);
    Call(slots::PeerStateRingAdvance, {r_});
  }
  void Send(uint32_t peer) { Call(slots::PlayerStateSend, {r_, peer}); }
  // Settles every outstanding baseline as its delivery would.
  void Deliver() {
    // Destroying a baseline message is what settles it. The whole list is then emptied, state
    // messages included, so StateMessages() afterwards returns just what was sent since.
    for (auto [m, c] : queued)
      if (View<NetMessage>(base(), m).class_word == ReadU32(kPositionBaselineClassWord)) DestroyMessage(ctx(), base(), m);
    queued.clear();
  }
  // Picks messages by class word and keeps the order of sending, which the tests rely on when they
  // index the result.
  std::vector<uint32_t> StateMessages() {
    std::vector<uint32_t> out;
    for (auto [m, c] : queued)
      if (View<NetMessage>(base(), m).class_word == ReadU32(kPlayerStateClassWord)) out.push_back(m);
    return out;
  }
  uint32_t a_ = 0, b_ = 0, o_ = 0, r_ = 0, p_ = 0;
};

TEST_F(MotionSendingTest, NothingGoesOutOfNormalPlayOrWithoutACapture) {
  // Counting baseline calls is enough here, since the baseline is the first thing a peer gets.
  auto& baseline = Double(slots::BaselineSend);
  Send(a_);
  Capture(0, 0);
  View<SendObject>(base(), r_).state = 2;
  Send(a_);
  EXPECT_EQ(baseline.count(), 0u);
  // The same send now goes through, which shows that the missing capture and the state were what
  // held back the two before it.
  View<SendObject>(base(), r_).state = kStatePlaying;
  Send(a_);
  EXPECT_EQ(baseline.count(), 1u);
}

TEST_F(MotionSendingTest, ThePeerGetsItsBaselineFirstThenStateMessages) {
  WriteF32(p_ + kPlayerPositionField + 4, 0.5f);
  Capture(3.0f, 4.0f);
  Send(a_);
  // State positions are written relative to a baseline the peer holds, so none may go out while
  // that baseline is still under way.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(View<NetMessage>(base(), queued[0].first).class_word, ReadU32(kPositionBaselineClassWord));
  EXPECT_TRUE(StateMessages().empty());
  Deliver();
  Send(a_);
  const auto sent = StateMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(queued[0].second, 1);
  // First message: compared with the zero last-sent spot, within the radius.
  EXPECT_EQ(View<PlayerStateMessage>(base(), sent[0]).fine, 1);
  // The message holds the full position; the baseline is subtracted only when it is written to the
  // stream.
  EXPECT_FLOAT_EQ(View<PlayerStateMessageBase>(base(), sent[0]).position[0], 3.0f);
  EXPECT_FLOAT_EQ(View<PlayerStateMessageBase>(base(), sent[0]).position[1], 0.5f);
  EXPECT_FLOAT_EQ(View<PlayerStateMessageBase>(base(), sent[0]).position[2], 4.0f);
  // State messages are sent unreliably, unlike the change messages that announce leaving normal
  // play.
  EXPECT_TRUE(std::find(reliable.begin(), reliable.end(), sent[0]) == reliable.end());
}

TEST_F(MotionSendingTest, EachPeerComparesWithTheSpotLastSentToIt) {
  Capture(40.0f, 0.0f);
  // This round sends baselines only and leaves the last-sent spots at zero. Had it moved them, the
  // next send from 40 would be 0 away and marked fine.
  for (uint32_t p : {a_, b_}) Send(p);
  Deliver();
  Send(a_);  // a: 40 from zero, outside the radius
  Capture(41.0f, 0.0f);
  Send(a_);  // a: 1 from its last
  Send(b_);  // b: still compared with zero
  const auto sent = StateMessages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(View<PlayerStateMessage>(base(), sent[0]).fine, 0);
  EXPECT_EQ(View<PlayerStateMessage>(base(), sent[1]).fine, 1);
  // This is the check that separates the peers: with a shared last spot b would be 1 away and
  // fine, but from its own zero it is 41 away.
  EXPECT_EQ(View<PlayerStateMessage>(base(), sent[2]).fine, 0);
}

// Connection 0 and the last connection the table holds keep their own last spot.
TEST_F(MotionSendingTest, TheFirstAndLastConnectionsCompareWithTheirOwnLastSpot) {
  // Both ends of the table: connection 0 must not be mistaken for no connection, and the last
  // index must still have its own entry.
  const uint32_t first = Remote(0, 7), last = Remote(static_cast<int32_t>(kBaselineEntries) - 1, 8);
  Capture(40.0f, 0.0f);
  for (uint32_t p : {first, last}) Send(p);
  Deliver();
  for (uint32_t p : {first, last}) Send(p);  // 40 from zero
  Capture(41.0f, 0.0f);
  for (uint32_t p : {first, last}) Send(p);  // 1 from the last sent
  const auto sent = StateMessages();
  ASSERT_EQ(sent.size(), 4u);
  // In order of sending: both peers at 40, then both at 41.
  const uint8_t fine[] = {0, 0, 1, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(View<PlayerStateMessage>(base(), sent[i]).fine, fine[i]) << i;
}

// Going from 4 to 2 queues one message for each of the two peers. Moving on to 3 and back to 4
// queues none, though the state is stored at every step.
TEST_F(MotionSendingTest, LeavingNormalPlayIsBroadcastReliablyOnce) {
  struct Step {
    int32_t to;
    size_t messages;
  } steps[] = {{4, 0}, {2, 2}, {3, 0}, {4, 0}};
  for (const Step& s : steps) {
    queued.clear();
    reliable.clear();
    Call(slots::PlayerStateWordSet, {r_, static_cast<uint32_t>(s.to)});
    EXPECT_EQ(queued.size(), s.messages) << s.to;
    EXPECT_EQ(reliable.size(), s.messages) << s.to;
    EXPECT_EQ(View<SendObject>(base(), r_).state, static_cast<uint32_t>(s.to));
  }
  // An object without a registered index never broadcasts.
  WriteU32(o_ + kNetObjectSelfIndex, 0xFFFF);
  queued.clear();
  // Leaving 4 would broadcast as the step to 2 did, so the silence comes from the index alone. The
  // state still changes.
  Call(slots::PlayerStateWordSet, {r_, 1});
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(View<SendObject>(base(), r_).state, 1u);
}

TEST_F(MotionSendingTest, AWaitingChangeMessageGoesNoLaterThanTheNextState) {
  Capture(0, 0);
  Send(a_);
  Deliver();
  // Leaving queues one change message per peer. Play has to resume before the next send, since
  // outside it PlayerStateSend does nothing.
  Call(slots::PlayerStateWordSet, {r_, 2});
  Call(slots::PlayerStateWordSet, {r_, kStatePlaying});
  ASSERT_EQ(queued.size(), 2u);
  // Matched by connection, so the test does not depend on the order of the broadcast.
  const uint32_t to_a = queued[0].second == 1 ? queued[0].first : queued[1].first;
  const uint32_t to_b = queued[0].second == 1 ? queued[1].first : queued[0].first;
  View<NetMessage>(base(), to_a).queue_key = 999999;
  View<NetMessage>(base(), to_b).queue_key = 999999;
  Now(now() + 40);
  Send(a_);
  // Sending to a pulls its waiting change message forward to the current time, so the change is
  // not left behind the newer state. The message for b keeps its key until b is sent to.
  EXPECT_EQ(View<NetMessage>(base(), to_a).queue_key, static_cast<int32_t>(now()));
  EXPECT_EQ(View<NetMessage>(base(), to_b).queue_key, 999999);
  const uint32_t queue = Call(slots::ConnectionSendQueueGet, {1}).u32();
  // After the new key the message must still be in the queue of its own connection.
  EXPECT_EQ(View<NetMessage>(base(), to_a).list, queue);
}

TEST_F(MotionSendingTest, APeerOnConnectionZeroIsToldOfTheChangeAndItsChangeIsRetimed) {
  const uint32_t zero = Remote(0, 7);
  Capture(0, 0);
  Send(zero);
  Deliver();
  Call(slots::PlayerStateWordSet, {r_, 2});
  Call(slots::PlayerStateWordSet, {r_, kStatePlaying});
  ASSERT_EQ(queued.size(), 3u) << "connections 0, 1 and 2";
  uint32_t to_zero = 0;
  for (auto [m, c] : queued)
    if (c == 0) to_zero = m;
  // Stops here if no message was found, because 0 would otherwise be used as a message address
  // below.
  ASSERT_NE(to_zero, 0u);
  View<NetMessage>(base(), to_zero).queue_key = 999999;
  Now(now() + 40);
  Send(zero);
  EXPECT_EQ(View<NetMessage>(base(), to_zero).queue_key, static_cast<int32_t>(now()));
  EXPECT_EQ(View<NetMessage>(base(), to_zero).list, Call(slots::ConnectionSendQueueGet, {0}).u32());
}

class RemoteMotionTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    o_ = Object(Remote(2, 8), 4, false);
    h_ = History(o_);
  }
  void Add(uint32_t time, float x, float yaw, float pitch = 0) {
    WriteF32(kScratch, x);
    WriteF32(kScratch + 4, 0);
    WriteF32(kScratch + 8, 0);
    Call(slots::MotionSampleAdd, {h_, time, kScratch, 0, 0, Call(slots::EmptySharedObjectRefGet).u32(), 1, 77},
         {yaw, pitch});
  }
  struct Pose {
    float x, yaw, pitch;
    uint8_t newest, event, kind2, kind3;
    uint32_t span;
    uint16_t word;
  };
  // The outputs are laid out in one scratch block filled with 0xAA, so a value the call leaves
  // unwritten does not pass for zero. The outputs at 24 and 36 are passed but not returned.
  Pose Motion() {
    const uint32_t l = kScratch + 0x100;
    rex::FillBytes(base(), l, 0xAA, 64);
    slots::RemotePlayerMotion.Call(ctx(), base(), h_, l, l + 12, l + 16, l + 20, l + 21, l + 22, l + 23, l + 24, l + 36,
                                   l + 40, l + 44);
    return {ReadF32(l), ReadF32(l + 12), ReadF32(l + 16), ReadU8(l + 20), ReadU8(l + 21), ReadU8(l + 22),
            ReadU8(l + 23), ReadU32(l + 44), ReadU16(l + 40)};
  }
  // Chooses the offset that makes now plus offset equal t. With now at 5000, for example, t = 1050
  // gives -3950.
  void PlayAt(uint32_t t) { View<SampleHistory>(base(), h_).playback_offset = static_cast<int32_t>(t - now()); }
  uint32_t o_ = 0, h_ = 0;
};

TEST_F(RemoteMotionTest, AnEmptyHistoryGivesTheDefaultPose) {
  // With no sample there is nothing that could reach the event, so it must be neither reported nor
  // used up.
  View<RemotePlayerMotionHistory>(base(), h_).event_pending = 1;
  const Pose p = Motion();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.yaw, 0.0f);
  EXPECT_EQ(p.span, 0u);
  EXPECT_EQ(p.event + p.kind2 + p.kind3, 0);
  EXPECT_EQ(View<RemotePlayerMotionHistory>(base(), h_).event_pending, 1);
  // The default position is its three words, nothing past them.
  const uint32_t l = kScratch + 0x300;
  // This layout leaves a gap of one word between the position and the yaw at 16. A fourth word
  // written with the position would overwrite the pattern there.
  rex::FillBytes(base(), l, 0xAA, 64);
  slots::RemotePlayerMotion.Call(ctx(), base(), h_, l, l + 16, l + 20, l + 24, l + 25, l + 26, l + 27, l + 28, l + 40,
                                 l + 44, l + 48);
  EXPECT_EQ(ReadF32(l), ReadF32(kMotionDefaultPosition));
  EXPECT_EQ(ReadF32(l + 8), ReadF32(kMotionDefaultPosition + 8));
  EXPECT_EQ(ReadU32(l + 12), 0xAAAAAAAAu);
}

// With 64 steps to a turn, going from 63 to 1 is 2 steps forward and not 62 back: halfway is 64,
// which wraps to 0, and a quarter of the way is 63.5. From 1 to 63 the path runs backwards, so
// three quarters gives -0.5, again 63.5.
TEST_F(RemoteMotionTest, YawInterpolatesAcrossTheWrapAndStaysInOneTurn) {
  const float step = kTurn / 64;
  struct Case {
    float a, b, fraction, expect;
  } cases[] = {{kTurn - step, step, 0.5f, 0.0f},      {kTurn - step, step, 0.25f, kTurn - step / 2},
               {step, kTurn - step, 0.75f, kTurn - step / 2}, {1.0f, 2.0f, 0.5f, 1.5f},
               // Short of a half turn either way: straight across, no wrap.
               {3.0f, 0.5f, 0.5f, 1.75f},              {0.5f, 3.0f, 0.5f, 1.75f}};
  for (const Case& c : cases) {
    // Each case reuses the times 1000 and 1100, and a sample at a stored time is dropped, so the
    // old pair has to go first.
    Call(slots::SampleHistoryClear, {h_});
    Add(1000, 0.0f, c.a);
    Add(1100, 10.0f, c.b);
    PlayAt(1000 + static_cast<uint32_t>(100 * c.fraction));
    const Pose p = Motion();
    EXPECT_NEAR(p.yaw, c.expect, 1e-5) << c.a << " " << c.fraction;
    EXPECT_LT(p.yaw, kTurn);
    EXPECT_GE(p.yaw, 0.0f);
    // x runs from 0 to 10 without any wrap and so confirms the fraction separately from the yaw.
    EXPECT_NEAR(p.x, 10.0f * c.fraction, 1e-5);
    EXPECT_EQ(p.span, 100u);
    EXPECT_EQ(p.word, 77);
  }
}

TEST_F(RemoteMotionTest, ASampleRelativeToAnUnknownObjectIsLeftOut) {
  // A at 1000 names object 77, which the replicated-object map does not hold.
  const uint32_t ref = kScratch + 0x200;
  WriteU32(ref, 0);
  WriteU32(ref + 4, 77);
  WriteU8(ref + 8, 0);
  WriteF32(kScratch, 50.0f);
  // If this sample were used, playing at 1050 would give x 30 and yaw 1.5, the middle of the two.
  Call(slots::MotionSampleAdd, {h_, 1000, kScratch, 0, 0, ref, 1, 77}, {1.0, 0.0});
  Add(1100, 10.0f, 2.0f);
  PlayAt(1050);
  const Pose p = Motion();
  EXPECT_FLOAT_EQ(p.x, 10.0f);  // B alone
  EXPECT_FLOAT_EQ(p.yaw, 2.0f);
  // A span needs two usable samples; with one left out it is 0.
  EXPECT_EQ(p.span, 0u);
}

TEST_F(RemoteMotionTest, AnEventIsReportedOnceWhenTheNewestSampleReachesIt) {
  Add(1000, 0.0f, 0.0f);
  Call(slots::MotionEventRecord, {h_, 1001, 2});
  EXPECT_EQ(Motion().kind2, 0);  // the newest sample is 1 ms short
  Add(1001, 1.0f, 0.0f);
  const Pose p = Motion();
  EXPECT_EQ(p.kind2, 1);
  EXPECT_EQ(p.event, 1);
  EXPECT_EQ(p.kind3, 0);
  EXPECT_EQ(p.newest, 1);  // re-anchored on the newest sample
  // The report used up the event, so asking again over the same samples gives nothing.
  EXPECT_EQ(Motion().kind2, 0);
  const auto& h = View<RemotePlayerMotionHistory>(base(), h_);
  EXPECT_EQ(h.event_reached, 1);
  // The time is kept so that a repeat of this event, or an earlier one arriving late, can be
  // recognised and ignored.
  EXPECT_EQ(h.reached_time, 1001u);
  EXPECT_EQ(h.event_kind, kEventNone);
}

TEST_F(RemoteMotionTest, ArrivalsFillTheRemoteHistoryOnly) {
  const uint32_t m = Call(slots::PlayerStateMessageCreate).u32();
  auto& b = View<PlayerStateMessageBase>(base(), m);
  Names(b.object, 4);
  b.time = 3000;
  Call(slots::PlayerStateMessageApply, {m});
  EXPECT_EQ(View<SampleHistory>(base(), h_).map.count, 1);
  b.valid = 0;
  // A new time, so the unchanged count comes from the cleared valid flag and not from a duplicate
  // time.
  b.time = 3001;
  Call(slots::PlayerStateMessageApply, {m});
  EXPECT_EQ(View<SampleHistory>(base(), h_).map.count, 1);
  // A change naming an object owned here changes nothing.
  const uint32_t local = Object(Own(), 9, true);
  (void)local;
  const uint32_t c = Call(slots::PlayerStateChangeMessageCreate).u32();
  Names(View<PlayerStateChangeMessage>(base(), c).object, 9);
  // The call still answers 1 for an object owned here, so its result does not tell whether
  // anything was applied.
  EXPECT_EQ(Call(slots::PlayerStateChangeMessageApply, {c}).u32(), 1u);
  // The same message, now pointed at the remote object, does record its event.
  View<PlayerStateChangeMessage>(base(), c).object.index = 4;
  View<PlayerStateChangeMessage>(base(), c).time = 3000;
  Call(slots::PlayerStateChangeMessageApply, {c});
  EXPECT_EQ(View<RemotePlayerMotionHistory>(base(), h_).event_pending, 1);
}

}  // namespace
}  // namespace tb::test
