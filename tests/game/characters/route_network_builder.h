#pragma once
// A stage's route sections written into guest memory: nodes with their link
// lists and groups with their neighbour and member lists, at the set-up
// section words the searches read. Shared by the tests and the fuzz seeds.
#include <cstdint>
#include <vector>

#include "characters/route_network.h"

namespace tb::test {

struct RouteSections {
  std::vector<std::vector<int32_t>> node_links;    // per node
  std::vector<int32_t> node_groups;                // per node, -1 before the set-up check
  std::vector<std::vector<int32_t>> group_links;   // per group
  std::vector<std::vector<int32_t>> group_members; // per group
};

// Writes the sections from `at` on and points the section words at them;
// answers the address of node 0 (node i is at + 16 i).
inline uint32_t WriteRouteSections(uint8_t* base, uint32_t at, const RouteSections& r) {
  const uint32_t nodes = at;
  uint32_t lists = nodes + 16 * static_cast<uint32_t>(r.node_links.size() + 1);
  auto list = [&](const std::vector<int32_t>& entries) {
    const uint32_t start = lists;
    for (int32_t e : entries) {
      Store32(base, lists, static_cast<uint32_t>(e));
      lists += 4;
    }
    Store32(base, lists, 0xFFFFFFFFu);
    lists += 4;
    return start;
  };
  for (size_t i = 0; i < r.node_links.size(); ++i) {
    const uint32_t n = nodes + 16 * static_cast<uint32_t>(i);
    Store32(base, n, static_cast<uint32_t>(i));
    Store32(base, n + 4, list(r.node_links[i]));
    Store32(base, n + 8, static_cast<uint32_t>(i < r.node_groups.size() ? r.node_groups[i] : -1));
    Store32(base, n + 12, 0);
  }
  Store32(base, nodes + 16 * static_cast<uint32_t>(r.node_links.size()), 0xFFFFFFFFu);
  uint32_t groups = 0;
  if (!r.group_links.empty()) {
    std::vector<uint32_t> link_lists, member_lists;
    for (size_t g = 0; g < r.group_links.size(); ++g) {
      link_lists.push_back(list(r.group_links[g]));
      member_lists.push_back(list(g < r.group_members.size() ? r.group_members[g] : std::vector<int32_t>{}));
    }
    groups = (lists + 15) & ~15u;
    for (size_t g = 0; g < r.group_links.size(); ++g) {
      const uint32_t a = groups + 12 * static_cast<uint32_t>(g);
      Store32(base, a, link_lists[g]);
      Store32(base, a + 4, member_lists[g]);
      Store32(base, a + 8, 0);
    }
    Store32(base, groups + 12 * static_cast<uint32_t>(r.group_links.size()), 0);
  }
  Store32(base, routes::kNodeTableWord, nodes);
  Store32(base, routes::kGroupTableWord, groups);
  return nodes;
}

}  // namespace tb::test
