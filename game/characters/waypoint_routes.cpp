// Routes for moving characters over the waypoint graph: which groups a
// route crosses, then the way inside each group, written into the caller's
// buffer; and the next waypoint that leads away from another.
#include "characters/route_network.h"
#include "characters/characters.h"

using namespace tb;
using namespace tb::routes;

namespace {

// Routes are found by marking the graph and then walking the marks, first over groups and then
// over the nodes inside a group. WaypointPathStep joins one WaypointRouteInGroup leg per group
// into a single zero-terminated list of waypoint addresses, while NextWaypointAwayFrom uses
// distance marks to pick one step. The marks sit in the shared group and node records, so a walk
// must directly follow its own marking call. A group result of 0 means there is no route to look
// for.
uint32_t group_of(uint8_t* base, const Tables& t, uint32_t node) { return GroupAt(t, Node(base, node).group); }

}  // namespace

// Writes from, the steps up to to, and a closing 0, and returns the words written including that
// 0. With to two steps away and enough capacity the buffer holds from, a, to, 0 and the result is
// 4. Capacity counts the 0 as well; below 2 only the 0 is written, so the buffer needs at least
// one word.
TB_GUEST_SIGNED_FUNCTION(WaypointRouteInGroup, uint32_t from, uint32_t to, uint32_t buffer, int32_t capacity) {
  if (capacity < 2) {
    Store32(base, buffer, 0);
    return 1;
  }
  slots::MarkRouteNodePath.Call(ctx, base, from, to);
  Store32(base, buffer, from);
  uint32_t cursor = buffer + 4;
  // When to carries no mark beyond the first step, from stands alone in the list and the result is
  // 2.
  if (Node(base, to).mark >= kOnRoute + 1 && capacity > 2) {
    uint32_t current = from;
    for (int32_t d = kOnRoute + 1;; ++d) {
      current = slots::FindRouteNode.Call(ctx, base, static_cast<uint32_t>(Node(base, current).links),
                                          static_cast<int32_t>(d),
                                          static_cast<int32_t>(Node(base, from).group));
      // A marked route with a missing step is bad data: the route ends here.
      if (current == 0) break;
      Store32(base, cursor, current);
      cursor += 4;
      // Stops at to's own mark or when just the 0 still fits. With capacity 4 the second step ends
      // the loop: from, two steps and the 0. A route cut this way does not reach to.
      if (Node(base, to).mark < d + 1 || d + 1 >= capacity + kOnRoute - 1) break;
    }
  }
  Store32(base, cursor, 0);
  return (cursor - buffer) / 4 + 1;
}

// The result counts the closing 0, so 1 stands for an empty route.
TB_GUEST_SIGNED_FUNCTION(WaypointPathStep, uint32_t start, uint32_t target, uint32_t buffer, int32_t left) {
  const Tables t = ReadTables(base);
  const uint32_t gs = t.groups != 0 ? group_of(base, t, start) : 0;
  const uint32_t gt = t.groups != 0 ? group_of(base, t, target) : 0;
  if (t.groups == 0 || gs == 0 || gt == 0 ||
      slots::MarkRouteGroupPath.Call(ctx, base, gs, gt, t.groups) == 0) {
    Store32(base, buffer, 0);
    return 1;
  }
  uint32_t current = start, cursor = buffer, g = gs;
  GuestFrame frame(ctx, 16);
  const uint32_t exit_word = frame.locals(), entry_word = exit_word + 4;
  // Group marks rise by one per group along the path, and the loop relies on them staying put
  // while the legs mark nodes.
  for (int32_t d = Group(base, gs).mark + 1; Group(base, gt).mark >= d; ++d) {
    if (left < 2) break;
    const uint32_t next = slots::FindNeighbourGroupWithMark.Call(ctx, base, static_cast<uint32_t>(Group(base, g).links),
                                                                 static_cast<int32_t>(d));
    if (next == 0) break;
    slots::FindRouteGroupLink.Call(ctx, base, g, next, exit_word, entry_word);
    const uint32_t exit = Load32(base, exit_word), entry = Load32(base, entry_word);
    if (exit == 0) break;
    const int32_t n = static_cast<int32_t>(
        slots::WaypointRouteInGroup.Call(ctx, base, current, exit, cursor, static_cast<int32_t>(left)));
    // Steps over the leg but not its closing 0, which the next leg overwrites: a, b, 0 followed by
    // c, d, 0 becomes a, b, c, d, 0. A leg uses at most left words, so left stays at 1 or more and
    // the final 0 has room.
    cursor += 4 * (n - 1);
    left -= n - 1;
    current = entry;
    g = next;
  }
  const int32_t n = static_cast<int32_t>(
      slots::WaypointRouteInGroup.Call(ctx, base, current, target, cursor, static_cast<int32_t>(left)));
  cursor += 4 * (n - 1);
  Store32(base, cursor, 0);
  return (cursor - buffer) / 4 + 1;
}

