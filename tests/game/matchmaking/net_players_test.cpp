// The pooled network players: the pool's limit, local numbers, network ids,
// names, the queries, the object map and free indices, the property block
// as bound, and the base part's hit tallies and resets.
#include "game_pads/pads.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "game_state.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_wire.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_transport/property_send.h"
#include "net_transport/property_sync.h"
#include "net_session/transport_classes.h"
#include "net_player_bench.h"
#include "support/guest_bench.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_properties.h"
#include "matchmaking/net_player_records.h"
#include "net_core/game_session.h"

namespace tb::test {
namespace {

using namespace netplayer;

class NetPlayerObjectsTest : public NetPlayerBench {};

TEST_F(NetPlayerObjectsTest, ThePoolHolds36PlayersAndTheNextIsRefused) {
  std::vector<uint32_t> players;
  // Local and remote players alternate, since both kinds are drawn from the same pool and count
  // against the same limit.
  for (uint32_t i = 0; i < kNetPlayerCount; ++i) players.push_back(i % 2 ? RemotePlayer(remote_, i) : Local(i % 4));
  for (uint32_t p : players) EXPECT_NE(p, 0u);
  // The set drops repeats, so a full size shows that no object was handed out twice.
  EXPECT_EQ(std::set<uint32_t>(players.begin(), players.end()).size(), kNetPlayerCount);
  EXPECT_EQ(ReadU8(kNetPlayersInUse), kNetPlayerCount);
  LogCapture log;
  EXPECT_EQ(Local(0), 0u);
  EXPECT_EQ(RemotePlayer(remote_, 100), 0u);
  EXPECT_TRUE(log.Contains("in use"));
  EXPECT_EQ(ReadU8(kNetPlayersInUse), kNetPlayerCount) << "a refused player is not counted";
  // One leaves: its object is taken again, once; its release put it on the
  // spare list once.
  LogCapture release;
  Leave(players[7]);
  EXPECT_FALSE(release.Contains("spare again"));
  // The freed object is the only spare one, so the next player must get the same address. The
  // refusal after it shows that the object was not on the spare list twice, which would let two
  // players share it.
  EXPECT_EQ(RemotePlayer(remote_, 101), players[7]);
  EXPECT_EQ(RemotePlayer(remote_, 102), 0u);
}

TEST_F(NetPlayerObjectsTest, LocalNumbersTakeTheFirstFreeAndAFifthGetsMinusOne) {
  const uint32_t a = Local(0), b = Local(1), c = Local(2);
  EXPECT_EQ(Number(a), 0);
  EXPECT_EQ(Number(b), 1);
  EXPECT_EQ(Number(c), 2);
  EXPECT_EQ(ReadU8(kNetPlayersNumbered), 3);
  // The number goes back when its player leaves. The next local player takes this gap at 1 and not
  // the end of the row, whichever user it belongs to.
  Leave(b);
  EXPECT_EQ(ReadU8(kNetPlayersNumbered), 2);
  EXPECT_EQ(Number(Local(3)), 1);
  const uint32_t d = Local(1);
  EXPECT_EQ(Number(d), 3);
  const uint32_t e = Local(0);
  ASSERT_NE(e, 0u);
  // Running out of numbers does not refuse the player. It exists with -1, and the in-use count and
  // the numbered count then differ.
  EXPECT_EQ(Number(e), -1);
  EXPECT_EQ(ReadU8(kNetPlayersNumbered), 4) << "a player without a number is not counted as numbered";
  EXPECT_EQ(Call(slots::NetPlayerQueryForMenu, {static_cast<uint64_t>(-1)}).u32(), e);
  EXPECT_EQ(Call(slots::NetPlayerQueryForMenu, {4}).u32(), 0u);
  EXPECT_EQ(Call(slots::NetPlayerQueryForMenu, {3}).u32(), d);
  // A remote player is never numbered and never answers the menu.
  const uint32_t r = RemotePlayer(remote_, 9);
  EXPECT_EQ(Number(r), -1);
  // The remote player also has number -1, so with the unnumbered local player gone this query
  // would find it if the search did not leave remote players out.
  Leave(e);
  EXPECT_EQ(Call(slots::NetPlayerQueryForMenu, {static_cast<uint64_t>(-1)}).u32(), 0u);
}

TEST_F(NetPlayerObjectsTest, NetworkIdIsOwnerTimesTenThousandPlusASerialThatWraps) {
  const uint32_t a = Local(0), b = Local(1), c = Local(2);
  // With owner 3 and serial 9999 the id is 3 * 10000 + 9999 = 39999. The serial then wraps to 0,
  // so the next id is 30000 and does not run into the range of owner 4.
  WriteU32(kNetIdSerial, 9999);
  Call(slots::NetObjectAssignId, {a});
  EXPECT_EQ(ReadU32(a + kNetworkId), 39999u);
  EXPECT_EQ(ReadU32(kNetIdSerial), 0u);
  Call(slots::NetObjectAssignId, {b});
  EXPECT_EQ(ReadU32(b + kNetworkId), 30000u);
  Call(slots::NetObjectAssignId, {a});
  EXPECT_EQ(ReadU32(a + kNetworkId), 39999u) << "an id is given once";
  // An unassigned id is -1, as the reset leaves it. Testing for 0 instead would give this player a
  // second id.
  WriteU32(c + kNetworkId, 0);
  Call(slots::NetObjectAssignId, {c});
  EXPECT_EQ(ReadU32(c + kNetworkId), 0u) << "0 is an id";
  EXPECT_EQ(Call(slots::NetObjectFindById, {30000}).u32(), b);
  EXPECT_EQ(Call(slots::NetObjectFindById, {30001}).u32(), 0u);
}

TEST_F(NetPlayerObjectsTest, NamesKeepFifteenCharactersWithoutControlCharacters) {
  // A name of 20 characters is cut to 15 and one of exactly 15 is kept whole. In the third, the
  // escape and delete characters go and the printable ones around them close up.
  struct Case {
    const char* given;
    std::string kept;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"Ann\x1b[2J\x7f!", "Ann[2J!"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const uint32_t p = Local(0, c.given);
    EXPECT_EQ(ReadString(p + kName), c.kept) << c.given;
    // The name field has 16 bytes, and the last one must be the terminator even when the name
    // fills the other 15.
    EXPECT_EQ(ReadU8(p + kName + 15), 0);
    Leave(p);
  }
  const uint32_t p = Local(0);
  EXPECT_EQ(ReadString(p + kName), "") << "no name leaves the reset's empty name";
  EXPECT_EQ(Call(slots::NetPlayerNameAddr, {p}).u32(), p + kName);
}

// The reset a player taken from the spare list gets, over a player part
// whose every byte was scribbled: what it starts from and what it keeps.
TEST_F(NetPlayerObjectsTest, ATakenPlayersResetClearsItsIdentityFlagsAndTimers) {
  constexpr float kRespawnStart = 2.5f, kTimerStart = 7.0f;
  // The reset reads its start values from these guest words. The two differ, so the respawn fields
  // and the timer cannot be mixed up.
  WriteF32(kConstB80, kRespawnStart);
  WriteF32(kConst6484, kTimerStart);
  // Taken again without a name, the player has none of the last one's.
  const uint32_t o = Local(0, "Ann");
  Leave(o);
  ASSERT_EQ(Local(1), o);
  EXPECT_EQ(ReadString(o + kName), "");
  Leave(o);
  // Scribbles the player part up to the property block, and then the record words at 128 to 147. A
  // field the reset skips keeps 0xA5, which none of the reset's own values looks like.
  for (uint32_t at = kName; at < kPropertyBlock; ++at) WriteU8(o + at, 0xA5);
  for (uint32_t at = 128; at < 148; ++at) WriteU8(o + at, 0xA5);
  Call(slots::NetPlayerRecordReset, {o});
  // Gives a float's raw bits, so that floats and integers can stand in one table and be compared
  // as words.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  struct Field {
    const char* name;
    uint32_t at, bytes, expect;  // floats by their bits
  };
  const uint32_t kKept = 0xA5A5A5A5, kKeptByte = 0xA5;
  // The kept entries are part of the contract: the third respawn word, the stage byte, the user
  // word, the word at 824 and the plain player index survive a reset, so whoever takes a player
  // must set them. Of the name only the first byte is cleared, which is enough to make it empty.
  const Field fields[] = {
      {"respawn 1", 128, 4, bits(kRespawnStart)}, {"respawn 2", 132, 4, bits(kRespawnStart)},
      {"respawn 3", 136, 4, kKept},               {"record w4", 144, 4, 0},
      {"name", 768, 1, 0},                        {"name second byte", 769, 1, kKeptByte},
      {"user id high", 784, 4, 0},                {"user id low", 788, 4, 0},
      {"creation flag", 792, 1, 0},               {"companion flag", 793, 1, 0},
      {"player number", 796, 4, 0xFFFFFFFF},      {"byte 800", 800, 1, 0},
      {"joined active", 801, 1, 0},               {"word 804", 804, 4, 0},
      {"word 808", 808, 4, 0},                    {"word 812", 812, 4, 0},
      {"stage byte", 816, 1, kKeptByte},          {"user word", 820, 4, kKept},
      {"constructed zero", 824, 4, kKept},        {"word 828", 828, 4, 0},
      {"network id", 832, 4, 0xFFFFFFFF},         {"word 836", 836, 4, 0},
      {"word 840", 840, 4, 0},                    {"player index", 844, 4, kKept},
      {"byte 848", 848, 1, 0},                    {"byte 849", 849, 1, 0},
      {"user gone", 864, 1, 0},                   {"spawn pending", 865, 1, 0},
      {"byte 866", 866, 1, 0},                    {"timer a", 868, 4, bits(kTimerStart)},
      {"timer b", 872, 4, bits(0.0f)},            {"timer c", 876, 4, bits(0.0f)},
      {"respawn word", 880, 4, 0},
  };
  for (const Field& f : fields)
    EXPECT_EQ(f.bytes == 1 ? ReadU8(o + f.at) : ReadU32(o + f.at), f.bytes == 1 ? (f.expect & 0xFF) : f.expect) << f.name;
}

TEST_F(NetPlayerObjectsTest, QueriesByUserPlayerIndexAndPerUserBytes) {
  const uint32_t a = Local(0), b = Local(2);
  EXPECT_EQ(Call(slots::NetObjectFindByUserWord, {2}).u32(), b);
  EXPECT_EQ(Call(slots::NetObjectFindByUserWord, {1}).u32(), 0u);
  // Outside the front end the plain word; on it the replicated property.
  WriteU32(a + kPlayerIndex, 1);
  // The plain word is 1 and the replicated property is 3, so each query below shows by its answer
  // which of the two it read.
  Call(slots::PropertySetUInt8, {Prop(a, kPropPlayerIndex), 3});
  EXPECT_EQ(Call(slots::NetPlayerSettingGet, {a}).u32(), 1u);
  EXPECT_EQ(Call(slots::NetPlayerTeamQuery, {1}).u32(), a);
  FrontEnd(true);
  EXPECT_EQ(Call(slots::NetPlayerSettingGet, {a}).u32(), 3u);
  EXPECT_EQ(Call(slots::NetPlayerTeamQuery, {3}).u32(), a);
  EXPECT_EQ(Call(slots::NetPlayerTeamQuery, {1}).u32(), 0u);
  // The latch copies the replicated 3 into the plain word. From then on the index is the same on
  // the front end and outside it.
  Call(slots::NetPlayerSettingLatch, {a});
  EXPECT_EQ(ReadU32(a + kPlayerIndex), 3u);
  Call(slots::NetUserFlagSet, {3, 1});
  // User 4 is past the four joined bytes. The set must be dropped and the get must answer 0,
  // without touching the memory behind them.
  Call(slots::NetUserFlagSet, {4, 1});
  EXPECT_EQ(Call(slots::NetUserFlagGet, {3}).u32(), 1u);
  EXPECT_EQ(Call(slots::NetUserFlagGet, {4}).u32(), 0u);
  EXPECT_EQ(ReadU8(kNetUserJoined + 4), 0) << "past the four bytes nothing is written";
  EXPECT_EQ(Call(slots::NetFlagGet).u32(), 2u);
  EXPECT_EQ(Call(slots::NetPlayersCountGet).u32(), 2u);
}

TEST_F(NetPlayerObjectsTest, RegisteredPlayersAreFoundByIndexAndGiveTheirIndexBack) {
  const uint32_t r = RemotePlayer(remote_, 5);
  EXPECT_EQ(ReadU32(r + kRecordId), 5u);
  EXPECT_EQ(ReadU32(r + kHandleState), 1u);
  EXPECT_EQ(Call(slots::NetObjectMapFind, {5}).u32(), r);
  const auto free_keys = [&] { return IdListKeys(base(), kFreeObjectIndices); };
  // Registering takes the index off the free list, so it cannot be handed to a second object while
  // this one holds it.
  const std::vector<uint32_t> taken = free_keys();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), 5u), 0);
  // A reference has its kind in the first word and the object index at +8. The resolver must check
  // the kind before it trusts the index, as the change to kind 1 below shows.
  WriteU32(0x5E300000, kNetRefObject);
  WriteU32(0x5E300008, 5);
  EXPECT_EQ(Call(slots::NetRefResolve, {0x5E300000}).u32(), r);
  WriteU32(0x5E300000, 1);
  EXPECT_EQ(Call(slots::NetRefResolve, {0x5E300000}).u32(), 0u) << "only kind 2 names an object";
  // The map entry is still there, but the lookup also wants the object in state 2, so an object in
  // another state is not returned.
  WriteU32(r + kState, 3);
  EXPECT_EQ(Call(slots::NetObjectMapFind, {5}).u32(), 0u) << "not in state 2";
  WriteU32(r + kState, 2);
  const size_t before = free_keys().size();
  // Adding the index twice must leave one entry. Two entries would let two objects be registered
  // under the same index.
  Call(slots::TrackedIdAdd, {5});
  Call(slots::TrackedIdAdd, {5});
  EXPECT_EQ(free_keys().size(), before + 1) << "an index already free changes nothing";
  // Leaving takes the player out of the map and puts the invalid id back into its record, so a
  // stale index no longer leads to the reused object.
  Leave(r);
  EXPECT_EQ(Call(slots::NetObjectMapFind, {5}).u32(), 0u);
  EXPECT_EQ(ReadU32(r + kRecordId), ReadU32(kInvalidIdWord));
  EXPECT_EQ(ReadU32(r + kHandleState), 4u);
}

