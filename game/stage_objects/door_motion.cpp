// Door rings in motion: one tick of the whole ring with the undo of a move
// that runs into another thing, the door's world matrix from its type and
// open amount, and its collision footprint and heights.
#include "stage_objects/active_object_calls.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// Image constants of the door shapes.
constexpr uint32_t kDoorAngleFactor = kUnplacedBase + 0xD000;   // open amount -> radians
constexpr uint32_t kDoorZRowFactor = kUnplacedBase + 0xD004;
constexpr uint32_t kDoorMargin = kUnplacedBase + 0xD008;
constexpr uint32_t kDoorCollapseFactor = kUnplacedBase + 0xD00C;
constexpr uint32_t kDoorCollapseHeight = kUnplacedBase + 0xD010;
constexpr uint32_t kDoorType8Drop = kUnplacedBase + 0xD014;

// Moves the hinge to the pad's side_max edge and turns the swing the other way. Door requests test
// the same bit of the object flags under the name kSwingBit.
constexpr uint32_t kHingeFar = 0x20000000u;
constexpr uint32_t kKeepColour = 0x400u;
// Bits of door_flags, not of the object flags: the first adds the margin above and below, the
// second shortens the bounds with the open amount, the third scales the matrix's third row.
constexpr uint16_t kWidenExtent = 0x0001, kShrinkFootprint = 0x0004, kScaleZRow = 0x0008;

// The door, then the rest of its ring.
template <typename F>
void for_each_in_ring(const uint8_t* base, uint32_t door, F&& f) {
  f(door);
  ForEachDoorPartner(base, door, f);
}

// Follows model, header, first node, its first child and that child's data. A zero at one link
// makes the later ones zero too, so a caller needs one test of the result.
uint32_t bounds_node_data(const uint8_t* base, uint32_t door) {
  const uint32_t model = View<ObjectRecord>(base, door).model;
  const uint32_t header = model != 0 ? View<ModelRecord>(base, model).header.get() : 0;
  const uint32_t first = header != 0 ? Load32(base, header) : 0;
  const uint32_t bounds = first != 0 ? View<ModelNode>(base, first).first_child.get() : 0;
  return bounds != 0 ? View<ModelNode>(base, bounds).data.get() : 0;
}

// Multiplies a translation by v into out. The scratch area needs 76 bytes: the matrix takes the
// first 64 and the vector sits behind it. Whatever matrix scratch held before is lost.
void translate_by(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t scratch, const float v[3]) {
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, scratch + 64 + 4 * k, v[k]);
  slots::MatrixTranslation.Call(ctx, base, scratch + 64, scratch);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, scratch, out);
}

}  // namespace
}  // namespace tb

// Reads the door's open amount and leaves the record alone, so the stored matrix stays the shut,
// untranslated one and each call starts again from it. Types 5 and 9 swing, 6 and 7 stay in place,
// the others slide.
TB_GUEST_SIGNED_FUNCTION(ObjectMatrixBuild, uint32_t door, uint32_t out) {
  const auto& d = View<DoorRecord>(base, door);
  const float open = d.open;
  const uint16_t type = d.type;
  const uint32_t flags = d.object.flags;
  slots::MatrixCopy.Call(ctx, base, door + kObjMatrix, out);
  if (type == 5 || type == 9) {
    GuestFrame frame(ctx, 96, 8);
    const uint32_t scratch = frame.locals();
    const uint32_t pad = BoundPadByIndex(base, d.object.pad);
    float h[3], to_door[3];
    // With the hinge on the door's own place, to_door below becomes zero and the door turns about
    // itself.
    for (uint32_t k = 0; k < 3; ++k) h[k] = d.object.place[k];
    // A pad index outside the stage's table swings the door about its own place.
    if (pad != 0) {
      const auto& bp = View<BoundPad>(base, pad);
      const float w = (type == 9 || (flags & kHingeFar) != 0) ? bp.side_max : bp.side_min;
      const float along = bp.up_min;
      float a[3], b[3];
      for (uint32_t k = 0; k < 3; ++k) a[k] = bp.pad.front[k], b[k] = bp.pad.facing[k];
      // The pad's side axis is front x facing. With front (0,1,0) and facing (0,0,1) it is
      // (1,0,0), so a side value of -50 puts the hinge 50 units towards negative x from the pad's
      // position.
      const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      for (uint32_t k = 0; k < 3; ++k) h[k] = bp.pad.position[k] + a[k] * along + n[k] * w;
    }
    // Three steps in a fixed order: move the door so that the hinge lies at the origin, turn it,
    // move it back by h. As to_door + h is the door's place, a zero angle leaves the door exactly
    // there; another order would swing it about the wrong point.
    for (uint32_t k = 0; k < 3; ++k) to_door[k] = d.object.place[k] - h[k];
    translate_by(ctx, base, out, scratch, to_door);
    if (Load32(base, kDoorAngleFactor) == 0)
      NoteUnplacedZero(kDoorAngleFactor, "kDoorAngleFactor",
                       "swinging doors are drawn shut at every open amount: they still open to pass");
    float angle = open * ImageFloat(base, kDoorAngleFactor);
    // A full turn minus the angle is the same rotation as the negative angle: 1.5 radians becomes
    // about 4.78, which swings the door 1.5 radians the other way. At open 0 it is a whole turn,
    // so the door still looks shut.
    if ((flags & kHingeFar) != 0) angle = ImageFloat(base, kFullTurnRadians) - angle;
    (type == 5 ? slots::MatrixRotationY : slots::MatrixRotationZ).Call(ctx, base, angle, scratch);
    slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, scratch, out);
    translate_by(ctx, base, out, scratch, h);
  } else if (type == 6 || type == 7) {
    // The open amount plays no part in the matrix of these two types; it shows in their height in
    // ObjectFrameGeometry.
    slots::MatrixSetTranslation.Call(ctx, base, door + kObjPlace, out);
  } else {
    GuestFrame frame(ctx, 16, 8);
    const uint32_t at = frame.locals();
    // The slide vector is the travel for an open amount of 1. With a slide of (0,-200,0) and open
    // 0.5 the door sits 100 units below its place.
    for (uint32_t k = 0; k < 3; ++k)
      StoreF32(base, at + 4 * k, d.object.place[k] + d.slide[k] * open);
    slots::MatrixSetTranslation.Call(ctx, base, at, out);
  }
  if ((d.door_flags & kScaleZRow) != 0) {
    if (Load32(base, kDoorZRowFactor) == 0)
      NoteUnplacedZero(kDoorZRowFactor, "kDoorZRowFactor", "the doors that scale their depth are drawn flat");
    slots::MatrixScaleRow2.Call(ctx, base, ImageFloat(base, kDoorZRowFactor), out);
  }
}

