#include "support/route_stage.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "characters/characters.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/setup_records.h"

namespace tb::test {
namespace {

constexpr uint32_t kRoomStates = 0x82F6D980;  // 156-byte entries by room number
constexpr uint32_t kRoomStateBytes = 156;
// A door is its object followed directly by an 80-byte position record; Write and DoorObject both
// rely on this stride.
constexpr uint32_t kDoorBytes = RouteStage::kObjectSize + 80;

// Where the segment p0-p1 meets q0-q1: the fraction along p, or none.
std::optional<float> crossing(const StageSegment& p, const StageSegment& q) {
  const float rx = p.x1 - p.x0, rz = p.z1 - p.z0, sx = q.x1 - q.x0, sz = q.z1 - q.z0;
  const float den = rx * sz - rz * sx;
  // Parallel segments, overlapping ones included, count as not meeting; this also keeps the
  // division below from a zero divisor.
  if (den == 0) return std::nullopt;
  const float qx = q.x0 - p.x0, qz = q.z0 - p.z0;
  // For p from (0,0) to (10,0) and q from (4,-5) to (4,5), den is 100, t is 0.4 and u is 0.5, so
  // they meet at x = 4. Both ends are inclusive, so touching an end counts.
  const float t = (qx * sz - qz * sx) / den, u = (qx * rz - qz * rx) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
  return t;
}

float distance_to_segment(float x, float z, const StageSegment& s) {
  const float dx = s.x1 - s.x0, dz = s.z1 - s.z0;
  const float len2 = dx * dx + dz * dz;
  // A segment of zero length is measured from its start point; the clamp does the same for points
  // beyond either end.
  float t = len2 > 0 ? ((x - s.x0) * dx + (z - s.z0) * dz) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float px = s.x0 + t * dx - x, pz = s.z0 + t * dz - z;
  return std::sqrt(px * px + pz * pz);
}

void put_point(uint8_t* base, uint32_t at, float x, float y, float z) {
  StoreF32(base, at, x);
  StoreF32(base, at + 4, y);
  StoreF32(base, at + 8, z);
}

}  // namespace

RouteStage::RouteStage(int cols, int rows, float cell)
    : cols_(cols), rows_(rows), cell_(cell), rooms_(static_cast<size_t>(cols * rows), 1) {}

// Both corners are inclusive and must be given in ascending order: (0,0) to (1,1) sets four cells.
void RouteStage::SetRooms(int col0, int row0, int col1, int row1, uint8_t room) {
  for (int r = row0; r <= row1; ++r)
    for (int c = col0; c <= col1; ++c) rooms_[static_cast<size_t>(r * cols_ + c)] = room;
}

// The smaller cell number comes first, as in the lookup in Neighbours, so one cut works in both
// directions. On a grid 4 wide, (1,0) and (1,1) give the pair 1, 5.
void RouteStage::CutLink(int col0, int row0, int col1, int row1) {
  const int a = row0 * cols_ + col0, b = row1 * cols_ + col1;
  cut_.insert({std::min(a, b), std::max(a, b)});
}

int32_t RouteStage::Pad(float x, float y, float z, std::array<float, 3> dir) {
  pads_.push_back({x, y, z, dir[0], dir[1], dir[2]});
  return static_cast<int32_t>(pads_.size() - 1);
}

// The three vectors share the waypoint number as index, so they must grow together.
int32_t RouteStage::Waypoint(int32_t pad) {
  waypoint_pads_.push_back(pad);
  neighbours_.emplace_back();
  raw_neighbours_.push_back(false);
  return static_cast<int32_t>(waypoint_pads_.size() - 1);
}

void RouteStage::Link(int32_t a, int32_t b) {
  LinkOneWay(a, b);
  LinkOneWay(b, a);
}

void RouteStage::LinkOneWay(int32_t from, int32_t to) { neighbours_[static_cast<size_t>(from)].push_back(to); }

// Replaces any links made so far. Write adds no end marker to a raw list, so the caller includes
// one if the list is to end normally.
void RouteStage::SetNeighbours(int32_t waypoint, std::vector<int32_t> raw) {
  neighbours_[static_cast<size_t>(waypoint)] = std::move(raw);
  raw_neighbours_[static_cast<size_t>(waypoint)] = true;
}

int32_t RouteStage::Route(uint8_t number, std::vector<int32_t> waypoints, bool circular) {
  routes_.push_back({number, std::move(waypoints), circular});
  return static_cast<int32_t>(routes_.size() - 1);
}

void RouteStage::Wall(float x0, float z0, float x1, float z1) { walls_.push_back({x0, z0, x1, z1}); }

int32_t RouteStage::Door(float x0, float z0, float x1, float z1, uint32_t object_flags12) {
  doors_.push_back({{x0, z0, x1, z1}, object_flags12});
  return static_cast<int32_t>(doors_.size() - 1);
}

// Records are packed behind a moving address p. Each base address is stored before the code that
// computes from it, such as triangles_at_ before the pads ask for their triangle.
void RouteStage::Write(uint8_t* base, uint32_t at) {
  triangles_at_ = at;
  for (int i = 0; i < cols_ * rows_; ++i) {
    const uint32_t t = at + kTriangleSize * static_cast<uint32_t>(i);
    for (uint32_t k = 0; k < kTriangleSize; k += 4) Store32(base, t + k, 0);
    // These stores follow the clearing loop because they fill parts of the words it zeroes.
    Store8(base, t + 3, rooms_[static_cast<size_t>(i)]);
    Store32(base, t + 4, static_cast<uint32_t>(i));
  }
  uint32_t p = at + kTriangleSize * static_cast<uint32_t>(cols_ * rows_);
  pads_at_ = p;
  for (const auto& pad : pads_) {
    for (uint32_t k = 0; k < 44; k += 4) Store32(base, p + k, 0);
    put_point(base, p, pad[0], pad[1], pad[2]);
    put_point(base, p + 12, pad[3], pad[4], pad[5]);
    Store32(base, p + 40, TriangleAt(pad[0], pad[2]));
    p += 44;
  }
  waypoints_at_ = p;
  // Reserves one record more than there are waypoints, for the end marker. With 3 waypoints the
  // neighbour lists start 64 bytes on.
  p += 16 * static_cast<uint32_t>(waypoint_pads_.size() + 1);
  for (size_t w = 0; w < waypoint_pads_.size(); ++w) {
    const uint32_t rec = waypoints_at_ + 16 * static_cast<uint32_t>(w);
    Store32(base, rec, static_cast<uint32_t>(waypoint_pads_[w]));
    Store32(base, rec + 4, p);
    Store32(base, rec + 8, 0);
    Store32(base, rec + 12, 0);
    for (int32_t n : neighbours_[w]) Store32(base, p, static_cast<uint32_t>(n)), p += 4;
    if (!raw_neighbours_[w]) Store32(base, p, 0xFFFFFFFFu), p += 4;
  }
  const uint32_t end_marker = waypoints_at_ + 16 * static_cast<uint32_t>(waypoint_pads_.size());
  Store32(base, end_marker, 0xFFFFFFFFu);
  Store32(base, end_marker + 4, 0);
  // The point lists go in ahead of the route table, which needs their addresses.
  std::vector<uint32_t> lists;
  for (const auto& r : routes_) {
    lists.push_back(p);
    for (int32_t w : r.points) Store32(base, p, static_cast<uint32_t>(w)), p += 4;
    Store32(base, p, 0xFFFFFFFFu), p += 4;
  }
  routes_at_ = p;
  for (size_t i = 0; i < routes_.size(); ++i) {
    Store32(base, p, lists[i]);
    Store8(base, p + 4, routes_[i].number);
    Store8(base, p + 5, routes_[i].circular ? 1 : 0);
    Store16(base, p + 6, static_cast<uint16_t>(routes_[i].points.size()));
    p += 8;
  }
  // An all-zero entry closes the route table.
  Store32(base, p, 0);
  Store32(base, p + 4, 0);
  p += 8;
  // Rounds up to a multiple of 16: 0x1004 becomes 0x1010, and 0x1010 stays.
  doors_at_ = (p + 15) & ~15u;
  for (size_t d = 0; d < doors_.size(); ++d) {
    const uint32_t obj = DoorObject(static_cast<int32_t>(d)), pos = obj + kObjectSize;
    for (uint32_t k = 0; k < kDoorBytes; k += 4) Store32(base, obj + k, 0);
    Store32(base, obj + 12, doors_[d].flags12);
    const StageSegment& e = doors_[d].edge;
    const float mx = (e.x0 + e.x1) / 2, mz = (e.z0 + e.z1) / 2;
    Store8(base, pos, 2);  // a door
    Store32(base, pos + 8, obj);
    put_point(base, pos + 12, mx, 0, mz);
    // A midpoint lying exactly on a cell border belongs to the higher cell: with cells of 100, x =
    // 200 is column 2.
    Store32(base, pos + 24, TriangleAt(mx, mz));
  }
  // The set-up header's section sizes bound the pad numbers.
  const uint32_t header = (doors_at_ + kDoorBytes * static_cast<uint32_t>(doors_.size()) + 15) & ~15u;
  for (uint32_t k = 0; k < kSetupHeaderSize; k += 4) Store32(base, header + k, 0);
  Store32(base, header + kSetupSizesOffset + 4 * kSetupPadSection, 44 * static_cast<uint32_t>(pads_.size()));
  Store32(base, kSetupHeaderWord, header);
  end_ = header + kSetupHeaderSize;
  Store32(base, kSetupSections, waypoints_at_);
  Store32(base, kSetupSections + 16, routes_at_);
  Store32(base, kSetupSections + 24, pads_at_);
  // Only closed rooms are written; the other entries keep what memory held.
  for (uint8_t room : closed_rooms_) Store8(base, kRoomStates + kRoomStateBytes * room, 1);
}

int RouteStage::cell_index(float x, float z) const {
  // A plain cast would round toward zero and put x = -50 with cells of 100 into column 0; floor
  // gives -1, which is off the grid.
  const int c = static_cast<int>(std::floor(x / cell_)), r = static_cast<int>(std::floor(z / cell_));
  if (c < 0 || r < 0 || c >= cols_ || r >= rows_) return -1;
  return r * cols_ + c;
}

// Returns 0 off the grid, which the doubles test for before storing a triangle.
uint32_t RouteStage::TriangleAt(float x, float z) const {
  const int i = cell_index(x, z);
  return i < 0 ? 0 : triangles_at_ + kTriangleSize * static_cast<uint32_t>(i);
}

uint32_t RouteStage::TriangleOfCell(int col, int row) const {
  return triangles_at_ + kTriangleSize * static_cast<uint32_t>(row * cols_ + col);
}

uint32_t RouteStage::DoorObject(int32_t d) const { return doors_at_ + kDoorBytes * static_cast<uint32_t>(d); }

int32_t RouteStage::DoorOfObject(uint32_t object) const {
  for (size_t d = 0; d < doors_.size(); ++d)
    if (DoorObject(static_cast<int32_t>(d)) == object) return static_cast<int32_t>(d);
  return -1;
}

std::optional<RouteStage::Hit> RouteStage::FirstHit(float sx, float sz, float ex, float ez) const {
  std::optional<Hit> best;
  const StageSegment line{sx, sz, ex, ez};
  auto consider = [&](const StageSegment& e, int32_t door) {
    // The strict comparison keeps the earlier candidate on a tie, so a wall wins over a door at
    // the same fraction.
    if (auto t = crossing(line, e); t && (!best || *t < best->fraction)) best = Hit{*t, e, door};
  };
  for (const auto& w : walls_) consider(w, -1);
  for (size_t d = 0; d < doors_.size(); ++d)
    if (!doors_[d].open) consider(doors_[d].edge, static_cast<int32_t>(d));
  return best;
}

bool RouteStage::crosses_wall(float sx, float sz, float ex, float ez) const {
  return FirstHit(sx, sz, ex, ez).has_value();
}

// Returns the first match in insertion order, walls before closed doors, not the closest one.
std::optional<StageSegment> RouteStage::WallNear(float x, float z, float radius) const {
  for (const auto& w : walls_)
    if (distance_to_segment(x, z, w) < radius) return w;
  for (const auto& d : doors_)
    if (!d.open && distance_to_segment(x, z, d.edge) < radius) return d.edge;
  return std::nullopt;
}

std::vector<uint8_t> RouteStage::RoomsAlong(float sx, float sz, float ex, float ez) const {
  std::vector<uint8_t> rooms;
  const float len = std::hypot(ex - sx, ez - sz);
  // Samples are at most an eighth of a cell apart: length 250 with cells of 100 gives 20 steps and
  // 21 samples. The minimum of one step avoids dividing by zero for a line of no length.
  const int steps = std::max(1, static_cast<int>(std::ceil(len / (cell_ / 8))));
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const int c = cell_index(sx + t * (ex - sx), sz + t * (ez - sz));
    if (c < 0) continue;
    const uint8_t room = rooms_[static_cast<size_t>(c)];
    // Keeps each room once, in the order the line first enters it.
    if (std::find(rooms.begin(), rooms.end(), room) == rooms.end()) rooms.push_back(room);
  }
  return rooms;
}

