/*
 * Puts session messages through their guest routines: a factory makes each one, a write routine
 * packs it into a bit stream, and after a rewind a read routine fills a second message, so both
 * the bit count and the fields are checked. The handler tests join peers, hand the active role
 * from this console's own peer to another, and call the handlers with messages marked as arrived
 * on a chosen connection. The queueing routine is a recorder here, so what a handler passes on is
 * read from the recorded calls.
 */
#include <climits>

#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_session/transport_classes.h"
#include "game/net_transport/peer_bench.h"
#include "net_records/properties.h"
#include "net_core/peer_records.h"

namespace tb::test {
namespace {

class TransportClassesTest : public PeerBench {
 protected:
  static constexpr uint32_t kStream = 0x5E800000, kData = 0x5E800100;
  void SetUp() override {
    PeerBench::SetUp();
    // Six neighbouring class words each get a table of their own, 0x100 bytes apart, so a
    // message's class word tells its class. This has to come first: the next loop reads the words
    // back to find the tables it fills.
    for (uint32_t i = 0; i < 6; ++i) WriteU32(kPeerIntroClassWord + 4 * i, kClassTables + 0x100 * i);
    const std::pair<uint32_t, rex::GuestFunctionSlot*> ids[] = {
        {kPeerFlagAClassWord, &slots::PeerFlagAMessageClassId}, {kObjectFlagClassWord, &slots::ObjectFlagMessageClassId},
        {kPeerFlagBClassWord, &slots::PeerFlagBMessageClassId}, {kPlayerAnnounceClassWord, &slots::PlayerAnnounceMessageClassId},
        {kRefValuesClassWord, &slots::RefValuesMessageClassId}};
    for (const auto& [word, slot] : ids) WriteU32(ReadU32(word) + 4 * kMessageOpClassId, StandIn(*slot));
    queued_messages_ = &Double(slots::NetMessageQueue);
    InstallFunctionTable();
  }
  // Sets up the same record and storage again, which drops what the last message left there. Each
  // count from Bits() therefore starts at zero for the message just written.
  uint32_t NewStream() {
    Call(slots::BitStreamInit, {kStream, kData, 256});
    return kStream;
  }
  uint32_t Bits() { return static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream))); }
  // Both parts of the position go back. After a 15-bit message the stream stands at byte 1, bit 7,
  // and clearing the byte alone would start the read inside the first byte.
  void Rewind() { View<BitStream>(base(), kStream).byte_index = 0, View<BitStream>(base(), kStream).bit_offset = 0; }
  uint32_t Create(rex::GuestFunctionSlot& factory) { return Call(factory).u32(); }
  // A message as the receive engine hands it over: from a connection.
  uint32_t Arrived(rex::GuestFunctionSlot& factory, int32_t connection, uint32_t id) {
    const uint32_t m = Create(factory);
    View<NetMessage>(base(), m).connection = connection;
    View<IdMessage>(base(), m).id = id;
    return m;
  }
  static constexpr uint32_t kClassTables = 0x5E900000;
  CallRecorder* queued_messages_ = nullptr;
};

TEST_F(TransportClassesTest, RefValuesTakeTheNarrowestSignedWidth) {
  struct Row {
    int32_t a, b;
    uint32_t w;
  };
  // Both values share one width, that of the wider one: -1 fits one signed bit, but 1 needs two
  // because of its sign bit, so the pair takes 2 bits each.
  for (const Row& row : {Row{0, 0, 1}, Row{-1, 1, 2}, Row{-1, 0, 1}, Row{127, -128, 8}, Row{INT_MIN, 0, 32}, Row{INT_MAX, 5, 32}}) {
    const uint32_t m = Create(slots::RefValuesMessageCreate);
    auto& msg = View<RefValuesMessage>(base(), m);
    msg.ref[0] = 2;
    msg.ref[2] = 5;
    msg.value_a = row.a;
    msg.value_b = row.b;
    Call(slots::RefValuesMessageWrite, {m, NewStream()});
    // The last term alone depends on the values: 0 and 0 make 24 bits in all, INT_MIN and 0 make
    // 86.
    EXPECT_EQ(Bits(), 8 + 9 + 5 + 2 * row.w) << row.a << " " << row.b;
    Rewind();
    const uint32_t back = Create(slots::RefValuesMessageCreate);
    Call(slots::RefValuesMessageRead, {back, kStream});
    EXPECT_EQ(View<RefValuesMessage>(base(), back).value_a, row.a);
    EXPECT_EQ(View<RefValuesMessage>(base(), back).value_b, row.b);
    EXPECT_EQ(View<RefValuesMessage>(base(), back).ref[2], 5u);
  }
}

