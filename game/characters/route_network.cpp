// The route network's check at stage set-up and the search pieces the route
// planner is built from: breadth-first levels kept in the records' mark
// words, path marking by +10000, and random picks among marked neighbours.
#include "core_random/core_random.h"
#include "characters/route_network.h"
#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "rex/logging.h"

using namespace tb;
using namespace tb::routes;

namespace tb::routes {

Tables ReadTables(const uint8_t* base) {
  Tables t;
  t.nodes = Load32(base, kNodeTableWord);
  t.groups = Load32(base, kGroupTableWord);
  if (t.nodes != 0)
    while (t.node_count < kMaxNodes && static_cast<int32_t>(Load32(base, t.nodes + kNodeSize * t.node_count)) >= 0)
      ++t.node_count;
  if (t.groups != 0)
    while (t.group_count < kMaxGroups && Load32(base, t.groups + kGroupSize * t.group_count) != 0) ++t.group_count;
  return t;
}

int32_t ListLength(const uint8_t* base, uint32_t list) {
  if (list == 0) return 0;
  int32_t n = 0;
  while (n < kMaxListEntries && ListEntry(base, list, n) >= 0) ++n;
  return n;
}

}  // namespace tb::routes

namespace {

// The tables with the group array a caller passes in place of the stage's.
Tables with_groups(const uint8_t* base, uint32_t groups) {
  Tables t = ReadTables(base);
  if (groups != t.groups) {
    t.groups = groups;
    t.group_count = 0;
    if (groups != 0)
      while (t.group_count < kMaxGroups && Load32(base, groups + kGroupSize * t.group_count) != 0) ++t.group_count;
  }
  return t;
}

uint32_t find_node(uint8_t* base, const Tables& t, uint32_t list, int32_t mark, int32_t group) {
  const int32_t n = ListLength(base, list);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t node = NodeAt(t, ListEntry(base, list, i));
    if (node != 0 && Node(base, node).group == group && Node(base, node).mark == mark) return node;
  }
  return 0;
}

uint32_t find_group(uint8_t* base, const Tables& t, uint32_t list, int32_t mark) {
  const int32_t n = ListLength(base, list);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t group = GroupAt(t, ListEntry(base, list, i));
    if (group != 0 && Group(base, group).mark == mark) return group;
  }
  return 0;
}


uint32_t random_pick(PPCContext& ctx, uint8_t* base, const Tables& t, uint32_t list, int32_t mark, bool groups) {
  const int32_t n = ListLength(base, list);
  if (n == 0) return 0;
  const uint32_t start = RandomWord32(ctx, base) % static_cast<uint32_t>(n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = ListEntry(base, list, (static_cast<int32_t>(start) + k) % n);
    if (groups) {
      const uint32_t g = GroupAt(t, index);
      if (g != 0 && Group(base, g).mark == mark) return g;
    } else {
      const uint32_t node = NodeAt(t, index);
      if (node != 0 && Node(base, node).mark == mark) return node;
    }
  }
  return 0;
}

// A list's entries once each, in the order they first come: a list that
// runs on unended repeats what it holds, and each entry is checked once.
std::vector<int32_t> distinct_entries(const uint8_t* base, uint32_t list) {
  const int32_t n = ListLength(base, list);
  std::vector<int32_t> out;
  std::unordered_set<int32_t> seen;
  for (int32_t k = 0; k < n; ++k)
    if (const int32_t v = ListEntry(base, list, k); seen.insert(v).second) out.push_back(v);
  return out;
}

// One level further from the nodes marked `level` among `members` (each
// once): their unmarked neighbours in `group`. Each node is at one level, so
// over all levels every list is walked once.
bool expand_nodes(uint8_t* base, const Tables& t, const std::vector<int32_t>& members, int32_t level, int32_t group) {
  bool any = false;
  for (const int32_t i : members) {
    const uint32_t node = NodeAt(t, i);
    if (node == 0 || Node(base, node).mark != level || Node(base, node).links == 0) continue;
    any = true;
    for (const int32_t j : distinct_entries(base, Node(base, node).links)) {
      const uint32_t next = NodeAt(t, j);
      if (next != 0 && Node(base, next).group == group && Node(base, next).mark < 0) Node(base, next).mark = level + 1;
    }
  }
  return any;
}

int32_t label(const uint8_t* base, uint32_t labels_word, int32_t index) {
  const uint32_t labels = Load32(base, labels_word);
  return labels != 0 ? static_cast<int32_t>(Load32(base, labels + 4 * index)) : index + 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FindRouteNode, uint32_t arg1, int32_t arg2, int32_t arg3) {
  return find_node(base, ReadTables(base), arg1, arg2, arg3);
}

