// The per-frame send step over the peer bench: remote members with ids, an
// exempt property each, and fixture send objects whose class slots are
// recording stand-ins. The clock's elapsed time and the stage are doubles.
#include <map>

#include "front_end_setup/front_end_setup.h"
#include "game/net_transport/peer_bench.h"
#include "stage_words/stage_words.h"
#include "net_records/properties.h"
#include "net_core/net_core.h"
#include "net_core/lobby_manager.h"
#include "net_core/send_scheduler.h"
#include "net_replication/send_objects.h"
#include "net_transport/message_pacing.h"
#include "net_transport/property_send.h"

namespace tb::test {
namespace {

// The clock, the elapsed time and the stage come from fields a test can change between frames.
// Each Frame() is one send step, and its results are read from ticks_, writes_ and the guest
// words.
class SendSchedulerTest : public PeerBench {
 protected:
  static constexpr uint32_t kObjects = 0x5E000000, kObjectClass = 0x5E0F0000, kExemptClass = 0x5E0F0100;

  void SetUp() override {
    PeerBench::SetUp();
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_ ? 1 : 0; });
    Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::IsFrontEndStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = front_end_ ? 1 : 0; });
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    Double(slots::NetFloatGet, [this](PPCContext& c, uint8_t*) { c.f1.f64 = dt_; });
    ticked_ = &Double(slots::LobbyPropertyTick, [this](PPCContext& c, uint8_t*) { ticks_.push_back(c.r3.u32); });
    pumped_ = &Double(slots::SendPump);
    WriteU32(kExemptClass + kPropertyValueSlot, StandIn([this](PPCContext& c, uint8_t*) {
      // The slot is called with the address of the property, so taking off its offset gives the
      // peer. Being a key in exempt_ is what counts, whatever the bool.
      c.r3.u64 = exempt_.count(c.r3.u32 - kPeerExemptProperty) ? 1 : 0;
    }));
    const uint32_t prepare = StandIn({});
    prepared_ = &Double(prepare);
    WriteU32(kObjectClass + kSendObjectPrepareSlot, prepare);
    WriteU32(kObjectClass + kSendObjectWriteSlot, StandIn([this](PPCContext& c, uint8_t*) {
      writes_.push_back({c.r3.u32, c.r4.u32});
    }));
    WriteU32(kObjectClass + kSendObjectWantsSlot, StandIn([](PPCContext& c, uint8_t* b) {
      c.r3.u64 = Load32(b, c.r3.u32 + 52);  // the fixture object's own answer
    }));
    InstallFunctionTable();
    WriteF32(kNetSendRateNormal, 1.0f);
    WriteF32(kNetSendRatePending, 4.0f);
    WriteF32(kNetObjectBudgetFactor, 2.0f / 7.0f);  // with dt 1: two objects a served peer
    WriteU32(Own() + kPeerExemptProperty, kExemptClass);
    Peer(base(), Own()).flag_a = 1;
  }
  uint32_t Remote(int32_t connection, uint32_t id) {
    const uint32_t r = Join(connection, id);
    WriteU32(r + kPeerExemptProperty, kExemptClass);
    Peer(base(), r).flag_a = 1;
    return r;
  }
  // A budgeted send object, last sent to every peer at `sent`; `wants` is
  // what its candidate slot answers.
  uint32_t Object(uint32_t sent, bool wants = true, bool budgeted = true) {
    // Objects lie 64 bytes apart, which leaves room for the fixture's own answer word at offset
    // 52.
    const uint32_t o = kObjects + 64 * objects_++;
    Call(slots::SendObjectInit, {o});
    // The class and the fields are set after SendObjectInit so that the fixture's values stand,
    // whatever the init writes.
    WriteU32(o, kObjectClass);
    auto& s = View<SendObject>(base(), o);
    // Not kSendObjectNew, which would make the object a candidate whatever `wants` says.
    s.state = 0;
    for (auto& t : s.sent_at) t = sent;
    s.budgeted = budgeted ? 1 : 0;
    WriteU32(o + 52, wants ? 1 : 0);
    return o;
  }
  // ticks_ and writes_ hold the last frame only, while the recorders' counts add up over all
  // frames of a test.
  void Frame() {
    ticks_.clear();
    writes_.clear();
    // Turns and budgets follow dt_, not the 0.25 passed here: with dt_ at 0.5 a frame is worth
    // half a turn.
    Call(slots::NetFrameSend, {}, {0.25});
  }
  float PeerCarry() { return ReadF32(kNetPeerTurnCarry); }

  struct Write {
    uint32_t object, peer;
  };
  bool network_ = true, front_end_ = false;
  uint32_t now_ = 100000;
  double dt_ = 1.0;
  std::map<uint32_t, bool> exempt_;
  std::vector<uint32_t> ticks_;
  std::vector<Write> writes_;
  CallRecorder* ticked_ = nullptr;
  CallRecorder* pumped_ = nullptr;
  CallRecorder* prepared_ = nullptr;
  uint32_t objects_ = 0;
};