// A player's four peer cards hold, for each peer, the low byte of another
// player's object index: any card naming the other player for any peer
// links the two.
TEST_F(NetPlayerObjectsTest, APeerCardLinksOnlyThePlayerItNames) {
  const uint32_t own = Local(0), other = RemotePlayer(remote_, 5);
  const auto linked = [&] { return Call(slots::PeerInfoForCard, {own, other}).u32(); };
  EXPECT_EQ(linked(), 0u) << "fresh cards name nobody";
  // Each of the four cards is tried alone. Writing 6 at the end of a round also clears the link
  // again, so the next card starts from no match.
  for (uint32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    Call(slots::PropertySetInt8ForPeer, {Prop(own, kPropPeerCards + k), 5, remote_});
    EXPECT_EQ(linked(), 1u);
    Call(slots::PropertySetInt8ForPeer, {Prop(own, kPropPeerCards + k), 6, remote_});
    EXPECT_EQ(linked(), 0u) << "a card naming another player";
  }
}

TEST_F(NetPlayerObjectsTest, AFreshlyBoundBlockReadsItsDefaults) {
  const uint32_t p = Local(0);
  for (uint32_t i = 0; i < kNetPlayerPropertyCount; ++i) {
    // Most defaults are 0. The exceptions are 1 for property 26, -1 for 3, 9 and 27 to 30, 64 for
    // 21 and 5 for 22.
    int64_t want = 0;
    if (i == 26) want = 1;
    if (i == 3 || i == 9 || (i >= 27 && i <= 30)) want = -1;
    if (i == 21) want = 64;
    if (i == 22) want = 5;
    EXPECT_EQ(Value(p, i), want) << "property " << i;
    // The word at +20 of a property leads to its definition. The definition's index must match the
    // property's place, since that index names the property to the other consoles.
    EXPECT_EQ(View<PropertyDefinition>(base(), ReadU32(Prop(p, i) + 20)).index.get(), static_cast<int32_t>(i));
    EXPECT_EQ(View<PropertyDefinition>(base(), ReadU32(Prop(p, i) + 20)).domain.get(), kNetPlayerDomain);
  }
  EXPECT_EQ(ReadU32(p + kPropertyBlockPtr), p + kPropertyBlock);
  EXPECT_EQ(ReadU32(p + kPropertyBlock + kBlockOwner), p);
}

