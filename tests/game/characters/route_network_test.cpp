// The route network's check and the route searches over small stages.
#include <algorithm>
#include <vector>

#include "consolelib/crt.h"
#include "characters/route_network.h"
#include "game_menus/game_menus.h"
#include "game/game_menus/menus_bench.h"
#include "route_network_builder.h"
#include "characters/characters.h"
#include "ai_commands/ai_commands.h"

namespace {

using namespace tb;
using tb::test::MenusBench;
using tb::test::RouteSections;

class RouteTest : public MenusBench {
 protected:
  static constexpr uint32_t kAt = 0x40D00000;
  static constexpr uint32_t kBuffer = 0x40E00000;
  uint32_t N(int i) const { return kAt + 16 * i; }
  int32_t Mark(int i) const { return static_cast<int32_t>(ReadU32(N(i) + 12)); }
  void Build(const RouteSections& r) {
    tb::test::WriteRouteSections(base(), kAt, r);
    Double(slots::CrtDebugPrint);
    Call(slots::RouteNetworkSetup);
  }
  std::vector<uint32_t> Route(uint32_t from, uint32_t to, uint32_t capacity) {
    for (uint32_t i = 0; i < 16; ++i) WriteU32(kBuffer + 4 * i, 0xCCCCCCCC);
    const uint32_t n = Call(slots::WaypointPathStep, {from, to, kBuffer, capacity}).u32();
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(ReadU32(kBuffer + 4 * i));
    EXPECT_EQ(ReadU32(kBuffer + 4 * n), 0xCCCCCCCCu) << "written past the count";
    return out;
  }
  // Two groups: a line 0-1-2 in group 0 and 3-4 in group 1, linked by 2-3.
  RouteSections TwoGroups() {
    return {{{1}, {0, 2}, {1, 3}, {2, 4}, {3}}, {}, {{1}, {0}}, {{0, 1, 2}, {3, 4}}};
  }
};

TEST_F(RouteTest, SetupGroupsTheNodesOfASoundNetwork) {
  tb::test::LogCapture log;
  Build(TwoGroups());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int32_t>(ReadU32(N(i) + 8)), i < 3 ? 0 : 1) << i;
  EXPECT_NE(ReadU32(routes::kNodeTableWord), 0u);
  EXPECT_FALSE(log.Contains("TBROUTES"));
}

struct BadNetwork {
  const char* name;
  RouteSections sections;
  const char* line;
};

TEST_F(RouteTest, SetupReportsBadNetworksAndDropsThem) {
  const BadNetwork cases[] = {
      {"self link", {{{0, 1}, {0}}, {}, {{}}, {{0, 1}}}, "node 1 links to itself"},
      {"one-sided link", {{{1}, {}}, {}, {{}}, {{0, 1}}}, "node 1 links to node 2 one way only"},
      {"split group", {{{1}, {0}, {3}, {2}}, {}, {{}}, {{0, 1, 2, 3}}}, "group 1 is not connected"},
      {"groups without a node link", {{{1}, {0}, {}}, {}, {{1}, {0}}, {{0, 1}, {2}}}, "no node links them"},
      {"node in two groups", {{{}, {}}, {}, {{}, {}}, {{0, 1}, {1}}}, "node 2 is in groups 1 and 2"},
      {"link past the table", {{{7}}, {}, {{}}, {{0}}}, "past the table"},
  };
  for (const auto& c : cases) {
    tb::test::LogCapture log;
    Build(c.sections);
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
    EXPECT_TRUE(log.Contains("walk without routes")) << c.name;
    EXPECT_EQ(ReadU32(routes::kNodeTableWord), 0u) << c.name;
    EXPECT_EQ(ReadU32(routes::kGroupTableWord), 0u) << c.name;
  }
}

// Repeated entries are checked once, and a cause seen again is counted, not
// printed again: a broken stage gives a few lines, not one per entry.
TEST_F(RouteTest, EachCauseIsReportedOnceWithItsCount) {
  std::vector<int32_t> repeated;
  for (int k = 0; k < 300; ++k) repeated.insert(repeated.end(), {0, 1, 9});
  tb::test::LogCapture log;
  Build({{repeated, {}, {2}}, {}, {{}}, {{0, 1, 2}}});
  const auto lines = log.lines();
  const auto count = [&](const std::string& fragment) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
  };
  EXPECT_EQ(count("links to itself"), 1) << "node 1's is printed, node 3's counted";
  EXPECT_EQ(count("one way only"), 1);
  EXPECT_EQ(count("past the table"), 1);
  EXPECT_TRUE(log.Contains("TBROUTES 1 more of the same kind (node self link)"));
  EXPECT_FALSE(log.Contains("more of the same kind (node one way)")) << "repeats of one link are one case";
  EXPECT_TRUE(log.Contains("walk without routes"));
}

