// The session control record: leaderboard numbers, match ranks, statistics
// writes through the session service, the single-player result session and
// the leaderboard read queue.
#include <algorithm>
#include <map>
#include <set>

#include "front_end_setup/front_end_setup.h"
#include "player_control/player_view.h"
#include "players/profile_progress.h"
#include "net_replication/net_replication.h"
#include "net_core/game_session.h"
#include "game/matchmaking/session_test_support.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/session_control.h"
#include "net_records/session_record.h"
#include "players/player_identity.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/stats_tasks.h"
#include "matchmaking/request_records.h"
#include "matchmaking/session_members.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_object_records.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "net_session/stats_session.h"
#include "matchmaking/session_lifecycle.h"

namespace tb::test {
namespace {

// Runs the session control routines through Call on an emulated PowerPC context, with their
// records laid out at fixed addresses and checked field by field. Neighbouring routines are
// replaced by doubles that read arguments from r3 upward and leave their result in r3. Virtual
// routines with no slot of their own are bound by table address and their calls recorded. SetUp
// installs the shared doubles and constructs the control record, so a test starts from a
// constructed record and adds the doubles its path needs. Steps are then called frame by frame,
// with sessions::Pump between them where the session service has to finish a request.
constexpr uint32_t kControl = 0x50100000;
// Players lie at a fixed stride, so a double can turn a player's address back into its index:
// (address - kPlayers) / kPlayerSize, which gives 2 for 0x50202000.
constexpr uint32_t kPlayers = 0x50200000, kPlayerSize = 0x1000;
// kIdList is scratch space: sort pairs, user id lists and the output of the row getters are put
// there, so a test has to read one result before the next call overwrites it.
constexpr uint32_t kInfo = 0x50300000, kSlot = 0x50310000, kIdList = 0x50320000;
// kTaskClass holds a table of three words pointing at kTaskEntries + 0, + 4 and + 8, which the
// read tests observe as delete, poll and start.
constexpr uint32_t kTaskClass = 0x50330000, kTaskEntries = 0x82410300;
constexpr uint32_t kPool = 0x52000000;

// Routines the tests bind at table entries nothing declares: each records
// its calls under its address.
std::map<uint32_t, std::vector<RecordedCall>>& Entries() {
  // The map outlives a single test, so SetUp has to clear it. Map nodes do not move on insertion,
  // which keeps a reference from Entry() valid while other addresses are added.
  static std::map<uint32_t, std::vector<RecordedCall>> calls;
  return calls;
}
// The address is a template argument because a plain function has no captured state to tell it
// which entry it stands for. r3 is left untouched, so the caller sees its own first argument as
// the result.
template <uint32_t kAddress>
void entry(PPCContext& c, uint8_t*) {
  RecordedCall call{};
  // r3 to r10 carry the first eight integer arguments, so r[0] is the first argument and r[1] the
  // second.
  for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
  Entries()[kAddress].push_back(call);
}

class SessionControlTest : public SessionBench {
 protected:
  void SetUp() override {
    SessionBench::SetUp();
    pool_ = kPool;
    freed_.clear();
    // Takes the size in r3 and hands out addresses that only go up. Nothing is reused, so an
    // address in freed_ names exactly one allocation of the test.
    Double(slots::PoolAlloc, [this](PPCContext& c, uint8_t*) {
      if (fail_alloc_) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t size = c.r3.u32;
      c.r3.u64 = pool_;
      // Rounds the size up to 16 bytes: 100 becomes 112, and 112 stays 112.
      pool_ += (size + 15) & ~15u;
    });
    // Only notes the address. The memory stays as it was, and the order of the frees can be
    // compared.
    Double(slots::GameFree, [this](PPCContext& c, uint8_t*) { freed_.push_back(c.r3.u32); });
    // A current of 0 ends the walk, so an empty object list ends it at once.
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      walk_ = 0;
      View<NetObjectQuery>(b, c.r3.u32).current = objects_.empty() ? 0 : objects_[0];
    });
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      // One cursor serves every query, so walks cannot be nested or interleaved under this double.
      ++walk_;
      View<NetObjectQuery>(b, c.r3.u32).current = walk_ < objects_.size() ? objects_[walk_] : 0;
    });
    Double(slots::NetSessionInfoAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = kInfo; });
    // Done before any Entry() reference is taken in the test body, since clearing would leave such
    // a reference dangling.
    Entries().clear();
    ASSERT_FALSE(Call(slots::SessionControlConstruct, {kControl}).stopped);
  }

  // Calls of the routine bound at a table entry.
  template <uint32_t kAddress>
  const std::vector<RecordedCall>& Entry() {
    // Binds again on each use, which is harmless because the calls are kept by address. The
    // returned vector is live: later calls appear in it without asking again.
    Bind(kAddress, &entry<kAddress>);
    return Entries()[kAddress];
  }
  SessionControlRecord& Control() { return SessionControlAt(base(), kControl); }
  uint32_t Player(uint32_t i) const { return kPlayers + kPlayerSize * i; }
  void SetPlayers(uint32_t n) {
    objects_.clear();
    for (uint32_t i = 0; i < n; ++i) objects_.push_back(Player(i));
  }
  uint32_t WriteStart(uint32_t rank, uint32_t team, uint64_t id) {
    // The user id is the fourth argument and so travels in r6. The full 64 bits are set in the
    // register before the call.
    ctx().r6.u64 = id;
    return Call(slots::StatsWriteStart, {kControl, rank, team, id}).u32();
  }
  // A hosted session whose handle the statistics writes go to.
  void HostForStatistics() {
    Host();
    Frame();
    // A fatal failure here only leaves this helper. The calling test goes on, so its later
    // failures may just follow from this one.
    ASSERT_EQ(Record().state, kSessionHosting);
    // The double returns the address of the handle inside the hosted record, not the handle's
    // value.
    const uint32_t handle = kRecord + static_cast<uint32_t>(offsetof(SessionRecord, handle));
    Double(slots::StatsSessionInfoGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = handle; });
  }
  // The default of three pumps is more than the completion polls of 1 or 2 that the write tests
  // set.
  void Complete(uint32_t frames = 3) {
    for (uint32_t i = 0; i < frames; ++i) sessions::Pump(base());
  }

  uint32_t pool_ = kPool;
  bool fail_alloc_ = false;
  std::vector<uint32_t> freed_;
  std::vector<uint32_t> objects_;
  // Index into objects_ of the object the current query stands on.
  size_t walk_ = 0;
};