TEST_F(SendSchedulerTest, OutsideANetworkGameOnlyTheRateIsResetAndThePumpRuns) {
  network_ = false;
  Remote(3, 5);
  // The starting values are marks. The rate must fall from 9.0 to 1.0 and the count from 7 to 0,
  // while the two carries must keep their 0.5 and 0.25.
  WriteF32(kNetSendRate, 9.0f);
  WriteU32(kNetSendCandidateCount, 7);
  WriteF32(kNetPeerTurnCarry, 0.5f);
  WriteF32(kNetObjectBudgetCarry, 0.25f);
  Frame();
  EXPECT_EQ(ReadF32(kNetSendRate), 1.0f);
  EXPECT_EQ(Call(slots::NetTuningFloatGet).f32(), 1.0f);
  EXPECT_EQ(Call(slots::NetSendCandidateCountGet).u32(), 0u);
  EXPECT_EQ(PeerCarry(), 0.5f);
  EXPECT_EQ(ReadF32(kNetObjectBudgetCarry), 0.25f);
  EXPECT_TRUE(ticks_.empty());
  EXPECT_EQ(pumped_->count(), 1u);
}

TEST_F(SendSchedulerTest, HalfATurnAFrameServesThePeerEveryOtherFrame) {
  const uint32_t p = Remote(3, 5);
  // At rate 1.0 each frame adds 0.5 to the carry: 0.5 serves nobody, 1.0 serves the peer and drops
  // back to 0, and the next two frames repeat this.
  dt_ = 0.5;
  std::vector<size_t> served;
  for (int f = 0; f < 4; ++f) {
    // The clock moves each frame, so the last-turn stamp shows that the fourth frame served the
    // peer.
    now_ += 16;
    Frame();
    served.push_back(ticks_.size());
  }
  EXPECT_EQ(served, (std::vector<size_t>{0, 1, 0, 1}));
  EXPECT_EQ(PeerCarry(), 0.0f);
  EXPECT_EQ(ReadU32(p + kPeerLastTurn), now_);
  EXPECT_EQ(pumped_->count(), 4u);
}

TEST_F(SendSchedulerTest, TurnsBeyondTheCandidatesAreDroppedNotKept) {
  const uint32_t a = Remote(3, 5), b = Remote(4, 6);
  // 3.0 carried and 0.5 from this frame make 3.5, three whole turns for two peers. The third turn
  // is lost and only the fraction stays, so idle turns cannot pile up into a later burst.
  WriteF32(kNetPeerTurnCarry, 3.0f);
  dt_ = 0.5;
  Frame();
  EXPECT_EQ(ticks_.size(), 2u);
  EXPECT_EQ(PeerCarry(), 0.5f);
  EXPECT_EQ(Call(slots::NetSendCandidateCountGet).u32(), 2u);
  // The order word is the peer's place in this frame's serving. It settles ties later, since peers
  // served in one frame share the same time stamp.
  EXPECT_EQ(ReadU32(a + kPeerTurnOrder), 0u);
  EXPECT_EQ(ReadU32(b + kPeerTurnOrder), 1u);
}