// The definitions' deleting destructor: each definition and its default
// value back to the base classes, kinds and defaults kept, the list freed,
// then the record itself.
TEST_F(NetPlayerObjectsTest, DeletingTheDefinitionsPutsBackTheBaseClassesAndFreesTheList) {
  const uint32_t defs = kNetPlayerDefinitions;
  const uint32_t list = View<PropertyBlock>(base(), defs).buffer;
  ASSERT_NE(list, 0u);
  // Taken before the delete, so that the comparison afterwards shows that only the class words
  // changed and not the kind or the default beside them.
  std::vector<std::pair<uint32_t, uint32_t>> kept;  // kind and default word
  for (uint32_t i = 0; i < kNetPlayerPropertyCount; ++i) {
    const uint32_t d = defs + NetPlayerPropertyAt(i).definition_offset;
    kept.emplace_back(ReadU32(d + 20), ReadU32(d + 24));
  }
  auto& freed = Double(slots::GameFree);
  Call(slots::NetPlayerPropertyDefinitionsDelete, {defs, 1});
  for (uint32_t i = 0; i < kNetPlayerPropertyCount; ++i) {
    const uint32_t d = defs + NetPlayerPropertyAt(i).definition_offset;
    EXPECT_EQ(ReadU32(d), kDefinitionBaseClass) << "definition " << i;
    EXPECT_EQ(ReadU32(d + 16), kPropertyValueClass) << "definition " << i;
    EXPECT_EQ(std::make_pair(ReadU32(d + 20), ReadU32(d + 24)), kept[i]) << "definition " << i;
  }
  EXPECT_EQ(ReadU32(defs), kPropertyBlockClass);
  EXPECT_EQ(View<PropertyBlock>(base(), defs).buffer, 0u);
  // Flag 1 asks for the record to be freed as well. The list must go first, because its address is
  // read from the record.
  ASSERT_EQ(freed.count(), 2u);
  EXPECT_EQ(freed.calls[0].r[0], list);
  EXPECT_EQ(freed.calls[1].r[0], defs);
}

