/*
 * Drives the console-LAN networking functions through their call slots and checks the guest
 * memory, wire bits and queued messages they leave behind. The fixtures build on SystemLinkBench:
 * a test puts the bench in a role with Host() or BeClientOf(), adds peers with Join(connection,
 * id), calls a slot and inspects the result. Neighbouring functions are replaced by doubles that
 * record their arguments and return values the test controls. Wire tests write into one shared
 * stream, call Stream() again to go back to its start, and read the same bits. Coverage runs from
 * discovery through joining and leaving to clock alignment.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/net_transport/system_link_bench.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_replication/net_replication.h"
#include "net_replication/peer_key_messages.h"
#include "net_transport/net_clock.h"
#include "lobby_control/lobby_cycle.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_transport/control_messages.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "net_session/discovery.h"
#include "net_session/peer_events.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_session/transport_classes.h"
#include "net_session/class_registrations.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_classes.h"
#include "net_session/system_link_discovery.h"
#include "net_records/properties.h"
#include "net_session/leaving.h"

namespace tb::test {
namespace {

using namespace tb::netplayer;

// ---- Discovery ------------------------------------------------------------

class SystemLinkSearchTest : public SystemLinkBench {
 protected:
  // The base setup comes first because the doubles are added on top of it, and
  // InstallFunctionTable() comes last so that it picks them up. A test that replaces a double
  // later calls it again.
  void SetUp() override {
    SystemLinkBench::SetUp();
    DoubleReturning(slots::NetConfigGet, 0x00702016);
    build_ = &Double(slots::DiscoveryReplyBuild);
    DoubleReturning(slots::NetTitleWordGet, kRecord);
    DoubleReturning(slots::IsFrontEndStage, 1);
    // Reads players_ at call time, so a test changes the lobby's head count by assigning the
    // member, with no new double and no second InstallFunctionTable().
    Double(slots::LobbyPeerWalk, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    InstallFunctionTable();
  }
  // Everything a host needs before it answers a probe.
  void ReadyHost() {
    Host();
    State().system_link = 1;
    State().title_address_known = 1;
    // Any nonzero word here lets the host answer; the "no session" row below writes 0 to the same
    // place and the host goes silent.
    WriteU32(kRecord + 8, 2);
  }
  // Builds a probe as it would look after arriving on the given connection, ready to hand to
  // DiscoveryProbeApply without going through the stream.
  uint32_t Probe(int32_t connection, uint64_t nonce, uint32_t config) {
    const uint32_t m = Call(slots::DiscoveryProbeCreate).u32();
    View<NetMessage>(base(), m).connection = connection;
    View<DiscoveryProbeMessage>(base(), m).nonce = nonce;
    View<DiscoveryProbeMessage>(base(), m).config = config;
    return m;
  }

  // Guest address that the NetTitleWordGet double returns; the tests write the session word at +8
  // and expect the reply builder to be given +17 and +61.
  static constexpr uint32_t kRecord = 0x5E200000;
  CallRecorder* build_ = nullptr;
  uint32_t players_ = 1;
};

// Two bounds apply together: the index must lie below the current count and below the table's 100
// entries. With a count of 120, index 100 passes the first bound and must still yield 0, the value
// for no entry.
TEST_F(SystemLinkSearchTest, FoundGameEntryAnswersOnlyInsideTheCountAndTheTable) {
  struct Case {
    int32_t count, i;
    bool found;
  };
  for (const Case& c : {Case{3, -1, false}, Case{3, 0, true}, Case{3, 2, true}, Case{3, 3, false},
                        Case{100, 99, true}, Case{100, 100, false}, Case{120, 100, false}}) {
    Discovery(base()).count = c.count;
    // The index is sign-extended to 64 bits, so -1 reaches the callee as a negative register
    // value, as a real caller would pass it. Entries are 120 bytes apart: index 2 gives the
    // table's start plus 240.
    const uint32_t at = Call(slots::FoundGameEntry, {static_cast<uint64_t>(static_cast<int64_t>(c.i))}).u32();
    EXPECT_EQ(at, c.found ? kFoundGamesTable + 120 * static_cast<uint32_t>(c.i) : 0u) << c.count << " " << c.i;
  }
  Discovery(base()).count = 4;
  EXPECT_EQ(Call(slots::FoundGamesCount).u32(), 4u);
  // Set by hand so that clearing can be seen to stop a running search as well as to empty the
  // list.
  Discovery(base()).active = 1;
  Call(slots::FoundGamesClear);
  EXPECT_EQ(Discovery(base()).active, 0);
  EXPECT_EQ(Call(slots::FoundGamesCount).u32(), 0u);
}

// The cleaning happens in the stored record itself: the test calls FoundGameEntry and then reads
// the name back from the table, not from a copy. Only the control bytes go, so the printable "[2J"
// after the escape byte stays.
TEST_F(SystemLinkSearchTest, AListedNameIsShownWithoutControlCharacters) {
  Discovery(base()).count = 1;
  // The literal is split because "\x7fc" would be read as one hexadecimal escape. The nine bytes
  // leave out the terminator, so the rest of the field has to be zero already.
  std::memcpy(FoundGame(base(), 0).host_name, "A\x1b[2Jb\x7f" "c\n", 9);
  Call(slots::FoundGameEntry, {0});
  EXPECT_EQ(std::string(FoundGame(base(), 0).host_name), "A[2Jbc");
}

TEST_F(SystemLinkSearchTest, ASearchStartsAfreshAndSendsOneProbeOnTheBroadcastConnection) {
  DoubleReturning(slots::OpenBroadcastSocket, 5);
  DoubleReturning(slots::NetTimeElapsedMs, 4321);
  InstallFunctionTable();
  // A leftover count from an earlier search, so that the 0 expected below proves the list was
  // emptied.
  Discovery(base()).count = 7;
  Call(slots::DiscoveryProbeSend);
  EXPECT_EQ(Discovery(base()).active, 1);
  EXPECT_EQ(Discovery(base()).count, 0);
  EXPECT_EQ(Discovery(base()).start, 4321u);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 5);
  const auto& probe = View<DiscoveryProbeMessage>(base(), QueuedMessages()[0].message);
  EXPECT_EQ(probe.nonce, Discovery(base()).nonce.get());
  EXPECT_EQ(probe.config, 0x00702016u);
  EXPECT_EQ(probe.header.delivery, 0u) << "a broadcast is sent once";
  // Copied by value before the second search, since the stored nonce is overwritten in place. The
  // nonce ties replies to a search, so a repeated one would let late replies to the old search
  // pass for new ones.
  const uint64_t first = Discovery(base()).nonce;
  Call(slots::DiscoveryProbeSend);
  EXPECT_NE(Discovery(base()).nonce.get(), first) << "each search draws its own nonce";
}

// Opening the socket has to succeed before the search is marked active; otherwise the search would
// run with no probe sent.
TEST_F(SystemLinkSearchTest, NoBroadcastSocketStartsNoSearch) {
  DoubleReturning(slots::OpenBroadcastSocket, static_cast<uint64_t>(-1));
  InstallFunctionTable();
  Call(slots::DiscoveryProbeSend);
  EXPECT_EQ(Discovery(base()).active, 0);
  EXPECT_EQ(queue_->count(), 0u);
}

// Zero is a valid connection number and only a negative one means failure, so a plain truth test
// on the socket result would wrongly give up here.
TEST_F(SystemLinkSearchTest, ABroadcastSocketOnConnectionZeroSearches) {
  DoubleReturning(slots::OpenBroadcastSocket, 0);
  InstallFunctionTable();
  Call(slots::DiscoveryProbeSend);
  EXPECT_EQ(Discovery(base()).active, 1);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 0);
}

// A probe takes 8 + 64 + 32 = 104 bits, or 13 bytes. Eight bytes hold the class id and just 56
// bits of the nonce, so the nonce stays 0; nine bytes complete it but leave nothing for the config
// word. A field is taken whole or left at its starting value.
TEST_F(SystemLinkSearchTest, AProbeCutShortKeepsTheFieldsItCouldNotRead) {
  struct Case {
    uint32_t bytes;
    uint64_t nonce;
    uint32_t config;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{8, 0, 0}, Case{9, 0x1122334455667788ull, 0}, Case{13, 0x1122334455667788ull, 99}}) {
    const uint32_t s = Stream();
    bitstream::Write(base(), s, 3, 8);
    bitstream::Write64(base(), s, 0x1122334455667788ull, 64);
    bitstream::Write(base(), s, 99, 32);
    // Reopens the same bytes with a shorter length, which cuts the message off without altering
    // what was written.
    Stream(c.bytes);
    const uint32_t m = Call(slots::DiscoveryProbeCreate).u32();
    Call(slots::DiscoveryProbeRead, {m, kStream});
    EXPECT_EQ(View<DiscoveryProbeMessage>(base(), m).nonce, c.nonce) << c.bytes;
    EXPECT_EQ(View<DiscoveryProbeMessage>(base(), m).config, c.config) << c.bytes;
  }
}

// The reply builder is a recording double, so the echoed word in extra has to be stored by the
// probe handler itself. That echo gives the searcher its own config word back, here 0x4242.
TEST_F(SystemLinkSearchTest, AHostWithRoomInItsLobbyAnswersOnTheProbesConnection) {
  ReadyHost();
  EXPECT_EQ(Call(slots::DiscoveryProbeApply, {Probe(0, 0xABCDEF, 0x4242)}).u32(), 1u);
  ASSERT_EQ(build_->count(), 1u);
  EXPECT_EQ(build_->last().r[1], 0xABCDEFu);
  EXPECT_EQ(build_->last().r[2], kRecord + 17);
  EXPECT_EQ(build_->last().r[3], kRecord + 61);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 0);
  EXPECT_EQ(View<DiscoveryReplyMessage>(base(), QueuedMessages()[0].message).extra, 0x4242u);
}

// The lobby's limit is its value's low byte, as every other reader takes it.
TEST_F(SystemLinkSearchTest, TheLobbysLimitIsItsValuesWholeLowByte) {
  ReadyHost();
  players_ = 2;
  // With two players present, 0x181 gives a limit of 0x81 = 129 and leaves room; a signed byte
  // would make it -127, and seven bits would make it 1. 0x102 gives 2, which is full, though the
  // whole word, 258, would not be. 0x103 gives 3 and leaves one place.
  for (auto [limit, answered] : {std::pair{0x181u, 1u}, {0x102u, 0u}, {0x103u, 1u}}) {
    limit_ = limit;
    queue_->calls.clear();
    Call(slots::DiscoveryProbeApply, {Probe(0, 1, 0)});
    EXPECT_EQ(queue_->count(), answered) << limit;
  }
}

TEST_F(SystemLinkSearchTest, EachMissingConditionKeepsTheHostSilent) {
  // Every row undoes one condition of an otherwise answering host, so a silent result can be put
  // down to that row alone. The lambdas capture by reference and act on the bench when called, not
  // when the table is built.
  const std::vector<std::pair<const char*, std::function<void()>>> breaks = {
      {"not joined", [&] { State().mode = 3; }},
      {"not hosting", [&] { Peer(base(), Own()).lobby_owner = 0; }},
      {"online game", [&] { State().system_link = 0; }},
      {"single player", [&] { State().multiplayer = 0; }},
      {"lobby full", [&] { players_ = limit_; }},
      {"own address unknown", [&] { State().title_address_known = 0; }},
      {"no session", [&] { WriteU32(kRecord + 8, 0); }},
      {"in a match", [&] { DoubleReturning(slots::IsFrontEndStage, 0); InstallFunctionTable(); }},
  };
  for (const auto& [why, breaking] : breaks) {
    // The whole ready state is rebuilt before each row, because the previous row's break would
    // otherwise persist and hide a check that no longer works. One place is left free so that only
    // the "lobby full" row fills the lobby.
    ReadyHost();
    Peer(base(), Own()).lobby_owner = 1;
    players_ = limit_ - 1;
    DoubleReturning(slots::IsFrontEndStage, 1);
    InstallFunctionTable();
    breaking();
    queue_->calls.clear();
    // The handler still returns 1 when it declines, so a return of 1 means the message was
    // consumed, not that a reply went out.
    EXPECT_EQ(Call(slots::DiscoveryProbeApply, {Probe(0, 1, 0)}).u32(), 1u) << why;
    EXPECT_EQ(queue_->count(), 0u) << why;
  }
}

// A host with no player slot sends the reply's start values for its user: a
// message from the pool starts them cleared, offline included.
TEST_F(SystemLinkSearchTest, AFreshReplyStartsIncompleteNamelessAndOffline) {
  const uint32_t m = Call(slots::DiscoveryReplyCreate).u32();
  // Overwrites whatever the create call left, so the zeros checked below can only come from
  // DiscoveryReplyInit.
  rex::FillBytes(base(), m, 0xFF, sizeof(DiscoveryReplyMessage));
  Call(slots::DiscoveryReplyInit, {m});
  const auto& r = View<DiscoveryReplyMessage>(base(), m);
  EXPECT_EQ(r.complete, 0u);
  EXPECT_EQ(r.nonce, 0u);
  EXPECT_EQ(r.host_user_id, 0u);
  EXPECT_EQ(r.host_online, 0u);
  EXPECT_EQ(r.host_name[0], 0);
}

TEST_F(SystemLinkSearchTest, AReplyCarriesAtMostTwentyNameCharacters) {
  struct Case {
    std::string name;
    uint32_t sent;
  };
  // The limits tried are an empty name, one of exactly 20 characters and one that is too long. At
  // most 23 bytes of the last are copied into the field, which is still over 20 and so tests the
  // cut.
  for (const Case& c : {Case{"", 0}, Case{"Twenty-characters-AB", 20}, Case{"A-name-of-25-characters!!", 20}}) {
    const uint32_t m = Call(slots::DiscoveryReplyCreate).u32();
    Call(slots::DiscoveryReplyInit, {m});
    auto& r = View<DiscoveryReplyMessage>(base(), m);
    std::memcpy(r.host_name, c.name.data(), std::min<size_t>(c.name.size(), 23));
    r.player_limit = 8;
    r.extra = 0xCAFEF00D;
    const uint32_t s = Stream();
    Call(slots::DiscoveryReplyWrite, {m, s});
    // Without the name the reply is 8 + 64 + 32 + 480 + 6 + 1 + 7 + 8 + 64 + 1 + 32 = 703 bits,
    // where 480 is the three blocks of 8, 16 and 36 bytes. A full name of 20 adds 160, giving 863.
    EXPECT_EQ(Position(), 703u + 8 * c.sent) << c.name;
    Stream();
    EXPECT_EQ(bitstream::Read(base(), kStream, 8), kDiscoveryReplyClassId);
    bitstream::Read64(base(), kStream, 64);
    bitstream::Read(base(), kStream, 32);
    for (uint32_t bytes : {8u, 16u, 36u}) ReadBits(bytes * 8);
    bitstream::Read(base(), kStream, 6);
    bitstream::Read(base(), kStream, 1);
    EXPECT_EQ(bitstream::Read(base(), kStream, 7), 8u);
    EXPECT_EQ(bitstream::Read(base(), kStream, 8), c.sent) << c.name;
    // Skips the name together with the 64-bit and 1-bit fields behind it. The skip uses the sent
    // length, so a wrong length prefix would also spoil the echo word read next.
    ReadBits(8 * c.sent + 64 + 1);
    EXPECT_EQ(bitstream::Read(base(), kStream, 32), 0xCAFEF00Du) << "the echo word comes last";
  }
}

// ---- Join messages --------------------------------------------------------

class JoinMessagesTest : public SystemLinkBench {
 protected:
  static constexpr uint32_t kPlayer = 0x5E300000, kPlayerTable = 0x5E310000, kProperties = 0x5E320000;
  void SetUp() override {
    SystemLinkBench::SetUp();
    // A local network player: class table with the object-id setter, its
    // property block, no object id yet.
    WriteU32(kPlayer, kPlayerTable);
    // Fills the id setter's slot in the player's class table, so code that sets the id through the
    // table lands here. It records the id and also stores it in the record, as later reads expect
    // to find it there.
    WriteU32(kPlayerTable + 4 * kNetObjectIdSetterSlot, StandIn([this](PPCContext& c, uint8_t* b) {
      ids_set_.push_back(c.r4.u32);
      Store32(b, c.r3.u32 + kRecordId, c.r4.u32);
    }));
    WriteU32(kPlayer + kPropertyBlockPtr, kProperties);
    WriteU32(kPlayer + kRecordId, kPeerIdInvalid);
    // Makes the player belong to user 2, which selects the block of per-user event flags checked
    // in the refusal test.
    WriteU32(kPlayer + kUserWord, 2);
    // Only network id 10001 can be found, and it yields found_. Setting found_ to 0 makes even
    // that id unknown, while other ids such as 40001 count as free.
    Double(slots::NetObjectFindById, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 10001 ? found_ : 0; });
    local_ = &DoubleReturning(slots::NetObjectIsLocal, 1);
    marked_ = &Double(slots::NetMarkFlagSet);
    new_flag_ = &Double(slots::PropertySetBool);
    InstallFunctionTable();
  }
  // Builds a reply as if received on the given connection, for network id 10001, the one id the
  // lookup double knows.
  uint32_t Reply(int32_t connection, uint32_t result, uint32_t object_id = 0, uint8_t joined_active = 0) {
    const uint32_t m = Call(slots::PlayerJoinReplyCreate).u32();
    auto& r = View<PlayerJoinReplyMessage>(base(), m);
    r.header.connection = connection;
    r.network_id = 10001;
    r.result = result;
    r.object_id = object_id;
    r.joined_while_active = joined_active;
    return m;
  }
  uint32_t found_ = kPlayer;
  std::vector<uint32_t> ids_set_;
  CallRecorder *local_ = nullptr, *marked_ = nullptr, *new_flag_ = nullptr;
};

TEST_F(JoinMessagesTest, AJoinReplyCarriesItsPeerIdsOnlyOnAcceptance) {
  struct Case {
    uint32_t result;
    uint64_t bits;
    uint32_t joiner;
  };
  // An accepted reply takes 88 bits and a refused one stops after 74. The ids 12 and 3 are in the
  // stream either way, so the refusal row shows that the reader leaves them unread and both ids
  // invalid.
  for (const Case& c : {Case{0, 8 + 64 + 2 + 7 + 7, 12}, Case{2, 8 + 64 + 2, kPeerIdInvalid}}) {
    const uint32_t s = Stream();
    bitstream::Write(base(), s, kJoinReplyClassId, 8);
    bitstream::Write64(base(), s, 0x0102030405060708ull, 64);
    bitstream::Write(base(), s, c.result, 2);
    bitstream::Write(base(), s, 12, 7);
    bitstream::Write(base(), s, 3, 7);
    Stream();
    const uint32_t m = Call(slots::JoinReplyMessageCreate).u32();
    Call(slots::JoinReplyMessageRead, {m, kStream});
    const auto& r = View<JoinReplyMessage>(base(), m);
    EXPECT_EQ(Position(), c.bits) << c.result;
    EXPECT_EQ(r.nonce, 0x0102030405060708ull);
    EXPECT_EQ(r.code, c.result);
    EXPECT_EQ(r.joiner_id, c.joiner);
    EXPECT_EQ(r.host_id, c.result == 0 ? 3u : kPeerIdInvalid);
  }
}

TEST_F(JoinMessagesTest, AJoinRequestCountsItsPlayersInThreeBits) {
  WriteU32(kJoinRequestClassWord, ReadU32(kJoinReplyClassWord));
  // Seven is the largest count three bits can hold. Eight is binary 1000, loses its top bit and
  // arrives as 0, so the count must stay below eight before it gets here. The message is 8 + 64 +
  // 3 = 75 bits for both.
  for (const auto& [count, sent] : {std::pair{7u, 7u}, std::pair{8u, 0u}}) {
    const uint32_t m = Call(slots::AllocFromPoolZero, {sizeof(JoinRequestMessage)}).u32();
    Call(slots::JoinRequestMessageInit, {m, 0xFEDCBA9876543210ull, count});
    EXPECT_EQ(View<JoinRequestMessage>(base(), m).nonce, 0xFEDCBA9876543210ull);
    // The request's class id is read from its own table; this one lends class 6's.
    const uint32_t s = Stream();
    Call(slots::JoinRequestMessageWrite, {m, s});
    EXPECT_EQ(Position(), 75u);
    Stream();
    bitstream::Read(base(), kStream, 8);
    EXPECT_EQ(bitstream::Read64(base(), kStream, 64), 0xFEDCBA9876543210ull);
    EXPECT_EQ(bitstream::Read(base(), kStream, 3), sent) << count;
  }
}

TEST_F(JoinMessagesTest, APlayerRequestTravelsItsNameBoundedAndPrintable) {
  struct Case {
    std::string name, arrives;
  };
  // The name field is 16 bytes, and the sixteen-character name fills it with no terminator. The
  // length travels in four bits, so 15 characters is the most that can be sent and the last one is
  // dropped.
  for (const Case& c : {Case{"", ""}, Case{"Fifteen-chars!!", "Fifteen-chars!!"}, Case{"Sixteen-chars!!!", "Sixteen-chars!!"},
                        Case{"Bad\x07name\x1b", "Badname"}}) {
    for (uint32_t i = 0; i < 16; ++i) WriteU8(kPlayer + kName + i, i < c.name.size() ? c.name[i] : 0);
    // Larger than 2^20 = 1048576, so this id needs all 21 bits of its field; a narrower field
    // would fail the read below.
    WriteU32(kPlayer + kNetworkId, 1279999);
    rex::Store64(base(), kPlayer + kUserId, 0x1111222233334444ull);
    WriteU8(kPlayer + kCreationFlag, 5);
    const uint32_t m = Call(slots::PlayerJoinRequestCreate).u32();
    Call(slots::PlayerJoinRequestInit, {m, kPlayer});
    const uint32_t s = Stream();
    Call(slots::PlayerJoinRequestWrite, {m, s});
    const size_t n = std::min<size_t>(c.name.size(), 15);
    // The fixed part is 98 bits. "Bad\x07name\x1b" adds 9 characters, or 72 bits, so its control
    // characters do travel and it is the reader that drops them, whatever the sender put in.
    EXPECT_EQ(Position(), 8u + 21 + 64 + 1 + 4 + 8 * n) << c.name;
    Stream();
    const uint32_t back = Call(slots::PlayerJoinRequestCreate).u32();
    Call(slots::PlayerJoinRequestRead, {back, kStream});
    const auto& r = View<PlayerJoinRequestMessage>(base(), back);
    EXPECT_EQ(r.network_id, 1279999u);
    EXPECT_EQ(r.user_id, 0x1111222233334444ull);
    EXPECT_EQ(r.user_flag, 1);
    EXPECT_EQ(std::string(r.name), c.arrives);
  }
}

TEST_F(JoinMessagesTest, APlayerReplyCarriesTheObjectIdOnlyOnAdmission) {
  // Admission adds eight bits: seven for the object id and one for the joined-while-active flag.
  // Both are filled in for the refusal too, yet come back as 0 because they were not sent.
  for (const auto& [result, bits] : {std::pair{0u, 40u}, std::pair{3u, 32u}}) {
    const uint32_t m = Reply(0, result, 99, 1);
    const uint32_t s = Stream();
    Call(slots::PlayerJoinReplyWrite, {m, s});
    EXPECT_EQ(Position(), bits);
    Stream();
    const uint32_t back = Call(slots::PlayerJoinReplyCreate).u32();
    Call(slots::PlayerJoinReplyRead, {back, kStream});
    const auto& r = View<PlayerJoinReplyMessage>(base(), back);
    EXPECT_EQ(r.network_id, 10001u);
    EXPECT_EQ(r.result, result);
    EXPECT_EQ(r.object_id, result == 0 ? 99u & 0x7F : 0u);
    EXPECT_EQ(r.joined_while_active, result == 0 ? 1 : 0);
  }
}

// The result on the wire and the event flag it raises use different numbers, for example result 2
// raises reason 9. Result 4 also raises the session-wide flag 5 and sets pending, so it ends the
// join and not just the one player's entry.
TEST_F(JoinMessagesTest, ARefusalGivesThePlayersUserItsReasonAndResultFourEndsTheJoin) {
  BeClientOf(3);
  struct Case {
    uint32_t result, reason;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 9}, Case{3, 7}, Case{4, 5}, Case{7, 10}}) {
    // The flags, pending and the player's state are reset for each row: an earlier row's flag
    // would make a later check pass by itself, and a player whose state has moved on may ignore
    // the reply.
    std::memset(State().user_event_flags, 0, sizeof State().user_event_flags);
    State().event_flags[5] = 0;
    State().pending = 0;
    WriteU32(kPlayer + kNetObjectStateWord, 0);
    EXPECT_EQ(Call(slots::PlayerJoinReplyApply, {Reply(3, c.result)}).u32(), 1u);
    EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), 3u) << c.result;
    // The flags lie in one array with kNetEventFlagCount entries per user, so user 2's block
    // starts at twice that number.
    EXPECT_EQ(State().user_event_flags[2 * kNetEventFlagCount + c.reason], 1) << c.result;
    EXPECT_EQ(State().event_flags[5], c.result == 4 ? 1 : 0) << c.result;
    EXPECT_EQ(State().pending, c.result == 4 ? 1u : 0u) << c.result;
  }
  EXPECT_TRUE(ids_set_.empty());
}

// Moving the state word to 2 is what closes the exchange: afterwards neither another admission
// with id 18 nor a refusal changes the id or the state.
TEST_F(JoinMessagesTest, AdmissionGivesTheObjectIdOnceAndASecondReplyIsIgnored) {
  BeClientOf(3);
  Call(slots::PlayerJoinReplyApply, {Reply(3, 0, 17, 1)});
  EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), 2u);
  EXPECT_EQ(ids_set_, std::vector<uint32_t>{17});
  EXPECT_EQ(ReadU8(kPlayer + kNetPlayerJoinedActive), 1);
  EXPECT_EQ(marked_->count(), 1u);
  ASSERT_EQ(new_flag_->count(), 1u);
  EXPECT_EQ(new_flag_->last().r[0], kProperties + kNetPlayerNewFlag);
  Call(slots::PlayerJoinReplyApply, {Reply(3, 0, 18)});
  Call(slots::PlayerJoinReplyApply, {Reply(3, 1)});
  EXPECT_EQ(ids_set_, std::vector<uint32_t>{17});
  EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), 2u);
}

// Three separate filters are tried in turn: the sender's connection must be the host's, the
// network id must name a known player, and that player must be local. found_ is put back before
// the third so that the locality check alone decides.
TEST_F(JoinMessagesTest, RepliesNotFromTheHostOrForOthersPlayersChangeNothing) {
  BeClientOf(3);
  Call(slots::PlayerJoinReplyApply, {Reply(4, 0, 17)});
  found_ = 0;
  Call(slots::PlayerJoinReplyApply, {Reply(3, 0, 17)});
  found_ = kPlayer;
  DoubleReturning(slots::NetObjectIsLocal, 0);
  InstallFunctionTable();
  Call(slots::PlayerJoinReplyApply, {Reply(3, 0, 17)});
  EXPECT_TRUE(ids_set_.empty());
  EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), 0u);
}

class PlayerAdmissionTest : public JoinMessagesTest {
 protected:
  // HostPlayerAdd is a double here, so these tests cover the request handler's own decisions. By
  // default the session is not running, the add refuses because added_ is 0, and one peer is
  // joined on connection 2.
  void SetUp() override {
    JoinMessagesTest::SetUp();
    Host();
    below3_ = 1;
    Double(slots::SessionStateBelow3Test, [this](PPCContext& c, uint8_t*) { c.r3.u64 = below3_; });
    DoubleReturning(slots::NetStateActiveTest, 1);
    add_ = &Double(slots::HostPlayerAdd, [this](PPCContext& c, uint8_t*) { c.r3.u64 = added_; });
    InstallFunctionTable();
    asker_ = Join(2, 4);
  }
  uint32_t Request(int32_t connection) {
    const uint32_t m = Call(slots::PlayerJoinRequestCreate).u32();
    View<NetMessage>(base(), m).connection = connection;
    View<PlayerJoinRequestMessage>(base(), m).network_id = 40001;
    return m;
  }
  // Insists on exactly one queued reply, so a test clears the queue between requests before
  // calling this again.
  const PlayerJoinReplyMessage& OnlyReply() {
    EXPECT_EQ(queue_->count(), 1u);
    return View<PlayerJoinReplyMessage>(base(), QueuedMessages().back().message);
  }
  uint32_t below3_ = 1, added_ = 0, asker_ = 0;
  CallRecorder* add_ = nullptr;
};

// Result 0 comes from a player returned by the add, 1 from an add that returned 0, and 3 from a
// session already past the joining states. In the last case the add must not be called at all,
// since it would create a player.
TEST_F(PlayerAdmissionTest, TheHostAnswersAdmittedRefusedOrRunning) {
  added_ = kPlayer;
  WriteU32(kPlayer + kRecordId, 33);
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(OnlyReply().result, 0u);
  EXPECT_EQ(OnlyReply().object_id, 33u);
  EXPECT_EQ(OnlyReply().joined_while_active, 1);
  EXPECT_EQ(OnlyReply().network_id, 40001u);
  EXPECT_EQ(QueuedMessages().back().connection, 2);
  EXPECT_EQ(add_->last().r[0], asker_);
  queue_->calls.clear();
  added_ = 0;
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(OnlyReply().result, 1u);
  EXPECT_EQ(OnlyReply().object_id, 0u);
  queue_->calls.clear();
  below3_ = 0;
  const size_t adds = add_->count();
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(OnlyReply().result, 3u);
  EXPECT_EQ(add_->count(), adds) << "a running game admits nobody";
}

// countdown_active is a number of held places. One request lowers it from 1 to 0 and restarts the
// timer; another leaves it at 0 instead of wrapping around. The add double refuses here, so the
// place is given up whatever the answer.
TEST_F(PlayerAdmissionTest, AnAnnouncedPlayerTakesItsPlaceFromThePeersCountdown) {
  Peer(base(), asker_).countdown_active = 1;
  Peer(base(), asker_).countdown = 0.5f;
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(Peer(base(), asker_).countdown_active, 0);
  EXPECT_EQ(Peer(base(), asker_).countdown, kJoinCountdownStart);
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(Peer(base(), asker_).countdown_active, 0);
}

// The asking peer is looked up from the connection, and 9 belongs to nobody. The second request
// comes from a real peer, but the bench has given up the lobby, so just the owner check can stop
// it.
TEST_F(PlayerAdmissionTest, RequestsToAClientOrFromAConnectionWithoutAPeerAreIgnored) {
  Call(slots::PlayerJoinRequestApply, {Request(9)});
  Peer(base(), Own()).lobby_owner = 0;
  Call(slots::PlayerJoinRequestApply, {Request(2)});
  EXPECT_EQ(queue_->count(), 0u);
  EXPECT_EQ(add_->count(), 0u);
}

class LobbyRoomTest : public SystemLinkBench {};

// Two players plus one and two held places make 5 in use; countdown_active is added as a number,
// not as a yes or no. There is room when 5 plus the places asked for does not exceed the limit, so
// 7 admits two more and 6 does not.
TEST_F(LobbyRoomTest, TheLimitCountsPlayersAndEveryPeersHeldPlaces) {
  DoubleReturning(slots::LobbyPlayerQuery, 2);
  InstallFunctionTable();
  const uint32_t other = Join(2, 4);
  Peer(base(), Own()).countdown_active = 1;
  Peer(base(), other).countdown_active = 2;
  EXPECT_EQ(Call(slots::LobbyPeerWalk).u32(), 5u);
  struct Case {
    uint32_t limit, n, room;
  };
  for (const Case& c : {Case{6, 1, 1}, Case{5, 1, 0}, Case{7, 2, 1}, Case{6, 2, 0}, Case{5, 0, 1}}) {
    limit_ = c.limit;
    EXPECT_EQ(Call(slots::LobbyHasRoom, {c.n}).u32(), c.room) << c.limit << " " << c.n;
  }
}

class HostPlayerAddTest : public JoinMessagesTest {
 protected:
  void SetUp() override {
    JoinMessagesTest::SetUp();
    Host();
    DoubleReturning(slots::TrackedIdFirstGet, 21);
    // Returns made_, so a test can play a player list with nothing left by setting it to 0; room_
    // does the same for the lobby limit.
    setup_ = &Double(slots::PlayerListSetup, [this](PPCContext& c, uint8_t*) { c.r3.u64 = made_; });
    announce_ = &Double(slots::PlayerAnnounceMessageInit);
    Double(slots::LobbyHasRoom, [this](PPCContext& c, uint8_t*) { c.r3.u64 = room_; });
    InstallFunctionTable();
  }
  uint32_t Add(uint32_t peer, uint32_t network_id) {
    WriteString(0x5E400000, "Joiner");
    return Call(slots::HostPlayerAdd, {peer, network_id, 0xAAAABBBBCCCCDDDDull, 1, 0x5E400000}).u32();
  }
  uint32_t made_ = kPlayer, room_ = 1;
  CallRecorder *setup_ = nullptr, *announce_ = nullptr;
};

TEST_F(HostPlayerAddTest, AnAdmittedPlayerIsAnnouncedToEveryOtherReadyPeer) {
  // Covers every reason to tell a peer or not: the asker itself, a ready peer, one whose flag_a is
  // clear, a ready one on connection 0 and a ready one with no connection. The asker is left out
  // of the announcement because the join reply informs it.
  const uint32_t asker = Join(2, 4), ready = Join(3, 6), waiting = Join(5, 7), first = Join(0, 8), none = Join(-1, 9);
  for (uint32_t p : {asker, ready, first, none}) Peer(base(), p).flag_a = 1;
  Peer(base(), waiting).flag_a = 0;
  EXPECT_EQ(Add(asker, 40001), kPlayer);
  EXPECT_EQ(setup_->last().r[0], asker);
  EXPECT_EQ(setup_->last().r[1], 0xAAAABBBBCCCCDDDDull);
  EXPECT_EQ(setup_->last().r[2], 1u);
  EXPECT_EQ(setup_->last().r[4], 21u) << "the first tracked id";
  EXPECT_EQ(ReadU32(kPlayer + kNetworkId), 40001u);
  EXPECT_EQ(ReadU32(kPlayer + kNetObjectStateWord), 2u);
  EXPECT_EQ(marked_->count(), 1u);
  std::vector<int32_t> told;
  for (const auto& q : QueuedMessages()) told.push_back(q.connection);
  // Sorted because the order in which peers are told is not part of the rule being checked.
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int32_t>{0, 3})) << "connection 0 is a connection; -1 is none";
  EXPECT_EQ(announce_->last().r[1], kPlayer);
  EXPECT_EQ(announce_->last().r[2], 0u);
}

TEST_F(HostPlayerAddTest, ADuplicateAFullLobbyOrNoPlayerLeftRefuses) {
  const uint32_t asker = Join(2, 4);
  EXPECT_EQ(Add(asker, 10001), 0u) << "that network id is taken";
  room_ = 0;
  EXPECT_EQ(Add(asker, 40001), 0u);
  room_ = 1;
  made_ = 0;
  EXPECT_EQ(Add(asker, 40001), 0u);
  // Of the three refused attempts just the last reached PlayerListSetup. The duplicate and room
  // checks therefore run before a player is made, and a refusal leaves nothing to undo.
  EXPECT_EQ(setup_->count(), 1u);
  EXPECT_EQ(marked_->count(), 0u);
  EXPECT_EQ(queue_->count(), 0u);
}

// ---- Leaving --------------------------------------------------------------

class LeaveTest : public SystemLinkBench {
 protected:
  void SetUp() override {
    SystemLinkBench::SetUp();
    // Fixes the clock at 100 seconds, returned in the floating-point register, so deadlines can be
    // compared exactly.
    Double(slots::NetTimeElapsedSeconds, [](PPCContext& c, uint8_t*) { c.f1.f64 = 100.0; });
    InstallFunctionTable();
    State().join_nonce = 0x5555AAAA5555AAAAull;
  }
  float Deadline() { return ReadF32(kLeaveDeadline); }
};

// The deadline starts at -1 to show it is not written. Mode 5 is what a leave sets, which is why
// announcing again during a leave has no effect.
TEST_F(LeaveTest, OutsideModesOneToFourNothingHappens) {
  for (int32_t mode : {0, 5, 6}) {
    State().mode = mode;
    WriteF32(kLeaveDeadline, -1.0f);
    Call(slots::NetLeaveAnnounce);
    EXPECT_EQ(State().mode, mode);
    EXPECT_EQ(Deadline(), -1.0f);
  }
  EXPECT_EQ(queue_->count(), 0u);
}

TEST_F(LeaveTest, AHostTellsEveryConnectedPeerWithTheSameNonceOnce) {
  Host();
  // Connection 0 is a connection like any other; only a negative one is none.
  for (int32_t c : {0, 2, 3, 4}) Join(c, static_cast<uint32_t>(c + 10));
  // A peer with no connection, which must not get a message; five peers are joined and four are
  // told.
  Join(-1, 20);
  Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(State().mode, 5);
  EXPECT_EQ(Deadline(), 100.0f + kLeaveGraceSeconds);
  const auto queued = QueuedMessages();
  ASSERT_EQ(queued.size(), 4u);
  std::vector<int32_t> told;
  for (const auto& q : queued) {
    told.push_back(q.connection);
    EXPECT_EQ(View<PeerKeyMessage>(base(), q.message).key, 0x5555AAAA5555AAAAull);
    // Unlike the broadcast probe, whose delivery word is 0, the leave notice has it nonzero and so
    // asks for reliable sending.
    EXPECT_NE(View<NetMessage>(base(), q.message).delivery, 0u) << "reliable";
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int32_t>{0, 2, 3, 4}));
  Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(queue_->count(), 4u);
}

TEST_F(LeaveTest, AClientTellsItsHostUnlessAMigrationRuns) {
  BeClientOf(3);
  State().mode = 4;
  Call(slots::NetLeaveAnnounce);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 3);
  EXPECT_EQ(Deadline(), 100.0f + kLeaveGraceSeconds);
  // Put back inside modes 1 to 4 so the second call is not passed over as a leave already under
  // way. With a migration running there is no settled host to tell, so nothing is queued and the
  // deadline gets no grace period.
  State().mode = 2;
  State().host_migration = 1;
  Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(queue_->count(), 1u);
  EXPECT_EQ(Deadline(), 100.0f) << "torn down on the next pass";
}

TEST_F(LeaveTest, AClientTellsAHostOnConnectionZero) {
  BeClientOf(0);
  State().mode = 3;
  Call(slots::NetLeaveAnnounce);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 0);
  EXPECT_EQ(Deadline(), 100.0f + kLeaveGraceSeconds);
}

// ---- Time alignment -------------------------------------------------------

class TimeSyncTest : public SystemLinkBench {
 protected:
  void SetUp() override {
    SystemLinkBench::SetUp();
    // Reads now_ on each call, which lets one test move the clock and play both ends of an
    // exchange.
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    InstallFunctionTable();
    TimeSync(base()) = {};
  }
  uint32_t now_ = 1000;
};

TEST_F(TimeSyncTest, AHostSendsItsTimeOnceToThePeersItHasAConnectionTo) {
  Host();
  Call(slots::TimeSyncUpdate);
  EXPECT_EQ(TimeSync(base()).synced, 1) << "a lone host syncs";
  EXPECT_EQ(queue_->count(), 0u);
  // The lone host has already synced, and a synced host sends nothing more. The reset makes it
  // start again now that peers have joined.
  Call(slots::TimeSyncReset);
  Join(2, 4);
  Join(3, 6);
  Join(-1, 8);
  Call(slots::TimeSyncUpdate);
  Call(slots::TimeSyncUpdate);
  ASSERT_EQ(QueuedMessages().size(), 2u);
  EXPECT_EQ(QueuedMessages()[0].connection, 2);
  EXPECT_EQ(QueuedMessages()[1].connection, 3);
}

TEST_F(TimeSyncTest, AClientAsksOnlyWhenJoinedAndAgainOnlyAfterItsRequestIsGone) {
  BeClientOf(3);
  State().mode = 3;
  Call(slots::TimeSyncUpdate);
  EXPECT_EQ(queue_->count(), 0u);
  State().mode = 4;
  Call(slots::TimeSyncUpdate);
  // While pending holds the address of the first request, a further update queues nothing.
  // Destroying that request clears pending; if it did not, a client whose request was lost would
  // never ask again.
  Call(slots::TimeSyncUpdate);
  ASSERT_EQ(QueuedMessages().size(), 1u);
  const uint32_t request = QueuedMessages()[0].message;
  EXPECT_EQ(QueuedMessages()[0].connection, 3);
  EXPECT_EQ(TimeSync(base()).pending, request);
  Call(slots::TimeRequestMessageDestroy, {request, 0});
  EXPECT_EQ(TimeSync(base()).pending, 0u);
  Call(slots::TimeSyncUpdate);
  EXPECT_EQ(queue_->count(), 2u);
}

TEST_F(TimeSyncTest, OnlyTheHostsReplySetsTheOffsetWithTheClocksWrap) {
  const uint32_t host = BeClientOf(3);
  const uint32_t other = Join(4, 7);
  (void)host;
  (void)other;
  auto reply = [&](int32_t connection, uint32_t t) {
    const uint32_t m = Call(slots::TimeReplyMessageCreate).u32();
    View<NetMessage>(base(), m).connection = connection;
    View<NetMessage>(base(), m).value = t;
    return Call(slots::TimeReplyMessageApply, {m}).u32();
  };
  EXPECT_EQ(reply(4, 5000), 1u);
  EXPECT_EQ(reply(9, 5000), 1u);
  EXPECT_EQ(TimeSync(base()).synced, 0) << "a reply before the host's peer, or from another peer, changes nothing";
  // The local clock is 0x100 short of wrapping and the host's time is 0x100, already past the
  // wrap. The offset is 0x100 - 0xFFFFFF00 in 32 bits, which is 0x200; a wider subtraction would
  // give a huge negative number.
  now_ = 0xFFFFFF00u;
  EXPECT_EQ(reply(3, 0x100), 1u);
  EXPECT_EQ(TimeSync(base()).synced, 1);
  EXPECT_EQ(TimeSync(base()).offset, 0x200);
  // Our network time on the wire: the cached time plus the offset, wrapping.
  const uint32_t m = Call(slots::TimeReplyMessageCreate).u32();
  const uint32_t s = Stream();
  Call(slots::TimeReplyMessageWrite, {m, s});
  Stream();
  EXPECT_EQ(bitstream::Read(base(), kStream, 8), kTimeReplyClassId);
  EXPECT_EQ(bitstream::Read(base(), kStream, 32), 0x100u);
}

// An unsynced host has no network time to hand out, so it consumes the request and stays silent;
// the client can ask again later.
TEST_F(TimeSyncTest, AHostAnswersARequestOnlyOnceItHasSynced) {
  Host();
  Join(2, 4);
  const uint32_t request = Call(slots::TimeRequestMessageCreate).u32();
  View<NetMessage>(base(), request).connection = 2;
  EXPECT_EQ(Call(slots::TimeRequestMessageHandle, {request}).u32(), 1u);
  EXPECT_EQ(queue_->count(), 0u);
  TimeSync(base()).synced = 1;
  Call(slots::TimeRequestMessageHandle, {request});
  ASSERT_EQ(QueuedMessages().size(), 1u);
  EXPECT_EQ(QueuedMessages()[0].connection, 2);
}

// The host's reply arrives as class 81, whose registered reader is the clock
// sync's: once it has run, the joined client holds the offset and asks no
// more (it asked again for every reply it had taken before).
TEST_F(TimeSyncTest, TheHostsReplyReadAsTheClockSyncEndsTheRequests) {
  BeClientOf(3);
  State().mode = 4;
  const uint32_t reply = Call(slots::TimeReplyMessageCreate).u32();
  const uint32_t s = Stream();
  // The bench first plays the host and writes 5000 with a zero offset. The clock is then moved to
  // 1200 before reading, so the client's offset becomes 5000 - 1200 = 3800.
  now_ = 5000;
  TimeSync(base()).offset = 0;
  Call(slots::TimeReplyMessageWrite, {reply, s});
  Stream();
  now_ = 1200;
  const uint32_t m = Call(slots::ClockSyncMessageCreate).u32();
  View<NetMessage>(base(), m).connection = 3;
  Call(slots::ClockSyncRead, {m, kStream});
  EXPECT_EQ(TimeSync(base()).synced, 1);
  EXPECT_EQ(TimeSync(base()).offset, 3800);
  Call(slots::TimeSyncUpdate);
  EXPECT_EQ(queue_->count(), 0u);
}

// A request goes out as class 80, not as the filler (class 2) that shares
// its write: the receiver would end the datagram there and never answer.
TEST_F(TimeSyncTest, ARequestCarriesItsOwnClassIdAlone) {
  // Both registrations are needed, since the write is dispatched through each message's class and
  // takes the id from there. Two classes sharing one write function must still put different ids
  // on the wire.
  Call(slots::SystemLinkClassesRegister);
  Call(slots::TransportClassesRegister);
  struct Case {
    uint32_t message, id;
  };
  const Case cases[] = {{Call(slots::TimeRequestMessageCreate).u32(), kTimeRequestClassId},
                        {Call(slots::TransportEmptyMessageMake).u32(), kTransportEmptyClassId}};
  for (const Case& k : cases) {
    ASSERT_NE(k.message, 0u);
    const uint32_t s = Stream();
    CallMessageOp(ctx(), base(), k.message, kMessageOpWrite, {s});
    // The class id is the entire message, so exactly eight bits are written and nothing follows
    // for the receiver to read.
    EXPECT_EQ(Call(slots::BitStreamBitPosition, {s}).u32(), 8u) << k.id;
    Stream();
    EXPECT_EQ(bitstream::Read(base(), kStream, 8), k.id);
  }
}

}  // namespace
}  // namespace tb::test