TEST_F(SendSchedulerTest, LongestWaitFirstAndTiesByTheirEarlierServingOrder) {
  // At time 100000, b and c have waited 99000 and a 95000. The tie goes to c, whose order word is
  // 0.
  const uint32_t a = Remote(3, 5), b = Remote(4, 6), c = Remote(5, 7);
  // b and c were served in one frame, c first; a more recently.
  WriteU32(b + kPeerLastTurn, 1000);
  WriteU32(b + kPeerTurnOrder, 1);
  WriteU32(c + kPeerLastTurn, 1000);
  WriteU32(c + kPeerTurnOrder, 0);
  WriteU32(a + kPeerLastTurn, 5000);
  WriteF32(kNetPeerTurnCarry, 2.0f);
  // No time passes, so the frame has exactly the two turns carried in, and a gets none.
  dt_ = 0.0;
  Frame();
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{c, b}));
}

TEST_F(SendSchedulerTest, WithMoreThanFourMembersTheFourThatWaitedLongestStay) {
  std::vector<uint32_t> peers;
  for (uint32_t i = 0; i < 5; ++i) {
    peers.push_back(Remote(3 + static_cast<int32_t>(i), 5 + i));
    WriteU32(peers.back() + kPeerLastTurn, 1000 * (i + 1));  // the first waited longest
  }
  // Nine turns would be enough for all five peers, so it is the limit of four candidates that
  // leaves out the last one, stamped 5000.
  WriteF32(kNetPeerTurnCarry, 9.0f);
  dt_ = 0.0;
  Frame();
  EXPECT_EQ(Call(slots::NetSendCandidateCountGet).u32(), 4u);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{peers[0], peers[1], peers[2], peers[3]}));
}

TEST_F(SendSchedulerTest, AnExemptPeerIsNeverACandidate) {
  const uint32_t a = Remote(3, 5), b = Remote(4, 6);
  exempt_[a] = true;
  // By its stamp a has waited longest and would go first. It is still passed over, and its stamp
  // stays at 1.
  WriteU32(a + kPeerLastTurn, 1);
  WriteF32(kNetPeerTurnCarry, 3.0f);
  Frame();
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{b}));
  EXPECT_EQ(Call(slots::NetSendCandidateCountGet).u32(), 1u);
  EXPECT_EQ(ReadU32(a + kPeerLastTurn), 1u);
}

TEST_F(SendSchedulerTest, TheBudgetWritesTheOldestCandidatesAndUnbudgetedOnesGoFirst) {
  // Ages are 10 for o1, 50 for o2, 40 for o3, 20 for o4 and 30 for o5. A budget of two takes o2
  // and o3.
  const uint32_t p = Remote(3, 5);
  const uint32_t o1 = Object(now_ - 10), o2 = Object(now_ - 50), every = Object(now_, true, false);
  const uint32_t o3 = Object(now_ - 40), o4 = Object(now_ - 20), o5 = Object(now_ - 30);
  // The oldest of all, but its slot answers no, so it takes no share of the budget.
  const uint32_t idle = Object(now_ - 90, false);
  Frame();
  // Every object is prepared, including the idle one and those the budget leaves out.
  EXPECT_EQ(prepared_->count(), 7u);
  ASSERT_EQ(writes_.size(), 3u);
  EXPECT_EQ(writes_[0].object, every);
  EXPECT_EQ(writes_[1].object, o2);
  EXPECT_EQ(writes_[2].object, o3);
  for (const auto& w : writes_) EXPECT_EQ(w.peer, p);
  // Slot 5 belongs to p, whose id is 5.
  EXPECT_EQ(View<SendObject>(base(), o2).sent_at[5], now_);
  EXPECT_EQ(View<SendObject>(base(), o3).sent_at[5], now_);
  EXPECT_EQ(View<SendObject>(base(), o5).sent_at[5], now_ - 30) << "past the budget: kept for a later frame";
  EXPECT_EQ(View<SendObject>(base(), every).sent_at[5], now_) << "unbudgeted objects keep their times";
  EXPECT_EQ(View<SendObject>(base(), o2).sent_at[4], now_ - 50) << "another peer's time is untouched";
  EXPECT_EQ(View<SendObject>(base(), idle).sent_at[5], now_ - 90);
  (void)o1;
  (void)o4;
}

