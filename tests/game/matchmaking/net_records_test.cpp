// The network record of a network player: its start values, the placement
// reset, the respawn defaults, the local index and the detach, over the
// network-player bench (the player class's operations as the game runs them).
#include <algorithm>
#include <cstring>

#include "game/matchmaking/net_player_bench.h"
#include "net_records/net_object_records.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "matchmaking/net_player_properties.h"
#include "matchmaking/net_player_records.h"
#include "net_replication/player_motion.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {
namespace {

using namespace netplayer;

// These values are exact in binary, so the tests can compare floats with plain equality and by
// stored bits. They also differ from each other, so a field filled from the wrong default shows
// up.
constexpr float kRecordD1 = -1.5f, kRecordD2 = 5.0f, kRecordD3 = 3.25f;
// Used only as the address stored in the lobby manager's instance word; the one byte the tests
// write behind it is the option at kLobbySnapshot.
constexpr uint32_t kRecordLobby = 0x5E600000;

class NetRecordTest : public NetPlayerBench {
 protected:
  void SetUp() override {
    NetPlayerBench::SetUp();
    WriteF32(kRecordDefaultD1, kRecordD1);
    WriteF32(kRecordDefaultD2, kRecordD2);
    WriteF32(kRecordDefaultD3, kRecordD3);
    // The start triple becomes 10, 11, 12. A different number per axis lets the checks notice
    // swapped or repeated components.
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kRecordStartTriple + 4 * i, 10.0f + static_cast<float>(i));
    static int respawns;
    respawns = 0;
    respawns_ = &respawns;
    PPCFunc* respawn = [](PPCContext& c, uint8_t*) {
      ++respawns;
      // An arbitrary result that the respawn test looks for, to see that it is passed on to the
      // caller.
      c.r3.u64 = 77;
    };
    // Puts the host function pointer into the indirect-call entry for the guest address in this
    // slot, so a call through that address lands in the lambda above.
    std::memcpy(base() + rex::IndirectEntryOffset(kClassEntries + kNetRecordAfterResetSlot), &respawn, sizeof respawn);
  }
  NetRecord& R(uint32_t o) { return NetRecordAt(base(), o); }
  // Fills the record with a pattern that is none of the values the tests expect to be written, so
  // a store and an untouched byte can be told apart. It starts at 32, which leaves the class word
  // at offset 0 intact, and it overwrites every later field, so a test must set its own values
  // afterwards.
  void Scribble(uint32_t o) {
    for (uint32_t at = 32; at < sizeof(NetRecord); ++at) WriteU8(o + at, 0xA5);
  }
  int* respawns_ = nullptr;
};