TEST_F(NetPlayerObjectsTest, SetsOutsideTheLimitsChangeNothing) {
  const uint32_t p = Local(0);
  struct Case {
    uint32_t index, value;
    int64_t read;
  } cases[] = {
      {8, 4, 0},    {8, 3, 3},     {9, 17, -1}, {9, 0xFE, -1}, {9, 16, 16},
      {10, 90, 0},  {10, 89, 89},  {21, 65, 64}, {22, 6, 5},   {0, 8, 0},
  };
  for (const auto& c : cases) {
    // The setter must fit the kind, or 0xFE would be taken as 254 and not as -2.
    if (NetPlayerPropertyAt(c.index).kind == kValueInt8)
      Call(slots::PropertySetInt8, {Prop(p, c.index), c.value});
    else
      Call(slots::PropertySetUInt8, {Prop(p, c.index), c.value});
    EXPECT_EQ(Value(p, c.index), c.read) << "property " << c.index << " set to " << c.value;
  }
  Call(slots::NetPlayerPropertiesReset, {p + kPropertyBlock});
  EXPECT_EQ(Value(p, kPropSpawnSlot), -1) << "the reset puts the spawn slot back";
}

TEST_F(NetPlayerObjectsTest, PropertyThreeTakesSixteenBitsAboveItsMinimum) {
  const uint32_t p = Local(0);
  const uint32_t definition = ReadU32(Prop(p, 3) + 20);
  // The wire carries the value less its minimum of -1, so 36872 goes out as 36873 and -1 as 0.
  // Both fit in 16 bits without a sign.
  for (auto [value, wire] : {std::pair<uint32_t, uint32_t>{36872, 36873}, {static_cast<uint32_t>(-1), 0}}) {
    const uint32_t s = Stream();
    // Builds a property value by hand as its class word, its kind and then the value at +8. The
    // value read back at 0x5E300020 has the same layout, hence the check at 0x5E300028.
    WriteU32(0x5E300010, kPropertyValueClass);
    WriteU32(0x5E300014, kValueInt32);
    WriteU32(0x5E300018, value);
    Call(slots::PropertyWriteVarInt, {definition, s, 0x5E300010});
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), 16u);
    Call(slots::BitStreamInit, {s, kStreamBytes, 256});
    EXPECT_EQ(bitstream::Read(base(), s, 16), wire);
    // The check above moved the stream on by 16 bits, so it is set back to the start of the same
    // bytes for the real reader.
    Call(slots::BitStreamInit, {s, kStreamBytes, 256});
    Call(slots::PropertyReadVarInt, {definition, s, 0x5E300020});
    EXPECT_EQ(ReadU32(0x5E300028), value);
  }
}

TEST_F(NetPlayerObjectsTest, TheRelevanceTestFollowsRegistrationAndTheSession) {
  const uint32_t p = Local(0);
  const uint32_t block = p + kPropertyBlock;
  auto check = [&](uint32_t index, uint32_t peer) {
    return Call(slots::NetPlayerPropertyCheck, {block, Prop(p, index), peer}).u32();
  };
  // Before the player has an object index, not even its announcement may go out, as the other
  // console would have nothing to attach it to.
  for (uint32_t i : {kPropAnnounce, 0u, 8u}) EXPECT_EQ(check(i, 0), 0u) << "unregistered: " << i;
  Call(slots::NetPlayerRegister, {p, 12});
  // Registration alone is enough for the announcement. The other properties also need the player
  // in the session and, for a real peer, that peer's flag_b. Peer 0 names no peer and skips that
  // last test.
  EXPECT_EQ(check(kPropAnnounce, remote_), 1u);
  EXPECT_EQ(check(8, 0), 0u) << "not in session";
  Call(slots::NetPlayerFlagByteSet, {p, 1});
  EXPECT_EQ(check(8, 0), 1u);
  EXPECT_EQ(check(8, remote_), 0u) << "the peer has not reported its state";
  Peer(base(), remote_).flag_b = 1;
  EXPECT_EQ(check(8, remote_), 1u);
}

