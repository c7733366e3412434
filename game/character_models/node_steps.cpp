// Node steps of the matrix pass whose results come from the animation, the
// node's state or the instance scale: the placement of a kind-1 root, the
// root's motion between key frames, three-axis and one-axis joints, the
// frame a view selector picks, and the scale-sign switch.
#include <algorithm>

#include "character_models/anim_internal.h"
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "image_constants.h"
#include "unplaced_zero.h"

namespace {

using namespace tb;
using namespace tb::model_tree;
using tb::anim_detail::LerpAngle;

// Turns key frame data, a node's state words and the record's scale into part matrices, a new root
// position, a frame number or a child link. Joint steps decode the current animation slot and,
// when the blend weight is not zero, mix in the previous one. ModelRootMotionStep leaves position
// and angle in the root's state, and ModelPlacementMatrix builds the root matrix from them. Steps
// that read a part matrix take it from the nearest positioned node, so that node's step must have
// run first.
float zero_of(const uint8_t* base) { return ImageFloat(base, kConstA80); }

// The animation slots of an animated model: the current one and the
// previous one a cross-fade blends from.
struct Slot {
  // These are byte offsets into the animated model, not values. The words at key_a and key_b are
  // key record addresses, which AnimUpdateMatrices sets before the joints are decoded.
  uint32_t anim, mirror, key_a, key_b, fraction;
};
constexpr Slot kCurrent{32, 36, 52, 56, 44};
constexpr Slot kPrevious{84, 37, 100, 104, 92};

uint32_t joint_map(const uint8_t* base, uint32_t model) {
  return View<ModelRecord>(base, model).header.at(base).joints.get();
}
uint32_t mirror_flag(const uint8_t* base, uint32_t model, const Slot& slot) {
  // The byte is sign-extended: 0xFF is passed on as 0xFFFFFFFF, not 255.
  return static_cast<uint32_t>(int32_t(int8_t(Load8(base, model + slot.mirror))));
}

// The joint's three angles of one slot at its fraction; a slot without an
// animation gives the rest pose (0, 0, 0).
void slot_angles(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t joint, const Slot& slot,
                 uint32_t out, uint32_t scratch) {
  const float zero = zero_of(base);
  const uint32_t anim = Load32(base, model + slot.anim);
  auto& v = View<Vec3>(base, out);
  v.x = zero;
  v.y = zero;
  v.z = zero;
  if (anim == 0) return;
  const uint32_t map = joint_map(base, model), mirror = mirror_flag(base, model, slot);
  slots::DecodeJointAngles3.Call(ctx, base, joint, mirror, map, anim, Load32(base, model + slot.key_a), out);
  const float t = LoadF32(base, model + slot.fraction);
  // At fraction zero key B must not be read: point_slot leaves its address alone in that case, so
  // it may belong to an earlier frame.
  if (t == zero) return;
  slots::DecodeJointAngles3.Call(ctx, base, joint, mirror, map, anim, Load32(base, model + slot.key_b), scratch);
  slots::AngleLerpShortest3.Call(ctx, base, out, scratch, t);
}

float slot_angle(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t joint, const Slot& slot) {
  const float zero = zero_of(base);
  const uint32_t anim = Load32(base, model + slot.anim);
  if (anim == 0) return zero;
  const uint32_t map = joint_map(base, model), mirror = mirror_flag(base, model, slot);
  slots::DecodeJointAngle1.Call(ctx, base, joint, mirror, map, anim, Load32(base, model + slot.key_a));
  // The decoder returns its angle in f1, which the second decode overwrites, so the first result
  // is saved here.
  const float a = static_cast<float>(ctx.f1.f64);
  const float t = LoadF32(base, model + slot.fraction);
  if (t == zero) return a;
  slots::DecodeJointAngle1.Call(ctx, base, joint, mirror, map, anim, Load32(base, model + slot.key_b));
  return LerpAngle(ctx, base, a, static_cast<float>(ctx.f1.f64), t);
}

}  // namespace

TB_GUEST_FUNCTION(ModelPlacementMatrix) {
  const uint32_t context = ctx.r3.u32, record = ctx.r4.u32, node = ctx.r5.u32;
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
  const auto& root = View<RootState>(base, s);
  // Room for two 64-byte matrices: the local one at the start, and at +64 a stand-by target for a
  // part number outside the block.
  GuestFrame frame(ctx, 128);
  uint32_t target = WritablePart(base, record, MainPart(base, node));
  if (target == 0) target = frame.locals() + 64;  // outside the block: built and dropped
  const uint32_t parent = ParentMatrix(base, context, record, node);
  // With a parent the local matrix is built aside and the product goes to the target; without one
  // it is built in the target directly.
  const uint32_t local = parent ? frame.locals() : target;
  const float scale = View<ModelRecord>(base, record).scale;
  float angle = root.angle;
  // The turn toward the target shows in this matrix only; the state keeps
  // its angle.
  if (root.turn_rate != zero_of(base)) angle = LerpAngle(ctx, base, angle, root.turn_target, root.turn_rate);
  slots::MatrixRotationYTranslation.Call(ctx, base, s + kRootPositionAt, angle, local);
  if (scale != ImageFloat(base, kConstAD8)) {
    slots::MatrixScaleRotation.Call(ctx, base, scale, local);
  }
  if (parent) slots::MatrixMultiply.Call(ctx, base, parent, local, target);
}

