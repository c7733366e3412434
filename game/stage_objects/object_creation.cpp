// One object-kind set-up record made a live object: its model loaded, its
// place chosen (a pad, a bound pad whose box the model is fitted into, a
// character, or later a carrier), its records created, seated on the floor
// and added to the active list. Also the reset of the world list before a
// stage's set-up.
#include <algorithm>
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "character_models/character_models.h"
#include "world_records/character_record.h"
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "tb_pch/points.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// CreateObjectFromSetup looks up and loads the model, then splits on the record's flags: carried
// by an object, carried by a character, or standing on a pad. The pad path builds a matrix from
// the pad's axes, has the floor point accepted by PlacementGroundLookup, creates the instance,
// lets fit_to_box stretch a model on a bound pad, and only then seats it and adds its position to
// the active list. Size is shared between the matrix rows, which hold the proportions, and the
// instance's scale, which holds the common factor. ResetActiveWorld empties the lists and chains
// all positions as free ones.
constexpr uint8_t kKindItem = 8;
constexpr int32_t kSharedModelA = 333, kSharedModelB = 208;


auto log() { return rex::GetLogger("stage"); }

// The first three floats are zero and the next three are the negated look axis, so the matrix
// carries the pad's orientation but not its place. The place is given later, through the points
// handed to the seating routine. The floats travel in f1 to f9 and must all be set before the
// call.
void look_at_pad(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t pad) {
  const float zero = ImageFloat(base, kConstA80);
  const Point3 up = LoadPoint3(base, pad + 12), look = LoadPoint3(base, pad + 24);
  ctx.f1.f64 = zero;
  ctx.f2.f64 = zero;
  ctx.f3.f64 = zero;
  ctx.f4.f64 = -look.x;
  ctx.f5.f64 = -look.y;
  ctx.f6.f64 = -look.z;
  ctx.f7.f64 = up.x;
  ctx.f8.f64 = up.y;
  ctx.f9.f64 = up.z;
  CallGuest(ctx, base, slots::MatrixLookAtAlt, {out});
}

// The scale is kept in the model instance, so the record's model word must already have been
// filled by a create call.
float instance_scale(const uint8_t* base, uint32_t record) {
  return LoadF32(base, View<ObjectRecord>(base, record).model + 20);
}
void set_instance_scale(PPCContext& ctx, uint8_t* base, uint32_t record, float scale) {
  slots::StoreFloatAt20.Call(ctx, base, View<ObjectRecord>(base, record).model.get(), scale);
}

