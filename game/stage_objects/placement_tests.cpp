// Geometric tests on the things of the world: a point in an outline, an
// edge that separates two outlines, a door's opening class, the screen area
// of a thing's rooms, and the nearest thing a segment hits.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/character_record.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "render_models/render_models.h"
#include "stage_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace {

struct Vertex {
  float x, z;
};
// Outlines are packed x, z float pairs of 8 bytes each, without a height.
Vertex vertex(const uint8_t* base, uint32_t vertices, int32_t i) {
  return {LoadF32(base, vertices + 8u * i), LoadF32(base, vertices + 8u * i + 4)};
}

constexpr uint32_t kSkipInSegmentTests = 0x02000000;  // object set-up flag word +12
constexpr uint32_t kObjectNotHit = 0x00000008;        // object state word +100
constexpr uint16_t kCharacterNoCollision = 0x0100;    // character word +18
constexpr uint8_t kObjectDisabled = 0x20;             // object byte +2

}  // namespace

// Tests which side of each edge the point lies on, by the sign of a cross product; one
// disagreement puts it outside. This needs a convex outline, but either winding works. For the
// square (0,0), (4,0), (4,4), (0,4), point (1,1) gives -4, -12, -12, -4 and answers 1; point (5,1)
// gives -4 and then 4, and answers 0.
TB_GUEST_SIGNED_FUNCTION(PositionRangeScan, uint32_t point, uint32_t vertices, uint32_t arg3) {
  const int32_t n = static_cast<int32_t>(arg3);
  const float zero = ImageFloat(base, kConstA80);
  const auto& at = View<Vec3>(base, point);
  const float px = at.x, pz = at.z;
  int side = 0;  // 0 undecided, 1 above, -1 below
  for (int32_t i = 0; i < n; ++i) {
    const Vertex a = vertex(base, vertices, i), b = vertex(base, vertices, (i + 1) % n);
    const float c = (b.z - a.z) * (px - a.x) - (b.x - a.x) * (pz - a.z);
    // A point on an edge's line takes no side, so the border counts as inside.
    if (c == zero) continue;
    if (side == 0) {
      side = c > zero ? 1 : -1;
    } else if ((side > 0 && c < zero) || (side < 0 && c > zero)) {
      return 0;
    }
  }
  // An outline without vertices skips the loop and contains nothing.
  return n >= 1;
}

// Looks for an edge of a whose line has the rest of a on one side and all of b on the other, and
// answers 1 at the first one. Only a's edges are tried, so 0 does not by itself prove that the
// outlines overlap; b's edges need a call with the arguments swapped.
TB_GUEST_SIGNED_FUNCTION(SeparatingEdgeTest, uint32_t a_at, uint32_t arg2, uint32_t b_at, uint32_t arg4) {
  const int32_t na = static_cast<int32_t>(arg2), nb = static_cast<int32_t>(arg4);
  const double d0 = ImageDouble(base, kDoubleZero);
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  for (int32_t i = 0; i < na; ++i) {
    const int32_t next = (i + 1) % na;
    const Vertex ai = vertex(base, a_at, i), an = vertex(base, a_at, next);
    const double ex = static_cast<double>(an.z) - ai.z, ez = static_cast<double>(ai.x) - an.x;
    // Two equal neighbouring vertices give no direction to test. If that point lies in b the
    // outlines meet, so no edge can separate them; otherwise the edge is skipped.
    if (ex == d0 && ez == d0) {
      auto& at = View<Vec3>(base, point);
      at.x = ai.x;
      at.y = ImageFloat(base, kConstA80);
      at.z = ai.z;
      if (slots::PositionRangeScan.Call(ctx, base, point, b_at, static_cast<uint32_t>(nb)) != 0) {
        return 0;
      }
      continue;
    }
    // (ex, ez) is perpendicular to the edge, so this value is constant along the edge's line and
    // tells the sides apart by being above or below d.
    const auto line = [&](Vertex v) { return v.x * ex + v.z * ez; };
    const double d = line(ai);
    double r = d0;
    // Finds a's own side from the first later vertex off the line, passing over collinear ones. In
    // a square from 0 to 4, edge (4,0) to (4,4) has ex = 16 / 4 = 4, d = 16 and r = 0; a b vertex
    // at x = 6 gives 24 and passes, one at x = 3 gives 12 and fails.
    for (int32_t k = (next + 1) % na; k != i; k = (k + 1) % na) {
      r = line(vertex(base, a_at, k));
      if (r != d) break;
    }
    bool separates = true;
    for (int32_t j = 0; j < nb && separates; ++j) {
      const double v = line(vertex(base, b_at, j));
      // When a lies wholly on the line it has no side of its own, so r is mirrored from b's
      // vertex: d = 16 and v = 24 give r = 8. The remaining vertices of b must then stay on the
      // side of the first. A vertex on the line leaves r undecided, and touching never prevents
      // separation.
      if (r == d) r = d + (d - v);
      if ((v < d && r < d) || (v > d && r > d)) separates = false;
    }
    if (separates) {
      return 1;
    }
  }
  return 0;
}