TEST_F(NetPlayerObjectsTest, HitTalliesSumWithinTheirWindows) {
  const uint32_t target = Local(0), source = RemotePlayer(remote_, 4);
  // The tallies are arrays of words with one entry for each source, so the source's index times 4
  // is its byte offset in all of them.
  const uint32_t s = 4 * ReadU32(source + kTallyIndex);
  Call(slots::NetPlayerStateUpdate, {target});
  uint32_t now = 100000;
  Double(slots::NetTimeCachedGet, [&now](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  struct Case {
    uint32_t gap;
    float a, b;
  } cases[] = {{4000, 2.5f, 5.0f}, {6000, 2.5f, 3.0f}, {31000, 1.5f, 3.0f}};
  for (const auto& c : cases) {
    Call(slots::NetPlayerStateUpdate, {target});
    Call(slots::NetObjectTimedUpdate, {target, source}, {2.0, 0.5});
    now += c.gap;
    Call(slots::NetObjectTimedUpdate, {target, source}, {3.0, 0.5});
    EXPECT_FLOAT_EQ(ReadF32(target + kTallyAAmounts + s), c.a) << c.gap;
    EXPECT_FLOAT_EQ(ReadF32(target + kTallyBAmounts + s), c.b) << c.gap;
    EXPECT_EQ(ReadU32(target + kTallyATimes + s), now);
  }
  // A fresh source: both set, whatever the clock says.
  Call(slots::NetPlayerStateUpdate, {target});
  // The clock goes far back here. With the times cleared by the reset the entry counts as new, so
  // the hit is stored as it is: 4 * 0.25 = 1 in A and 4 in B.
  now = 10;
  Call(slots::NetObjectTimedUpdate, {target, source}, {4.0, 0.25});
  EXPECT_FLOAT_EQ(ReadF32(target + kTallyAAmounts + s), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(target + kTallyBAmounts + s), 4.0f);
  // A source without an index touches nothing, before the table or past it.
  std::vector<uint8_t> before(rex::GuestToHost(base(), target), rex::GuestToHost(base(), target) + kNetPlayerSize);
  for (int32_t index : {-1, 36}) {
    WriteU32(source + kTallyIndex, static_cast<uint32_t>(index));
    Call(slots::NetObjectTimedUpdate, {target, source}, {9.0, 1.0});
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rex::GuestToHost(base(), target))) << index;
  }
}

TEST_F(NetPlayerObjectsTest, TheResetForANewLifeClearsTalliesAndMovesALocalReplicaOn) {
  const uint32_t local = Local(0), remote = RemotePlayer(remote_, 6);
  const uint32_t replica = Alloc(64), replica_class = Alloc(64);
  WriteU32(replica, replica_class);
  WriteU32(replica + kReplicaStateWord, kReplicaNew);
  std::vector<uint32_t> states;
  // The replica is told its state through its class, so the entry put into that slot notes each
  // state in the order it is given.
  WriteU32(replica_class + kReplicaStateSlot, StandIn([&](PPCContext& c, uint8_t*) { states.push_back(c.r4.u32); }));
  // The frame function must convert to a plain function pointer and so cannot capture. The counter
  // is static for that reason, and is set to 0 by hand because it outlives one run of the test.
  static int frames;
  frames = 0;
  PPCFunc* frame = [](PPCContext&, uint8_t*) { ++frames; };
  std::memcpy(base() + rex::IndirectEntryOffset(kClassEntries + kNetRecordFrameSlot), &frame, sizeof frame);
  WriteU32(local + kReplica, replica);
  WriteF32(local + kTallyAAmounts, 7.0f);
  WriteU32(local + kTallyBTimes, 55);
  Call(slots::NetPlayerStateUpdate, {local});
  // A replica that is still new is taken through state 2 before it gets 4. The order matters, so
  // the whole list is compared.
  EXPECT_EQ(states, (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(ReadF32(local + kTallyAAmounts), 0.0f);
  EXPECT_EQ(ReadU32(local + kTallyBTimes), 0u);
  EXPECT_EQ(ReadU8(local + kResetDone), 1);
  EXPECT_EQ(frames, 0);
  Call(slots::NetPlayerStateUpdate, {remote});
  EXPECT_EQ(frames, 1) << "a remote player's own step runs instead";
  EXPECT_EQ(states.size(), 2u);
}

// The sub-object: a replica for a local player, a motion history for a
// remote one, each built in its own pool block and told its owner.
TEST_F(NetPlayerObjectsTest, TheSubObjectIsBuiltInItsBlockForItsOwner) {
  const uint32_t o = Local(0, "Ann");
  std::vector<uint32_t> sizes;
  Double(slots::PoolAlloc, [&](PPCContext& c, uint8_t*) {
    sizes.push_back(c.r3.u32);
    c.r3.u64 = Alloc(c.r3.u32);
  });
  // The init answers with an address 8 past its block, and the remote one with 16 past. The player
  // must store that answer, and storing the block itself would fail the check below.
  auto& local = Double(slots::LocalPlayerMotionRecordInit, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 8; });
  auto& remote = Double(slots::RemotePlayerMotionHistoryInit, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 16; });
  for (uint8_t replica : {1, 0}) {
    local.calls.clear(), remote.calls.clear(), sizes.clear();
    // Both words are scribbled first, so the one that does not belong to this kind of player can
    // be seen to stay as it was.
    WriteU32(o + kReplica, 0x5A5A5A5A);
    WriteU32(o + kSecondObject, 0x5A5A5A5A);
    Call(slots::NetObjectCreateA, {o, replica});
    auto& built = replica ? local : remote;
    ASSERT_EQ(built.count(), 1u) << int{replica};
    EXPECT_EQ((replica ? remote : local).count(), 0u) << int{replica};
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], replica ? kReplicaBytes : kSecondObjectBytes);
    const uint32_t block = built.last().r[0];
    EXPECT_NE(block, o);
    EXPECT_EQ(built.last().r[1], o) << int{replica};
    EXPECT_EQ(ReadU32(o + (replica ? kReplica : kSecondObject)), block + (replica ? 8 : 16)) << int{replica};
    EXPECT_EQ(ReadU32(o + (replica ? kSecondObject : kReplica)), 0x5A5A5A5Au) << int{replica};
  }
}