TB_GUEST_SIGNED_FUNCTION(ExpandRouteLevel, uint32_t arg1, int32_t arg2, int32_t arg3) {
  return expand_nodes(base, ReadTables(base), distinct_entries(base, arg1), arg2, arg3) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(FindNeighbourGroupWithMark, uint32_t arg1, int32_t arg2) {
  return find_group(base, ReadTables(base), arg1, arg2);
}

TB_GUEST_SIGNED_FUNCTION(RandomRouteNode, uint32_t list, int32_t mark) {
  return random_pick(ctx, base, ReadTables(base), list, mark, false);
}

TB_GUEST_SIGNED_FUNCTION(RandomRouteGroup, uint32_t list, int32_t mark) {
  return random_pick(ctx, base, ReadTables(base), list, mark, true);
}

TB_GUEST_SIGNED_FUNCTION(WaypointDistancesInGroup, uint32_t start, uint32_t target, uint32_t arg3) {
  const bool fill = arg3 != 0;
  const Tables t = ReadTables(base);
  const int32_t g = Node(base, start).group;
  const uint32_t group = GroupAt(t, g);
  const std::vector<int32_t> members = distinct_entries(base, group != 0 ? Group(base, group).members : 0);
  for (const int32_t i : members)
    if (const uint32_t node = NodeAt(t, i)) Node(base, node).mark = -1;
  Node(base, start).mark = 0;
  // Each level reaches at least one more member, so the levels end by the
  // member count even when a list is bad.
  const int32_t n = static_cast<int32_t>(members.size());
  for (int32_t d = 0; d <= n; ++d) {
    if (!fill && Node(base, target).mark >= 0) break;
    if (!expand_nodes(base, t, members, d, g)) break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ExpandGroupLayer, uint32_t array, int32_t d) {
  const Tables t = with_groups(base, array);
  bool any = false;
  for (int32_t i = 0; i < t.group_count; ++i) {
    const uint32_t group = GroupAt(t, i);
    if (Group(base, group).mark != d) continue;
    any = true;
    for (const int32_t j : distinct_entries(base, Group(base, group).links)) {
      const uint32_t next = GroupAt(t, j);
      if (next != 0 && Group(base, next).mark < 0) Group(base, next).mark = d + 1;
    }
  }
  return any ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(GroupDistances, uint32_t start, uint32_t target, uint32_t array, uint32_t arg4) {
  const bool fill = arg4 != 0;
  const Tables t = with_groups(base, array);
  for (int32_t i = 0; i < t.group_count; ++i) Group(base, GroupAt(t, i)).mark = -1;
  Group(base, start).mark = 0;
  uint32_t result = 1;
  for (int32_t d = 0; d <= t.group_count; ++d) {
    if (!fill && Group(base, target).mark >= 0) break;
    if (result == 0) break;
    result = slots::ExpandGroupLayer.Call(ctx, base, array, d);
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(MarkRouteNodePath, uint32_t start, uint32_t target) {
  slots::WaypointDistancesInGroup.Call(ctx, base, start, target, 0u);
  const Tables t = ReadTables(base);
  const int32_t group = Node(base, start).group;
  uint32_t cur = target;
  for (int32_t k = Node(base, target).mark - 1; k >= 0; --k) {
    Node(base, cur).mark += kOnRoute;
    const uint32_t next = find_node(base, t, Node(base, cur).links, k, group);
    if (next == 0) {
      rex::GetLogger("game")->warn("TBROUTES node link at distance {} is listed on one side only; route cut", k);
      return;
    }
    cur = next;
  }
  Node(base, cur).mark += kOnRoute;
}

TB_GUEST_SIGNED_FUNCTION(FindRouteGroupLink, uint32_t a, uint32_t b, uint32_t out_a, uint32_t out_b) {
  const Tables t = ReadTables(base);
  // Each member's links are walked once however often lists repeat it:
  // the first pair found is the same, and unended lists cost their length,
  // not its square.
  for (const int32_t i : distinct_entries(base, Group(base, a).members)) {
    const uint32_t node = NodeAt(t, i);
    if (node == 0) continue;
    for (const int32_t j : distinct_entries(base, Node(base, node).links)) {
      const uint32_t next = NodeAt(t, j);
      if (next != 0 && GroupAt(t, Node(base, next).group) == b && b != 0) {
        Store32(base, out_a, node);
        Store32(base, out_b, next);
        return;
      }
    }
  }
  Store32(base, out_a, 0);
  Store32(base, out_b, 0);
}

TB_GUEST_SIGNED_FUNCTION(MarkRouteGroupPath, uint32_t start, uint32_t target, uint32_t array) {
  const uint32_t reached = slots::GroupDistances.Call(ctx, base, start, target, array, 0u);
  if (reached == 0) {
    return 0;
  }
  const Tables t = with_groups(base, array);
  uint32_t cur = target;
  for (int32_t k = Group(base, target).mark - 1; k >= 0; --k) {
    Group(base, cur).mark += kOnRoute;
    const uint32_t next = find_group(base, t, Group(base, cur).links, k);
    if (next == 0) {
      rex::GetLogger("game")->warn("TBROUTES group link at distance {} is listed on one side only; route cut", k);
      return reached;
    }
    cur = next;
  }
  Group(base, cur).mark += kOnRoute;
  return reached;
}

// The checks report every fault; a network with faults is dropped (both
// table words cleared), so no search of this stage reads it.
TB_GUEST_SIGNED_FUNCTION(RouteNetworkSetup) {
  const Tables t = ReadTables(base);
  auto log = rex::GetLogger("game");
  bool fault = false;
  // One line per cause, its further cases counted: broken data must not
  // print a line per list entry.
  std::map<std::string_view, int32_t> more;
  auto report = [&](std::string_view cause, const std::string& line) {
    fault = true;
    if (more.emplace(cause, 0).second) log->warn("{}", line);
    else ++more[cause];
  };
  if ((t.nodes != 0 && t.node_count == kMaxNodes) || (t.groups != 0 && t.group_count == kMaxGroups))
    report("tables", fmt::format("TBROUTES the route tables do not end within {} nodes and {} groups", kMaxNodes, kMaxGroups));
  const auto node_label = [&](int32_t i) { return label(base, kNodeLabelsWord, i); };
  const auto group_label = [&](int32_t g) { return label(base, kGroupLabelsWord, g); };
  // Each node's links sorted, made when first asked: whether a link goes
  // both ways is then a search, not a walk of the other list.
  std::vector<std::vector<int32_t>> sorted_links(static_cast<size_t>(t.node_count));
  std::vector<bool> sorted(static_cast<size_t>(t.node_count), false);
  auto links_back = [&](int32_t j, int32_t i) {
    auto& list = sorted_links[static_cast<size_t>(j)];
    if (!sorted[static_cast<size_t>(j)]) {
      sorted[static_cast<size_t>(j)] = true;
      list = distinct_entries(base, Node(base, NodeAt(t, j)).links);
      std::sort(list.begin(), list.end());
    }
    return std::binary_search(list.begin(), list.end(), i);
  };
  for (int32_t i = 0; i < t.node_count; ++i) {
    for (const int32_t j : distinct_entries(base, Node(base, NodeAt(t, i)).links)) {
      if (j == i) report("node self link", fmt::format("TBROUTES node {} links to itself", node_label(i)));
      else if (NodeAt(t, j) == 0) report("node past the table", fmt::format("TBROUTES node {} links to node index {}, past the table", node_label(i), j));
      else if (!links_back(j, i))
        report("node one way", fmt::format("TBROUTES node {} links to node {} one way only", node_label(i), node_label(j)));
    }
  }
  // Nodes learn their groups before the group links are checked: the
  // set-up data leaves every node's group negative, and the check of a
  // group link looks for a node pair between the two groups.
  if (t.nodes != 0 && t.groups != 0) {
    for (int32_t g = 0; g < t.group_count; ++g) {
      const uint32_t members = Group(base, GroupAt(t, g)).members;
      const int32_t n = ListLength(base, members);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t index = ListEntry(base, members, k);
        const uint32_t node = NodeAt(t, index);
        if (node == 0) {
          report("member past the table", fmt::format("TBROUTES group {} lists node index {}, past the table", group_label(g), index));
        } else if (Node(base, node).group < 0) {
          Node(base, node).group = g;
        } else if (Node(base, node).group != g) {
          report("node in two groups", fmt::format("TBROUTES node {} is in groups {} and {}", node_label(index), group_label(Node(base, node).group),
                 group_label(g)));
        }
      }
    }
  }
  // The group links likewise: each group's links sorted once, and each
  // node's links once as the groups they reach, so whether two linked
  // groups have a node link between them (what FindRouteGroupLink finds)
  // is a search per member, not a walk of every member's links per pair.
  std::vector<std::vector<int32_t>> sorted_group_links(static_cast<size_t>(t.group_count));
  std::vector<bool> group_sorted(static_cast<size_t>(t.group_count), false);
  auto group_links_back = [&](int32_t h, int32_t g) {
    auto& list = sorted_group_links[static_cast<size_t>(h)];
    if (!group_sorted[static_cast<size_t>(h)]) {
      group_sorted[static_cast<size_t>(h)] = true;
      list = distinct_entries(base, Group(base, GroupAt(t, h)).links);
      std::sort(list.begin(), list.end());
    }
    return std::binary_search(list.begin(), list.end(), g);
  };
  std::vector<std::vector<int32_t>> reached_groups(static_cast<size_t>(t.node_count));
  std::vector<bool> reached_known(static_cast<size_t>(t.node_count), false);
  auto node_reaches = [&](int32_t i, int32_t h) {
    auto& groups = reached_groups[static_cast<size_t>(i)];
    if (!reached_known[static_cast<size_t>(i)]) {
      reached_known[static_cast<size_t>(i)] = true;
      for (const int32_t j : distinct_entries(base, Node(base, NodeAt(t, i)).links))
        if (const uint32_t next = NodeAt(t, j)) groups.push_back(Node(base, next).group);
      std::sort(groups.begin(), groups.end());
    }
    return std::binary_search(groups.begin(), groups.end(), h);
  };
  auto node_link_between = [&](int32_t g, int32_t h) {
    for (const int32_t i : distinct_entries(base, Group(base, GroupAt(t, g)).members))
      if (NodeAt(t, i) != 0 && node_reaches(i, h)) return true;
    return false;
  };
  for (int32_t g = 0; g < t.group_count; ++g) {
    for (const int32_t h : distinct_entries(base, Group(base, GroupAt(t, g)).links)) {
      if (h == g) {
        report("group self link", fmt::format("TBROUTES group {} links to itself", group_label(g)));
      } else if (GroupAt(t, h) == 0) {
        report("group past the table", fmt::format("TBROUTES group {} links to group index {}, past the table", group_label(g), h));
      } else if (!group_links_back(h, g)) {
        report("group one way", fmt::format("TBROUTES group {} links to group {} one way only", group_label(g), group_label(h)));
      } else if (t.nodes != 0 && !node_link_between(g, h)) {
        report("group link without nodes", fmt::format("TBROUTES groups {} and {} are linked but no node links them", group_label(g), group_label(h)));
      }
    }
  }
  if (t.nodes != 0 && t.groups != 0) {
    for (int32_t i = 0; i < t.node_count; ++i)
      if (Node(base, NodeAt(t, i)).group < 0) report("node in no group", fmt::format("TBROUTES node {} is in no group", node_label(i)));
    for (int32_t g = 0; g < t.group_count; ++g) {
      const uint32_t members = Group(base, GroupAt(t, g)).members;
      const int32_t n = ListLength(base, members);
      for (int32_t k = 0; k < n; ++k)
        if (const uint32_t node = NodeAt(t, ListEntry(base, members, k))) Node(base, node).mark = k == 0 ? 1 : 0;
      // Marks only go from 0 to 1 here, so a member's links are followed
      // once: following them again would change nothing.
      const std::vector<int32_t> distinct = distinct_entries(base, members);
      std::vector<bool> followed(distinct.size(), false);
      for (;;) {
        bool changed = false;
        for (size_t k = 0; k < distinct.size(); ++k) {
          const uint32_t node = NodeAt(t, distinct[k]);
          if (node == 0 || Node(base, node).mark != 1 || followed[k]) continue;
          followed[k] = true;
          for (const int32_t j : distinct_entries(base, Node(base, node).links))
            if (const uint32_t next = NodeAt(t, j); next != 0 && Node(base, next).mark != 1) {
              Node(base, next).mark = 1;
              changed = true;
            }
        }
        bool all = true;
        for (size_t k = 0; k < distinct.size() && all; ++k)
          if (const uint32_t node = NodeAt(t, distinct[k])) all = Node(base, node).mark == 1;
        if (all) break;
        if (!changed) {
          report("group not connected", fmt::format("TBROUTES group {} is not connected", group_label(g)));
          break;
        }
      }
    }
  }
  for (const auto& [cause, count] : more)
    if (count > 0) log->warn("TBROUTES {} more of the same kind ({})", count, cause);
  if (fault) {
    log->error("TBROUTES the stage's route network has faults; characters on this stage walk without routes");
    Store32(base, kNodeTableWord, 0);
    Store32(base, kGroupTableWord, 0);
  }
}