// The network may start again over the same record: what the last session
// prepared is not taken for the next one's results.
TEST_F(SessionControlTest, AConstructionOverAUsedRecordStartsWithNoResultsPrepared) {
  Control().results_prepared = 1;
  Call(slots::SessionControlConstruct, {kControl});
  EXPECT_EQ(Control().results_prepared, 0);
}

TEST_F(SessionControlTest, TheDestructionReleasesTheSingleResultTaskOnlyWhenThereIsOne) {
  Call(slots::SessionControlDestruct, {kControl});
  // A freshly constructed record has no task, so nothing may reach the free routine.
  EXPECT_TRUE(freed_.empty());
  Call(slots::SessionControlConstruct, {kControl});
  // Takes a task address from the pool by hand and moves the pool past it, so a later allocation
  // cannot land on the same memory.
  const uint32_t task = pool_;
  pool_ += 0x100;
  Control().single_task = task;
  Call(slots::SessionControlDestruct, {kControl});
  EXPECT_EQ(freed_, std::vector<uint32_t>{task});
  // The field is cleared as well as freed, so a second destruction would find no task to release.
  EXPECT_EQ(Control().single_task, 0u);
}

TEST_F(SessionControlTest, LeaderboardNumbersFollowTheStageAndDifficultyTable) {
  struct Case {
    int32_t stage;
    uint32_t difficulty;
    int32_t board;
  };
  // Valid stages are 0 to 19 and difficulties 0 to 2; one step outside either range gives -1. The
  // board cannot be computed from the pair: stage 0 at difficulty 0 is board 2, stage 12 at 1 is 4
  // and stage 3 at 2 is 5.
  for (const Case& c : {Case{3, 2, 5}, Case{19, 0, 28}, Case{0, 0, 2}, Case{12, 1, 4}, Case{16, 2, 61},
                        Case{20, 0, -1}, Case{-1, 0, -1}, Case{0, 3, -1}})
    EXPECT_EQ(Call(slots::LeaderboardIdGet, {0, static_cast<uint32_t>(c.stage), c.difficulty, 0}).s32(), c.board)
        << c.stage << "/" << c.difficulty;
  // Boards 2..61 belong to one stage and difficulty each: a wrong entry repeats a board.
  std::set<int32_t> boards;
  // 20 stages by 3 difficulties make 60 lookups. With 60 distinct results, a lowest of 2 and a
  // highest of 61, no board in that range is left out.
  for (uint32_t stage = 0; stage < 20; ++stage)
    for (uint32_t difficulty = 0; difficulty < 3; ++difficulty)
      boards.insert(Call(slots::LeaderboardIdGet, {0, stage, difficulty, 0}).s32());
  EXPECT_EQ(boards.size(), 60u);
  EXPECT_EQ(*boards.begin(), 2);
  EXPECT_EQ(*boards.rbegin(), 61);
  // With the flag the stage argument is a stage number.
  auto& lookup = Double(slots::ProgressIndexForStage, [](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == 33 ? 3 : -1; });
  EXPECT_EQ(Call(slots::LeaderboardIdGet, {0, 33, 2, 1}).s32(), 5);
  EXPECT_EQ(Call(slots::LeaderboardIdGet, {0, 34, 2, 1}).s32(), -1);
  // One lookup for each of the two flagged calls, including the one that fails.
  EXPECT_EQ(lookup.count(), 2u);
}

