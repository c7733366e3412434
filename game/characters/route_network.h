#pragma once
// The stage's route network as the searches read it: nodes (waypoints) and
// groups with their index lists, every walk bounded and every index checked
// against its table, since the tables come from the player's stage files.
#include "stage_objects/setup_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb::routes {

// Set-up sections 0 and 1 hold the tables, 8 and 9 the labels the fault
// reports name nodes and groups by.
inline constexpr uint32_t kNodeTableWord = kSetupSections;
inline constexpr uint32_t kGroupTableWord = kSetupSections + 4;
inline constexpr uint32_t kNodeLabelsWord = kSetupSections + 32;
inline constexpr uint32_t kGroupLabelsWord = kSetupSections + 36;
inline constexpr uint32_t kNodeSize = 16;
inline constexpr uint32_t kGroupSize = 12;
// No stage holds more; a table or list that runs on is bad data.
inline constexpr int32_t kMaxNodes = 10000;
inline constexpr int32_t kMaxGroups = 4096;
inline constexpr int32_t kMaxListEntries = 4096;
inline constexpr int32_t kOnRoute = 10000;

struct RouteNode {
  be<int32_t> pad;       // +0, negative ends the table
  be<uint32_t> links;    // +4 index list of nodes, 0 none
  be<int32_t> group;     // +8
  be<int32_t> mark;      // +12
};
struct RouteGroup {
  be<uint32_t> links;    // +0 index list of groups; 0 ends the table
  be<uint32_t> members;  // +4 index list of nodes
  be<int32_t> mark;      // +8
};
static_assert(sizeof(RouteNode) == kNodeSize && sizeof(RouteGroup) == kGroupSize);

struct Tables {
  uint32_t nodes = 0;
  int32_t node_count = 0;
  uint32_t groups = 0;
  int32_t group_count = 0;
};

// The two tables of the loaded stage, counted up to their end records.
Tables ReadTables(const uint8_t* base);

// An index list's entries before its negative end, at most kMaxListEntries.
int32_t ListLength(const uint8_t* base, uint32_t list);
inline int32_t ListEntry(const uint8_t* base, uint32_t list, int32_t i) {
  return static_cast<int32_t>(Load32(base, list + 4 * i));
}

inline RouteNode& Node(uint8_t* base, uint32_t address) { return View<RouteNode>(base, address); }
inline RouteGroup& Group(uint8_t* base, uint32_t address) { return View<RouteGroup>(base, address); }

// The node or group record of an index, 0 when the index lies outside its table.
inline uint32_t NodeAt(const Tables& t, int32_t index) {
  return index >= 0 && index < t.node_count ? t.nodes + kNodeSize * index : 0;
}
inline uint32_t GroupAt(const Tables& t, int32_t index) {
  return index >= 0 && index < t.group_count ? t.groups + kGroupSize * index : 0;
}

}  // namespace tb::routes

// The route network: () checks the stage's network and groups its nodes;
// the search pieces below.
TB_DECLARE_GUEST_SIGNED(RouteNetworkSetup, 0x82138C98, void())
// (index list, mark, group) -> first listed node of the group with the mark.
TB_DECLARE_GUEST_SIGNED(FindRouteNode, 0x821383F8, uint32_t(uint32_t, int32_t, int32_t))  // also known as FindNeighbourInGroupWithMark
// (index list, level, group) -> 1 when a listed node of the level had links.
TB_DECLARE_GUEST_SIGNED(ExpandRouteLevel, 0x82138450, uint32_t(uint32_t, int32_t, int32_t))  // also known as ExpandWaypointLayer
TB_DECLARE_GUEST_SIGNED(MarkRouteNodePath, 0x821385C0, void(uint32_t, uint32_t))  // also known as MarkWaypointRoute
// (group A, group B, out word A, out word B): the first node link A -> B.
TB_DECLARE_GUEST_SIGNED(FindRouteGroupLink, 0x82138720, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as FindGroupCrossing
TB_DECLARE_GUEST_SIGNED(MarkRouteGroupPath, 0x82138370, uint32_t(uint32_t, uint32_t, uint32_t))  // also known as MarkGroupRoute
// (index list, mark) -> a listed node / group with the mark from a random start.
TB_DECLARE_GUEST_SIGNED(RandomRouteNode, 0x82138900, uint32_t(uint32_t, int32_t))  // also known as RandomNeighbourWithMark
TB_DECLARE_GUEST_SIGNED(RandomRouteGroup, 0x821389E8, uint32_t(uint32_t, int32_t))  // also known as RandomNeighbourGroupWithMark
// (start, target, fill): breadth-first distances in the start's group.
TB_DECLARE_GUEST_SIGNED(WaypointDistancesInGroup, 0x82138500, void(uint32_t, uint32_t, uint32_t))  // also known as RouteNodeSearch
// (start group, target group, group array, fill) -> 1 when the target was reached.
TB_DECLARE_GUEST_SIGNED(GroupDistances, 0x821382D8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as RouteGroupSearch
// (neighbour group list, mark) -> the first listed group with the mark.
TB_DECLARE_GUEST_SIGNED(FindNeighbourGroupWithMark, 0x821381F8, uint32_t(uint32_t, int32_t))  // also known as FindRouteGroupByMark
// (group array, distance) -> 1 when a group at that distance exists.
TB_DECLARE_GUEST_SIGNED(ExpandGroupLayer, 0, uint32_t(uint32_t, int32_t))
// (from, to, buffer, capacity) -> entries written, the end included.
TB_DECLARE_GUEST_SIGNED(WaypointRouteInGroup, 0, uint32_t(uint32_t, uint32_t, uint32_t, int32_t))

// (from waypoint, to waypoint, buffer, capacity): a path toward the destination.
TB_DECLARE_GUEST_SIGNED(WaypointPathStep, 0, uint32_t(uint32_t, uint32_t, uint32_t, int32_t))
// (where the mover stands, what it moves away from) -> the next waypoint, 0 none.
TB_DECLARE_GUEST_SIGNED(NextWaypointAwayFrom, 0, uint32_t(uint32_t, uint32_t))