TEST_F(NetRecordTest, TheSetupGivesEachFieldItsStartValueAndLeavesTheRest) {
  const uint32_t o = Local(0);
  Scribble(o);
  // Scribble ends with the record, so the first byte of the name is marked separately to catch a
  // setup that writes too far.
  WriteU8(o + kName, 0xA5);
  Call(slots::NetRecordSetup, {o});
  struct Field {
    const char* name;
    uint32_t at, bytes;
    uint32_t expect;  // as stored (floats by their bits)
  };
  // Rows are compared as raw words, so float expectations are turned into their bit patterns by
  // copying, which avoids reading a float through an integer pointer.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  const uint32_t kKept = 0xA5A5A5A5, kKeptByte = 0xA5;
  // Rows expecting the 0xA5 pattern are fields the setup must leave alone; byte 33 also shows that
  // f1 is stored as a single byte. The four histories are 36 words each, back to back from 160:
  // 160 + 4 * 36 * 4 = 736, where w6 starts. The first and third hold the D1 default, the second
  // and fourth zero.
  const Field fields[] = {
      {"f1", 32, 1, 0},           {"byte after f1", 33, 1, kKeptByte},
      {"w1", 36, 4, 0},           {"start x", 40, 4, bits(10.0f)},
      {"start z", 48, 4, bits(12.0f)}, {"v1", 52, 4, bits(kRecordD1)},
      {"f0", 56, 1, 1},           {"handle", 60, 4, kKept},
      {"property list", 76, 4, kKept}, {"v2", 80, 4, bits(kRecordD1)},
      {"w2", 84, 4, 0},           {"f2", 88, 1, 0},
      {"v3", 92, 4, bits(kRecordD1)},   {"self kind", 96, 4, kKept},
      {"object id", 104, 4, kKept}, {"self last", 112, 4, kKept},
      {"joined", 116, 1, 0},      {"w3", 120, 4, 0},
      {"weapon fire time", 124, 4, kKept}, {"respawn R1", 128, 4, kKept},
      {"respawn R3", 136, 4, kKept}, {"respawn flag", 140, 1, 0},
      {"w4", 144, 4, 0},          {"f3", 148, 1, 0},
      {"w5", 152, 4, 0},          {"local index", 156, 4, kKept},
      {"history 1 first", 160, 4, bits(kRecordD1)}, {"history 1 last", 300, 4, bits(kRecordD1)},
      {"history 2 first", 304, 4, 0}, {"history 3 last", 588, 4, bits(kRecordD1)},
      {"history 4 last", 732, 4, 0}, {"w6", 736, 4, 0},
      {"marker", 740, 1, 0xFF},   {"v4", 744, 4, bits(kRecordD1)},
      {"w7", 748, 4, 0},          {"remote respawn mark", 752, 1, 0},
      {"f4", 753, 1, 0},          {"w8", 756, 4, 0},
      {"w9", 760, 4, 0},          {"v5", 764, 4, bits(kRecordD3)},
  };
  for (const Field& f : fields)
    EXPECT_EQ(f.bytes == 1 ? ReadU8(o + f.at) : ReadU32(o + f.at), f.bytes == 1 ? (f.expect & 0xFF) : f.expect) << f.name;
  EXPECT_EQ(ReadU8(o + kName), 0xA5) << "the name after the record is the player's";
}

TEST_F(NetRecordTest, APlayerTakenAgainStartsFromTheStartValues) {
  const uint32_t o = Local(0);
  R(o).marker = 3;
  // Index 35 is the last entry, so the check below fails if the refill stops short of the end.
  R(o).history1[35] = 8.0f;
  R(o).joined = 1;
  Leave(o);
  // The rest means something only if the same object is handed out again, hence an assertion that
  // stops the test.
  ASSERT_EQ(Local(1), o);
  EXPECT_EQ(R(o).marker, 0xFF);
  EXPECT_EQ(R(o).history1[35].get(), kRecordD1);
  EXPECT_EQ(R(o).joined, 0);
}

TEST_F(NetRecordTest, TheResetRestartsPlacementAndEmptiesTheAttachedHistory) {
  const uint32_t o = RemotePlayer(remote_, 9);
  const uint32_t history = Alloc(sizeof(SampleHistory));
  int32_t entries = 3;
  std::vector<uint32_t> removed;
  // Both doubles share the entries variable, so the reset sees the history shrink with each
  // removal and can reach an empty one.
  Double(slots::SampleHistoryCount, [&](PPCContext& c, uint8_t*) { c.r3.s64 = entries; });
  Double(slots::SampleHistoryRemoveAt, [&](PPCContext& c, uint8_t*) {
    removed.push_back(c.r4.u32);
    --entries;
  });
  // The null pass comes first and must remove nothing. If it did, entries would already be below 3
  // in the second pass and the final list would not hold three removals. The list is cleared per
  // pass, so the checks after the loop speak for the attached history.
  for (uint32_t attached : {0u, history}) {
    Scribble(o);
    // Set after Scribble, which would otherwise leave the pattern here as a pointer.
    R(o).attached = attached;
    removed.clear();
    Call(slots::NetRecordReset, {o});
    EXPECT_EQ(R(o).f0, 1);
    EXPECT_EQ(R(o).start[1].get(), 11.0f);
    EXPECT_EQ(R(o).v1.get(), kRecordD1);
    EXPECT_EQ(R(o).v4.get(), kRecordD1);
    EXPECT_EQ(R(o).w8.get(), 0u);
    EXPECT_EQ(R(o).f2, 0);
    // Unlike the setup, which leaves f4 at 0, the reset raises it to 1.
    EXPECT_EQ(R(o).f4, 1);
    EXPECT_EQ(R(o).w9.get(), 0u);
    EXPECT_EQ(R(o).v5.get(), kRecordD3);
    // What the reset does not name stays.
    EXPECT_EQ(R(o).f1, 0xA5);
    EXPECT_EQ(R(o).v2.get(), R(o).v3.get());
    EXPECT_EQ(R(o).marker, 0xA5);
    EXPECT_EQ(R(o).remote_respawn_mark, 0xA5);
    EXPECT_EQ(R(o).history2[0].get(), 0xA5A5A5A5u);
    EXPECT_EQ(R(o).respawn_flag, 0xA5);
  }
  EXPECT_EQ(removed, (std::vector<uint32_t>{0, 0, 0})) << "each time the first entry";
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(View<SampleHistory>(base(), history).resync_pending, 1);
}