TEST_F(SessionControlTest, PlayersWithEqualKeysShareARankAndLowerKeysStepDownByOne) {
  struct Case {
    std::vector<int32_t> keys;
    uint32_t type;
    std::vector<uint32_t> ranks;  // by player, 0 where none is written
  };
  // The highest key gets the number of players as its rank and each lower distinct key one less.
  // Keys 7, 10, 7 give 10 rank 3 and both 7s rank 2, so with ties rank 1 may go unused. Types 0, 1
  // and 4 write ranks; type 5 writes none.
  const Case cases[] = {
      {{7, 10, 7}, 0, {2, 3, 2}},
      {{10, 7, 10}, 4, {3, 2, 3}},
      {{4, 7, 10}, 1, {1, 2, 3}},
      {{10}, 0, {1}},
      {{10, 7, 7}, 5, {0, 0, 0}},
  };
  std::vector<int32_t> keys;
  uint32_t type = 0;
  // The doubles capture type and keys by reference, so they are installed once and follow the
  // values that each case sets.
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  // Returns the player's index. That index reaches PlayerScore as its argument and is also the
  // team expected in the player's record.
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 - kPlayers) / kPlayerSize; });
  Double(slots::PlayerScore, [&](PPCContext& c, uint8_t*) { c.r3.s64 = keys[c.r3.u32]; });
  for (const Case& c : cases) {
    keys = c.keys;
    type = c.type;
    SetPlayers(static_cast<uint32_t>(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) {
      // Rank 0 and team 99 are values no case's ranking would write, so finding them again for
      // type 5 proves the player was left alone.
      WriteU32(Player(i) + netstats::kRank, 0);
      WriteU32(Player(i) + netstats::kTeam, 99);
    }
    Call(slots::MatchResultsPrepare, {kControl});
    for (uint32_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(ReadU32(Player(i) + netstats::kRank), c.ranks[i]) << "type " << c.type << " player " << i;
      EXPECT_EQ(ReadU32(Player(i) + netstats::kTeam), c.type < 5 ? i : 99u);
    }
  }
}

TEST_F(SessionControlTest, SortPutsTheLargestKeyFirstOverTheGivenRangeOnly) {
  const int32_t keys[] = {5, -3, 9, 9, 0, 12, 7, 1};
  for (uint32_t i = 0; i < 8; ++i) {
    // An entry is 8 bytes: a signed key, then its value. The value 100 + i remembers where the
    // entry came from.
    WriteU32(kIdList + 8 * i, static_cast<uint32_t>(keys[i]));
    WriteU32(kIdList + 8 * i + 4, 100 + i);
  }
  // Both bounds are inclusive. Entries 1 to 6 are sorted, while the 5 at index 0 and the 1 at
  // index 7 stay put.
  Call(slots::ResultKeySort, {0, kIdList, 1, 6});
  // -3 lands behind 0, which holds only if keys compare as signed; as an unsigned word it would
  // come first.
  const int32_t sorted[] = {5, 12, 9, 9, 7, 0, -3, 1};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int32_t>(ReadU32(kIdList + 8 * i)), sorted[i]) << i;
  // Key 12 started at index 5 with value 105 and is now at index 1.
  EXPECT_EQ(ReadU32(kIdList + 8 + 4), 105u);  // the value travels with its key
}

TEST_F(SessionControlTest, MembersOwedAZeroWriteAreTheFlaggedEntriesUpToFour) {
  SetPlayers(0);
  Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  WriteU32(kInfo + 1904, 12);
  Double(slots::SessionMemberCountGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  // Of seven members only number 1 is unflagged. Members 0, 2, 3 and 4 fill the four ids; 5 and 6
  // are flagged too and must be passed over.
  Double(slots::SessionEntryByteGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 1 ? 0 : 1; });
  Double(slots::SessionEntryIdGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xA000000000ull + c.r4.u32; });
  // A stale id in the last place shows that the list is rewritten and not added to.
  Control().zero_ids[3] = 0x55;
  Call(slots::MatchResultsPrepare, {kControl});
  const uint64_t expected[4] = {0xA000000000ull, 0xA000000002ull, 0xA000000003ull, 0xA000000004ull};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Control().zero_ids[i], expected[i]) << i;
  EXPECT_EQ(Control().results_prepared, 0u);  // a byte of the record that follows the ids
}

TEST_F(SessionControlTest, MatchWritesReachTheServiceAndAFifthWaitsForAFreeTask) {
  HostForStatistics();
  // Keeps the writes unfinished for a while, so all four tasks are still taken when the fifth
  // write asks for one.
  sessions::SetCompletionPolls(2);
  // Rank runs 5, 4, 3, 2 while team runs 0, 1, 2, 3. A swap of the two or a mix-up between users
  // would show in the directory.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(WriteStart(5 - i, i, kUser0 + i), 1u) << i;
  EXPECT_EQ(WriteStart(1, 0, kUser1 + 9), 0u);
  // Each write names its two values, rank and team, and no third.
  for (uint32_t task : Control().match_tasks) {
    const auto& r = View<RequestRecord>(base(), task);
    ASSERT_EQ(r.view_count, 1u);
    EXPECT_EQ(View<StatsViewEntry>(base(), r.views).count, 2u);
  }
  Complete();
  // The step collects the finished writes and frees their tasks.
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // Outside lobby states 9 to 11 and with no active session, the step here has only finished
  // writes to collect.
  DoubleReturning(slots::LobbyStateIs9To11, 0);
  DoubleReturning(slots::NetSessionActiveGet, 0);
  // The addresses are copied first because the step zeroes the slots it collects.
  std::vector<uint32_t> tasks;
  for (uint32_t task : Control().match_tasks) tasks.push_back(task);
  Call(slots::MatchStatsStep, {kControl});
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Control().match_tasks[i], 0u);
    EXPECT_NE(std::find(freed_.begin(), freed_.end(), tasks[i]), freed_.end()) << i;
  }
  // The write refused earlier is accepted now that the slots are free.
  EXPECT_EQ(WriteStart(1, 0, kUser1 + 9), 1u);
  auto& d = sessions::CurrentDirectory();
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.StatValueOf(kUser0 + i, kSkillView, kSkillRank), 5 - i);
    EXPECT_EQ(d.StatValueOf(kUser0 + i, kSkillView, kSkillTeam), i);
  }
}