TEST_F(NetPlayerObjectsTest, TheAnnouncementCarriesThePlayer) {
  const uint32_t p = Local(0, "Zed");
  // With owner 3 and serial 42 the id becomes 30042. It must be assigned before the message is
  // built, as the message copies it from the player.
  WriteU32(kNetIdSerial, 42);
  Call(slots::NetObjectAssignId, {p});
  Call(slots::NetPlayerRegister, {p, 17});
  // The creation flag travels as the message's user_flag. The activate byte comes from the last
  // argument of the init and not from the player.
  WriteU8(p + kCreationFlag, 1);
  const uint32_t m = Alloc(sizeof(PlayerAnnounceMessage));
  EXPECT_EQ(Call(slots::PlayerAnnounceMessageInit, {m, p, 1}).u32(), m);
  const auto& msg = View<PlayerAnnounceMessage>(base(), m);
  EXPECT_EQ(msg.network_id.get(), 30042u);
  EXPECT_EQ(msg.object_id.get(), 17u);
  EXPECT_EQ(std::string(msg.name), "Zed");
  EXPECT_EQ(msg.user_id.get(), 0x0009000000000100ull);
  EXPECT_EQ(msg.user_flag, 1);
  EXPECT_EQ(msg.owner_peer_id.get(), kOwnId);
  EXPECT_EQ(msg.activate, 1);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

using namespace netplayer;

class NetPlayerFrameTest : public NetPlayerBench {
 protected:
  static constexpr uint32_t kRecord = 0x5E600000;
};

TEST_F(NetPlayerFrameTest, ALocalPlayerPublishesItsHandsAndARemoteOneDoesNot) {
  const uint32_t p = Local(0), r = RemotePlayer(remote_, 8);
  WriteU32(kPlayerRecords, kRecord);
  // The word at +416 decides the published flag, which reads 0 when the word is 2. The word at
  // +2388 decides the state byte of hand 0 while that hand holds item 3.
  WriteU32(kRecord + 416, 2);
  WriteU32(kRecord + 2388, 5);
  Double(slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 3 : 7; });
  Double(slots::SelectCurrentPlayer);
  DoubleReturning(slots::GetCurrentPlayerIndex, 0);
  // Both players publish from the same console. The remote one must be skipped, or this console
  // would overwrite values that its owner sends.
  for (uint32_t o : {p, r}) Call(slots::NetPlayerLocalPublish, {o});
  EXPECT_EQ(Value(p, kPropHand1Item), 7);
  EXPECT_EQ(Value(p, kPropHand0Item), 3);
  EXPECT_EQ(Value(p, kPropHand0State), 1) << "item 3 with a word set";
  EXPECT_EQ(Value(p, kPropLocalPublish), 0) << "word +416 is 2";
  WriteU32(kRecord + 2388, 0);
  Call(slots::NetPlayerLocalPublish, {p});
  EXPECT_EQ(Value(p, kPropHand0State), 0);
  EXPECT_EQ(Value(r, kPropHand1Item), 0) << "a remote player's values come from its owner";
  FrontEnd(true);
  // The word is set again, so outside the front end the state byte would go back to 1. That it
  // stays 0 shows that nothing was published.
  WriteU32(kRecord + 2388, 5);
  Call(slots::NetPlayerLocalPublish, {p});
  EXPECT_EQ(Value(p, kPropHand0State), 0) << "nothing on the front end";
}

TEST_F(NetPlayerFrameTest, APlayerJoinsTheSessionOnceEveryPeerHasItsAnnouncement) {
  const uint32_t p = Local(1);
  auto& joined = Double(slots::SessionJoinIfActive);
  // Both peers must be marked with flag_a to be counted. The byte property in each peer then says
  // whether that peer has the announcement, and its value sits at +12.
  Peer(base(), Own()).flag_a = 1;
  Peer(base(), remote_).flag_a = 1;
  for (uint32_t peer : {Own(), remote_}) WriteU32(peer + kPeerExemptProperty, kBytePropertyClass);
  WriteU8(Own() + kPeerExemptProperty + 12, 1);
  // This console's own report alone is not enough. If the player joined now, the remote peer could
  // get values for a player it does not know.
  EXPECT_FALSE(Call(slots::NetPlayerReadinessCheck, {p}).stopped);
  EXPECT_EQ(ReadU8(p + kInSession), 0) << "the remote peer has not reported it";
  WriteU8(remote_ + kPeerExemptProperty + 12, 1);
  Call(slots::NetPlayerReadinessCheck, {p});
  EXPECT_EQ(ReadU8(p + kInSession), 1);
  ASSERT_EQ(joined.count(), 1u);
  EXPECT_EQ(joined.last().r[1], 0x0009000000000101ull);
  EXPECT_EQ(joined.last().r[2], 1u) << "local";
  EXPECT_EQ(joined.last().r[3], 1u) << "its user";
  // The session flag goes both ways through one setter, but only setting it joins the platform
  // session, so the join count must not move here.
  Call(slots::NetPlayerSessionFlagSet, {p, 0});
  EXPECT_EQ(ReadU8(p + kInSession), 0);
  EXPECT_EQ(joined.count(), 1u) << "clearing only clears";
}