TEST_F(NetRecordTest, RespawnDefaultsAreKeptOnlyByARemoteRecordItsOwnerMarked) {
  const uint32_t local = Local(0), remote = RemotePlayer(remote_, 9);
  // The reset is skipped only when the record is both remote and marked. Where it happens, the
  // third value is D1 if the option is set and a lobby exists, otherwise D2; the last row has the
  // option set but no lobby and so expects D2. The r3 of the two kept rows is not used.
  struct Case {
    bool remote, marked, option, lobby;
    bool reset;
    float r3;
  } cases[] = {
      {false, false, false, true, true, kRecordD2}, {false, true, false, true, true, kRecordD2},
      {true, false, false, true, true, kRecordD2},  {true, true, false, true, false, 0},
      {true, true, true, true, false, 0},     {false, false, true, true, true, kRecordD1},
      {true, false, true, true, true, kRecordD1},   {false, false, true, false, true, kRecordD2},
  };
  for (const Case& c : cases) {
    const uint32_t o = c.remote ? remote : local;
    WriteU32(kLobbyManagerInstance, c.lobby ? kRecordLobby : 0);
    // Written even when the instance word is zero, so in the last row the null lobby alone decides
    // the outcome.
    WriteU8(kRecordLobby + kLobbySnapshot, c.option ? 1 : 0);
    // 0.5 matches neither default, so values that were kept can't be mistaken for values that were
    // reset.
    for (uint32_t i = 0; i < 3; ++i) R(o).respawn[i] = 0.5f;
    R(o).respawn_flag = 1;
    R(o).remote_respawn_mark = c.marked ? 1 : 0;
    const int before = *respawns_;
    EXPECT_EQ(Call(slots::NetRecordRespawnDefaults, {o}).u32(), 77u) << "the respawn operation's result";
    // The respawn operation runs once in every case, including those where the record keeps its
    // values.
    EXPECT_EQ(*respawns_, before + 1);
    const char* what = c.remote ? (c.marked ? "remote marked" : "remote") : (c.marked ? "local marked" : "local");
    EXPECT_EQ(R(o).respawn[0].get(), c.reset ? kRecordD2 : 0.5f) << what << c.option;
    EXPECT_EQ(R(o).respawn[1].get(), c.reset ? kRecordD2 : 0.5f) << what << c.option;
    EXPECT_EQ(R(o).respawn[2].get(), c.reset ? c.r3 : 0.5f) << what << c.option << c.lobby;
    EXPECT_EQ(R(o).respawn_flag, c.reset ? 0 : 1) << what;
    // The mark is cleared whether or not it had an effect, so it covers a single call.
    EXPECT_EQ(R(o).remote_respawn_mark, 0) << what;
  }
}