TEST_F(SendSchedulerTest, ANewObjectIsACandidateWithoutAsking) {
  Remote(3, 5);
  // The object's own slot would answer no, so a write can come only from its new state.
  const uint32_t o = Object(now_ - 5, false);
  View<SendObject>(base(), o).state = kSendObjectNew;
  Frame();
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].object, o);
}

TEST_F(SendSchedulerTest, PeerIdsFromEightShareTheSendTimeOfTheirIdModEight) {
  // 13 mod 8 is 5, so this peer uses slot 5, the one a peer with id 5 would use.
  const uint32_t p = Remote(3, 13);
  const uint32_t o = Object(now_ - 5);
  Frame();
  EXPECT_EQ(View<SendObject>(base(), o).sent_at[5], now_);
  for (uint32_t i = 0; i < kSendTimeSlots; ++i) {
    if (i == 5) continue;
    EXPECT_EQ(View<SendObject>(base(), o).sent_at[i], now_ - 5) << i;
  }
  // The single store finds its slot from the peer in the same way, so 77 also lands in slot 5.
  Call(slots::WordStoreAt, {o, 77, p});
  EXPECT_EQ(View<SendObject>(base(), o).sent_at[5], 77u);
}

TEST_F(SendSchedulerTest, OnTheFrontEndNoObjectGoesButPeersAreStillTickedAndStamped) {
  const uint32_t p = Remote(3, 5);
  Object(now_ - 5);
  // The game still counts as a network game here, so only the object work is skipped. Outside one,
  // the peers would not be ticked either.
  front_end_ = true;
  Frame();
  EXPECT_EQ(prepared_->count(), 0u);
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{p}));
  EXPECT_EQ(ReadU32(p + kPeerLastTurn), now_);
}

TEST_F(SendSchedulerTest, APendingPhaseRaisesTheRateAndTheObjectBudget) {
  Remote(3, 5);
  // Thirty objects are more than the budget can take, so the five writes show the budget and not
  // the supply.
  for (int i = 0; i < 30; ++i) Object(now_ - 100 + i);
  // This field alone brings in the pending rate. At the normal rate a step of 0.25 is worth a
  // quarter turn, and no peer would be served.
  State().system_link = 1;
  dt_ = 0.25;  // 4.0 x 0.25: one turn; 2/7 x 70 x 0.25: five objects
  Frame();
  EXPECT_EQ(Call(slots::NetTuningFloatGet).f32(), 4.0f);
  EXPECT_EQ(ticks_.size(), 1u);
  EXPECT_EQ(writes_.size(), 5u);
}

TEST_F(SendSchedulerTest, TheCandidateSortPutsTheOldestFirst) {
  // The id 2 decides which send time is compared, so the ages are read back from sent_at[2].
  const uint32_t p = Remote(3, 2);
  const uint32_t ages[] = {5, 90, 30, 30, 0, 70, 10};
  std::vector<uint32_t> objects;
  for (uint32_t a : ages) objects.push_back(Object(now_ - a));
  // The sort is given the record for the peer and the time. Here the array of object addresses
  // starts 8 bytes in, after those two words.
  const uint32_t record = 0x5E0F1000, array = record + 8;
  WriteU32(record, p);
  WriteU32(record + 4, now_);
  for (size_t i = 0; i < objects.size(); ++i) WriteU32(array + 4 * static_cast<uint32_t>(i), objects[i]);
  // The upper index is inclusive, so seven objects are sorted from 0 to 6.
  Call(slots::SendCandidateSort, {record, array, 0, objects.size() - 1});
  std::vector<uint32_t> sorted;
  for (size_t i = 0; i < objects.size(); ++i)
    sorted.push_back(now_ - View<SendObject>(base(), ReadU32(array + 4 * static_cast<uint32_t>(i))).sent_at[2]);
  EXPECT_EQ(sorted, (std::vector<uint32_t>{90, 70, 30, 30, 10, 5, 0}));
}

}  // namespace
}  // namespace tb::test