// The result serves as mask bits: SegmentVersusThings ands it with its mask. A door whose `open`
// equals `full_open` counts as fully open, and one not above zero as shut.
TB_GUEST_SIGNED_FUNCTION(DoorOpeningClass, uint32_t position) {
  const auto& door = View<DoorRecord>(base, View<PositionRecord>(base, position).owner.get());
  const float open = door.open;
  uint32_t c = kDoorFullyOpen;
  if (!(open > ImageFloat(base, kConstA80)))
    c = kDoorShut;
  else if (door.full_open > open)
    c = kDoorPartlyOpen;
  if ((door.object.exclusion & 0x20000000) != 0) c += kDoorClassBit;
  return c;
}

// `out` is written only once a visible room is found; when the answer is 0 it keeps its old
// contents.
TB_GUEST_SIGNED_FUNCTION(RoomRectUnion, uint32_t position, uint32_t out) {
  GuestFrame frame(ctx, 48);
  const uint32_t rooms = frame.locals(), rect = frame.locals() + 32;
  StageObjectsCallsUp().position_type_step.Call(ctx, base, position, rooms);
  bool any = false;
  // The room list ends at the first negative number, and it has 32 bytes, so at most seven rooms
  // and the end mark fit.
  for (uint32_t w = rooms;; w += 4) {
    const int32_t room = static_cast<int32_t>(Load32(base, w));
    if (room < 0) break;
    if (slots::GetVisibleRoomRect.Call(ctx, base, static_cast<uint32_t>(room), rect) == 0) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      const float q = LoadF32(base, rect + 4 * k), o = LoadF32(base, out + 4 * k);
      // The first visible rectangle is copied whole; later ones lower the first two values and
      // raise the last two. (10,10,50,50) joined with (30,5,80,40) gives (10,5,80,50). `any` must
      // change only after all four values, or the first copy would be incomplete.
      if (!any || (k < 2 && q < o) || (k >= 2 && q > o)) StoreF32(base, out + 4 * k, q);
    }
    any = true;
  }
  return any;
}

