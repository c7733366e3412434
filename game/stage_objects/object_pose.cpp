// An object's pose (matrix, place, floor triangle) and its seating: the
// origin moved so that a face of the model's box rests on a target point,
// on the floor or on top of another object. Also the light colour that a
// placed thing takes from the floor under it.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "rex/logging.h"
#include "tb_pch/points.h"
#include "stage_objects/query_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace {

// Puts an object into the world: seating works out where its origin must lie for a face of its box
// to touch a target point, walks the collision tiles from a reference point to find the triangle
// there, and sets the pose. Setting the pose copies matrix, place and triangle into the object and
// its position record and takes the light colour from the floor. Both seating routines end by
// rebuilding the outline, which is made from the stored matrix and place and so must come last.
// The object search serves the seating that may rest one object on another.
constexpr uint32_t kTurnAndSeatByTop = 0x4, kSeatExactly = 0x8;
constexpr uint32_t kNoColourRefresh = 0x400;
constexpr uint32_t kSeatedOnObject = 0x8000;

// g - k * m, rounded once.
float fused_sub(float g, float k, float m) { return static_cast<float>(std::fma(-k, m, g)); }

uint32_t model_box(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return slots::ObjectModelQuery.Call(ctx, base, object);
}

void pose(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t point, uint32_t matrix, uint32_t triangle) {
  slots::SetObjectPose.Call(ctx, base, object, point, matrix, triangle);
}

// Walks from the reference point to the seated point and poses the object;
// returns false when the walk could not be made.
bool walk_and_pose(PPCContext& ctx, uint8_t* base, uint32_t object, Point3 r, Point3 s, uint32_t t, uint32_t matrix,
                   uint32_t word, uint32_t seated) {
  // An object with this exclusion bit is refused before anything is stored, which sends the caller
  // to its fallback.
  auto& obj = View<ObjectRecord>(base, object);
  if ((obj.exclusion & kObjExclPadPoint) != 0) return false;
  // The word carries the start triangle into the walk and the end triangle out of it, so it is
  // read again only after the walk succeeds.
  Store32(base, word, t);
  if (slots::CollisionWalkTilesPlain.Call(ctx, base, word, r.x, r.z, s.x, s.z) == 0) return false;
  StorePoint3(base, seated, s);
  pose(ctx, base, object, seated, matrix, Load32(base, word));
  return true;
}

}  // namespace

// The object's own matrix and place are set in any case; the triangle and the colours only when it
// has a position record.
TB_GUEST_SIGNED_FUNCTION(SetObjectPose, uint32_t object, uint32_t point, uint32_t matrix, uint32_t triangle) {
  auto& obj = View<ObjectRecord>(base, object);
  slots::MatrixCopy.Call(ctx, base, matrix, object + kObjMatrix);
  const uint32_t position = obj.position;
  auto& pos = View<PositionRecord>(base, position);
  const Point3 p = LoadPoint3(base, point);
  StorePoint3(base, object + kObjPlace, p);
  if (position == 0) return;  // not in play: only the object's own fields
  StorePoint3(base, position + kPositionPoint, p);
  // Must precede the colour call, which reads the triangle from the record.
  pos.triangle = triangle;
  if ((obj.flags & kNoColourRefresh) == 0) {
    slots::PositionLightColour.Call(ctx, base, position, object + kObjTargetColour);
    // A second halving, on top of the one in PositionLightColour; the fourth byte is left alone.
    for (uint32_t k = 0; k < 3; ++k) obj.target_colour[k] >>= 1;
  }
  // Copied at once, so a newly posed object does not fade. With kNoColourRefresh set it takes the
  // target colour it already had.
  for (uint32_t k = 0; k < 4; ++k) obj.colour[k] = obj.target_colour[k];
}