TEST_F(SessionControlTest, WritesNeedASessionAndATaskRecord) {
  // With no statistics session the write returns 0. HostForStatistics then replaces this double
  // with one that returns a handle.
  DoubleReturning(slots::StatsSessionInfoGet, 0);
  EXPECT_EQ(WriteStart(1, 0, kUser0), 0u);
  HostForStatistics();
  // Set only after hosting, so the failing allocation is the write's own. The write returns 0 and
  // must not leave a slot taken.
  fail_alloc_ = true;
  EXPECT_EQ(WriteStart(1, 0, kUser0), 0u);
  for (uint32_t task : Control().match_tasks) EXPECT_EQ(task, 0u);
}

TEST_F(SessionControlTest, MatchEndMarksWritesAndClearsEachPlayersFlagOnceStarted) {
  HostForStatistics();
  sessions::SetCompletionPolls(1);
  SetPlayers(2);
  Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  DoubleReturning(slots::NetSessionActiveGet, 1);
  // Sets the pending byte of each listed player. That byte, not a task, records that a write is
  // still owed.
  Call(slots::MatchStatsMarkAll, {kControl});
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ReadU8(Player(i) + netstats::kPending), 1u);
    rex::Store64(base(), Player(i) + netplayer::kUserId, kUser0 + i);
  }
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // No write has been started yet, but the marks alone keep the session work pending.
  EXPECT_EQ(Call(slots::SessionWorkPending, {kControl}).u32(), 1u);
  Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 - kPlayers) / kPlayerSize; });
  Double(slots::PlayerScore, [](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == 0 ? 3 : 8; });
  // Finds the state for player numbers 0 and 1 and returns 0 for any other, so only the two listed
  // players can be written.
  Double(slots::FindNetPlayerStateForPlayer, [this](PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r3.u32 < 2 ? Player(c.r3.u32) : 0;
  });
  // Captured by reference, so flipping it between two steps is enough to open the gate.
  bool scan_done = false;
  DoubleReturning(slots::LobbyStateIs9To11, 1);
  Double(slots::LobbyEndScanDoneGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = scan_done ? 1 : 0; });
  Call(slots::MatchStatsStep, {kControl});
  EXPECT_EQ(Control().results_prepared, 0u);
  EXPECT_EQ(Control().match_tasks[0], 0u);  // nothing is written before the ranks
  scan_done = true;
  // A single step both prepares the ranks and starts the writes. The pending bytes are cleared in
  // that same step, and from then on the tasks stand for the unfinished work.
  Call(slots::MatchStatsStep, {kControl});
  EXPECT_EQ(Control().results_prepared, 1u);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(ReadU8(Player(i) + netstats::kPending), 0u);
  // Two players take two tasks, so the second slot must be filled too.
  EXPECT_NE(Control().match_tasks[1], 0u);
  // The service moves forward first and the step then collects what finished. Three rounds are
  // enough with one completion poll.
  for (int frame = 0; frame < 3; ++frame) {
    sessions::Pump(base());
    Call(slots::MatchStatsStep, {kControl});
  }
  EXPECT_EQ(Call(slots::SessionWorkPending, {kControl}).u32(), 0u);
  auto& d = sessions::CurrentDirectory();
  // With two players the top rank is 2: key 8 gets 2 and key 3 gets 1.
  EXPECT_EQ(d.StatValueOf(kUser0, kSkillView, kSkillRank), 1u);  // key 3 below key 8
  EXPECT_EQ(d.StatValueOf(kUser0 + 1, kSkillView, kSkillRank), 2u);
  for (uint32_t task : Control().match_tasks) EXPECT_EQ(task, 0u);
}

TEST_F(SessionControlTest, AMissionTimeIsWrittenNegatedOnItsStageBoardAndTheValueOnTheOverallBoard) {
  // Hosts the session embedded in the control record, not the bench's own record, because single
  // results are written through that one.
  Host(kControl + static_cast<uint32_t>(offsetof(SessionControlRecord, session)));
  Frame(kControl + static_cast<uint32_t>(offsetof(SessionControlRecord, session)));
  ASSERT_EQ(Control().session.state, kSessionHosting);
  // Stage 40 becomes index 3, and with difficulty 2 that selects board 5.
  Double(slots::ProgressIndexForStage, [](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == 40 ? 3 : -1; });
  ctx().r4.u64 = kUser1;
  EXPECT_EQ(Call(slots::StatsWriteStartB, {kControl, kUser1, 73500, 40, 2, 1234}).u32(), 1u);
  // The id goes into r4 again because the previous call may have changed that register.
  ctx().r4.u64 = kUser1;
  EXPECT_EQ(Call(slots::StatsWriteStartB, {kControl, kUser1, 1, 40, 2, 1}).u32(), 0u);  // one task at a time
  Complete();
  // Takes in the finished write through the task address that the control record still holds.
  Call(slots::SessionTaskResultCollect, {Control().single_task});
  auto& d = sessions::CurrentDirectory();
  // The time is stored as a 64-bit two's complement negative, so a faster run has the larger
  // value: -1000 stands above -2000. The refused second call, with time 1, left no trace.
  EXPECT_EQ(d.StatValueOf(kUser1, 5, kStageTime), static_cast<uint64_t>(-73500));
  EXPECT_EQ(d.StatValueOf(kUser1, kOverallBoard, kOverallValue), 1234u);
}