// Fits the model's box into the bound pad's limits: the rows of the
// placement matrix and the instance's scale.
void fit_to_box(PPCContext& ctx, uint8_t* base, uint32_t record, int32_t index, uint32_t pad, uint32_t box,
                uint32_t matrix) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const uint32_t flags = View<ObjectRecord>(base, record).flags;
  // With swapped axes the model's height is fitted to the pad's look extent and its depth to the
  // up extent, so the sy and sz factors trade places throughout.
  const bool swap = (flags & kObjFlagSwapAxes) != 0;
  const float s = instance_scale(base, record);
  const auto& b = View<ModelBounds>(base, box);
  const float xmin = b.x_min, xmax = b.x_max;
  const float ymin = b.y_min, ymax = b.y_max;
  const float zmin = b.z_min, zmax = b.z_max;
  const auto& bp = View<BoundPad>(base, pad);
  const float side = bp.side_max - bp.side_min;
  const float up = bp.up_max - bp.up_min;
  const float look = bp.look_max - bp.look_min;
  float sx = one, sy = one, sz = one;
  // Bit 0x10 is in all three masks and so asks for a fit on every axis, while 0x20, 0x40 and 0x80
  // each ask for one.
  if ((flags & 0x30) != 0) {
    const float w = xmax - xmin;
    // The width is measured at the instance's present scale: a model 2 wide at scale 0.5 on a pad
    // 3 wide gives 3 / (0.5 * 2) = 3. A flat axis has nothing to divide by and keeps the factor
    // one.
    if (w > zero) sx = side / (s * w);
  }
  if ((flags & 0x50) != 0) {
    const float h = ymax - ymin;
    if (h > zero) (swap ? sz : sy) = (swap ? look : up) / (s * h);
  }
  if ((flags & 0x90) != 0) {
    const float d = zmax - zmin;
    if (d > zero) (swap ? sy : sz) = (swap ? up : look) / (s * d);
  }
  // Both extremes are taken before the factors are changed, and hi stays the divisor below even
  // for a uniform fit. Factors 2, 3 and 4 then all become 2, each row becomes 2 / 4 = 0.5, and the
  // instance's scale becomes s * 4, which together give s * 2, the largest size that stays inside
  // every limit.
  const float lo = std::min({sx, sy, sz}), hi = std::max({sx, sy, sz});
  if ((flags & kObjFlagFitUniform) != 0) {
    sx = sy = sz = lo;
  } else {
    // A flat axis with no fit flag of its own takes the largest factor, so its row comes out as
    // one and does not count as too small below.
    if ((flags & kObjFlagFitX) == 0 && xmax == xmin) sx = hi;
    if ((flags & kObjFlagFitY) == 0 && ymax == ymin) (swap ? sz : sy) = hi;
    if ((flags & kObjFlagFitZ) == 0 && zmax == zmin) (swap ? sy : sz) = hi;
  }
  float rx = one, ry = one, rz = one;
  const float smallest = ImageFloat(base, kConst4074);
  // A zero or non-finite largest factor has no inverse: the fit is degenerate.
  if (hi > zero && std::isfinite(hi)) {
    const float inverse = one / hi;
    rx = sx * inverse;
    ry = sy * inverse;
    rz = sz * inverse;
  }
  // The comparisons are written as "not greater" so that a NaN row also lands here. The rows then
  // fall back to one, which drops the uneven stretch.
  if (!(rx > smallest && ry > smallest && rz > smallest) || !(hi > zero) || !std::isfinite(hi)) {
    log()->warn("Stage set-up: record {} does not fit its pad ({}, {}, {})", index, rx, ry, rz);
    rx = ry = rz = one;
  }
  slots::MatrixScaleRow0.Call(ctx, base, rx, matrix);
  slots::MatrixScaleRow1.Call(ctx, base, ry, matrix);
  slots::MatrixScaleRow2.Call(ctx, base, rz, matrix);
  // The common factor moves into the instance's scale, because the rows were divided by it. The
  // caller multiplies the matrix by that scale afterwards, which brings the full size back.
  if (hi > zero && std::isfinite(hi)) set_instance_scale(ctx, base, record, s * hi);
}