TB_GUEST_SIGNED_FUNCTION(NextWaypointAwayFrom, uint32_t s, uint32_t target) {
  const Tables t = ReadTables(base);
  if (t.groups == 0) {
    return 0;
  }
  const uint32_t gs = group_of(base, t, s), gt = group_of(base, t, target);
  if (gs == 0 || gt == 0) {
    return 0;
  }
  const auto node_pick = [&](int32_t mark) {
    return slots::RandomRouteNode.Call(ctx, base, static_cast<uint32_t>(Node(base, s).links),
                                       static_cast<int32_t>(mark));
  };
  if (gs == gt) {
    // Cleared so that -1 afterwards means the distance search from target did not reach the node.
    // Such a neighbour of s is preferred; failing that, one a step farther than s is taken.
    for (int32_t i = 0; i < t.node_count; ++i) Node(base, NodeAt(t, i)).mark = -1;
    slots::WaypointDistancesInGroup.Call(ctx, base, target, s, 1u);
    const uint32_t other = node_pick(-1);
    return other != 0 ? other : node_pick(Node(base, s).mark + 1);
  }
  slots::GroupDistances.Call(ctx, base, gt, gs, t.groups, 0u);
  if (Group(base, gs).mark < 0) {
    return 0;
  }
  GuestFrame frame(ctx, 32);
  const uint32_t exit_word = frame.locals(), entry_word = exit_word + 4, route = exit_word + 8;
  // The mark asked for is -1: a neighbouring group that the search from the target's group did not
  // reach.
  const uint32_t farther = slots::RandomRouteGroup.Call(ctx, base, static_cast<uint32_t>(Group(base, gs).links),
                                                        static_cast<int32_t>(0xFFFFFFFFu));
  if (farther != 0) {
    slots::FindRouteGroupLink.Call(ctx, base, gs, farther, exit_word, entry_word);
    const uint32_t exit = Load32(base, exit_word);
    // Already standing at the exit, so the next step is the entry waypoint across the border.
    if (exit == s) {
      return Load32(base, entry_word);
    }
    if (exit == 0) {
      return 0;
    }
    // Capacity 3 is enough for s, one step and the 0; the step is the second word.
    const uint32_t n = slots::WaypointRouteInGroup.Call(ctx, base, s, exit, route, 3);
    return n > 2 ? Load32(base, route + 4) : 0;
  }
  // With no farther group to flee to, the way toward the target is found instead, and the step
  // taken is the one that leads away from its exit.
  const uint32_t nearer = slots::FindNeighbourGroupWithMark.Call(ctx, base,
                                                                 static_cast<uint32_t>(Group(base, gs).links),
                                                                 static_cast<int32_t>(Group(base, gs).mark - 1));
  if (nearer == 0) {
    return 0;
  }
  slots::FindRouteGroupLink.Call(ctx, base, gs, nearer, exit_word, entry_word);
  const uint32_t exit = Load32(base, exit_word);
  if (exit == 0) {
    return 0;
  }
  slots::WaypointDistancesInGroup.Call(ctx, base, exit, s, 1u);
  return slots::FindRouteNode.Call(ctx, base, static_cast<uint32_t>(Node(base, s).links),
                                   static_cast<int32_t>(Node(base, s).mark + 1),
                                   static_cast<int32_t>(Node(base, s).group));
}