// A finished match's result: the stage, the difficulty, the completion
// score and the time, each in its own word; none for a player not in it.
TEST_F(SessionControlTest, AMatchResultTakesTheStageDifficultyScoreAndTime) {
  Double(slots::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
  DoubleReturning(slots::IsPlayerSlotOnline, 1);
  DoubleReturning(slots::CurrentStage, 7);
  DoubleReturning(slots::CurrentDifficulty, 2);
  Double("ProfileCompletionScore", [](PPCContext& c, uint8_t*) { c.r3.u64 = 55; });
  DoubleReturning(slots::GetFrameStamp, 120);
  // With 0.5 and 2.0 as the scales, a frame stamp of 120 comes out as a time of 120.
  WriteF32(kConst19B0, 0.5f);
  WriteF32(kMissionTimeScaleB, 2.0f);
  WriteU8(kSlot + 1, 1);
  // Only this byte differs between the two collections, so it alone decides whether a result is
  // taken.
  WriteU8(kSlot + 2, 0);  // not in the match
  Call(slots::MatchResultCollect, {kControl});
  EXPECT_EQ(Control().result_pending, 0);
  WriteU8(kSlot + 2, 1);
  Call(slots::MatchResultCollect, {kControl});
  // The four expected values all differ, so a value stored in the wrong word would fail the
  // comparison below.
  EXPECT_EQ(Control().result_pending, 1);
  EXPECT_EQ((std::vector<uint32_t>{Control().result_stage, Control().result_difficulty, Control().result_value,
                                   Control().result_time}),
            (std::vector<uint32_t>{7, 2, 55, 120}));
}

TEST_F(SessionControlTest, TheSingleResultSessionIsMadeJoinedWrittenAndEnded) {
  const uint32_t session = kControl + static_cast<uint32_t>(offsetof(SessionControlRecord, session));
  WriteU32(kSlot + 1368, 0);
  Double(slots::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
  DoubleReturning(slots::IsPlayerSlotOnline, 1);
  DoubleReturning(slots::IsNetworkGame, 0);
  DoubleReturning(slots::IsFrontEndStage, 0);
  DoubleReturning(slots::MissionCompleteFlag, 1);
  auto& signin = Double(slots::UserSigninStateGet);
  std::vector<uint32_t> create_args;
  // Keeps arguments 1 to 4 from the registers and 9 to 12 from the stack; 5 to 8 are not checked.
  // As the reset is replaced, the session does not advance by itself and the test sets its state
  // by hand.
  Double(slots::SessionMembersReset, [&](PPCContext& c, uint8_t* b) {
    create_args = {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32};
    for (unsigned p = 9; p <= 12; ++p) create_args.push_back(StackArgument(b, c, p));
  });
  const auto& step = Entry<kTableEntries + 4 * 1>();
  const auto& end = Entry<kTableEntries + 4 * 9>();
  // A pending result is what makes the step create a session.
  Control().result_pending = 1;
  Control().result_time = 900;
  Call(slots::SinglePlayerResultStep, {kControl});
  EXPECT_EQ(signin.count(), 1u);
  EXPECT_EQ(create_args, (std::vector<uint32_t>{session, 0, 0, 1, 0, 0, 2, 1}));
  EXPECT_EQ(step.size(), 1u);
  // Created, not started: the user joins and the start is asked for; nothing is written yet.
  Control().session.state = kSessionHosting;
  Control().session.play_step = 0;
  Control().session.start_wanted = 0;
  Call(slots::SinglePlayerResultStep, {kControl});
  EXPECT_EQ(Control().session.start_wanted, 1u);
  // The result stays pending until a write has started, so waiting for the session does not lose
  // it.
  EXPECT_EQ(Control().result_pending, 1u);
  // Created and joined: the write starts and marks the slot.
  Control().session.state = kSessionHosting;
  Control().session.play_step = 2;
  auto& write = Double(slots::StatsWriteStartB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::PlayerSlotUserId, [](PPCContext& c, uint8_t*) { c.r3.u64 = kUser1; });
  Call(slots::SinglePlayerResultStep, {kControl});
  ASSERT_EQ(write.count(), 1u);
  // r[0] would be the control record. The user id and the time follow as second and third
  // arguments.
  EXPECT_EQ(write.last().r[1], kUser1);
  EXPECT_EQ(write.last().r[2], 900u);
  EXPECT_EQ(ReadU8(kSlot), 1u);
  EXPECT_EQ(Control().result_pending, 0u);
  // A write in flight holds the session; once it is done the session ends.
  Control().single_task = 0x50400000;
  WriteU32(0x50400000 + offsetof(RequestRecord, state), kRequestPending);
  WriteU32(0x50400000, kSysPending);
  Call(slots::SinglePlayerResultStep, {kControl});
  EXPECT_EQ(end.size(), 0u);
  WriteU32(0x50400000 + offsetof(RequestRecord, state), kRequestIdle);
  // Replaced so that releasing the hand-made record does not depend on fields the test never
  // filled.
  Double(slots::StatsWriteRequestReset);
  Call(slots::SinglePlayerResultStep, {kControl});
  EXPECT_EQ(end.size(), 1u);
  EXPECT_EQ(Control().single_task, 0u);
  EXPECT_EQ(freed_, (std::vector<uint32_t>{0x50400000}));
  // The session's own step ran once in each of the five calls, whatever else that call did.
  EXPECT_EQ(step.size(), 5u);
}

// Replaces the insides of the read tasks so the queue and its timing can be tested alone. The
// constructor doubles store only the class word, which leads virtual calls to the recorded
// entries. now_ and running_ let a test set the clock and decide whether a task still runs.
class LeaderboardReadTest : public SessionControlTest {
 protected:
  void SetUp() override {
    SessionControlTest::SetUp();
    for (uint32_t slot = 0; slot < 3; ++slot) WriteU32(kTaskClass + 4 * slot, kTaskEntries + 4 * slot);
    for (auto* s : SlotList{&slots::StatsReadByUsersConstruct, &slots::StatsEnumByUserConstruct, &slots::StatsEnumByRankConstruct})
      Double(*s, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, kTaskClass); });
    // Reservation and setup report success, so a read gets as far as its start unless a test makes
    // one of the steps fail.
    for (auto* s : SlotList{&slots::StatsRequestReserve, &slots::StatsSpecColumnAdd, &slots::StatsSpecViewAdd})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    Double(slots::StatsTaskIsPending, [this](PPCContext& c, uint8_t*) { c.r3.u64 = running_ ? 1 : 0; });
  }
  // Queues a page from a rank and returns the slot it took, or -1 when the ten slots are full.
  // kCallback is the context handed to the task later.
  int32_t QueueB(uint32_t block, uint32_t start, uint32_t count) {
    return Call(slots::GamerCardTaskB, {kControl, block, start, count, kCallback}).s32();
  }
  uint32_t now_ = 5000;
  bool running_ = true;
};