TEST_F(NetPlayerFrameTest, ABlockValueGoesToAPeerOnceItsRelevanceTestPasses) {
  const uint32_t p = Local(0);
  std::vector<std::pair<uint32_t, int32_t>> sent;
  Double(slots::NetMessageQueue, [&](PPCContext& c, uint8_t*) { sent.emplace_back(c.r3.u32, c.r4.s32); });
  Peer(base(), Own()).flag_a = 1;
  Peer(base(), remote_).flag_a = 1;
  Peer(base(), remote_).flag_b = 1;
  // Set before the player is registered. The change must not be lost when the first tick holds it
  // back, because the later tick sends this same value.
  Call(slots::PropertySetUInt8, {Prop(p, kPropHand1Item), 7});
  Call(slots::LobbyPropertyTick, {remote_});
  EXPECT_TRUE(sent.empty()) << "an unregistered player's values stay here";
  Call(slots::NetPlayerRegister, {p, 12});
  Call(slots::NetPlayerFlagByteSet, {p, 1});
  Call(slots::LobbyPropertyTick, {remote_});
  // One message and no more: properties still at their defaults are not sent, and the message
  // names its property by the definition's address.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second, 5);
  const auto& m = View<PropertyValueMessage>(base(), sent[0].first);
  EXPECT_EQ(m.definition.get(), ReadU32(Prop(p, kPropHand1Item) + 20));
  EXPECT_EQ(m.value.bytes[0], 7);
}

TEST_F(NetPlayerFrameTest, StageStartPutsThePlayersBackAndCountersReset) {
  const uint32_t p = Local(0);
  WriteU8(p + kSpawnPending, 1);
  WriteU32(p + kRespawnWord, 9);
  WriteF32(p + kTimerB, 3.0f);
  Call(slots::NetPlayersStageStartA);
  EXPECT_EQ(ReadU8(p + kSpawnPending), 0);
  EXPECT_EQ(ReadU32(p + kRespawnWord), 0u);
  EXPECT_EQ(ReadF32(p + kTimerB), 0.0f);
  EXPECT_EQ(ReadU8(p + kResetDone), 1);
  // Every counter resets; the byte properties between and after them keep theirs.
  constexpr uint32_t kCounters[] = {12, 13, 14, 15, 16, 17, 19};
  for (uint32_t i : kCounters) Call(slots::PropertySetInt32, {Prop(p, i), 44});
  Call(slots::PropertySetUInt8, {Prop(p, 18), 3});
  Call(slots::PropertySetUInt8, {Prop(p, 20), 9});
  Call(slots::NetPlayerPropertyCountersReset, {p + kPropertyBlock});
  for (uint32_t i : kCounters) EXPECT_EQ(Value(p, i), 0) << i;
  EXPECT_EQ(Value(p, 18), 3);
  EXPECT_EQ(Value(p, 20), 9);
}

// The counters agree only when every peer holds each of them; the byte
// properties beside them are not asked about.
TEST_F(NetPlayerFrameTest, CountersAgreeOnlyWhenEveryPeerHoldsEachOfThem) {
  const uint32_t p = Local(0);
  constexpr uint32_t kCounters[] = {12, 13, 14, 15, 16, 17, 19};
  std::set<uint32_t> held;
  std::set<uint32_t> asked;
  // Notes which properties are asked about and answers from the set held, so one double checks
  // both the selection and the result.
  Double(slots::AllPeersPropertyTest, [&](PPCContext& c, uint8_t*) {
    asked.insert(c.r3.u32);
    c.r3.u64 = held.count(c.r3.u32);
  });
  std::set<uint32_t> all;
  for (uint32_t i : kCounters) all.insert(Prop(p, i));
  held = all;
  EXPECT_EQ(Call(slots::NetPlayerAgreementTestA, {p + kPropertyBlock}).u32(), 1u);
  EXPECT_EQ(asked, all);
  // One counter at a time is missing at some peer. Each must be enough on its own to fail the
  // test, which would not show if they were only dropped together.
  for (uint32_t i : kCounters) {
    held = all;
    held.erase(Prop(p, i));
    EXPECT_EQ(Call(slots::NetPlayerAgreementTestA, {p + kPropertyBlock}).u32(), 0u) << i;
  }
}

// The player indexes are replicated once every peer holds each player's,
// this console's players as well as the others'.
TEST_F(NetPlayerFrameTest, PlayerIndexesAreReplicatedOnlyWhenEveryPlayersIs) {
  const uint32_t mine = Local(0), theirs = RemotePlayer(remote_, 5);
  std::set<uint32_t> held;
  Double(slots::AllPeersPropertyTest, [&held](PPCContext& c, uint8_t*) { c.r3.u64 = held.count(c.r3.u32); });
  const uint32_t a = Prop(mine, kPropPlayerIndex), b = Prop(theirs, kPropPlayerIndex);
  // The four cases are both indexes held, only the remote player's, only the local one's, and
  // none. Just the first may answer 1.
  for (const auto& [set, want] : {std::pair{std::set<uint32_t>{a, b}, 1u}, {{b}, 0u}, {{a}, 0u}, {{}, 0u}}) {
    held = set;
    EXPECT_EQ(Call(slots::PlayerIndexesReplicatedTest).u32(), want) << set.size() << " " << set.count(a);
  }
}