TB_GUEST_SIGNED_FUNCTION(SeatObjectAlongY, uint32_t object, uint32_t ref, uint32_t matrix, uint32_t t,
                         uint32_t target) {
  auto& obj = View<ObjectRecord>(base, object);
  GuestFrame frame(ctx, 160);
  const uint32_t m = frame.locals(), word = m + 64, seated = m + 80, outline = m + 96;
  // A view of the second row of m, filled only by the matrix calls below; nothing may read it
  // before them.
  const auto& up = View<Matrix4x4>(base, m).m[1];
  const uint32_t box = model_box(ctx, base, object);
  const Point3 r = LoadPoint3(base, ref), g = LoadPoint3(base, target);
  if (box == 0) {
    // Without a box there is no face to seat: the object stands at the reference point.
    rex::GetLogger("stage")->warn("Stage objects: a seated object has no box in its model");
    pose(ctx, base, object, ref, matrix, t);
    slots::ObjectMatrixStep.Call(ctx, base, object);
    return;
  }
  const float ymin = View<ModelBounds>(base, box).y_min, ymax = View<ModelBounds>(base, box).y_max;
  const uint32_t flags = obj.flags;
  Point3 s;
  if ((flags & kTurnAndSeatByTop) != 0) {
    slots::MatrixRotationZ.Call(ctx, base, ImageFloat(base, kHalfTurn), m);
    slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, matrix, m);
    // Subtracting the face's offset along the up row puts that face on the target. With an up row
    // of (0,-1,0), y_max 30 and a target height of 100 the origin goes to 130, and the top face
    // lies at 130 - 30 = 100.
    s = {fused_sub(g.x, ymax, up[0]), fused_sub(g.y, ymax, up[1]), fused_sub(g.z, ymax, up[2])};
  } else {
    slots::MatrixCopy.Call(ctx, base, matrix, m);
    if ((flags & kSeatExactly) != 0) {
      // The same for the bottom face: y_min -20, an upright row and a target height of 100 put the
      // origin at 120.
      s = {fused_sub(g.x, ymin, up[0]), fused_sub(g.y, ymin, up[1]), fused_sub(g.z, ymin, up[2])};
    } else {
      // In this mode only x and z come from the target. The height comes from the floor under the
      // reference point, or from the constant when there is no triangle.
      float floor = ImageFloat(base, kConstA80);
      if (t != 0) {
        slots::TileFloorHeight.Call(ctx, base, t, r.x, r.z);
        // The height comes back in f1 and has to be taken before another call uses the register.
        floor = static_cast<float>(ctx.f1.f64);
      }
      const float t4 = up[0], t5 = up[1], t6 = up[2];
      s.x = fused_sub(g.x, ymin, t4);
      s.z = fused_sub(g.z, ymin, t6);
      const float lift = ImageFloat(base, kConst30B4);
      const uint32_t other =
          t != 0 ? slots::FindObjectAtPoint.Call(ctx, base, ref, TileRoomByte(base, t)) : 0;
      bool on_other = false;
      if (other != 0 && View<ObjectRecord>(base, other).position != 0) {
        WorldGeometryCallsUp().position_collision_data.Call(
            ctx, base, static_cast<uint32_t>(View<ObjectRecord>(base, other).position), outline, outline + 4,
            outline + 8, outline + 12);
        const auto& answer = View<CollisionAnswer>(base, outline);
        const float top = answer.top, bottom = answer.bottom;
        // How high the object's top would reach if it stood on the floor, lift included.
        const float resting = static_cast<float>(floor + static_cast<float>(ymax - ymin) * t5) + lift;
        if (top > floor && bottom > resting) {
          // Rests the bottom face on the other object's top, without the lift that the floor case
          // adds: top 50, y_min -20 and t5 1 give 70.
          s.y = static_cast<float>(top - ymin * t5);
          obj.state |= kSeatedOnObject;
          on_other = true;
        }
      }
      if (!on_other) s.y = lift + static_cast<float>(floor - ymin * t5);
    }
  }
  if (!walk_and_pose(ctx, base, object, r, s, t, m, word, seated)) {
    // The fallback keeps the turned matrix but stays at the reference point and its triangle.
    // Where the seated point is still wanted, it is stored after the pose, which would overwrite
    // it, and only in the object; the position record keeps the reference point.
    pose(ctx, base, object, ref, m, t);
    if ((obj.exclusion & kObjExclPadPoint) != 0 || (flags & kObjFlagQuietOffFloor) != 0)
      StorePoint3(base, object + kObjPlace, s);
    else
      rex::GetLogger("stage")->warn("Stage objects: a seated point is off the floor; the object stays put");
  }
  slots::ObjectMatrixStep.Call(ctx, base, object);
}

// Seats by the box's z_min face instead. Two fixed turns are combined with the given matrix first,
// and the offset runs along the third row of the result. If the walk fails, the object's place
// takes the seated point whatever its flags say.
TB_GUEST_FUNCTION(SeatObjectAlongZ) {
  const uint32_t object = ctx.r3.u32, ref = ctx.r4.u32, matrix = ctx.r5.u32, t = ctx.r6.u32, target = ctx.r7.u32;
  GuestFrame frame(ctx, 224);
  const uint32_t m = frame.locals(), turn = m + 64, word = m + 128, seated = m + 144;
  const uint32_t box = model_box(ctx, base, object);
  if (box == 0) {
    rex::GetLogger("stage")->warn("Stage objects: a seated object has no box in its model");
    pose(ctx, base, object, ref, matrix, t);
    slots::ObjectMatrixStep.Call(ctx, base, object);
    return;
  }
  const float zmin = View<ModelBounds>(base, box).z_min;
  slots::MatrixRotationX.Call(ctx, base, ImageFloat(base, kThreeQuarterTurn), m);
  slots::MatrixRotationY.Call(ctx, base, ImageFloat(base, kHalfTurn), turn);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, turn, m);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, matrix, m);
  const Point3 r = LoadPoint3(base, ref), g = LoadPoint3(base, target);
  const auto& ahead = View<Matrix4x4>(base, m).m[2];
  const Point3 s{fused_sub(g.x, zmin, ahead[0]), fused_sub(g.y, zmin, ahead[1]), fused_sub(g.z, zmin, ahead[2])};
  if (!walk_and_pose(ctx, base, object, r, s, t, m, word, seated)) {
    pose(ctx, base, object, ref, m, t);
    StorePoint3(base, object + kObjPlace, s);
  }
  slots::ObjectMatrixStep.Call(ctx, base, object);
}