TEST_F(LeaderboardReadTest, RequestsFillTenSlotsWithTheirWords) {
  // Ids are 64-bit and big-endian, so the word at + 4 is the low half.
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kIdList + 8 * i + 4, 0x100 + i);
  EXPECT_EQ(Call(slots::GamerCardTaskA, {kControl, 3, kIdList, 3, 0x77}).s32(), 0);
  ctx().r5.u64 = kUser1;
  EXPECT_EQ(Call(slots::GamerCardTaskC, {kControl, 4, kUser1, 10, 0x78}).s32(), 1);
  // The first two requests took slots 0 and 1, so eight more fill slots 2 to 9. After that all
  // three kinds of request are refused.
  for (int32_t k = 2; k < 10; ++k) EXPECT_EQ(QueueB(1, 50, 10), k);
  EXPECT_EQ(QueueB(1, 50, 10), -1);
  EXPECT_EQ(Call(slots::GamerCardTaskA, {kControl, 3, kIdList, 3, 0x77}).s32(), -1);
  ctx().r5.u64 = kUser1;
  EXPECT_EQ(Call(slots::GamerCardTaskC, {kControl, 4, kUser1, 10, 0x78}).s32(), -1);
  const auto& a = View<ReadRequest>(base(), Control().read_slots[0]);
  EXPECT_EQ(a.block, ReadBlockAddress(kControl, 3));
  EXPECT_EQ(a.id_count, 3u);
  EXPECT_EQ(ReadU32(a.ids + 8 * 2 + 4), 0x102u);
  EXPECT_EQ(a.context, 0x77u);
  const auto& c = View<ReadRequest>(base(), Control().read_slots[1]);
  // A request around one user is stored as an id list of length one.
  EXPECT_EQ(c.id_count, 1u);
  EXPECT_EQ(rex::Load64(base(), c.ids), kUser1);
  EXPECT_EQ(c.count, 10u);
  EXPECT_EQ(c.slot, 1u);
  const auto& b = View<ReadRequest>(base(), Control().read_slots[9]);
  // A page read from a rank has no id list; its start rank is used instead.
  EXPECT_EQ(b.ids, 0u);
  EXPECT_EQ(b.start, 50u);
  EXPECT_EQ(b.slot, 9u);
  // The board query sets the board of the three board blocks only.
  Call(slots::GamerCardQueryA, {kControl, 3, 2});
  for (uint32_t block = 0; block < kReadBlocks; ++block)
    EXPECT_EQ(ReadU32(ReadBlockAddress(kControl, block) + 8), block == 2 || block == 3 || block == 5 ? 5u : 0xFFFF0001u)
        << block;
}