// Works in four stages: mix the two keys by the fraction, blend the height with the previous
// animation, offer the result to the model's callback, then store it and shift the keys by the
// callback's correction.
TB_GUEST_SIGNED_FUNCTION(ModelRootMotionStep, uint32_t model, uint32_t node) {
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, model, node);
  auto& root = View<RootState>(base, s);
  if (root.motion_off != 0) return;
  const float zero = zero_of(base);

  // The angle is written before the callback is asked, so a refused move still turns the root
  // while its position stays.
  root.angle = float(root.angle_a);
  float x = root.key_a.x, y = root.key_a.y, z = root.key_a.z;
  const auto& m = View<AnimatedModel>(base, model);
  const float fraction = m.current.fraction;
  // With key A at x = 2, key B at 6 and a fraction of 0.25, x becomes 3.
  if (fraction != zero && root.interpolate) {
    x = x + (root.key_b.x - x) * fraction;
    y = y + (root.key_b.y - y) * fraction;
    z = z + (root.key_b.z - z) * fraction;
    root.angle = LerpAngle(ctx, base, root.angle_a, root.angle_b, fraction);
  }
  const float weight = m.blend_weight;
  // Only the height takes part in the cross-fade; x, z and the angle follow the current animation.
  // A height of 10 against a previous 6 at weight 0.5 gives 8.
  if (root.height_blend && (m.previous_anim != 0 || weight != zero)) {
    float prev_y = root.prev_key_a.y;
    const float prev_fraction = m.previous.fraction;
    if (prev_fraction != zero) prev_y = prev_y + (root.prev_key_b.y - prev_y) * prev_fraction;
    y = y + (prev_y - y) * weight;
  }

  // The proposal lives in guest memory so that the callback can change it in place. The position
  // it is shown next to it is still the old one.
  GuestFrame frame(ctx, 16);
  auto& proposal = View<Vec3>(base, frame.locals());
  proposal.x = x;
  proposal.y = y;
  proposal.z = z;
  const uint32_t callback = m.root_callback;
  if (callback != 0 &&
      CallGuestAddress(ctx, base, callback,
                       {model, s + kRootPositionAt, frame.locals(),
                        s + kRootHeightOffsetAt}) == 0)
    return;  // the move was refused
  // What the callback changed, not the distance moved: x proposed as 5 and returned as 4.5 gives
  // -0.5. Without a callback both are zero and the keys stay put.
  const float dx = proposal.x - x, dz = proposal.z - z;
  root.position.x = float(proposal.x);
  root.position.z = float(proposal.z);
  // The offset is read after the callback, which was given its address and may have changed it.
  root.position.y = proposal.y + root.height_offset;
  // The keys follow the correction, so the next step starts where the
  // placement ended up.
  auto shift = [&](Vec3& key) {
    key.x += dx;
    key.z += dz;
  };
  shift(root.key_a);
  // Key B and the previous pair are shifted only when their flags say they are in use.
  if (root.interpolate) shift(root.key_b);
  if (root.height_blend) {
    shift(root.prev_key_b);
    shift(root.prev_key_a);
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelBoneStep, uint32_t context, uint32_t model, uint32_t node) {
  const uint32_t joint = View<JointNodeData>(base, Data(base, node)).channel_group;
  // Split into six 16-byte cells: three for Euler angles, then three for quaternions.
  GuestFrame frame(ctx, 96);
  const uint32_t current = frame.locals(), scratch = current + 16, previous = current + 32;
  const uint32_t q_current = current + 48, q_previous = current + 64, q = current + 80;
  slot_angles(ctx, base, model, joint, kCurrent, current, scratch);
  const float weight = View<AnimatedModel>(base, model).blend_weight;
  // Without a cross-fade the matrices come straight from the angles, and the previous slot is not
  // decoded.
  if (weight == zero_of(base)) {
    slots::ModelBoneMatrices.Call(ctx, base, context, model, node, current);
    return;
  }
  // A previous slot without an animation yields the rest pose, so the blend is then between the
  // current pose and rest.
  slot_angles(ctx, base, model, joint, kPrevious, previous, scratch);
  // Whatever the name says, the output here is a quaternion: each cell holds 16 bytes and goes on
  // to the quaternion routines.
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, current, q_current);
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, previous, q_previous);
  slots::QuaternionBlendLinear.Call(ctx, base, q_current, q_previous);
  slots::QuaternionSlerp.Call(ctx, base, q_current, q_previous, weight, q);
  slots::BuildJointMatricesFromQuaternion.Call(ctx, base, context, model, node, q);
}

