// The frame step of one object of the world list: removal, deferring of
// objects in motion, the motion itself in the object's owning pass, the kind
// steps, the drawing decision with the part matrices of the current view,
// the landing damage and the walk's result code.
#include <array>

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/record_accessors.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// Takes one object through its frame step and returns 1 when it was removed, 3 when it was put
// off, or else the frame's result, which starts at 0. UpdateActiveObject fills an ObjectFrame that
// the helpers and the kind's registered steps share and write to. The order matters: ownership is
// settled before the motion can change what it rests on, and motion and kind steps run before the
// drawing decision, so the matrices show the new place. Attached things are walked after the
// matrices they hang on are built.
constexpr uint8_t kKindDoor = 1;
constexpr uint8_t kKindItem = 8;
constexpr uint8_t kKindPartsOnNodes = 12;
constexpr uint8_t kKindMount = 45;
constexpr uint8_t kKindRoomSwitch = 47;
// This list serves the warning alone. The step itself is run from the table, whatever kinds stand
// here.
constexpr uint8_t kKindsWithSteps[] = {1, 6, 13, 39, 40};
constexpr int32_t kResultRemoved = 1, kResultDeferred = 3, kResultAttached = 5;
constexpr uint32_t kPlayerBodyWord = 428;

// A function-local static is built on first use, so SetObjectKindSteps can be called from another
// file's static initialiser. An 8-bit kind cannot index past the 256 entries.
std::array<ObjectKindSteps, 256>& kind_steps() {
  static std::array<ObjectKindSteps, 256> steps{};
  return steps;
}

// A kind whose behaviour has no step yet stands still; said once per kind.
void note_missing_kind(uint8_t kind) {
  static std::array<bool, 256> said{};
  if (said[kind]) return;
  said[kind] = true;
  rex::GetLogger("objects")->warn("Objects: kind {} has no frame step yet; its objects stand still", kind);
}

void run(void (*step)(ObjectFrame&), ObjectFrame& f) {
  if (step != nullptr) step(f);
}

// Read from the record at each use, since the motion or a kind step may have changed the word
// after UpdateActiveObject took its own copy.
uint32_t state_of(const ObjectFrame& f) { return View<ObjectRecord>(f.base, f.object).state; }

// With one player each pass owns. Otherwise the pass of the player with ordinal 0 does, unless a
// loose object's release record names a player as thrower: thrown by the second of two, it is
// moved in the second pass and not in the first.
bool owning_pass(ObjectFrame& f) {
  auto& obj = View<ObjectRecord>(f.base, f.object);
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  if (players == 1) return true;
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  bool owning = slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(index)) == 0;
  if (players > 1 && (state_of(f) & kObjectLoose) != 0 && obj.linked != 0) {
    // A thrown object moves in its thrower's pass.
    const uint32_t thrower = View<ReleaseRecord>(base, obj.linked).word136.get();
    // Read as signed, an index of 0xFFFFFFFF is -1, no player. The ordinal's answer then stands,
    // so an object thrown by something else still has an owning pass.
    if (thrower != 0 && static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       thrower))) >= 0)
      owning = thrower == Load32(base, items::CurrentPlayer(base) + kPlayerBodyWord);
  }
  return owning;
}

void for_each_child(ObjectFrame& f, const rex::GuestFunctionSlot& step) {
  for (uint32_t child = View<PositionRecord>(f.base, f.thing).last_child.get(); child != 0;) {
    // The link is taken before the call, because the step may remove the child and its links with
    // it.
    const uint32_t earlier = View<PositionRecord>(f.base, child).previous.get();
    CallGuest(f.ctx, f.base, step, {child});
    child = earlier;
  }
}

void set_drawn(ObjectFrame& f, bool drawn) {
  auto& p = View<PositionRecord>(f.base, f.thing);
  p.flags = static_cast<uint8_t>(drawn ? (p.flags | kPositionFlagDrawn) : (p.flags & ~kPositionFlagDrawn));
}

// The order of the tests decides conflicts: an object with both the pre-pass bit and
// kObjectNotDrawn counts as drawn. The visibility test is reached when no flag has settled the
// matter.
bool drawn_in_view(ObjectFrame& f) {
  auto& obj = View<ObjectRecord>(f.base, f.object);
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint8_t kind = obj.kind;
  if (kind == kKindMount && slots::GetAltControlRecord.Call(ctx, base) == f.thing) return true;
  const uint32_t setup = obj.exclusion;
  if ((setup & kObjectDrawnByPrePass) != 0) return true;
  if ((state_of(f) & kObjectNotDrawn) != 0 || (setup & kObjectNeverDrawn) != 0) return false;
  // The scale is the radius; the third argument is not read.
  const double radius = slots::ModelEffectiveScale.Call(ctx, base, f.model);
  return slots::PositionVisibleTest.Call(ctx, base, f.thing, f.object + kObjPlace, 0u, f.view_test ? 1u : 0u, radius) !=
         0;
}