TEST_F(LeaderboardReadTest, ReadsStartAtMostOnceASecondAndTheCursorWrapsAfterNine) {
  // Puts the cursor on the last slot, so the next step has to wrap to 0 to reach the request
  // queued there.
  Control().current_slot = 9;
  EXPECT_EQ(QueueB(1, 1, 10), 0);
  const auto& start = Entry<kTaskEntries + 8>();
  Call(slots::LeaderboardReadStep, {kControl});
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(Control().current_slot, 0u);
  const uint32_t task = Control().read_tasks[1];  // block 1 reads from a rank
  ASSERT_NE(task, 0u);
  EXPECT_EQ(start.back().r[0], task);
  EXPECT_EQ(start.back().r[1], kCallback);
  // The start rank and row count of the queued request, copied into the task.
  EXPECT_EQ(ReadU32(task + 96), 1u);
  EXPECT_EQ(ReadU32(task + 88), 10u);
  EXPECT_EQ(Control().last_read_time, 5000u);
  // A running task is polled; a stopped one is deleted and its request freed.
  const auto& poll = Entry<kTaskEntries + 4>();
  const auto& remove = Entry<kTaskEntries + 0>();
  Call(slots::LeaderboardReadStep, {kControl});
  EXPECT_EQ(poll.size(), 1u);
  running_ = false;
  // Read before the step, which frees the request and zeroes its slot.
  const uint32_t request = Control().read_slots[0];
  Call(slots::LeaderboardReadStep, {kControl});
  ASSERT_EQ(remove.size(), 1u);
  EXPECT_EQ(remove.back().r[1], 1u);
  EXPECT_EQ(Control().read_tasks[1], 0u);
  EXPECT_EQ(Control().read_slots[0], 0u);
  EXPECT_EQ(freed_.back(), request);
  // The next request waits out the second since the last start.
  EXPECT_EQ(QueueB(1, 11, 10), 0);
  // 6000 is exactly 1000 after the last start and still too early; 6001 passes. The comparison is
  // strict.
  now_ = 6000;
  Call(slots::LeaderboardReadStep, {kControl});
  EXPECT_EQ(start.size(), 1u);
  now_ = 6001;
  Call(slots::LeaderboardReadStep, {kControl});
  EXPECT_EQ(start.size(), 2u);
}

// The gamer-card screen's page requests through the real read tasks and the
// session service's boards: a page from a rank, then one around a user, each
// read back in the callback's frame and its enumeration closed after.
TEST_F(SessionControlTest, BoardPagesFromARankAndAroundAUserReachTheScreensCallback) {
  HostForStatistics();
  const auto session = sessions::SessionOfHandle(Record().handle);
  ASSERT_TRUE(session.has_value());
  auto user = [](uint64_t k) { return 0x0009000000000B00ull + k; };
  for (uint64_t k = 0; k < 6; ++k) {
    // Values of -1000, -2000 and so on to -6000 put user(0) at rank 1 and user(5) at rank 6.
    const sessions::StatView v{5, {{0x20000007, 2, static_cast<uint64_t>(-static_cast<int64_t>(1000 * (k + 1)))}}};
    ASSERT_EQ(sessions::CurrentDirectory().WriteStats(*session, user(k), {v}), sessions::Answer::kOk);
  }
  uint32_t now = 5000;
  Double(slots::NetTimeCachedGet, [&now](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  Call(slots::GamerCardQueryA, {kControl, 3, 2});  // board 5
  auto ranks_of = [&](uint32_t task) {
    std::vector<std::pair<uint32_t, uint64_t>> rows;
    // Walks the rows until the getter stops returning 1, so the length of the page is checked
    // along with its contents.
    for (uint32_t r = 0; Call(slots::StatsRowRankGet, {task, 5, r, kIdList}).u32() == 1; ++r) {
      // Taken out before the id is fetched, because both getters write to the same address.
      const uint32_t rank = ReadU32(kIdList);
      Call(slots::StatsRowPlayerIdGet, {task, 5, r, kIdList});
      rows.emplace_back(rank, rex::Load64(base(), kIdList));
    }
    return rows;
  };
  struct Page {
    uint32_t kind;
    std::vector<std::pair<uint32_t, uint64_t>> rows;
  };
  ASSERT_EQ(Call(slots::GamerCardTaskB, {kControl, 2, 2, 3, kCallback}).s32(), 0);
  ASSERT_EQ(Call(slots::GamerCardTaskC, {kControl, 5, user(5), 3, kCallback}).s32(), 1);
  // The first page starts at rank 2 and takes three rows. user(5) is last at rank 6, so the page
  // around it is filled with the two rows above: ranks 4, 5 and 6.
  const Page pages[] = {{1, {{2, user(1)}, {3, user(2)}, {4, user(3)}}}, {2, {{4, user(3)}, {5, user(4)}, {6, user(5)}}}};
  for (const Page& page : pages) {
    Callbacks().clear();
    // Goes 1001 past the previous time to satisfy the one-second rule between starts.
    now += 1001;
    Call(slots::LeaderboardReadStep, {kControl});  // the read starts
    const uint32_t task = Control().read_tasks[page.kind];
    ASSERT_NE(task, 0u) << page.kind;
    EXPECT_TRUE(Callbacks().empty());
    sessions::Pump(base());
    Call(slots::LeaderboardReadStep, {kControl});  // polled: the page is in
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].record, task);
    EXPECT_EQ(Callbacks()[0].success, 1u);
    // Kind 1 was queued in slot 0 and kind 2 in slot 1, so the slot is the kind less one.
    EXPECT_EQ(Callbacks()[0].context, page.kind - 1);  // the request's slot
    EXPECT_EQ(ranks_of(task), page.rows) << page.kind;
    Call(slots::LeaderboardReadStep, {kControl});  // over: deleted
    EXPECT_EQ(Control().read_tasks[page.kind], 0u);
    EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
  }
}