std::vector<uint32_t> RouteStage::Neighbours(uint32_t triangle) const {
  std::vector<uint32_t> out;
  // An address below the grid would wrap in the unsigned subtraction.
  if (triangle < triangles_at_) return out;
  const int i = static_cast<int>((triangle - triangles_at_) / kTriangleSize);
  if (i >= cols_ * rows_) return out;
  const int c = i % cols_, r = i / cols_;
  const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& s : steps) {
    const int nc = c + s[0], nr = r + s[1];
    if (nc < 0 || nr < 0 || nc >= cols_ || nr >= rows_) continue;
    const int j = nr * cols_ + nc;
    if (cut_.count({std::min(i, j), std::max(i, j)})) continue;
    const float h = cell_ / 2;
    // Tests the line between the two cell centres at call time, so a closed door separates cells
    // until it opens.
    if (crosses_wall(c * cell_ + h, r * cell_ + h, nc * cell_ + h, nr * cell_ + h)) continue;
    out.push_back(triangles_at_ + kTriangleSize * static_cast<uint32_t>(j));
  }
  return out;
}

// The bodies hold the stage by reference, so it must outlive them.
std::vector<std::pair<rex::GuestFunctionSlot*, RouteStageDoubleBody>> RouteStageDoubles(RouteStage& s) {
  std::vector<std::pair<rex::GuestFunctionSlot*, RouteStageDoubleBody>> d;
  auto f = [](PPCContext& c, unsigned i) { return static_cast<float>(c.fpr(i).f64); };
  d.emplace_back(&slots::CollisionLineTest, [&s, f](PPCContext& c, uint8_t* b) {
    const float sx = f(c, 1), sz = f(c, 2), ex = f(c, 3), ez = f(c, 4);
    const auto hit = s.FirstHit(sx, sz, ex, ez);
    const float t = hit ? hit->fraction : 1.0f;
    StoreF32(b, kLineHitFraction, t);
    const uint32_t end = s.TriangleAt(sx + t * (ex - sx), sz + t * (ez - sz));
    // r3 brings in the address of the triangle word and carries out the result, so this store has
    // to precede the result. Without a hit t is 1 and the triangle is the one under the line's
    // end.
    if (end != 0) Store32(b, c.r3.u32, end);
    if (hit) s.last_hit = hit->edge;
    c.r3.u64 = hit ? 0 : 1;
  });
  d.emplace_back(&slots::CollisionDiscTest, [&s, f](PPCContext& c, uint8_t* b) {
    const float x = f(c, 1), z = f(c, 2);
    if (auto wall = s.WallNear(x, z, f(c, 3))) {
      s.last_hit = wall;
      c.r3.u64 = 0;
      return;
    }
    if (const uint32_t t = s.TriangleAt(x, z)) Store32(b, c.r3.u32, t);
    // A clear disc answers -1, where a clear line answers 1; both answer 0 when blocked.
    c.r3.s64 = -1;
  });
  d.emplace_back(&slots::ClearCollisionResult, [&s](PPCContext&, uint8_t*) { s.last_hit.reset(); });
  d.emplace_back(&slots::GetCollisionResult, [&s](PPCContext& c, uint8_t* b) {
    // With no hit recorded, the two output points stay untouched.
    if (!s.last_hit) {
      c.r3.u64 = 0;
      return;
    }
    put_point(b, c.r3.u32, s.last_hit->x0, 0, s.last_hit->z0);
    put_point(b, c.r4.u32, s.last_hit->x1, 0, s.last_hit->z1);
    c.r3.u64 = 1;
  });
  d.emplace_back(&slots::FindNearestTileWhere, [&s](PPCContext& c, uint8_t* b) {
    ++s.searches;
    // Both are copied out first because the same context is passed to the guest test below.
    const uint32_t start = c.r3.u32, test = c.r4.u32;
    std::deque<uint32_t> queue{start};
    std::set<uint32_t> seen{start};
    uint32_t visited = 0;
    // Breadth-first search, so the first tile accepted is the fewest steps away, and the start
    // itself is tested first. Tiles are marked as seen when queued, so none is tested twice, and
    // the limit counts tested tiles.
    while (!queue.empty() && visited < RouteStage::kSearchLimit) {
      const uint32_t t = queue.front();
      queue.pop_front();
      ++visited;
      if (CallGuestAddress(c, b, test, {t}) != 0) {
        c.r3.u64 = t;
        return;
      }
      for (uint32_t n : s.Neighbours(t))
        if (seen.insert(n).second) queue.push_back(n);
    }
    c.r3.u64 = 0;
  });
  d.emplace_back(&slots::CollectPathRooms, [&s, f](PPCContext& c, uint8_t* b) {
    const float sx = f(c, 1), sz = f(c, 2), ex = f(c, 3), ez = f(c, 4);
    const uint32_t target_word = c.r6.u32, list = c.r9.u32, capacity = c.r10.u32;
    const uint32_t end = s.TriangleAt(ex, ez);
    const uint32_t target = Load32(b, target_word);
    // Fails when the end is off the grid, something blocks the line, or the target word already
    // names another triangle. A zero target word is filled with the end triangle instead.
    if (end == 0 || s.FirstHit(sx, sz, ex, ez) || (target != 0 && target != end)) {
      c.r3.u64 = 0;
      return;
    }
    if (target == 0) Store32(b, target_word, end);
    const auto rooms = s.RoomsAlong(sx, sz, ex, ez);
    // Rooms beyond the capacity are dropped, and r3 returns the number written, not the number
    // found.
    const uint32_t n = std::min<uint32_t>(capacity, static_cast<uint32_t>(rooms.size()));
    for (uint32_t i = 0; i < n; ++i) Store32(b, list + 4 * i, rooms[i]);
    c.r3.u64 = n;
  });
  d.emplace_back(&slots::CollisionFirstThingOnLine, [&s, f](PPCContext& c, uint8_t*) {
    const auto hit = s.FirstHit(f(c, 1), f(c, 2), f(c, 3), f(c, 4));
    // A wall in front of a door gives 0, since only the nearest hit counts.
    c.r3.u64 = hit && hit->door >= 0 ? s.DoorPosition(hit->door) : 0;
  });
  d.emplace_back(&slots::ObjectStateRequestAi, [&s](PPCContext& c, uint8_t*) {
    ++s.door_requests;
    const int32_t door = s.DoorOfObject(c.r3.u32);
    // Only state 1 on a known door has an effect, though the counter above takes in every request.
    if (door >= 0 && c.r4.u32 == 1) s.SetDoorOpen(door, true);
  });
  d.emplace_back(&slots::ObjectPairStep, [](PPCContext&, uint8_t*) {});
  return d;
}

}  // namespace tb::test