void colour_fade(uint8_t* base, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  for (uint32_t i = 0; i < 4; ++i) {
    const int32_t c = obj.colour[i], t = obj.target_colour[i];
    // Moves an eighth of the gap, rounded up. A gap of 100 gives 107 >> 3 = 13 and a gap of 1
    // still gives 1. Downwards, a gap of 8 gives -1 and a smaller one 0, so a falling channel
    // comes to rest there.
    obj.colour[i] = static_cast<uint8_t>(c + ((t - c + 7) >> 3));
  }
}

// The node at entry `entry` of the model's part list, 0 when none.
uint32_t part_node(const uint8_t* base, uint32_t model, uint32_t entry) {
  const uint32_t list = View<ModelRecord>(base, model).header.at(base).special_nodes;
  return list == 0 ? 0 : Load32(base, list + 4 * entry);
}

// Part k of a model hung on its node's offset, turned by the builder and
// carried by matrix 0; parts the array or the model lack are left alone.
void hung_part(ObjectFrame& f, uint32_t buffer, uint32_t parts, uint32_t k, const SignedGuestSlot<MatrixRotationArgs>* turn,
               float angle) {
  // Matrix k pairs with list entry k - 1, as matrix 0 is the body that carries the parts.
  const uint32_t node = part_node(f.base, f.model, k - 1);
  if (k >= parts || node == 0) return;
  const uint32_t at = buffer + 64 * k;
  if (turn == nullptr) {
    slots::MatrixTranslation.Call(f.ctx, f.base, static_cast<uint32_t>(View<ModelNode>(f.base, node).data), at);
  } else {
    turn->Call(f.ctx, f.base, angle, at);
    slots::MatrixSetTranslation.Call(f.ctx, f.base, static_cast<uint32_t>(View<ModelNode>(f.base, node).data), at);
  }
  // Matrix 0 must be complete in the buffer by now, or the part is carried by whatever the pool
  // memory held.
  slots::MatrixMultiplyInPlace.Call(f.ctx, f.base, buffer, at);
}

// The operated mount: its swivel (+204) and tilt (+200) parts and a fixed part.
void mount_parts(ObjectFrame& f, uint32_t buffer, uint32_t parts) {
  uint8_t* base = f.base;
  const float full = ImageFloat(base, kFullTurnRadians);
  const auto& mount = View<FacingObjectRecord>(base, f.object);
  const float swivel = mount.swivel, tilt = mount.tilt;
  // Both angles are negated and, when that makes them negative, lifted by a full turn: a swivel of
  // 1.0 becomes full - 1.0, one of -0.5 becomes 0.5. This gives 0 to a full turn for inputs within
  // one turn either way.
  hung_part(f, buffer, parts, 1, &slots::MatrixRotationY, swivel > 0.0f ? full - swivel : -swivel);
  hung_part(f, buffer, parts, 2, nullptr, 0.0f);
  hung_part(f, buffer, parts, 3, &slots::MatrixRotationX, -tilt < 0.0f ? -tilt + full : -tilt);
  hung_part(f, buffer, parts, 4, &slots::MatrixRotationY,
            UnplacedFloat(base, kImageMountPartAngle, "kImageMountPartAngle", "a mount's fourth part hangs unturned"));
}

void part_matrices(ObjectFrame& f, uint32_t buffer, uint32_t parts) {
  auto& obj = View<ObjectRecord>(f.base, f.object);
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint8_t kind = obj.kind;
  // A door's own step builds its whole array, matrix 0 included, so the common build is skipped.
  if (kind == kKindDoor) {
    run(kind_steps()[kind].parts, f);
    return;
  }
  slots::MatrixCopy.Call(ctx, base, f.object + kObjMatrix, buffer);
  slots::MatrixSetTranslation.Call(ctx, base, f.object + kObjPlace, buffer);
  // This matrix belongs to the current player, so the array holds for this pass and is built anew
  // in the next one that draws the object.
  slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), buffer);
  run(kind_steps()[kind].parts, f);
  if (kind == kKindItem) {
    for (uint32_t k = 1; k < parts; ++k) slots::MatrixIdentity.Call(ctx, base, buffer + 64 * k);
  } else if (kind == kKindMount) {
    mount_parts(f, buffer, parts);
  } else if (kind == kKindPartsOnNodes) {
    // The fixed bound of 4 cannot write past a shorter array, because hung_part returns when k
    // reaches parts.
    for (uint32_t k = 1; k <= 4; ++k) hung_part(f, buffer, parts, k, nullptr, 0.0f);
  }
}

