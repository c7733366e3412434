/*
 * Covers the list of peers and players sent at a change of session: how it is built from the peer
 * records, how it travels, and when a received one is acted upon. Players are bare objects hung on
 * a peer's child list. Applying a membership and committing the change are doubled, so the tests
 * see that they were called without a session actually changing. The class has to be registered
 * before lists are created, which the fixture does first.
 */
#include "game/net_transport/online_bench.h"
#include "net_core/peer_records.h"
#include "net_records/net_player.h"
#include "net_replication/session_player_list.h"
#include "net_session/online_state.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"

namespace tb::test {
namespace {

class SessionPlayerListTest : public OnlineBench {
 protected:
  static constexpr uint32_t kStream = 0x5ED00000, kData = 0x5ED00100, kObjects = 0x5EE00000;
  void SetUp() override {
    OnlineBench::SetUp();
    Call(slots::SessionPlayerListClassRegister);
    membership_ = &Double(slots::MigrationMembershipApply);
    commits_ = &Double(slots::MigrationCommit);
    InstallFunctionTable();
  }
  // Makes a player with just the two fields the list needs, whether it is in the session and its
  // index, and appends it to the peer's children. The order of the calls is therefore the order in
  // which a peer's players are listed.
  uint32_t Player(uint32_t peer, uint32_t index, bool in_session = true) {
    const uint32_t o = kObjects + 0x1000 * next_object_++;
    WriteU8(o + netplayer::kInSession, in_session ? 1 : 0);
    WriteU32(o + netplayer::kHandleIndex, index);
    Call(slots::ChildListAppend, {peer, o});
    return o;
  }
  SessionPlayerListMessage& L(uint32_t m) { return View<SessionPlayerListMessage>(base(), m); }
  // Returns the bits written and starts the stream again, so that the caller can read the list
  // back at once.
  uint32_t Written(uint32_t m) {
    Call(slots::BitStreamInit, {kStream, kData, 256});
    Call(slots::SessionPlayerListWrite, {m, kStream});
    const uint32_t bits = static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream)));
    Call(slots::BitStreamInit, {kStream, kData, 256});
    return bits;
  }
  uint32_t next_object_ = 0;
  CallRecorder *membership_ = nullptr, *commits_ = nullptr;
};

// Peer 6 is ready but its one player is not in the session, and peer 8 has a player but is not
// ready, so both are left out. Peers 5 and 7 remain, with players 11, 13 and 14.
TEST_F(SessionPlayerListTest, ReadyPeersWithPlayersInTheSessionAreListedInOrder) {
  const uint32_t a = Remote(1, 5), b = Remote(2, 6), c = Remote(3, 7), d = Remote(4, 8);
  for (uint32_t p : {a, b, c}) Peer(base(), p).flag_c = 1;
  Player(a, 11);
  Player(b, 12, false);
  Player(c, 13);
  Player(c, 14);
  Player(d, 15);  // not ready
  const uint32_t m = Call(slots::AllocFromPoolZero, {sizeof(SessionPlayerListMessage)}).u32();
  Call(slots::SessionPlayerListBuild, {m, 1});
  ASSERT_EQ(L(m).peer_count, 2);
  EXPECT_EQ(L(m).peer_ids[0], 5u);
  EXPECT_EQ(L(m).peer_ids[1], 7u);
  ASSERT_EQ(L(m).player_count, 3);
  EXPECT_EQ(L(m).player_indices[2], 14u);
  EXPECT_EQ(Call(slots::SessionPlayerListCountGet).u32(), 1u);
  // The count is of lists alive, so destroying the message has to bring it back to 0.
  DestroyMessage(ctx(), base(), m);
  EXPECT_EQ(Call(slots::SessionPlayerListCountGet).u32(), 0u);
}

// Six bits hold at most 63, so a full list of 64 fits only because the count is sent less one. The
// ids run from 64 to 127 and use all seven bits. The whole message is 475 bits.
TEST_F(SessionPlayerListTest, ListsTravelAsCountLessOneAndSevenBitEntries) {
  const uint32_t m = Call(slots::SessionPlayerListCreate).u32();
  L(m).peer_count = 64;
  for (uint32_t i = 0; i < 64; ++i) L(m).peer_ids[i] = i + 64;
  L(m).player_count = 1;
  L(m).player_indices[0] = 3;
  EXPECT_EQ(Written(m), 8u + 6 + 64 * 7 + 6 + 7);
  EXPECT_EQ(ReadU8(kData), kSessionListClassId);
  const uint32_t back = Call(slots::SessionPlayerListCreate).u32();
  Call(slots::SessionPlayerListRead, {back, kStream});
  EXPECT_EQ(L(back).peer_count, 64);
  EXPECT_EQ(L(back).peer_ids[63], 127u);
  EXPECT_EQ(L(back).player_count, 1);
  EXPECT_EQ(Call(slots::SessionPlayerListCountGet).u32(), 2u) << "both lists alive, sender's and receiver's";

  // An empty list is one entry of id 127, never 64 entries.
  L(m).peer_count = 0;
  // A count of 0 less one would wrap to 63 in six bits and be read as a full list. Each empty list
  // therefore takes 13 bits, 6 for a count of one and 7 for the id.
  L(m).player_count = 0;
  EXPECT_EQ(Written(m), 8u + 13 + 13);
  Call(slots::SessionPlayerListRead, {back, kStream});
  EXPECT_EQ(L(back).peer_count, 1);
  EXPECT_EQ(L(back).peer_ids[0], 127u);
}

// A list is taken only if both the sender and the phase fit: the second case changes only the
// connection, the third only the phase. The result is 1 each time, so a refused list is finished
// with as well.
TEST_F(SessionPlayerListTest, OnlyTheChosenHostsListInPhase6IsTakenUp) {
  const uint32_t host = Remote(1, 1);
  Remote(2, 2);
  Call(slots::LobbyAuxSet, {host});
  // The same message serves all three cases; only its connection is changed between them.
  const uint32_t m = Call(slots::SessionPlayerListCreate).u32();
  L(m).peer_count = 1;
  L(m).peer_ids[0] = 1;
  struct Case {
    int32_t from;
    uint32_t phase;
    bool taken;
  } cases[] = {{1, 6, true}, {2, 6, false}, {1, 4, false}};
  for (const auto& c : cases) {
    View<NetMessage>(base(), m).connection = c.from;
    State().online_phase = c.phase;
    const size_t before = membership_->count();
    EXPECT_EQ(Call(slots::SessionPlayerListApply, {m}).u32(), 1u);
    EXPECT_EQ(membership_->count() > before, c.taken) << c.from << " " << c.phase;
  }
  EXPECT_EQ(membership_->last().r[0], 1u);
  EXPECT_EQ(commits_->count(), 1u) << "the taken list ends the session change";
}

}  // namespace
}  // namespace tb::test