TEST_F(NetRecordTest, LocalIndicesComeBackOnDetachAndTheLowestFreeIsTakenNext) {
  const uint32_t a = Local(0), b = Local(1), c = Local(2);
  EXPECT_EQ(R(a).local_index.get(), 0);
  EXPECT_EQ(R(b).local_index.get(), 1);
  EXPECT_EQ(R(c).local_index.get(), 2);
  // A record holding an index, the first one included, keeps it and takes no other.
  for (uint32_t o : {a, b}) Call(slots::LocalIndexAssign, {o});
  EXPECT_EQ(R(a).local_index.get(), 0) << "an index kept";
  EXPECT_EQ(R(b).local_index.get(), 1) << "an index kept";
  // Indices 0 to 2 are taken, so a second assignment by mistake would have claimed entry 3.
  EXPECT_EQ(ReadU8(kLocalIndexTable + 3), 0);
  Leave(c);
  Leave(a);
  EXPECT_EQ(R(a).local_index.get(), -1);
  EXPECT_EQ(ReadU8(kLocalIndexTable + 0), 0);
  EXPECT_EQ(ReadU8(kLocalIndexTable + 1), 1);
  EXPECT_EQ(ReadU8(kLocalIndexTable + 2), 0);
  // With c and a gone the table reads 0, 1, 0. The next player gets 0 and the one after it 2, and
  // local and remote players draw from the same table.
  EXPECT_EQ(R(Local(0)).local_index.get(), 0);
  EXPECT_EQ(R(RemotePlayer(remote_, 4)).local_index.get(), 2);
}

TEST_F(NetRecordTest, With36IndicesTakenARecordKeepsNone) {
  std::vector<uint32_t> players;
  for (uint32_t i = 0; i < kNetPlayerCount; ++i) players.push_back(RemotePlayer(remote_, i));
  for (uint32_t i = 0; i < kNetPlayerCount; ++i) EXPECT_EQ(R(players[i]).local_index.get(), static_cast<int32_t>(i));
  const uint32_t o = players[20];
  // Only the record forgets its index; the table entry stays taken. All 36 entries are therefore
  // still in use and the assignment finds none to give.
  R(o).local_index = -1;
  Call(slots::LocalIndexAssign, {o});
  EXPECT_EQ(R(o).local_index.get(), -1);
}

TEST_F(NetRecordTest, AnIndexPastTheTableIsDroppedWithoutTouchingIt) {
  const uint32_t o = Local(0);
  WriteU8(kLocalIndexTable + 0, 1);
  // A guard byte directly behind the table, whose valid indices are 0 to 35. Index 36 would hit it
  // if the detach cleared the entry without a range check.
  WriteU8(kLocalIndexTable + 36, 0x5A);
  for (int32_t index : {36, 40}) {
    R(o).local_index = index;
    Call(slots::NetRecordDetach, {o});
    EXPECT_EQ(R(o).local_index.get(), -1);
  }
  EXPECT_EQ(ReadU8(kLocalIndexTable + 36), 0x5A);
  EXPECT_EQ(ReadU8(kLocalIndexTable + 0), 1);
}

TEST_F(NetRecordTest, TheDetachReleasesTheIdAndDeletesBothMotionRecords) {
  std::vector<std::pair<uint32_t, uint32_t>> deleted;
  auto motion = [&] {
    const uint32_t object = Alloc(16), table = Alloc(16);
    WriteU32(object, table);
    WriteU32(table, StandIn([&](PPCContext& c, uint8_t*) { deleted.push_back({c.r3.u32, c.r4.u32}); }));
    return object;
  };
  const uint32_t registered = RemotePlayer(remote_, 17), plain = Local(0);
  for (uint32_t o : {registered, plain}) {
    deleted.clear();
    const uint32_t a = motion(), b = motion();
    R(o).owned = a;
    R(o).attached = b;
    // Read before Leave, which resets the id. The remote player has an id to release and the local
    // one has none, so both paths of the detach are run.
    const bool had_id = R(o).object_id.get() != ReadU32(kInvalidIdWord);
    Leave(o);
    // The owned record goes first, then the attached one, each with flags 1, which asks for the
    // memory to be freed as well.
    EXPECT_EQ(deleted, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 1}, {b, 1}}));
    EXPECT_EQ(R(o).owned.get(), 0u);
    EXPECT_EQ(R(o).attached.get(), 0u);
    EXPECT_EQ(R(o).object_id.get(), ReadU32(kInvalidIdWord)) << "out of the id map";
    EXPECT_EQ(had_id, o == registered);
  }
  EXPECT_EQ(Call(slots::NetObjectMapFind, {17}).u32(), 0u);
  EXPECT_EQ(Call(slots::NetPlayersCountGet).u32(), 0u);
}