void landing_damage(ObjectFrame& f) {
  auto& obj = View<ObjectRecord>(f.base, f.object);
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t state = state_of(f);
  if ((state & kObjectLandingDamage) == 0) return;
  // Cleared before the damage is dealt, so one landing hurts once: this runs in any pass, and
  // later ones find the bit gone. The local copy still holds the source player in bits 17 and 18;
  // 0x40100 gives 2.
  obj.state = state & ~kObjectLandingDamage;
  const float u = static_cast<float>(Random32(ctx, base, slots::RandomInt)) * ImageFloat(base, kImageRandomScale);
  const float least = UnplacedFloat(base, kImageImpact, "kImageImpact, kImageLift",
                                    "a thrown object's landing deals it no damage");
  slots::DamageObject.Call(ctx, base, f.object, least + u * ImageFloat(base, kImageLift),
                           f.thing + 12,
                           0u, (state >> 17) & 3u);
}

}  // namespace

// Replaces the whole entry, so a member left null here drops a step registered earlier.
void SetObjectKindSteps(uint8_t kind, const ObjectKindSteps& steps) { kind_steps()[kind] = steps; }

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(UpdateActiveObject, uint32_t thing) {
  const uint32_t object = View<PositionRecord>(base, thing).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  ObjectFrame f{ctx, base, thing, object, obj.model};
  const uint32_t state = obj.state;
  // Tested before the deferral, so an object due to leave is neither put off nor moved again. The
  // record is not read after the call.
  if ((state & kObjectRemoveNextUpdate) != 0) {
    slots::RemoveObject.Call(ctx, base, object, 0u, obj.flag_byte & 0x04u);
    return static_cast<uint32_t>(kResultRemoved);
  }
  // A loose object needs two calls: the first sets kObjectDeferred and returns 3, the second
  // clears it and runs the step. Testing kObjectLoose first would put the object off for ever.
  if ((state & kObjectDeferred) != 0) {
    obj.state = state & ~(kObjectDeferred | kObjectRemoveNextUpdate);
  } else if ((state & kObjectLoose) != 0) {
    set_drawn(f, false);
    obj.state = state | kObjectDeferred;
    return static_cast<uint32_t>(kResultDeferred);
  }
  f.owning = owning_pass(f);
  // An object marked in motion without its record has nothing to move by.
  if (f.owning && (state_of(f) & kObjectLoose) != 0 && obj.linked != 0) ObjectMotionStep(f);

  const uint8_t kind = obj.kind;
  const ObjectKindSteps& steps = kind_steps()[kind];
  for (uint8_t k : kKindsWithSteps)
    if (k == kind && steps.step == nullptr) note_missing_kind(kind);
  run(steps.step, f);
  if (kind == kKindRoomSwitch) {
    auto& switcher = View<BoundPadObjectRecord>(base, object);
    switcher.distance_level = slots::PlayerDistanceLevel.Call(ctx, base, object + kObjPlace,
                                                              static_cast<float>(switcher.near_distance.get()), static_cast<float>(switcher.far_distance.get()), static_cast<float>(switcher.placement_value));
    const int32_t room = switcher.portal;
    // A negative portal number names none, and with several players the portal is not opened from
    // here.
    if (room >= 0 && static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) == 1)
      slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(room), 1u);
    // Must be set before drawn_in_view, which hands it to the visibility test.
    f.view_test = false;
  } else if (kind == kKindDoor) {
    run(steps.rooms, f);
  }

  bool drawn = drawn_in_view(f);
  uint32_t buffer = 0, parts = 0;
  auto& instance = View<ModelRecord>(base, f.model);
  const uint32_t header = instance.header;
  if (drawn) {
    // Fading in each player's view would speed the fade up with the number of views showing the
    // object.
    if (f.owning) colour_fade(base, object);
    parts = View<ModelHeader>(base, header).part_matrix_count;
    buffer = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
    // With the frame pool spent there are no part matrices to draw from:
    // the object stays undrawn in this view, keeping its earlier array,
    // rather than being built at address 0.
    if (buffer != 0) instance.part_matrices = buffer;
    drawn = buffer != 0;
  }
  if (!drawn) {
    set_drawn(f, false);
    slots::PlacedItemStep.Call(ctx, base, thing);
    for_each_child(f, slots::StepAttachedTree);
  } else {
    set_drawn(f, true);
    // The drawn bit and the matrices must both be in place before PlacedItemStep, since
    // ExplodeObject takes the bit as leave to read the model's matrix.
    part_matrices(f, buffer, parts);
    slots::ModelRefreshSubtreeSelectors.Call(ctx, base, f.model, Load32(base, header));
    // Uses the translation row of matrix 0, which is relative to the current view: a z of -500 is
    // stored as depth 500.
    View<PositionRecord>(base, thing).depth = -View<Matrix4x4>(base, buffer).m[3][2];
    slots::PlacedItemStep.Call(ctx, base, thing);
    for_each_child(f, slots::StepPartAttachedTree);
  }

  landing_damage(f);
  if (f.owning) {
    run(steps.owning, f);
    // Comes after the walks over the children, so none is dropped from under them.
    slots::DropAttachedTree.Call(ctx, base, thing);
  }
  if (f.result == kResultAttached) View<PositionRecord>(base, thing).triangle = 0;
  return static_cast<uint32_t>(f.result);
}