TEST_F(LeaderboardReadTest, ReleaseDeletesEachReadTaskOnceAndFreesTheRequests) {
  EXPECT_EQ(QueueB(1, 1, 10), 0);
  EXPECT_EQ(QueueB(1, 11, 10), 1);
  const auto& remove = Entry<kTaskEntries + 0>();
  // Two requests are queued but only one task starts, so the release meets both a running read and
  // a waiting request.
  Call(slots::LeaderboardReadStep, {kControl});
  const uint32_t task = Control().read_tasks[1];
  ASSERT_NE(task, 0u);
  const uint32_t first = Control().read_slots[0], second = Control().read_slots[1];
  Call(slots::LeaderboardReadsRelease, {kControl});
  ASSERT_EQ(remove.size(), 1u);
  EXPECT_EQ(remove.back().r[0], task);
  EXPECT_EQ(remove.back().r[1], 1u);
  for (uint32_t t : Control().read_tasks) EXPECT_EQ(t, 0u);
  for (uint32_t slot : Control().read_slots) EXPECT_EQ(slot, 0u);
  // Both requests are freed in slot order. The task is not in this list because its recorded
  // delete entry frees nothing itself.
  EXPECT_EQ(freed_, (std::vector<uint32_t>{first, second}));
  Call(slots::LeaderboardReadsRelease, {kControl});
  EXPECT_EQ(remove.size(), 1u) << "a released task is not deleted twice";
}

TEST_F(LeaderboardReadTest, ABlockOfNoKnownKindStartsNoRead) {
  EXPECT_EQ(QueueB(1, 1, 10), 0);
  WriteU32(ReadBlockAddress(kControl, 1) + kReadBlockKind, kReadKinds);
  const auto& start = Entry<kTaskEntries + 8>();
  // Taken after queueing, so only an allocation made by the step itself would move it.
  const uint32_t pool = pool_;
  Call(slots::LeaderboardReadStep, {kControl});
  EXPECT_EQ(pool_, pool) << "no task was allocated";
  for (uint32_t task : Control().read_tasks) EXPECT_EQ(task, 0u);
  EXPECT_EQ(start.size(), 0u);
}

TEST_F(LeaderboardReadTest, AUserListReadWithNoAcceptedIdIsDroppedUnstarted) {
  WriteU32(kIdList + 4, 7);
  EXPECT_EQ(Call(slots::GamerCardTaskA, {kControl, 0, kIdList, 1, kCallback}).s32(), 0);
  const auto& start = Entry<kTaskEntries + 8>();
  const auto& remove = Entry<kTaskEntries + 0>();
  // Refuses the only id in the list, which leaves the read with nobody to ask for.
  auto& add = Double(slots::StatsReadSetupD, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Call(slots::LeaderboardReadStep, {kControl});
  EXPECT_EQ(add.count(), 1u);
  EXPECT_EQ(add.last().r[1], 7u);
  ASSERT_EQ(remove.size(), 1u);
  EXPECT_EQ(remove.back().r[1], 1u) << "deleted and freed";
  EXPECT_EQ(start.size(), 0u);
  EXPECT_EQ(Control().read_tasks[0], 0u);
  // The time of the last start is untouched, so a dropped read does not make the next request
  // wait.
  EXPECT_EQ(Control().last_read_time, 0u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// Outside a network game, with no online menu player and nothing queued,
// the frame step runs the result session's own step and nothing else.
TEST_F(SessionControlTest, AnIdleFrameStepOnlyStepsTheResultSession) {
  const uint32_t session = kControl + static_cast<uint32_t>(offsetof(SessionControlRecord, session));
  // The whole chain under the result session's step is built.
  ASSERT_FALSE(Call(slots::SessionFrameStep, {kControl}).stopped);
  auto& members = Double(slots::SessionMembersSync);
  auto& reset = Double(slots::SessionMembersReset);
  auto& write = Double(slots::StatsWriteStart);
  auto& start = Double(slots::LeaderboardReadStart);
  // Three frames, so work repeated every frame can be told from work done once.
  for (int frame = 0; frame < 3; ++frame) ASSERT_FALSE(Call(slots::SessionFrameStep, {kControl}).stopped);
  EXPECT_EQ(members.count(), 3u);  // the session record's step, through its class
  EXPECT_EQ(members.last().r[0], session);
  // No session is created, no statistics are written and no board read is started in any of the
  // three frames.
  EXPECT_EQ(reset.count() + write.count() + start.count(), 0u);
  EXPECT_EQ(Control().session.state, kSessionNone);
  EXPECT_EQ(Call(slots::SessionWorkPending, {kControl}).u32(), 0u);
}

}  // namespace
}  // namespace tb::test