// The first stage-start pass puts every player's placement back (the image's
// start triple, no catch-up, a snap asked for) and tells its motion record
// (entry 16) with 4; the second tells only this console's players, with 1.
TEST_F(NetPlayerFrameTest, StageStartTellsEachPlayersMotionRecordAndSetsItsPlacementBack) {
  std::vector<std::pair<uint32_t, uint32_t>> told;
  const uint32_t entry = StandIn([&told](PPCContext& c, uint8_t*) { told.emplace_back(c.r3.u32, c.r4.u32); });
  // Makes an object whose class table has the recording entry at +16. Both objects share that
  // entry, and the first argument tells them apart.
  const auto motion = [&] {
    const uint32_t object = Alloc(16), table = Alloc(32);
    WriteU32(object, table);
    WriteU32(table + 16, entry);
    return object;
  };
  const uint32_t mine = Local(0), theirs = RemotePlayer(remote_, 5);
  const uint32_t a = motion(), b = motion();
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kConst62E20 + 4 * i, 0x11 * (i + 1));
  WriteF32(kConst6484, 2.5f);
  for (auto [o, m] : {std::pair{mine, a}, {theirs, b}}) {
    auto& n = View<NetPlayer>(base(), o);
    n.record.owned = m;
    // Each float starts at 7, a value the stage start does not write, so a field it leaves out is
    // seen at once.
    for (be<float>* f : {&n.record.v1, &n.record.v2, &n.record.v3, &n.timer_a, &n.timer_b, &n.timer_c}) *f = 7.0f;
    n.record.f0 = 0;
    n.stage_byte = 9;
    for (uint32_t i = 0; i < 3; ++i) WriteU32(o + kStageWords + 4 * i, 0xCDCDCDCD);
  }
  Call(slots::NetPlayersStageStartA);
  EXPECT_EQ(told, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 4}, {b, 4}}));
  for (uint32_t o : {mine, theirs}) {
    const auto& n = View<NetPlayer>(base(), o);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(o + kStageWords + 4 * i), 0x11 * (i + 1)) << i;
    EXPECT_EQ(n.record.f0, 1);
    EXPECT_EQ(n.stage_byte, 0);
    // Timer a starts from the image's constant, here 2.5, and the other five go to 0.
    EXPECT_EQ((std::vector<float>{n.record.v1, n.record.v2, n.record.v3, n.timer_a, n.timer_b, n.timer_c}),
              (std::vector<float>{0, 0, 0, 2.5f, 0, 0}));
  }
  told.clear();
  Call(slots::NetPlayersStageStartB);
  EXPECT_EQ(told, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 1}}));
}

// Deleting a player destroys its property block, then its record with its
// class word put back, and frees it when asked; deleting a table does so for
// each of its players from the last and frees the table from its header.
TEST_F(NetPlayerObjectsTest, DeletingAPlayerOrATableDestroysEachAndFreesWhenAsked) {
  constexpr uint32_t kTable = 0x31000000, kCount = 3;
  // The table's header takes 8 bytes with the count in its first word, so the first player is at
  // kTable + 8. The delete gets that player's address and must step back over the header to find
  // the count.
  const uint32_t first = kTable + 8;
  std::vector<uint32_t> blocks, records, freed;
  Double(slots::NetPlayerPropertyBlockDestroy, [&](PPCContext& c, uint8_t*) { blocks.push_back(c.r3.u32); });
  Double(slots::NetRecordDestroy, [&](PPCContext& c, uint8_t* b) {
    records.push_back(c.r3.u32);
    EXPECT_EQ(rex::Load32(b, c.r3.u32), kNetPlayerClass) << "the class word first";
  });
  Double(slots::GameFree, [&](PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });
  const auto at = [&](uint32_t i) { return first + i * kNetPlayerSize; };
  const struct {
    uint32_t object, flags, answer;
    std::vector<uint32_t> players, freed;
  } cases[] = {
      {at(1), 0, at(1), {at(1)}, {}},
      {at(1), 1, at(1), {at(1)}, {at(1)}},
      {first, 2, kTable, {at(2), at(1), at(0)}, {}},
      {first, 3, kTable, {at(2), at(1), at(0)}, {kTable}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    blocks.clear(), records.clear(), freed.clear();
    // Fills one player more than the table holds, so a loop that runs past the count would be seen
    // in the last check. The count is written after the fill, which would otherwise cover it.
    rex::FillBytes(base(), kTable, 0xA5, 8 + (kCount + 1) * kNetPlayerSize);
    WriteU32(kTable, kCount);
    EXPECT_EQ(Call(slots::NetPlayerDelete, {c.object, c.flags}).u32(), c.answer);
    EXPECT_EQ(records, c.players);
    std::vector<uint32_t> want_blocks;
    for (uint32_t p : c.players) want_blocks.push_back(p + kPropertyBlock);
    EXPECT_EQ(blocks, want_blocks);
    EXPECT_EQ(freed, c.freed);
    EXPECT_EQ(ReadU32(at(kCount)), 0xA5A5A5A5u) << "the word after the table";
  }
}

// The clear of the local index table takes its 36 bytes and not the byte
// after them.
TEST_F(NetPlayerObjectsTest, ClearingTheLocalIndexTableTakesItsBytesOnly) {
  // One byte more than the table is scribbled, and that last byte is the guard for a clear that
  // rounds its size up to whole words or more.
  rex::FillBytes(base(), kLocalIndexTable, 0xA5, kTallySources + 1);
  Call(slots::LocalIndexTableClear);
  for (uint32_t i = 0; i < kTallySources; ++i) EXPECT_EQ(ReadU8(kLocalIndexTable + i), 0u) << i;
  EXPECT_EQ(ReadU8(kLocalIndexTable + kTallySources), 0xA5u);
}

}  // namespace
}  // namespace tb::test
