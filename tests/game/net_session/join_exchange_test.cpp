/*
 * Tests the join handshake from both ends, with outgoing messages caught in a list instead of
 * being queued. The base fixture builds a host with three admitted peers and one waiting joiner;
 * its tests apply join requests and examine the replies, the peer introductions and what is stored
 * on the joiner's peer record. Messages are told apart by the class table address in their first
 * word, so each kind gets its own table. The derived fixture turns the same set-up round, so that
 * this console is the joiner and the peer on connection 1 is its host. The nonce ties the two
 * halves together: a reply counts when it carries the nonce of the current attempt.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "game/net_transport/peer_bench.h"

namespace tb::test {
namespace {

// Holds the hosting side. The conditions for a refusal are fields that the doubles read at each
// call, so a test can change them between requests.
class JoinExchangeTest : public PeerBench {
 protected:
  static constexpr uint32_t kReplyTable = 0x5E900000, kAnnounceTable = 0x5E900100, kRequestTable = 0x5E900200;
  static constexpr uint32_t kMatch = 0x5E910000, kLimitTable = 0x5E912000;
  static constexpr uint64_t kNonce = 0xFEEDFACE12345678ull;
  static constexpr int32_t kJoiner = 9;

  struct Sent {
    uint32_t message;
    int32_t connection;
  };

  void SetUp() override {
    PeerBench::SetUp();
    WriteU32(kJoinReplyClassWord, kReplyTable);
    WriteU32(kPeerIntroClassWord, kAnnounceTable);
    WriteU32(kJoinRequestClassWord, kRequestTable);
    // Writing a reply asks the message's class for its id, so the reply table needs this one
    // working entry.
    WriteU32(kReplyTable + 4 * kMessageOpClassId, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinReplyClassId; }));
    // The match block's player limit.
    WriteU32(kLobbyManagerInstance, kMatch);
    WriteU32(kMatch + kMatchPlayerLimitProperty, kLimitTable);
    WriteU32(kLimitTable + kPropertyValueSlot, StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = limit_; }));
    InstallFunctionTable();
    // r3 is the message and r4 the connection. The connection is kept signed so that -1 would stay
    // recognisable.
    Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t*) { sent_.push_back({c.r3.u32, c.r4.s32}); });
    Double(slots::SessionStateBelow3Test, [this](PPCContext& c, uint8_t*) { c.r3.u64 = below_3_; });
    Double(slots::NetStateActiveTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = match_active_; });
    DoubleReturning(slots::LocalStartFlagGet, 0);
    // The walk's result is taken as the number of players already in the lobby, 3 unless a test
    // changes it.
    Double(slots::LobbyPeerWalk, [this](PPCContext& c, uint8_t*) { c.r3.u64 = in_game_; });
    handlers_ = &Double(slots::LobbyHandlersCallC);
    Double(slots::SendScheduleWalk);
    Host();
    Peer(base(), Own()).lobby_owner = 1;
    Call(slots::PeerActivate, {Own(), 0});
    // Peers 1 to 3 have the same number as connection and as id, which lets a test compare
    // announced ids with connections directly.
    for (int32_t c = 1; c <= 3; ++c) peers_.push_back(Join(c, static_cast<uint32_t>(c)));
    // Each connection gets a different first address byte. Identical addresses would make the
    // joiner look like a second connection from a console that is already in.
    for (int32_t c = 1; c <= kJoiner; ++c) {
      Record(c).in_use = 1;
      Record(c).xnaddr[0] = static_cast<uint8_t>(c);
    }
    // The joiner has a peer record on connection 9 but is not admitted: it gets its id when the
    // request is accepted.
    joiner_ = Take(0, kJoiner);
  }

  uint32_t Request(int32_t connection, uint64_t nonce, uint32_t count) {
    const uint32_t m = Alloc(sizeof(JoinRequestMessage));
    auto& r = View<JoinRequestMessage>(base(), m);
    r.header.connection = connection;
    r.nonce = nonce;
    r.player_count = count;
    return m;
  }
  // The handler returns 1 for a refusal as well as for an acceptance, so the result of a request
  // has to be read from the reply.
  void Apply(uint32_t count, uint64_t nonce = kNonce) {
    EXPECT_EQ(Call(slots::JoinRequestApply, {Request(kJoiner, nonce, count)}).u32(), 1u);
  }
  // Selects the caught messages of one kind by their class table, in the order in which they were
  // sent.
  std::vector<Sent> Of(uint32_t table) {
    std::vector<Sent> out;
    for (const Sent& s : sent_)
      if (ReadU32(s.message) == table) out.push_back(s);
    return out;
  }
  JoinReplyMessage& ReplyOf(const Sent& s) { return View<JoinReplyMessage>(base(), s.message); }

  uint32_t limit_ = 8, below_3_ = 1, match_active_ = 0, in_game_ = 3;
  std::vector<Sent> sent_;
  std::vector<uint32_t> peers_;
  uint32_t joiner_ = 0;
  CallRecorder* handlers_ = nullptr;
};

// The introductions run both ways: the joiner hears of peers 1, 2 and 3, and each of them hears of
// the joiner. flag_d tells the two apart, being 1 where the newcomer is introduced and 0 where a
// peer already present is.
TEST_F(JoinExchangeTest, AnAcceptedJoinIsAnnouncedBothWays) {
  Apply(2);
  const auto replies = Of(kReplyTable);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].connection, kJoiner);
  const auto& reply = ReplyOf(replies[0]);
  EXPECT_EQ(reply.code, kJoinAccepted);
  EXPECT_EQ(reply.nonce, kNonce);
  EXPECT_EQ(reply.joiner_id, Peer(base(), joiner_).id_entry.key);
  // The host was activated with id 0, so zero is a real id here and not a sign of a missing one.
  EXPECT_EQ(reply.host_id, 0u);
  EXPECT_NE(reply.joiner_id, kPeerIdInvalid);

  std::map<int32_t, std::vector<uint32_t>> to;  // connection -> announced peer ids
  std::map<int32_t, std::vector<uint8_t>> joiner_flag;
  for (const Sent& s : Of(kAnnounceTable)) {
    to[s.connection].push_back(View<PeerIntroMessage>(base(), s.message).peer_id);
    joiner_flag[s.connection].push_back(View<PeerIntroMessage>(base(), s.message).flag_d);
  }
  EXPECT_EQ(to[kJoiner], (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(joiner_flag[kJoiner], (std::vector<uint8_t>{0, 0, 0}));
  for (int32_t c = 1; c <= 3; ++c) {
    EXPECT_EQ(to[c], std::vector<uint32_t>{reply.joiner_id}) << c;
    EXPECT_EQ(joiner_flag[c], std::vector<uint8_t>{1}) << c;
  }
  const auto& p = Peer(base(), joiner_);
  EXPECT_EQ(p.live_state, kJoinWordJoined);
  // The nonce stays on the peer record, so a later request can be recognised as a repeat or as a
  // different attempt.
  EXPECT_EQ(p.peer_key, kNonce);
  EXPECT_EQ(p.countdown_active, 2);
  EXPECT_EQ(handlers_->count(), 1u);
  EXPECT_EQ(handlers_->last().r[0], joiner_);
}

// Zero is a valid connection number, so a check that takes it for "not connected" would leave this
// peer out in both directions.
TEST_F(JoinExchangeTest, APeerOnConnectionZeroIsAnnouncedBothWays) {
  Record(0).in_use = 1;
  Join(0, 4);
  Apply(1);
  const auto replies = Of(kReplyTable);
  ASSERT_EQ(replies.size(), 1u);
  std::map<int32_t, std::vector<uint32_t>> to;
  for (const Sent& s : Of(kAnnounceTable)) to[s.connection].push_back(View<PeerIntroMessage>(base(), s.message).peer_id);
  // Sorted because this test is about who is announced and not about the order in which the peer
  // records are walked.
  std::sort(to[kJoiner].begin(), to[kJoiner].end());
  EXPECT_EQ(to[kJoiner], (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(to[0], std::vector<uint32_t>{ReplyOf(replies[0]).joiner_id});
}

TEST_F(JoinExchangeTest, RefusalsCarryTheirReasonAndNothingElse) {
  struct Case {
    uint32_t in_game, count, below_3, match_active, code;
    bool same_address;
    const char* what;
  };
  // With a limit of 8 and 3 players present, 5 more make exactly 8 and are let in, while 6 make 9
  // and are refused. The remaining rows ask for a single place, so room cannot be the cause of
  // their refusal.
  const Case cases[] = {
      {3, 5, 1, 0, kJoinAccepted, false, "exactly the limit"},
      {3, 6, 1, 0, kJoinLobbyFull, false, "one past the limit"},
      {3, 1, 0, 0, kJoinGameRunning, false, "the session has started"},
      {3, 1, 1, 1, kJoinGameRunning, false, "the match is active"},
      {3, 1, 1, 0, kJoinDuplicate, true, "a second connection from the console"},
  };
  for (const Case& k : cases) {
    in_game_ = k.in_game, below_3_ = k.below_3, match_active_ = k.match_active;
    // The value 2 copies the address byte of connection 2. Otherwise the joiner's own byte is put
    // back, so that the cases do not affect each other.
    Record(kJoiner).xnaddr[0] = k.same_address ? 2 : kJoiner;
    // A joiner that was already answered is treated as repeating itself, so the stored answer is
    // cleared to make each case a first request.
    Peer(base(), joiner_).live_state = 0;
    sent_.clear();
    Apply(k.count);
    const auto replies = Of(kReplyTable);
    ASSERT_EQ(replies.size(), 1u) << k.what;
    EXPECT_EQ(ReplyOf(replies[0]).code, k.code) << k.what;
    if (k.code == kJoinAccepted) {
      // Takes the joiner's admission back; the following cases need a joiner without an id.
      Call(slots::PeerDeactivate, {joiner_});
      continue;
    }
    EXPECT_EQ(Of(kAnnounceTable).size(), 0u) << k.what;
    EXPECT_EQ(ReplyOf(replies[0]).joiner_id, kPeerIdInvalid) << k.what;
    EXPECT_EQ(Peer(base(), joiner_).live_state, kJoinWordRefused) << k.what;
    EXPECT_EQ(Peer(base(), joiner_).peer_key, kNonce) << k.what;
  }
}

// The lobby is full (8 + 1 > 8), so the first answer is a refusal. The same nonce again gets no
// second reply, whereas a new nonce on the same connection is answered as a duplicate and does not
// replace the stored one.
TEST_F(JoinExchangeTest, ARepeatedRequestIsAnsweredOnce) {
  in_game_ = 8;
  Apply(1);
  ASSERT_EQ(Of(kReplyTable).size(), 1u);
  Apply(1);
  EXPECT_EQ(Of(kReplyTable).size(), 1u) << "the same nonce again";
  Apply(1, kNonce + 1);
  const auto replies = Of(kReplyTable);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(ReplyOf(replies[1]).code, kJoinDuplicate);
  EXPECT_EQ(Peer(base(), joiner_).connect_retries, 3);
  EXPECT_EQ(Peer(base(), joiner_).peer_key, kNonce) << "the first nonce is kept";
}

// There is room for the player (3 + 1 is below 8), so the missing id alone causes the refusal. The
// id has to be looked up before activation, which must not happen here.
TEST_F(JoinExchangeTest, WithNoFreePeerIdTheLobbyIsFull) {
  DoubleReturning(slots::FreePeerIdFirst, kPeerIdInvalid);
  auto& activate = Double(slots::PeerActivate);
  Apply(1);
  const auto replies = Of(kReplyTable);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ReplyOf(replies[0]).code, kJoinLobbyFull);
  EXPECT_EQ(activate.count(), 0u);
  EXPECT_EQ(Of(kAnnounceTable).size(), 0u);
}

TEST_F(JoinExchangeTest, RequestsOutsideAHostedSessionAreIgnored) {
  struct Case {
    uint8_t hosting;
    int32_t mode, connection;
  };
  // Each case breaks one condition: not the owner, mode 0, and then two connections that have no
  // peer record. The handler still returns 1 but sends nothing, not even a refusal.
  for (const Case& k : {Case{0, 4, kJoiner}, Case{1, 0, kJoiner}, Case{1, 4, 20}, Case{1, 4, -1}}) {
    Peer(base(), Own()).lobby_owner = k.hosting;
    State().mode = k.mode;
    EXPECT_EQ(Call(slots::JoinRequestApply, {Request(k.connection, kNonce, 1)}).u32(), 1u);
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(JoinExchangeTest, TheReplyCarriesTheIdsOnlyWhenAccepted) {
  constexpr uint32_t kStream = 0x5E800000, kData = 0x5E800100;
  // Code 0 is the acceptance; 3 is the largest value that fits the 2-bit field.
  for (uint32_t code : {0u, 1u, 3u}) {
    const uint32_t m = Alloc(sizeof(JoinReplyMessage));
    WriteU32(m, kReplyTable);
    auto& r = View<JoinReplyMessage>(base(), m);
    r.nonce = kNonce;
    r.code = code;
    r.joiner_id = 5;
    // 127 sets all seven bits of the id field, so a field written too narrow would lose part of
    // it.
    r.host_id = 127;
    Call(slots::BitStreamInit, {kStream, kData, 64});
    Call(slots::JoinReplyWrite, {m, kStream});
    // The class id, nonce and code take 8 + 64 + 2 = 74 bits. An acceptance adds two 7-bit ids,
    // which makes 88.
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), code == 0 ? 88u : 74u) << code;
    // Moves the stream back to its start, so the bits just written can be read from the same
    // buffer.
    View<BitStream>(base(), kStream).byte_index = 0;
    View<BitStream>(base(), kStream).bit_offset = 0;
    EXPECT_EQ(bitstream::Read(base(), kStream, 8), kJoinReplyClassId);
    EXPECT_EQ(bitstream::Read64(base(), kStream, 64), kNonce);
    EXPECT_EQ(bitstream::Read(base(), kStream, 2), code);
    if (code == 0) {
      EXPECT_EQ(bitstream::Read(base(), kStream, 7), 5u);
      EXPECT_EQ(bitstream::Read(base(), kStream, 7), 127u);
    }
  }
  // The request's reader takes the nonce and the 3-bit count.
  Call(slots::BitStreamInit, {kStream, kData, 64});
  bitstream::Write(base(), kStream, kJoinRequestClass, 8);
  bitstream::Write64(base(), kStream, kNonce, 64);
  // 7 is the largest count that three bits can hold.
  bitstream::Write(base(), kStream, 7, 3);
  View<BitStream>(base(), kStream).byte_index = 0;
  View<BitStream>(base(), kStream).bit_offset = 0;
  const uint32_t request = Alloc(sizeof(JoinRequestMessage));
  // The stream stands before the class id, so the reader has to step over those 8 bits first;
  // otherwise the nonce would come out shifted.
  Call(slots::JoinRequestRead, {request, kStream});
  EXPECT_EQ(View<JoinRequestMessage>(base(), request).nonce, kNonce);
  EXPECT_EQ(View<JoinRequestMessage>(base(), request).player_count, 7u);
}

// Reuses the host set-up and then hands the lobby to peers_[0], the peer on connection 1. From
// there on it is this console that waits for an answer.
class JoiningSideTest : public JoinExchangeTest {
 protected:
  void SetUp() override {
    JoinExchangeTest::SetUp();
    // This console joins the host on connection 1.
    Peer(base(), Own()).lobby_owner = 0;
    Call(slots::LobbyManagerSetActive, {Own(), 0});
    Call(slots::LobbyManagerSetActive, {peers_[0], 1});
    // Without its id this console is not yet a member, so a test can see the id arrive with the
    // acceptance.
    Call(slots::PeerDeactivate, {Own()});
    State().mode = kNetModeJoining;
    State().join_nonce = kNonce;
    notify_ = &Double(slots::PeerFlagSetAndNotify);
  }
  // By default the reply gives this console id 6 and names the host as 1, the id that peer already
  // has. The handler returns 1 whether the reply is used or dropped.
  uint32_t Reply(int32_t connection, uint64_t nonce, uint32_t code, uint32_t joiner = 6, uint32_t host = 1) {
    const uint32_t m = Alloc(sizeof(JoinReplyMessage));
    auto& r = View<JoinReplyMessage>(base(), m);
    r.header.connection = connection;
    r.nonce = nonce;
    r.code = code;
    r.joiner_id = joiner;
    r.host_id = host;
    EXPECT_EQ(Call(slots::JoinReplyApply, {m}).u32(), 1u);
    return m;
  }
  CallRecorder* notify_ = nullptr;
};

TEST_F(JoiningSideTest, ARefusalRaisesTheFlagOfItsCode) {
  struct Case {
    uint32_t code, flag;
  };
  // The refusal code is not itself the flag number: 1 stays 1, but 2 raises flag 6 and 3 raises
  // flag 7.
  for (const Case& k : {Case{1, 1}, Case{2, 6}, Case{3, 7}}) {
    // Flags, pending and the refusal mark would otherwise carry over from the case before and hide
    // a missing write.
    Call(slots::NetEventFlagsClearAll);
    State().pending = 0;
    State().join_refused = 0;
    Reply(1, kNonce, k.code);
    // Goes through all the flags, so a refusal that raises a second one also fails.
    for (uint32_t f = 0; f < kNetEventFlagCount; ++f)
      EXPECT_EQ(State().event_flags[f], f == k.flag ? 1 : 0) << "code " << k.code << " flag " << f;
    EXPECT_EQ(State().pending, 1u);
    EXPECT_EQ(State().join_refused, 1);
    EXPECT_EQ(State().mode, static_cast<int32_t>(kNetModeJoining)) << "left for the state machine";
  }
}

// Two stray acceptances come first, one with the right nonce on the wrong connection and one the
// other way round. Neither may change the mode or assign an id; the third matches on both counts
// and does.
TEST_F(JoiningSideTest, AnAcceptanceActivatesBothSidesAndOthersAreDropped) {
  Reply(2, kNonce, 0);              // not the host's connection
  Reply(1, kNonce + 1, 0);          // another attempt
  EXPECT_EQ(State().mode, static_cast<int32_t>(kNetModeJoining));
  EXPECT_EQ(Peer(base(), Own()).id_entry.key, kPeerIdInvalid);
  Reply(1, kNonce, 0, 6, 1);
  EXPECT_EQ(State().mode, static_cast<int32_t>(kNetModeJoined));
  EXPECT_EQ(Peer(base(), Own()).id_entry.key, 6u);
  EXPECT_EQ(Peer(base(), peers_[0]).flag_b, 1);
  ASSERT_EQ(notify_->count(), 1u);
  EXPECT_EQ(notify_->last().r[0], peers_[0]);
}

TEST_F(JoiningSideTest, TheRequestGoesToTheLobbyManagersConnectionWithAFreshNonce) {
  constexpr uint32_t kRecord = 0x5E920000;
  WriteU32(kCurrentSessionRecordPtr, kRecord);
  // The third argument, r5, is where the resolved address is written, and a result of 0 means
  // success.
  auto& resolve = Double(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r5.u32, 0x7F000002);
    c.r3.u64 = 0;
  });
  auto& bind = Double(slots::ConnectionAddressSet);
  // Fills the buffer with A0, A1 and so on. Guest memory is big-endian, so the eight bytes read as
  // the nonce 0xA0A1A2A3A4A5A6A7, which shows that they are used in order.
  Double(slots::__imp__XNetRandom, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < c.r4.u32; ++i) rex::Store8(b, c.r3.u32 + i, static_cast<uint8_t>(0xA0 + i));
  });
  DoubleReturning(slots::LobbyPlayerQuery, 2);
  auto& init = Double(slots::JoinRequestMessageInit);
  Call(slots::JoinRequestSend);
  // The address has to be resolved from the session record and bound to the host's connection,
  // here 1, for the request to have somewhere to go.
  ASSERT_EQ(resolve.count(), 1u);
  EXPECT_EQ(resolve.last().r[0], kRecord + kGameRecordHostAddress);
  EXPECT_EQ(resolve.last().r[1], kRecord + kGameRecordSessionId);
  ASSERT_EQ(bind.count(), 1u);
  EXPECT_EQ(bind.last().r[0], 1u);
  EXPECT_EQ(ReadU32(static_cast<uint32_t>(bind.last().r[1])), 0x7F000002u);
  EXPECT_EQ(State().mode, static_cast<int32_t>(kNetModeJoining));
  // The nonce set by the fixture is replaced, so a late reply to the earlier attempt no longer
  // matches.
  EXPECT_EQ(State().join_nonce, 0xA0A1A2A3A4A5A6A7ull);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.last().r[1], 0xA0A1A2A3A4A5A6A7ull);
  EXPECT_EQ(init.last().r[2], 2u);
  ASSERT_EQ(sent_.size(), 1u);
  // The message constructor is doubled and writes nothing, so the queued message is recognised by
  // its address and not by its class table.
  EXPECT_EQ(sent_[0].message, init.last().r[0]);
  EXPECT_EQ(sent_[0].connection, 1);
}

}  // namespace
}  // namespace tb::test