// The deleting destructors: the record's puts back the base class and the
// null definitions of its two references; either frees only with bit 0.
TEST_F(NetRecordTest, TheDeletingDestructorsFreeOnlyWithBitZero) {
  auto& freed = Double(slots::GameFree);
  InstallFunctionTable();
  constexpr uint32_t kObject = 0x5E610000;
  for (uint32_t flags : {0u, 1u}) {
    Call(slots::NetRecordConstruct, {kObject});
    EXPECT_EQ(ReadU32(kObject + kHandle + 12), 4u) << "the id handle's state";
    // The two class words are cleared so that the values checked below can only have been written
    // by the destructor.
    WriteU32(kObject + kHandle, 0), WriteU32(kObject + kMapNode, 0);
    EXPECT_EQ(Call(slots::NetRecordDelete, {kObject, flags}).u32(), kObject);
    EXPECT_EQ(ReadU32(kObject), kNetRecordBaseClass);
    EXPECT_EQ(ReadU32(kObject + kHandle), kPropertyValueClass);
    EXPECT_EQ(ReadU32(kObject + kMapNode), kPropertyValueClass);
    // The count runs across both passes: flags 0 adds nothing and flags 1 adds one, so the total
    // equals flags.
    EXPECT_EQ(freed.count(), flags);
  }
  // The deletes above left the base class here, so the derived class is put back to make the
  // change visible again.
  WriteU32(kObject, kNetRecordClass);
  EXPECT_EQ(Call(slots::NetRecordBaseDelete, {kObject, 0}).u32(), kObject);
  EXPECT_EQ(ReadU32(kObject), kNetRecordBaseClass);
  EXPECT_EQ(freed.count(), 1u);
  // Flags 3 has bit 0 set, so the object is freed once more and the total becomes 2.
  Call(slots::NetRecordBaseDelete, {kObject, 3});
  ASSERT_EQ(freed.count(), 2u);
  EXPECT_EQ(freed.last().r[0], kObject);
}

// The small deleting destructors: each puts back its base class and frees
// only with bit 0 of its flags.
TEST_F(NetRecordTest, TheSmallDeletingDestructorsFreeOnlyWithBitZero) {
  auto& freed = Double(slots::GameFree);
  constexpr uint32_t kObject = 0x5E610000;
  const struct {
    const rex::GuestFunctionSlot* remove;
    uint32_t base_class;
  } cases[] = {
      {&slots::BoolPropertyDelete, kPropertyBaseClass},
      {&slots::PropertyValueDelete, kPropertyValueClass},
      {&slots::NetObjectQueryDelete, kNetObjectQueryBaseClass},
  };
  for (const auto& c : cases)
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
      // Wipes the class word left by the previous pass, which would otherwise satisfy the check on
      // its own.
      std::memset(rex::GuestToHost(base(), kObject), 0, 64);
      const size_t before = freed.count();
      EXPECT_EQ(Call(*c.remove, {kObject, flags}).u32(), kObject);
      EXPECT_EQ(ReadU32(kObject), c.base_class) << c.remove->name();
      // Flags 2 must free nothing and flags 3 exactly one block, so bit 1 has no say. The
      // assertion also guarantees that a call exists before last() is read.
      ASSERT_EQ(freed.count() - before, flags & 1u) << c.remove->name() << " " << flags;
      if (flags & 1u) {
        EXPECT_EQ(freed.last().r[0], kObject);
      }
    }
  // A player's property block, its properties put back first (their sync
  // states go back on their own).
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    const uint32_t block = Local(flags) + kPropertyBlock;
    freed.calls.clear();
    EXPECT_EQ(Call(slots::NetPlayerPropertyBlockDelete, {block, flags}).u32(), block);
    // Deleting the block also frees other memory, so only calls whose first argument is the block
    // itself are counted.
    const auto blocks = std::count_if(freed.calls.begin(), freed.calls.end(),
                                      [block](const RecordedCall& c) { return c.r[0] == block; });
    EXPECT_EQ(blocks, flags & 1u) << "property block " << flags;
  }
}

}  // namespace
}  // namespace tb::test