TB_GUEST_SIGNED_FUNCTION(SegmentVersusThings, uint32_t skip, uint32_t start, uint32_t end, uint32_t mask,
                         uint32_t hit_a, uint32_t hit_b, uint32_t rooms) {
  const uint32_t alt = slots::GetAltControlRecord.Call(ctx, base);
  float d[3];
  for (unsigned k = 0; k < 3; ++k) d[k] = LoadF32(base, end + 4 * k) - LoadF32(base, start + 4 * k);
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Leaves before the division by length below, which a segment of no length would break.
  if (length == ImageFloat(base, kConstA80)) {
    return 0;
  }
  GuestFrame frame(ctx, 64, 10);
  const uint32_t dir = frame.locals(), view_start = dir + 16, view_dir = dir + 32, nearest = dir + 48;
  const float scale = ImageFloat(base, kConstAD8) / length;
  for (unsigned k = 0; k < 3; ++k) StoreF32(base, dir + 4 * k, d[k] * scale);
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::MatrixTransformPointTo.Call(ctx, base, view, start, view_start);
  slots::MatrixRotateVectorTo.Call(ctx, base, view, dir, view_dir);
  // The limit starts at the full segment length, and every test below is given the address of this
  // same word.
  StoreF32(base, nearest, length);
  if (mask == 0) {
    return 0;
  }
  // The query has to come before the list is read through kRoomQueryListWord; the list holds
  // 16-bit indices and ends at a negative one.
  WorldGeometryCallsUp().room_visibility_query.Call(ctx, base, rooms);
  const uint32_t table = Load32(base, kRoomQueryListWord);
  bool hit = false;
  for (uint32_t e = table;; e += 2) {
    const int16_t index = static_cast<int16_t>(Load16(base, e));
    if (index < 0) break;
    const uint32_t record = PositionAddress(index);
    if (record == skip) continue;
    const auto& p = View<PositionRecord>(base, record);
    const uint32_t owner = p.owner.get();
    uint32_t answer = 0;
    if (IsObjectThing(p.type)) {
      const auto& o = View<ObjectRecord>(base, owner);
      if ((o.state & kObjectNotHit) != 0 || (o.exclusion & kSkipInSegmentTests) != 0) continue;
      // kKindDoors accepts a door in any state; without it the door's opening class must be in the
      // mask, so a caller can ask for shut doors alone.
      bool taken = p.type == kThingDoor
                       ? (mask & kKindDoors) != 0 || (slots::DoorOpeningClass.Call(ctx, base, record) & mask) != 0
                       : (mask & kKindPlainObjects) != 0;
      if (record == alt && (o.flag_byte & kObjectDisabled) != 0) taken = false;
      if (!taken) continue;
      // The register list holds eight arguments, so the ninth and tenth go on the guest stack
      // before the call. The character test has no `end` argument, which moves hit_b into the list
      // and makes `nearest` the ninth.
      SetStackArgument(base, ctx, 9, hit_b);
      SetStackArgument(base, ctx, 10, nearest);
      ctx.f1.f64 = length;
      answer = CallGuest(ctx, base, slots::SegmentVersusObjectTree, {owner, start, end, dir, 0, view_start, view_dir, hit_a});
    } else if (p.type == kThingCharacter) {
      if ((View<CharacterRecord>(base, owner).flags18 & kCharacterNoCollision) != 0 || (mask & kKindCharacters) == 0)
        continue;
      SetStackArgument(base, ctx, 9, nearest);
      ctx.f1.f64 = length;
      answer = CallGuest(ctx, base, slots::SegmentVersusCharacterModel, {owner, start, dir, 0, view_start, view_dir, hit_a, hit_b});
    } else if (p.type == kThingPlayerBody) {
      const int32_t index_of = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx,
                                                                                                              base, record)));
      // An index outside 0 to 3 becomes record 0, which the next line skips along with players
      // whose position is not enabled.
      const uint32_t player = index_of >= 0 && index_of < 4 ? PlayerRecordWord(base, index_of) : 0;
      if (player == 0 || View<PlayerRecord>(base, player).position_enabled == 0) continue;
      // A player with an owner is tested like a character, subject to kKindPlayers; without one
      // the prism test is used, and that mask bit is not consulted.
      if (owner != 0) {
        if ((mask & kKindPlayers) == 0) continue;
        SetStackArgument(base, ctx, 9, nearest);
        ctx.f1.f64 = length;
        answer = CallGuest(ctx, base, slots::SegmentVersusCharacterModel, {owner, start, dir, 0, view_start, view_dir, hit_a, hit_b});
      } else {
        answer = slots::SegmentVersusPrism.Call(ctx, base, record, start, end, dir, hit_a, hit_b, nearest);
      }
    }
    if (answer != 0) hit = true;
  }
  // The shared direction words change only on a hit, so after a miss they still describe an
  // earlier one.
  if (hit) {
    for (unsigned k = 0; k < 3; ++k) {
      Store32(base, kSegmentHitDirection + 4 * k, Load32(base, dir + 4 * k));
      Store32(base, kSegmentHitViewDirection + 4 * k, Load32(base, view_dir + 4 * k));
    }
  }
  return hit;
}