// Rebuilds the door's bounds, footprint, bottom and top from its current open amount. It has to
// run after each change of that amount, or collision keeps the old shape.
TB_GUEST_SIGNED_FUNCTION(ObjectFrameGeometry, uint32_t door) {
  auto& d = View<DoorRecord>(base, door);
  const uint32_t data = bounds_node_data(base, door);
  const uint32_t block = d.object.outline;
  // A door without its bounds node or collision block has no shape to keep.
  if (data == 0 || block == 0) return;
  const float open = d.open;
  const uint16_t type = d.type, dflags = d.door_flags;
  // The copy is taken afresh from the model on each call, so the shortening below works from the
  // full box and does not add up from tick to tick.
  for (uint32_t k = 0; k < 7; ++k) Store32(base, door + kDoorBoundsCopy + 4 * k, Load32(base, data + 4 * k));
  if ((dflags & kShrinkFootprint) != 0) {
    if (type == 4) {
      const auto& box = View<ModelBounds>(base, data);
      const float ymin = box.y_min, ymax = box.y_max;
      // Pulls the upper y end down to the lower one: with y from 0 to 100 and open 0.25 it becomes
      // 75.
      d.bounds[3] = ymax + (ymin - ymax) * open;
    } else {
      const auto& box = View<ModelBounds>(base, data);
      const float xmin = box.x_min, xmax = box.x_max;
      // Pulls the lower x end up to the upper one: with x from 0 to 200 and open 0.25 it becomes
      // 50.
      d.bounds[0] = xmin + (xmax - xmin) * open;
    }
  }
  // From pass_amount on, the footprint's point count is zero and the door can be passed. The early
  // return leaves the old bottom and top in the block.
  if (!(open < d.pass_amount)) {
    Store32(base, block, 0);
    return;
  }
  GuestFrame frame(ctx, 64, 9);
  const uint32_t m = frame.locals();
  slots::ObjectMatrixBuild.Call(ctx, base, door, m);
  // The six extents go in floating-point registers 1 to 6. The six zeros in the call hold the
  // integer places those floats use up, so the matrix and the point array come seventh and eighth
  // and the block, whose first word is the count, goes on the stack as the ninth.
  for (uint32_t k = 0; k < 6; ++k) ctx.fpr(1 + k).f64 = d.bounds[k];
  SetStackArgument(base, ctx, 9, block);
  CallGuest(ctx, base, slots::ObjectGeometryMath, {0, 0, 0, 0, 0, 0, m, block + 4});
  // door_y is the fixed height of the door's place, while ty comes from the matrix just built and
  // follows a sliding door. Types 4 and 8 take their bottom from door_y, so it does not follow the
  // slide.
  const float door_y = d.object.place[1], ty = View<Matrix4x4>(base, m).m[3][1];
  const float margin = ImageFloat(base, kDoorMargin);
  UnplacedDataMissing(base, kDoorMargin, 16, "kDoorMargin, kDoorCollapseFactor, kDoorCollapseHeight, kDoorType8Drop",
                      "doors keep no margin to their extents, and the collapsing kinds lose their height once open "
                      "at all");
  const float low = static_cast<float>(slots::BoxMinY.Call(ctx, base, door + kDoorBoundsCopy, m));
  float bottom;
  if (type == 4) {
    bottom = door_y + low;
  } else if (type == 8) {
    bottom = door_y - ImageFloat(base, kDoorType8Drop);
  } else {
    bottom = ty + low;
    if ((dflags & kWidenExtent) != 0) bottom = bottom - margin;
  }
  float top;
  // Once open beyond this share of full_open, types 6 and 7 keep a fixed height above their bottom
  // instead of the height of their box.
  if ((type == 6 || type == 7) && open > d.full_open * ImageFloat(base, kDoorCollapseFactor)) {
    top = bottom + ImageFloat(base, kDoorCollapseHeight);
  } else if (type == 8) {
    top = door_y + margin;
  } else {
    top = ty + static_cast<float>(slots::BoxMaxY.Call(ctx, base, door + kDoorBoundsCopy, m));
    if ((dflags & kWidenExtent) != 0) top = top + margin;
  }
  auto& outline = View<ObjectOutline>(base, block);
  outline.bottom = bottom;
  outline.top = top;
}