// Returns the owner of the first object from the tail whose outline passes the scan for the point,
// or 0. Only objects on a triangle in the given room are tried; the triangle is checked for 0
// before its room is read.
TB_GUEST_SIGNED_FUNCTION(FindObjectAtPoint, uint32_t point, uint8_t room) {
  GuestFrame frame(ctx, 16);
  const uint32_t out = frame.locals();
  uint32_t found = 0;
  // The list is walked from the tail; a damaged chain ends after the pool's size.
  uint32_t p = DrawCallsUp().active_list_tail.Call(ctx, base);
  for (uint32_t n = 0; p != 0 && n < kPositionCount; p = View<PositionRecord>(base, p).previous, ++n) {
    const uint32_t triangle = View<PositionRecord>(base, p).triangle;
    if (Load8(base, p) != kThingObject || triangle == 0 || TileRoomByte(base, triangle) != room) continue;
    WorldGeometryCallsUp().position_collision_data_full.Call(ctx, base, p, out, out + 4);
    const auto& answer = View<CollisionAnswer>(base, out);
    if (slots::PositionRangeScan.Call(ctx, base, point, static_cast<uint32_t>(answer.outline),
                                      static_cast<uint32_t>(answer.count.get())) != 0) {
      found = View<PositionRecord>(base, p).owner;
      break;
    }
  }
  return found;
}

TB_GUEST_SIGNED_FUNCTION(PositionLightColour, uint32_t position, uint32_t c) {
  auto& pos = View<PositionRecord>(base, position);
  const uint32_t triangle = pos.triangle;
  if (triangle == 0) {
    // Off any floor: no colour to take, full light.
    for (uint32_t k = 0; k < 4; ++k) Store8(base, c + k, 0);
    return;
  }
  slots::TileColour.Call(ctx, base, triangle, 0u, 0u, c);
  auto& rgba = View<LightColour>(base, c).parts;
  // Copies, because the bytes at c are overwritten below while the old values are still needed.
  uint32_t v[3] = {rgba[0], rgba[1], rgba[2]};
  // The weights add up to 256, so white gives 255 and the result stays within a byte. For 200,
  // 100, 50 it is 126; the fourth byte grows as the floor gets darker.
  const uint32_t lum = (79 * v[0] + 156 * v[1] + 21 * v[2]) >> 8;
  const float dark = ImageFloat(base, kConst3258) * static_cast<float>(255 - static_cast<int32_t>(lum));
  rgba[3] = static_cast<uint8_t>(static_cast<int32_t>(dark));
  // Sorts the three channel indexes by value; on a tie between the first two, red counts as the
  // higher.
  uint32_t hi = v[0] >= v[1] ? 0 : 1, lo = 1 - hi, mid;
  if (v[2] > v[hi]) {
    mid = hi;
    hi = 2;
  } else if (v[2] > v[lo]) {
    mid = 2;
  } else {
    mid = lo;
    lo = 2;
  }
  const uint32_t max = v[hi], middle = v[mid], min = v[lo];
  // Takes the grey part out and keeps the order of the channels: 200, 100, 50 become 150, 75, 0,
  // and 75, 37, 0 after the halving below. An even grey ends as 0, 0, 0. The test guards the
  // division; with a maximum of 0 the bytes are already 0.
  if (max != 0) {
    Store8(base, c + lo, 0);
    Store8(base, c + mid, static_cast<uint8_t>(middle * (max - min) / max));
    Store8(base, c + hi, static_cast<uint8_t>(max - min));
  }
  for (uint32_t k = 0; k < 3; ++k) Store8(base, c + k, Load8(base, c + k) >> 1);
}

// Works out a colour into c with the same second halving as SetObjectPose: 200, 100, 50 end as 37,
// 18, 0. An owner with kNoColourRefresh leaves c untouched; a position without an owner is still
// coloured.
TB_GUEST_SIGNED_FUNCTION(ObjectLightColourStep, uint32_t position, uint32_t c) {
  auto& pos = View<PositionRecord>(base, position);
  const uint32_t owner = pos.owner;
  auto& own = View<ObjectRecord>(base, owner);
  if (owner != 0 && (own.flags & kNoColourRefresh) != 0) return;
  slots::PositionLightColour.Call(ctx, base, position, c);
  for (uint32_t k = 0; k < 3; ++k) Store8(base, c + k, Load8(base, c + k) >> 1);
}