// Used for the two carried cases. The pad path makes its own choice, since there a record that is
// not an item is created from the asset instead.
uint32_t create_instance(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t header) {
  if (View<ObjectRecord>(base, record).kind == kKindItem)
    return slots::CreateObjectInstanceType4.Call(ctx, base, record, header);
  return slots::CreateObjectInstanceFresh.Call(ctx, base, record, header);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CreateObjectFromSetup, uint32_t, uint32_t record, int32_t index) {
  auto& o = View<ObjectRecord>(base, record);
  const int32_t model = o.model_number;
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) {
    log()->warn("Stage set-up: record {} names model {}, which is not in the asset table", index + 1, model);
    return;
  }
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
  // The header is read only after the load, so that it is the loaded model's.
  const uint32_t header = Load32(base, entry);
  SetupIntegerToFloat(o.strength, ImageFloat(base, kConst3D04));
  // This factor is multiplied into the instance's scale on all three paths, each time after the
  // instance exists.
  const float extra = ImageFloat(base, kConst40DC) * static_cast<float>(o.extra_scale.get());
  if (slots::CountPlayers.Call(ctx, base) > 1) {
    const bool shared = (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx,
                                                                            base)) == 2 && model == kSharedModelA) ||
                        (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == 3 && model == kSharedModelB);
    // With more than one player the byte is marked unless the model is 333 in game type 2 or 208
    // in game type 3.
    if (!shared) o.flag_byte |= kObjByteMultiplayer;
  }
  const uint32_t flags = o.flags;
  if ((flags & kObjFlagObjectCarried) != 0) {
    // Nothing is placed here: no pad is looked up, no parent is attached and the active list is
    // left alone.
    if (create_instance(ctx, base, record, header) != 0)
      set_instance_scale(ctx, base, record, instance_scale(base, record) * extra);
    return;
  }
  if ((flags & kObjFlagCharacterCarried) != 0) {
    // On this path the pad field is a character id. The character needs both a position and a
    // model before the object is created and hung on it.
    const int32_t id = o.pad;
    const uint32_t c = StageObjectsCallsUp().find_character_slot_by_id.Call(ctx, base, static_cast<uint32_t>(id));
    if (c == 0 || View<CharacterRecord>(base, c).position == 0 || View<CharacterRecord>(base, c).model == 0) {
      log()->warn("Stage set-up: character {} of record {} is not there", id + 1, index + 1);
      return;
    }
    const uint32_t position = create_instance(ctx, base, record, header);
    if (position == 0) return;
    set_instance_scale(ctx, base, record, instance_scale(base, record) * extra);
    StageObjectsCallsUp().attach_child_position.Call(ctx, base, position,
                                                     View<CharacterRecord>(base, c).position.get());
    return;
  }

  const int32_t pad_number = o.pad;
  const uint32_t pad = PadAddress(base, pad_number);
  if (pad == 0) {
    log()->warn("Stage set-up: record {} names pad {}, which is not in the stage", index + 1, pad_number);
    return;
  }
  const bool bound = pad_number >= kBoundPadBase;
  GuestFrame frame(ctx, 160);
  // These are addresses in guest memory, since the guest routines take pointers. The matrix fills
  // the first 64 bytes and the last word sits at offset 128, inside the 160 bytes of the frame; a
  // new local must fit in the rest.
  const uint32_t matrix = frame.locals(), point = matrix + 64, probe = matrix + 80, triangle = matrix + 96;
  const uint32_t copy_point = matrix + 112, copy_triangle = matrix + 128;
  look_at_pad(ctx, base, matrix, pad);
  if (!bound) {
    StorePoint3(base, point, LoadPoint3(base, pad));
    StorePoint3(base, probe, LoadPoint3(base, pad));
    Store32(base, triangle, View<StagePad>(base, pad).floor);
  } else {
    const float half = ImageFloat(base, kImageHalf);
    const Point3 up = LoadPoint3(base, pad + 12);
    // Lower limit minus upper limit, so the value is negative for an ordinary box. It moves the
    // probe from the box's centre down to its bottom: with limits -10 and 30 the centre lies at 10
    // along the up axis, and half of -40 brings it to -10.
    const float height = View<BoundPad>(base, pad).up_min - View<BoundPad>(base, pad).up_max;
    slots::BoundPadCentre.Call(ctx, base, pad, probe);
    Point3 c = LoadPoint3(base, probe);
    // This flag keeps the floor point at the pad's own point; otherwise the centre of the box is
    // tried. The probe is taken from the centre in both cases.
    if ((o.exclusion & kObjExclPadPoint) != 0) {
      StorePoint3(base, point, LoadPoint3(base, pad));
      Store32(base, triangle, View<StagePad>(base, pad).floor);
    } else {
      StorePoint3(base, point, c);
      Store32(base, triangle, View<StagePad>(base, pad).floor);
      const Point3 from = LoadPoint3(base, pad);
      // The walk starts on the pad's floor triangle and updates that word on its way to the
      // centre. When it fails, the point and the triangle are both put back, since one without the
      // other would name a place on the wrong tile.
      if (slots::CollisionWalkTilesPlain.Call(ctx, base, triangle, from.x, from.z, c.x, c.z) == 0) {
        StorePoint3(base, point, from);
        Store32(base, triangle, View<StagePad>(base, pad).floor);
        if ((flags & (kObjFlagSwapAxes | kObjFlagQuietOffFloor)) == 0)
          log()->warn("Stage set-up: the centre of record {}'s pad is off the floor", index + 1);
      }
    }
    c = {c.x + half * height * up.x, c.y + half * height * up.y, c.z + half * height * up.z};
    StorePoint3(base, probe, c);
  }
  // The height passed is the same constant that the lookup compares it with, so its disc test is
  // not run and only a missing triangle refuses the placement. Asking before the instance is
  // created means that a refusal uses up no position.
  if (slots::PlacementGroundLookup.Call(ctx, base, point, Load32(base, triangle), 0u, copy_point, copy_triangle,
                                       ImageFloat(base, kConstA80)) == 0) {
    log()->warn("Stage set-up: record {} has no floor under it", index + 1);
    return;
  }
  const uint32_t position = kKindItem == o.kind
                                ? slots::CreateObjectInstanceType4.Call(ctx, base, record, header)
                                : slots::CreateObjectInstanceFromAsset.Call(ctx, base, record);
  if (position == 0) {
    log()->warn("Stage set-up: no position left for record {}", index + 1);
    return;
  }
  if (bound) {
    // The box is asked from the record's model, so this has to follow the creation. A model
    // without a box keeps the pad's plain orientation and its own scale.
    if (const uint32_t box = slots::ObjectModelQuery.Call(ctx, base, record); box != 0)
      fit_to_box(ctx, base, record, index, pad, box, matrix);
  }
  set_instance_scale(ctx, base, record, instance_scale(base, record) * extra);
  // The matrix takes the instance's scale only after the fit and the extra factor have both gone
  // into it. Earlier, the seating would work with the wrong size.
  slots::MatrixScale3x3.Call(ctx, base, instance_scale(base, record), matrix);
  CallGuest(ctx, base, (flags & kObjFlagSwapAxes) != 0 ? slots::SeatObjectAlongZ : slots::SeatObjectAlongY,
            {record, copy_point, matrix, Load32(base, copy_triangle), probe});
  slots::PlaceObject.Call(ctx, base, record);
  StageObjectsCallsUp().active_list_append.Call(ctx, base, position);
  StageObjectsCallsUp().set_position_flag4.Call(ctx, base, position);
}

