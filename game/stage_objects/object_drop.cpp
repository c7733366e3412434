// Letting go of carried objects, hanging loose ones on a model node, and
// giving back what an object holds in its +108 word when it leaves play.
#include <cmath>

#include <rex/logging.h>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "stage_objects/stage_objects.h"
#include "players/record_accessors.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;
using namespace tb::motion_detail;

namespace tb {
namespace {

// An object's linked word has two meanings, chosen by its state bits: an attachment slot while it
// hangs on a model part, a motion record while it is loose. ReattachToParent takes a slot and
// stores the object's place relative to a model node. DropObject trades a slot for the motion
// record waiting in it, gives that record a starting velocity and spin, finds a free spot and
// returns the position to the active list. ReleaseObjectLinks gives back whichever of the two is
// held. The bit and the word have to change together.
auto log() { return rex::GetLogger("objects"); }

constexpr uint32_t kSlotFree = 1;

// A fraction from two draws, in the order the game takes them.
float random_fraction(PPCContext& ctx, uint8_t* base) {
  // The first draw supplies only the lowest bit and the second the bits above it: draws 7 and 5
  // give 2 * 5 + 1 = 11. Swapping the calls would change the results for the same random sequence.
  const uint32_t a = slots::RandomInt.Call(ctx, base);
  const uint32_t b = slots::RandomInt.Call(ctx, base);
  const uint32_t u = 2u * b + (a & 1u);
  return static_cast<float>(u) * ImageFloat(base, kConst36CC);
}

// Three random angles turned into the motion record's spin matrix.
void random_spin(PPCContext& ctx, uint8_t* base, uint32_t motion, uint32_t angles, uint32_t width_at,
                 uint32_t offset_at) {
  const float width = ImageFloat(base, width_at), offset = ImageFloat(base, offset_at);
  // Each angle is fraction * width - offset, so a width of 2 and an offset of 1 turn 0.75 into
  // 0.5. The three angles use up six draws.
  for (unsigned k = 0; k < 3; ++k) StoreF32(base, angles + 4 * k, std::fma(random_fraction(ctx, base), width, -offset));
  slots::MatrixFromEulerAngles.Call(ctx, base, angles, motion + static_cast<uint32_t>(offsetof(MotionRecord, spin)));
}

float holder_yaw(PPCContext& ctx, uint8_t* base, uint32_t holder) {
  // This holds only for a holder that is a character; starting_motion checks that before it calls
  // here.
  const uint32_t character = Load32(base, holder + 8);
  return slots::ModelRootStateValue.Call(ctx, base, Load32(base, character + 28));
}

void starting_motion(PPCContext& ctx, uint8_t* base, uint32_t motion, uint32_t holder, uint32_t angles) {
  auto& b = View<MotionRecord>(base, motion);
  // Modes 2 and 3 throw along the holder's facing and need a character. With another kind of
  // holder they fall through to the last branch, which also serves the remaining modes and draws a
  // random vector.
  const uint32_t mode = b.release_flag.get();
  const bool character = Load8(base, holder) == kThingCharacter;
  if (mode == 2 && character) {
    const float yaw = holder_yaw(ctx, base, holder), speed = ImageFloat(base, kDropSpeed2);
    // A yaw of 0 puts the whole speed on z and none on x.
    b.velocity[0] = speed * std::sin(yaw);
    b.velocity[1] = ImageFloat(base, kDropUp2) * random_fraction(ctx, base);
    b.velocity[2] = speed * std::cos(yaw);
    random_spin(ctx, base, motion, angles, kDropSpinWidth, kConst4558);
  } else if (mode == 3 && character) {
    const float yaw = holder_yaw(ctx, base, holder), speed = ImageFloat(base, kDropSpeed3);
    b.velocity[1] = ImageFloat(base, kConst37D8);
    b.velocity[0] = speed * std::sin(yaw);
    b.velocity[2] = speed * std::cos(yaw);
    random_spin(ctx, base, motion, angles, kDropSpinWidth, kConst4558);
    // DropObject reads this flag afterwards to pick the collision mask, so the starting motion has
    // to be set before its line test.
    b.flags = b.flags.get() | kMotionBandFromMove;
  } else if (mode == 4) {
    // Away from the current player's body.
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    const auto& q = View<PositionRecord>(base, body);
    const auto& h = View<PositionRecord>(base, holder);
    slots::AngleOfVector2.Call(ctx, base, h.x - q.x, h.z - q.z);
    const float angle = static_cast<float>(ctx.f1.f64), s4 = ImageFloat(base, kConst3CA8);
    const float one = ImageFloat(base, kConstAD8);
    const float f1 = random_fraction(ctx, base);
    // One is added to the draws for x and z but not for y. A fraction of 0.5 gives 1.5 times the
    // base speed sideways but only 0.5 times upwards, so the object always gets some push away
    // while the lift can be slight. The three draws are taken in the order x, y, z.
    b.velocity[0] = s4 * (f1 + one) * std::sin(angle);
    const float f2 = random_fraction(ctx, base);
    b.velocity[1] = s4 * f2;
    const float f3 = random_fraction(ctx, base);
    b.velocity[2] = s4 * (f3 + one) * std::cos(angle);
    random_spin(ctx, base, motion, angles, kDropSpinWidth4, kDropSpinOffset4);
  } else {
    slots::RandomVectorInRange.Call(ctx, base, motion + 4,
                                    motion + static_cast<uint32_t>(offsetof(MotionRecord, spin)));
  }
}

// Scratch space in guest memory, since the guest routines are given addresses inside it. The first
// 16 floats are a matrix with its translation in elements 12 to 14, and cell is the floor triangle
// that the line test works on.
struct DropLocals {
  be<float> x[16];
  be<float> angles[4];
  be<uint32_t> cell;
};

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DropObject, uint32_t position) {
  auto& p = View<PositionRecord>(base, position);
  const uint32_t object = p.owner.get(), holder = p.parent.get();
  auto& obj = View<ObjectRecord>(base, object);
  uint32_t state = obj.state;
  if ((state & kObjectOnModelPart) != 0) {
    const uint32_t slot = obj.linked;
    // A slot may keep a motion record for an object that is to fall later. Without one the object
    // stays on its part, does not become loose here, and the test below normally ends the call
    // with 0.
    const uint32_t waiting = View<AttachmentSlot>(base, slot).motion;
    if (waiting != 0) {
      Store32(base, slot, Load32(base, slot) | kSlotFree);
      obj.linked = waiting;
      state = (state & ~kObjectOnModelPart) | kObjectLoose;
      obj.state = state;
    }
  }
  if (holder == 0 || (state & kObjectLoose) == 0) {
    return 0;
  }
  const uint32_t motion = obj.linked;
  auto& b = View<MotionRecord>(base, motion);
  b.flags = b.flags.get() | kMotionDropped;
  // The direct holder is noted before the position is detached from it below.
  b.word136 = holder;
  GuestFrame frame(ctx, sizeof(DropLocals), 10);
  const uint32_t at = frame.locals();
  auto& l = View<DropLocals>(base, at);
  const uint32_t x = at, cell = at + static_cast<uint32_t>(offsetof(DropLocals, cell));
  starting_motion(ctx, base, motion, holder, at + static_cast<uint32_t>(offsetof(DropLocals, angles)));

  uint32_t top = holder;
  while (View<PositionRecord>(base, top).parent.get() != 0) top = View<PositionRecord>(base, top).parent.get();
  auto& t = View<PositionRecord>(base, top);
  // The triangle is copied so that the tests can change it without moving the outermost holder's
  // own.
  l.cell = t.triangle.get();

  const uint32_t model = obj.model;
  // A root without a part matrix is placed as an unseen object.
  const uint32_t root =
      (p.flags & kPositionFlagDrawn) != 0 ? slots::ModelRootMatrix.Call(ctx, base, model) : 0;
  // An object that is not drawn has no usable matrix, so it starts at the outermost holder's place
  // and triangle, upright and at its model's scale.
  if (root == 0) {
    p.triangle = t.triangle.get();
    slots::MatrixIdentity.Call(ctx, base, x);
    slots::MatrixScale3x3.Call(ctx, base, View<ModelRecord>(base, model).scale.get(), x);
    slots::MatrixSetTranslation.Call(ctx, base, top + 12, x);
  } else {
    const uint32_t view_to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
    // The part's matrix is relative to the view, so it is brought into world space before its x
    // and z are tested.
    slots::MatrixMultiply.Call(ctx, base, view_to_world, root, x);
    const uint32_t mask = (b.flags.get() & kMotionBandFromMove) != 0 ? kMotionKindMaskMode3 : kMotionKindMask;
    const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
    const float radius = ImageFloat(base, obj.kind == 4 ? kConstB84 : kConstB88);
    // The outermost holder is switched off during both tests, so that the object is not stopped by
    // the body it comes from. It is switched on again whichever way they end.
    StageObjectsCallsUp().set_position_enabled.Call(ctx, base, top, 0u);
    // The line test runs from the holder to the object and leaves the reached triangle in cell,
    // which the place test then uses, so their order matters. If either fails, the object drops at
    // the holder's x and z but keeps its own height.
    const bool placed = LineTest(ctx, base, cell, t.x, t.z, l.x[12], l.x[14], zero, one, mask) != 0 &&
                        PlaceTest(ctx, base, cell, l.x[12], l.x[14], radius, zero, one, mask) < 0;
    if (placed) {
      p.triangle = l.cell.get();
    } else {
      p.triangle = t.triangle.get();
      l.x[12] = t.x.get();
      l.x[14] = t.z.get();
    }
    StageObjectsCallsUp().set_position_enabled.Call(ctx, base, top, 1u);
    p.depth = -View<Matrix4x4>(base, root).m[3][2];
  }

  StageObjectsCallsUp().detach_position_from_parent.Call(ctx, base, position);
  StageObjectsCallsUp().active_list_append.Call(ctx, base, position);
  StageObjectsCallsUp().set_position_flag4.Call(ctx, base, position);
  p.x = l.x[12].get();
  obj.place[0] = l.x[12];
  p.y = l.x[13].get();
  obj.place[1] = l.x[13];
  p.z = l.x[14].get();
  obj.place[2] = l.x[14];
  const float zero = ImageFloat(base, kConstA80);
  // The place now lives in the position and in the object's place field, so the stored matrix
  // keeps only rotation and scale. ReattachToParent puts the two together again.
  l.x[12] = zero;
  l.x[13] = zero;
  l.x[14] = zero;
  slots::MatrixCopy.Call(ctx, base, x, object + 24);
  slots::ObjectLightColourStep.Call(ctx, base, position, object + 124);
  auto& placed = View<ObjectRecord>(base, object);
  // The colour starts equal to its target, so the object shows the lighting of its new place at
  // once.
  std::memcpy(placed.colour, placed.target_colour, sizeof placed.colour);
  slots::PlaceObject.Call(ctx, base, object);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ReattachToParent, uint32_t position, uint32_t parent, uint32_t model, uint32_t node) {
  // Hanging needs the matrix of the parent's model part, so a parent that is not drawn is refused
  // before a slot is taken.
  if ((View<PositionRecord>(base, parent).flags & kPositionFlagDrawn) == 0) {
    return 0;
  }
  const uint32_t object = View<PositionRecord>(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t slot = slots::TakeAttachmentSlot.Call(ctx, base);
  obj.linked = slot;
  if (slot == 0) {
    return 0;
  }
  const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, model, node, 0u);
  if (part == 0) {
    return 0;
  }
  obj.state |= kObjectOnModelPart;
  StageObjectsCallsUp().update_position_rooms.Call(ctx, base, position);
  StageObjectsCallsUp().active_list_remove.Call(ctx, base, position);
  StageObjectsCallsUp().clear_position_flag4.Call(ctx, base, position);
  const uint32_t own_model = obj.model;
  View<ModelRecord>(base, own_model).parent_model = model;
  View<ModelRecord>(base, own_model).parent_node = node;
  StageObjectsCallsUp().attach_child_position.Call(ctx, base, position, parent);
  GuestFrame frame(ctx, 3 * 64);
  const uint32_t a = frame.locals(), w = a + 64, inverse = a + 128;
  // The object's full world matrix is put together from its rotation and scale at +24 and its
  // place at +88.
  slots::MatrixCopy.Call(ctx, base, object + 24, a);
  slots::MatrixSetTranslation.Call(ctx, base, object + 88, a);
  const uint32_t view_to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
  slots::MatrixMultiply.Call(ctx, base, view_to_world, part, w);
  slots::MatrixInverse.Call(ctx, base, w, inverse);
  // The slot stores the object's matrix relative to the part, so multiplying by the part's matrix
  // later gives back the same place and the object does not jump. Without rotation, a part at x 10
  // and an object at x 13 store an offset of 3.
  slots::MatrixMultiply.Call(ctx, base, inverse, a, slot + 4);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ReleaseObjectLinks, uint32_t position) {
  const uint32_t object = View<PositionRecord>(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  uint32_t state = obj.state;
  const uint32_t held = obj.linked;
  if ((state & kObjectOnModelPart) != 0) {
    if (held != 0) {
      const uint32_t waiting = View<AttachmentSlot>(base, held).motion;
      // A motion record waiting in the slot is reachable only through it, so it is given back
      // before the slot is marked free.
      if (waiting != 0) slots::ReleaseMotionRecord.Call(ctx, base, waiting);
      Store32(base, held, Load32(base, held) | kSlotFree);
    } else {
      log()->debug("OBJ: object on a model part without its slot");
      log()->debug("OBJ: model {}", obj.model_number.get());
      log()->debug("OBJ: position flags 0x{:02X}", View<PositionRecord>(base, position).flags);
      log()->debug("OBJ: object flags 0x{:08X}", obj.exclusion.get());
      log()->debug("OBJ: position word 4 {}", View<PositionRecord>(base, position).respawn_countdown.get());
    }
    state &= ~kObjectOnModelPart;
  } else if ((state & kObjectLoose) != 0) {
    // An empty word holds no record to give back.
    if (held != 0) slots::ReleaseMotionRecord.Call(ctx, base, held);
    state &= ~kObjectLoose;
  } else {
    // With neither bit set the linked word is not this routine's to release and is left as it is.
    return;
  }
  obj.state = state;
  // The word is cleared along with its bit, so a later call cannot give the same slot or record
  // back twice.
  obj.linked = 0;
}