TEST_F(RouteTest, RoutesInsideOneGroupAndAcrossGroups) {
  Build(TwoGroups());
  EXPECT_EQ(Route(N(1), N(1), 6), (std::vector<uint32_t>{N(1), 0}));
  EXPECT_EQ(Route(N(0), N(2), 6), (std::vector<uint32_t>{N(0), N(1), N(2), 0}));
  EXPECT_EQ(Route(N(0), N(4), 8), (std::vector<uint32_t>{N(0), N(1), N(2), N(3), N(4), 0}));
  EXPECT_EQ(Route(N(4), N(0), 8), (std::vector<uint32_t>{N(4), N(3), N(2), N(1), N(0), 0}));
}

TEST_F(RouteTest, CapacityCutsTheRouteAndKeepsItsEnd) {
  Build(TwoGroups());
  EXPECT_EQ(Route(N(0), N(2), 0), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Route(N(0), N(2), 1), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Route(N(0), N(2), 2), (std::vector<uint32_t>{N(0), 0}));
  EXPECT_EQ(Route(N(0), N(4), 3), (std::vector<uint32_t>{N(0), N(1), 0}));
  EXPECT_EQ(Route(N(2), N(4), 3), (std::vector<uint32_t>{N(2), N(3), 0}));
  EXPECT_EQ(Route(N(0), N(4), 5).size(), 5u);
}

TEST_F(RouteTest, NoGroupsOrUnlinkedGroupsGiveTheEmptyRoute) {
  Build(TwoGroups());
  WriteU32(routes::kGroupTableWord, 0);
  EXPECT_EQ(Route(N(0), N(4), 6), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Call(slots::NextWaypointAwayFrom, {N(0), N(4)}).u32(), 0u);
}

TEST_F(RouteTest, AwayFromPrefersAnotherGroupThenFartherNodes) {
  Build(TwoGroups());
  ScriptRandom({});
  // Node 2 stands at the border: away from node 1 it leaves for group 1.
  EXPECT_EQ(Call(slots::NextWaypointAwayFrom, {N(2), N(1)}).u32(), N(3));
  // Node 1 away from node 0 inside group 0: one link farther.
  EXPECT_EQ(Call(slots::NextWaypointAwayFrom, {N(1), N(0)}).u32(), N(2));
  // Node 3 away from group 0's node 1: group 1 has no farther group, so it
  // moves away from the border inside its own group.
  EXPECT_EQ(Call(slots::NextWaypointAwayFrom, {N(3), N(1)}).u32(), N(4));
}

TEST_F(RouteTest, RandomPickStartsAtTheRandomIndexAndWraps) {
  Build(TwoGroups());
  const uint32_t list = ReadU32(N(1) + 4);  // {0, 2}
  WriteU32(N(0) + 12, 5);
  WriteU32(N(2) + 12, 5);
  ScriptRandom({1, 0});  // start 1: node 2 first
  EXPECT_EQ(Call(slots::RandomRouteNode, {list, 5}).u32(), N(2));
  ScriptRandom({0, 0});
  EXPECT_EQ(Call(slots::RandomRouteNode, {list, 5}).u32(), N(0));
  WriteU32(N(0) + 12, 4);
  ScriptRandom({0, 0});
  EXPECT_EQ(Call(slots::RandomRouteNode, {list, 5}).u32(), N(2));
  EXPECT_EQ(Call(slots::RandomRouteNode, {list, 9}).u32(), 0u);
}

TEST_F(RouteTest, MarkingAnUnreachableTargetMarksItAlone) {
  Build({{{1}, {0}, {}}, {}, {{}}, {{0, 1, 2}}});  // node 2 cut off (a split group)
  // The check dropped the tables; put them back to search them as they are.
  tb::test::WriteRouteSections(base(), kAt, {{{1}, {0}, {}}, {0, 0, 0}, {{}}, {{0, 1, 2}}});
  Call(slots::MarkRouteNodePath, {N(0), N(2)});
  EXPECT_EQ(Mark(2), 9999);
  EXPECT_EQ(Mark(0), 0);
  Call(slots::MarkRouteNodePath, {N(0), N(1)});
  EXPECT_EQ(Mark(0), 10000);
  EXPECT_EQ(Mark(1), 10001);
}