// Position 3 is unread.
TB_GUEST_SIGNED_FUNCTION(PlacementGroundLookup, uint32_t point, uint32_t triangle, uint32_t, uint32_t out_point,
                         uint32_t out_triangle, float height) {
  const float zero = ImageFloat(base, kConstA80);
  // The outputs are filled before any check, so the caller finds the unchanged point and triangle
  // there even when 0 is returned.
  StorePoint3(base, out_point, LoadPoint3(base, point));
  Store32(base, out_triangle, triangle);
  if (triangle == 0) {
    log()->warn("Stage set-up: a placement has no floor triangle");
    return 0;
  }
  if (height > zero) {
    const auto& at = View<Vec3>(base, out_point);
    // A result of 0 or more counts as an obstruction, and a negative one means the disc is free.
    if (static_cast<int32_t>(slots::CollisionDiscTest.Call(ctx, base, out_triangle, static_cast<float>(at.x),
                                                           static_cast<float>(at.z), height, zero,
                                                           ImageFloat(base, kConstAD8), 31u)) >= 0) {
      log()->warn("Stage set-up: a placement is obstructed");
      return 0;
    }
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(BoundPadCentre, uint32_t pad, uint32_t out) {
  const Point3 up = LoadPoint3(base, pad + 12), look = LoadPoint3(base, pad + 24);
  // The side axis is up cross look: up (0, 1, 0) and look (0, 0, 1) give (1, 0, 0). It is brought
  // to unit length because the side limits are distances along it; up and look are used as they
  // come.
  Point3 side{up.y * look.z - up.z * look.y, up.z * look.x - up.x * look.z, up.x * look.y - up.y * look.x};
  const float length = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
  // Parallel axes give no side axis; the side limits then add nothing.
  const float k = length > 0.0f ? ImageFloat(base, kConstAD8) / length : 0.0f;
  side = {side.x * k, side.y * k, side.z * k};
  const float half = ImageFloat(base, kImageHalf);
  const auto& bp = View<BoundPad>(base, pad);
  // Each sum is halved below, which gives the middle of the limits on that axis: -10 and 30 move
  // the centre by 10.
  const float u = bp.up_min + bp.up_max;
  const float l = bp.look_min + bp.look_max;
  const float s = bp.side_min + bp.side_max;
  const Point3 p = LoadPoint3(base, pad);
  StorePoint3(base, out,
            {p.x + half * (u * up.x + l * look.x + s * side.x), p.y + half * (u * up.y + l * look.y + s * side.y),
             p.z + half * (u * up.z + l * look.z + s * side.z)});
}

TB_GUEST_SIGNED_FUNCTION(ResetActiveWorld) {
  Store32(base, kActiveHeadWord, 0);
  Store32(base, kActiveTailWord, 0);
  StoreF32(base, kWorldFactor, ImageFloat(base, kConstAD8));
  Store32(base, kGatheredPositions, 0);
  Store32(base, kGatheredCount, 0);
  // An end equal to the start is the empty state of the gathered list.
  Store32(base, kGatheredEnd, kGatheredPositions);
  Store32(base, kFreePositionsWord, kPositionPool);
  // The free positions are chained through their previous field: the first points to the second
  // and so on, and the last holds 0 to end the chain. The other fields keep what they held.
  for (uint32_t i = 0; i < kPositionCount; ++i)
    View<PositionRecord>(base, PositionAddress(static_cast<int32_t>(i))).previous =
        i + 1 < kPositionCount ? PositionAddress(static_cast<int32_t>(i + 1)) : 0;
  StageObjectsCallsUp().allocate_room_tables.Call(ctx, base);
}