TB_GUEST_FUNCTION(ModelHingeStep) {
  const uint32_t context = ctx.r3.u32, model = ctx.r4.u32, node = ctx.r5.u32;
  const uint32_t joint = View<JointNodeData>(base, Data(base, node)).channel_group;
  float angle = slot_angle(ctx, base, model, joint, kCurrent);
  const float weight = View<AnimatedModel>(base, model).blend_weight;
  // The weight is the share of the previous slot: 0 shows the current angle alone, and values
  // toward 1 move it to the previous angle.
  if (weight != zero_of(base))
    angle = LerpAngle(ctx, base, angle, slot_angle(ctx, base, model, joint, kPrevious), weight);
  slots::BuildJointMatricesFromAngle.Call(ctx, base, context, model, node, angle);
}

TB_GUEST_SIGNED_FUNCTION(ModelViewSelectStep, uint32_t record, uint32_t node) {
  const uint32_t m = PartMatrix(base, record, NearestPart(base, node));
  // Without a positioned node above it there are no axes to measure the
  // view against: the node keeps the frame it last picked.
  if (m == 0) return;
  GuestFrame frame(ctx, 16);
  slots::ModelEyeDirection.Call(ctx, base, record, frame.locals());
  const auto& v = View<Vec3>(base, frame.locals());
  // Dot product of the view direction with one matrix row; byte offsets 0, 16 and 32 pick the x, y
  // and z axes. The fused operations round differently from separate products and sums, so a plain
  // rewrite can change the last bits.
  const auto along = [&](uint32_t row) {
    return FusedMulAdd(LoadF32(base, m + row), v.x,
                       FusedMulAdd(LoadF32(base, m + row + 4), v.y, LoadF32(base, m + row + 8) * v.z));
  };
  // Elevation from the node's y axis, then the azimuth about it from its z
  // axis, past a half turn on the negative x side.
  const float elevation = static_cast<float>(slots::AngleFromCosine.Call(ctx, base, along(16)));
  const float sine = CallF1(ctx, base, slots::CrtSin, elevation);
  // The z component equals sin(elevation) * cos(azimuth), so the division leaves the cosine. At an
  // elevation of 90 degrees a z component of 0.5 gives 60 degrees.
  float azimuth = static_cast<float>(slots::AngleFromCosine.Call(ctx, base, along(32) / sine));
  const float zero = zero_of(base);
  // A cosine cannot tell the two sides apart, so the sign of x does: 60 degrees on the negative
  // side becomes 300. An azimuth of exactly zero is left alone, or it would jump to a full turn.
  if (along(0) < zero && azimuth > zero) azimuth = ImageFloat(base, kFullTurnRadians) - azimuth;

  UnplacedDataMissing(base, kImageViewElevationScale, 8, "kImageViewElevationScale, kImageViewAzimuthScale, kViewCellTable",
                      "a node drawn by its view angle shows its first frame from every side");
  const auto i = static_cast<uint32_t>(
      slots::FloatToIntClamped.Call(ctx, base, elevation * ImageFloat(base, kImageViewElevationScale)));
  const int32_t j = slots::FloatToIntClamped.Call(ctx, base, azimuth * ImageFloat(base, kImageViewAzimuthScale));
  // The elevation step picks a table row, and the row maps the azimuth step to a cell. With value
  // 10, shift 1 and first_cell 4, step 3 gives (10 - 3) >> 1 = 3 and cell 7.
  const auto& cells = View<ViewCellRow>(base, kViewCellTable + kViewCellRowSize * i);
  const int32_t cell_base = cells.first_cell;
  const int32_t value = cells.value;
  // Shifting a 32-bit value by 32 or more is undefined in C++. A negative shift turns into a large
  // unsigned number and is capped at 31 too.
  const uint32_t shift = std::min<uint32_t>(static_cast<uint32_t>(cells.shift.get()), 31);
  const int32_t cell =
      static_cast<int32_t>(uint32_t(value) - uint32_t(j)) >> shift;  // wraps as the guest's subtract
  const uint32_t pick = uint32_t(cell) + uint32_t(cell_base);
  const uint32_t frame_number = Load8(base, Data(base, node) + 24 + pick);
  // Guest words are big-endian, so the frame number lands in the first byte of the state: frame 5
  // is stored as 0x05000000.
  Store32(base, slots::ModelNodeState.Call(ctx, base, record, node), frame_number << 24);
}

TB_GUEST_FUNCTION(ModelScaleSignSwitchStep) {
  const uint32_t record = ctx.r3.u32, node = ctx.r4.u32;
  const uint32_t data = Data(base, node);
  const float zero = zero_of(base);
  const float scale = View<ModelRecord>(base, record).scale;
  const auto& d = View<ScaleSwitchNodeData>(base, data);
  const float a = d.a, b = d.b;
  // An a of zero switches the first test off. With a = 0 and b = 1 the child shows at scale -1 but
  // not at 1; with a = 1 and b = -1 it shows at 1 but not at -1.
  const bool on = (a * scale > zero || a == zero) && b * scale <= zero;
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
  Store32(base, s, on ? 1 : 0);
  // Hiding unlinks the child from the shared node, while the node data keeps its address for the
  // next time. Another record's step may set the link differently, so this has to run again before
  // each record's walk goes below the node.
  SetChild(base, node, on ? d.child.get() : 0);
}