// A search keeps to its start's group: a node of another group that an
// earlier search there left unreached (-1), or reached at the distance the
// walk back looks for, is neither marked nor taken.
TEST_F(RouteTest, ASearchLeavesTheMarksOfOtherGroupsAlone) {
  // As TwoGroups, but node 2 lists the other group's node 3 first.
  Build({{{1}, {0, 2}, {3, 1}, {2, 4}, {3}}, {}, {{1}, {0}}, {{0, 1, 2}, {3, 4}}});
  Call(slots::WaypointDistancesInGroup, {N(4), N(4), 0});  // stops at once: node 3 stays unreached
  ASSERT_EQ(Mark(3), -1);
  Call(slots::WaypointDistancesInGroup, {N(0), N(2), 1});
  EXPECT_EQ(Mark(2), 2);
  EXPECT_EQ(Mark(3), -1);
  Call(slots::WaypointDistancesInGroup, {N(4), N(4), 1});  // node 3 at distance 1 in its group
  ASSERT_EQ(Mark(3), 1);
  Call(slots::MarkRouteNodePath, {N(0), N(2)});
  EXPECT_EQ(Mark(1), routes::kOnRoute + 1) << "the walk back goes through node 1, not node 3";
  EXPECT_EQ(Mark(3), 1);
}

// One level of the breadth-first search over a group's members: it answers
// whether any member stood at that level with links, and marks only unmarked
// neighbours of the same group one level further.
TEST_F(RouteTest, ALevelStepMarksTheGroupsNextRingAndSaysWhetherAnyStoodThere) {
  Build(TwoGroups());
  const uint32_t members = ReadU32(ReadU32(routes::kGroupTableWord) + 4);
  for (int i = 0; i < 5; ++i) WriteU32(N(i) + 12, i == 0 ? 0u : 0xFFFFFFFFu);
  EXPECT_EQ(Call(slots::ExpandRouteLevel, {members, 0, 0}).u32(), 1u);
  EXPECT_EQ(Mark(1), 1);
  EXPECT_EQ(Mark(2), -1);
  EXPECT_EQ(Call(slots::ExpandRouteLevel, {members, 1, 0}).u32(), 1u);
  EXPECT_EQ(Mark(2), 2);
  EXPECT_EQ(Mark(0), 0);
  EXPECT_EQ(Call(slots::ExpandRouteLevel, {members, 2, 0}).u32(), 1u);  // stood there, nothing new
  EXPECT_EQ(Mark(3), -1);  // the other group's
  EXPECT_EQ(Call(slots::ExpandRouteLevel, {members, 3, 0}).u32(), 0u);
  EXPECT_EQ(Call(slots::FindRouteNode, {members, 2, 0}).u32(), N(2));
  EXPECT_EQ(Call(slots::FindRouteNode, {members, 2, 1}).u32(), 0u);
  EXPECT_EQ(Call(slots::FindRouteNode, {members, 3, 0}).u32(), 0u);
}

// Lists that repeat their entries thousands of times (an unended list runs
// into its neighbours): the group link found is the first pair in list
// order, and the check judges the network as it would the short lists.
TEST_F(RouteTest, GroupLinksThroughLongRepeatingLists) {
  std::vector<int32_t> members(1, 0), links(2000, 0);
  members.insert(members.end(), 3000, 1);
  members.push_back(2);
  links.insert(links.end(), 2000, 2);
  RouteSections r = TwoGroups();
  r.node_links[1] = links;
  r.group_members[0] = members;
  tb::test::LogCapture log;
  Build(r);
  EXPECT_FALSE(log.Contains("TBROUTES"));
  const uint32_t groups = ReadU32(routes::kGroupTableWord);
  ASSERT_NE(groups, 0u);
  const uint32_t out = kBuffer;
  Call(slots::FindRouteGroupLink, {groups, groups + 12, out, out + 4});
  EXPECT_EQ(ReadU32(out), N(2));
  EXPECT_EQ(ReadU32(out + 4), N(3));
  Call(slots::FindRouteGroupLink, {groups + 12, groups, out, out + 4});
  EXPECT_EQ(ReadU32(out), N(3));
  EXPECT_EQ(ReadU32(out + 4), N(2));
  // Node 2 no longer links across: the groups' link has no node link.
  r.node_links[2] = {1};
  r.node_links[3] = {4};
  Build(r);
  EXPECT_TRUE(log.Contains("groups 1 and 2 are linked but no node links them"));
}

// Lists that never end or point past the table stop the walks.
TEST_F(RouteTest, BadListsEndTheSearches) {
  tb::test::WriteRouteSections(base(), kAt, {{{1, 99}, {0}}, {0, 0}, {{}}, {{0, 1}}});
  const uint32_t endless = 0x40F00000;
  for (uint32_t i = 0; i < 5000; ++i) WriteU32(endless + 4 * i, 1);
  WriteU32(N(0) + 4, endless);
  EXPECT_EQ(Route(N(0), N(1), 6), (std::vector<uint32_t>{N(0), N(1), 0}));
}

}  // namespace
