// Routes for moving characters over the waypoint graph: which groups a
// route crosses, then the way inside each group, written into the caller's
// buffer; and the next waypoint that leads away from another.
#include "characters/route_network.h"
#include "characters/characters.h"

using namespace tb;
using namespace tb::routes;

namespace {

uint32_t group_of(uint8_t* base, const Tables& t, uint32_t node) { return GroupAt(t, Node(base, node).group); }

}  // namespace

TB_GUEST_FUNCTION(WaypointRouteInGroup) {
  const uint32_t from = ctx.r3.u32, to = ctx.r4.u32, buffer = ctx.r5.u32;
  const int32_t capacity = ctx.r6.s32;
  if (capacity < 2) {
    Store32(base, buffer, 0);
    ctx.r3.u64 = 1;
    return;
  }
  CallGuest(ctx, base, slots::MarkRouteNodePath, {from, to});
  Store32(base, buffer, from);
  uint32_t cursor = buffer + 4;
  if (Node(base, to).mark >= kOnRoute + 1 && capacity > 2) {
    uint32_t current = from;
    for (int32_t d = kOnRoute + 1;; ++d) {
      current = CallGuest(ctx, base, slots::FindRouteNode,
                          {Node(base, current).links, static_cast<uint32_t>(d), static_cast<uint32_t>(Node(base, from).group)});
      // A marked route with a missing step is bad data: the route ends here.
      if (current == 0) break;
      Store32(base, cursor, current);
      cursor += 4;
      if (Node(base, to).mark < d + 1 || d + 1 >= capacity + kOnRoute - 1) break;
    }
  }
  Store32(base, cursor, 0);
  ctx.r3.u64 = (cursor - buffer) / 4 + 1;
}

TB_GUEST_FUNCTION(WaypointPathStep) {
  const uint32_t start = ctx.r3.u32, target = ctx.r4.u32, buffer = ctx.r5.u32;
  int32_t left = ctx.r6.s32;
  const Tables t = ReadTables(base);
  const uint32_t gs = t.groups != 0 ? group_of(base, t, start) : 0;
  const uint32_t gt = t.groups != 0 ? group_of(base, t, target) : 0;
  if (t.groups == 0 || gs == 0 || gt == 0 ||
      CallGuest(ctx, base, slots::MarkRouteGroupPath, {gs, gt, t.groups}) == 0) {
    Store32(base, buffer, 0);
    ctx.r3.u64 = 1;
    return;
  }
  uint32_t current = start, cursor = buffer, g = gs;
  GuestFrame frame(ctx, 16);
  const uint32_t exit_word = frame.locals(), entry_word = exit_word + 4;
  for (int32_t d = Group(base, gs).mark + 1; Group(base, gt).mark >= d; ++d) {
    if (left < 2) break;
    const uint32_t next = CallGuest(ctx, base, slots::FindNeighbourGroupWithMark, {Group(base, g).links, static_cast<uint32_t>(d)});
    if (next == 0) break;
    CallGuest(ctx, base, slots::FindRouteGroupLink, {g, next, exit_word, entry_word});
    const uint32_t exit = Load32(base, exit_word), entry = Load32(base, entry_word);
    if (exit == 0) break;
    const int32_t n = static_cast<int32_t>(
        CallGuest(ctx, base, slots::WaypointRouteInGroup, {current, exit, cursor, static_cast<uint32_t>(left)}));
    cursor += 4 * (n - 1);
    left -= n - 1;
    current = entry;
    g = next;
  }
  const int32_t n = static_cast<int32_t>(
      CallGuest(ctx, base, slots::WaypointRouteInGroup, {current, target, cursor, static_cast<uint32_t>(left)}));
  cursor += 4 * (n - 1);
  Store32(base, cursor, 0);
  ctx.r3.u64 = (cursor - buffer) / 4 + 1;
}

TB_GUEST_FUNCTION(NextWaypointAwayFrom) {
  const uint32_t s = ctx.r3.u32, target = ctx.r4.u32;
  const Tables t = ReadTables(base);
  if (t.groups == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t gs = group_of(base, t, s), gt = group_of(base, t, target);
  if (gs == 0 || gt == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto node_pick = [&](int32_t mark) {
    return CallGuest(ctx, base, slots::RandomRouteNode, {Node(base, s).links, static_cast<uint32_t>(mark)});
  };
  if (gs == gt) {
    for (int32_t i = 0; i < t.node_count; ++i) Node(base, NodeAt(t, i)).mark = -1;
    CallGuest(ctx, base, slots::WaypointDistancesInGroup, {target, s, 1});
    const uint32_t other = node_pick(-1);
    ctx.r3.u64 = other != 0 ? other : node_pick(Node(base, s).mark + 1);
    return;
  }
  CallGuest(ctx, base, slots::GroupDistances, {gt, gs, t.groups, 0});
  if (Group(base, gs).mark < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  GuestFrame frame(ctx, 32);
  const uint32_t exit_word = frame.locals(), entry_word = exit_word + 4, route = exit_word + 8;
  const uint32_t farther = CallGuest(ctx, base, slots::RandomRouteGroup, {Group(base, gs).links, 0xFFFFFFFFu});
  if (farther != 0) {
    CallGuest(ctx, base, slots::FindRouteGroupLink, {gs, farther, exit_word, entry_word});
    const uint32_t exit = Load32(base, exit_word);
    if (exit == s) {
      ctx.r3.u64 = Load32(base, entry_word);
      return;
    }
    if (exit == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    const uint32_t n = CallGuest(ctx, base, slots::WaypointRouteInGroup, {s, exit, route, 3});
    ctx.r3.u64 = n > 2 ? Load32(base, route + 4) : 0;
    return;
  }
  const uint32_t nearer = CallGuest(ctx, base, slots::FindNeighbourGroupWithMark,
                                    {Group(base, gs).links, static_cast<uint32_t>(Group(base, gs).mark - 1)});
  if (nearer == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::FindRouteGroupLink, {gs, nearer, exit_word, entry_word});
  const uint32_t exit = Load32(base, exit_word);
  if (exit == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::WaypointDistancesInGroup, {exit, s, 1});
  ctx.r3.u64 = CallGuest(ctx, base, slots::FindRouteNode,
                         {Node(base, s).links, static_cast<uint32_t>(Node(base, s).mark + 1),
                          static_cast<uint32_t>(Node(base, s).group)});
}