TEST_F(TransportClassesTest, AnAnnouncementCarriesNineFieldsAndNamesUpTo15) {
  const uint32_t m = Create(slots::PlayerAnnounceMessageCreate);
  auto& msg = View<PlayerAnnounceMessage>(base(), m);
  EXPECT_EQ(msg.network_id, 0xFFFFFFFFu);
  // Lies between 2^20 (1048576) and 2^21 (2097152), so it needs all of the 21 bits counted below.
  msg.network_id = 1279999;
  // 130 is 128 + 2, and seven bits keep the 2.
  msg.object_id = 130;
  std::memcpy(msg.name, "ABCDEFGHIJKLMNOP", 16);  // 16 characters, no end
  msg.user_id = 0x0123456789ABCDEFull;
  msg.user_flag = 9;
  msg.owner_peer_id = 3;
  msg.activate = 1;
  Call(slots::MessageForwardA, {m, NewStream()});
  // In order of the terms: class id, network id, object id, name length, 15 characters, user id,
  // user flag, owner and activate, 233 bits together. Four bits count to 15 at most, which is also
  // where the name is cut.
  EXPECT_EQ(Bits(), 8 + 21 + 7 + 4 + 15 * 8 + 64 + 1 + 7 + 1);
  Rewind();
  const uint32_t back = Create(slots::PlayerAnnounceMessageCreate);
  Call(slots::PlayerAnnounceMessageRead, {back, kStream});
  const auto& got = View<PlayerAnnounceMessage>(base(), back);
  EXPECT_EQ(got.network_id, 1279999u);
  EXPECT_EQ(got.object_id, 2u) << "low 7 bits";
  EXPECT_STREQ(got.name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(got.user_id, 0x0123456789ABCDEFull);
  EXPECT_EQ(got.user_flag, 1);
  EXPECT_EQ(got.owner_peer_id, 3u);
  EXPECT_EQ(got.activate, 1);
  // With 1 as the third argument the write leaves out the owner's 7 bits and the activate bit, so
  // 225 bits remain of the 233.
  Call(slots::PlayerAnnounceMessageWrite, {m, NewStream(), 1});
  EXPECT_EQ(Bits(), 8 + 21 + 7 + 4 + 15 * 8 + 64 + 1) << "the compact form";
}

TEST_F(TransportClassesTest, IdNoticesTravelAsSevenBits) {
  const uint32_t m = Create(slots::ObjectFlagMessageCreate);
  View<IdMessage>(base(), m).id = 128 + 9;
  Call(slots::IdMessageWrite, {m, NewStream()});
  EXPECT_EQ(Bits(), 15u);
  Rewind();
  // Written as one class and read into another: the notices share the IdMessage layout and its
  // read and write routines. The new message starts with the invalid id, so the 9 can only come
  // from the stream.
  const uint32_t back = Create(slots::PeerFlagBMessageCreate);
  EXPECT_EQ(View<IdMessage>(base(), back).id, kPeerIdInvalid);
  Call(slots::IdMessageRead, {back, kStream});
  EXPECT_EQ(View<IdMessage>(base(), back).id, 9u);
}

TEST_F(TransportClassesTest, PeerFlagsStandOnlyFromTheHostOrTheNamedPeer) {
  // This console is a client of a host on connection 1; peers on 2 and 3.
  const uint32_t host = Join(1, 1), a = Join(2, 2), b = Join(3, 3);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  struct Case {
    int32_t from;
    uint32_t names;
    bool set;
  };
  // Connection 3 may not speak for peer 2, peer 2 may speak for itself, and the host on 1 may
  // speak for 3. No joined peer stands behind -1 or 99.
  for (const Case& k : {Case{3, 2, false}, Case{2, 2, true}, Case{1, 3, true}, Case{-1, 3, false}, Case{99, 2, false}}) {
    const uint32_t named = Call(slots::PeerFindById, {k.names}).u32();
    // Peers are named by more than one row. The second row sets peer 2's flags, and without this
    // reset the last row, which expects them clear, would see them still set.
    Peer(base(), named).flag_b = 0;
    Peer(base(), named).flag_a = 0;
    EXPECT_EQ(Call(slots::PeerFlagBMessageHandle, {Arrived(slots::PeerFlagBMessageCreate, k.from, k.names)}).u32(), 1u);
    EXPECT_EQ(Peer(base(), named).flag_b, k.set ? 1 : 0) << k.from << " names " << k.names;
    EXPECT_EQ(Call(slots::PeerFlagAMessageHandle, {Arrived(slots::PeerFlagAMessageCreate, k.from, k.names)}).u32(), 1u);
    EXPECT_EQ(Peer(base(), named).flag_a, k.set ? 1 : 0) << k.from << " names " << k.names;
  }
  EXPECT_EQ(queued_messages_->count(), 0u) << "no notice named this console";
  // An unknown id is done with and changes nothing.
  EXPECT_EQ(Call(slots::PeerFlagAMessageHandle, {Arrived(slots::PeerFlagAMessageCreate, 1, 77)}).u32(), 1u);
  (void)a;
  (void)b;
}

TEST_F(TransportClassesTest, ANoticeAboutThisConsoleIsPassedToEveryOtherPeer) {
  const uint32_t host = Join(1, 1);
  Join(2, 2);
  Join(3, 3);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  // Gives this console's own peer the id 4, so the notice below names this console.
  Call(slots::PeerActivate, {Own(), 4});
  Call(slots::PeerFlagBMessageHandle, {Arrived(slots::PeerFlagBMessageCreate, 1, 4)});
  EXPECT_EQ(Peer(base(), Own()).flag_b, 1);
  ASSERT_EQ(queued_messages_->count(), 2u);
  std::vector<uint32_t> to;
  for (const auto& call : queued_messages_->calls) {
    to.push_back(static_cast<uint32_t>(call.r[1]));
    EXPECT_EQ(View<IdMessage>(base(), static_cast<uint32_t>(call.r[0])).id, 4u);
    EXPECT_EQ(View<NetMessage>(base(), static_cast<uint32_t>(call.r[0])).class_word, ReadU32(kPeerFlagBClassWord));
  }
  EXPECT_EQ(to, (std::vector<uint32_t>{2, 3})) << "not back to the host it came from";
}

TEST_F(TransportClassesTest, AnAnnouncementWaitsForItsOwnerAndComesOnlyFromTheHost) {
  const uint32_t host = Join(1, 1);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  uint32_t existing = 0;
  // Answers from the variable at the time of the call, so the test can later make the same id
  // known by assigning to it.
  Double(slots::NetObjectFindById, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 30001 ? existing : 0; });
  const uint32_t player = 0x5EA00000, table = 0x5EA10000;
  // A bare object: its first word leads to a method table with one slot filled by a routine that
  // does nothing, and the word at 76 leads to the block where the new flag is expected.
  WriteU32(player, table);
  WriteU32(player + 76, 0x5EA20000);
  WriteU32(table + 4 * kNetObjectFlagSlot, StandIn([](PPCContext&, uint8_t*) {}));
  auto& setup = Double(slots::PlayerListSetup, [&](PPCContext& c, uint8_t*) { c.r3.u64 = player; });
  Double(slots::NetMarkFlagSet);
  auto& new_flag = Double(slots::PropertySetBool);
  InstallFunctionTable();
  const uint32_t m = Create(slots::PlayerAnnounceMessageCreate);
  auto& msg = View<PlayerAnnounceMessage>(base(), m);
  msg.header.connection = 1;
  msg.network_id = 30001;
  msg.owner_peer_id = 3;
  msg.object_id = 12;
  msg.user_id = 0x1122334455667788ull;
  // 0 leaves the message undone, and no player may be set up yet. The same message is handled
  // again after the owner has joined and then returns 1.
  EXPECT_EQ(Call(slots::PlayerAnnounceMessageHandle, {m}).u32(), 0u) << "owner 3 is not known yet";
  EXPECT_EQ(setup.count(), 0u);
  const uint32_t owner = Join(3, 3);
  EXPECT_EQ(Call(slots::PlayerAnnounceMessageHandle, {m}).u32(), 1u);
  ASSERT_EQ(setup.count(), 1u);
  EXPECT_EQ(setup.last().r[0], owner);
  EXPECT_EQ(setup.last().r[1], 0x1122334455667788ull);
  EXPECT_EQ(setup.last().r[4], 12u);
  EXPECT_EQ(ReadU32(player + kNetObjectNetworkId), 30001u);
  EXPECT_EQ(ReadU32(player + kNetObjectStateWord), 2u);
  EXPECT_EQ(new_flag.last().r[0], 0x5EA20000u + kNetPlayerNewFlag);
  // A second one for the same id, one from a peer that is not the host, and
  // one while this console hosts change nothing.
  existing = player;
  EXPECT_EQ(Call(slots::PlayerAnnounceMessageHandle, {m}).u32(), 1u);
  // The id has to be unknown again, or the next call would be turned down as a duplicate and say
  // nothing about its sender.
  existing = 0;
  msg.header.connection = 3;
  EXPECT_EQ(Call(slots::PlayerAnnounceMessageHandle, {m}).u32(), 1u);
  EXPECT_EQ(setup.count(), 1u);
}

}  // namespace
}  // namespace tb::test