// Runs in three passes over the ring: move every door, test the moved doors for contact, then keep
// or undo the result. The passes can't be merged, because the outcome for the first door depends
// on the contact of the last.
TB_GUEST_SIGNED_FUNCTION(DoorGroupStep, uint32_t door) {
  const float zero = ImageFloat(base, kConstA80);
  bool moved = false;
  for_each_in_ring(base, door, [&](uint32_t d) {
    auto& r = View<DoorRecord>(base, d);
    // Until the last pass group_stamp holds the open amount from before the move, not a time. It
    // has to be saved before DoorMotionStep overwrites the amount.
    std::memcpy(&r.group_stamp, &r.open, sizeof r.open);  // the open amount's bits
    if (slots::DoorMotionStep.Call(ctx, base, d) != 0) moved = true;
  });
  bool ok = true;
  if (moved) {
    for_each_in_ring(base, door, [&](uint32_t d) {
      // After the first failed contact the remaining doors are skipped. Their shapes are not
      // brought up to date here, but the undo below rebuilds every door of the ring.
      if (!ok) return;
      slots::ObjectFrameGeometry.Call(ctx, base, d);
      ok = slots::ActiveObjectContactStep.Call(ctx, base,
                                               static_cast<uint32_t>(View<DoorRecord>(base, d).object.position)) != 0;
    });
  }
  const uint32_t now = Load32(base, kGameTime);
  for_each_in_ring(base, door, [&](uint32_t d) {
    auto& r = View<DoorRecord>(base, d);
    if (moved && !ok) {
      // The whole ring goes back, also the doors whose own move was free.
      std::memcpy(&r.open, &r.group_stamp, sizeof r.open);
      // The state is left as it was, so a blocked door tries again on the next tick, starting from
      // rest. A door that went from 0.40 to 0.43 into something stands at 0.40 again.
      r.speed = zero;
      slots::ObjectFrameGeometry.Call(ctx, base, d);
    } else if (moved) {
      const uint8_t state = r.state;
      const float open = r.open;
      // Fully open: the door goes to rest and opened_at takes the game time. The test relies on
      // DoorMotionStep having clamped the amount to full_open.
      if (state == 1 && !(open < r.full_open)) {
        r.speed = zero;
        r.state = 0;
        r.opened_at = static_cast<int32_t>(now);
        StageObjectsCallsUp().object_state_release_step.Call(ctx, base, d);
      } else if (state == 2 && !(open > zero)) {
        r.speed = zero;
        r.state = 0;
        r.opened_at = 0;
        slots::DoorClosedSound.Call(ctx, base, d);
        // The portal closes here, when the door is fully shut, and not when closing begins, so the
        // room behind stays visible through the narrowing gap. A negative number means the door
        // has no portal.
        const int32_t room = r.portal;
        if (room >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(room), 0u);
      }
      if ((r.object.flags & kKeepColour) == 0) {
        slots::PositionLightColour.Call(ctx, base, static_cast<uint32_t>(r.object.position), d + kObjTargetColour);
        // Halves the three colour channels, so 201 becomes 100; the fourth byte is left alone.
        for (uint32_t k = 0; k < 3; ++k) r.object.target_colour[k] = r.object.target_colour[k] >> 1;
      }
    }
    // Has to come last, since the undo above still reads the old open amount from this field.
    // Doors that did not move get the time as well.
    r.group_stamp = now;
  });
}
