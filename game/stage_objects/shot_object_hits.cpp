// A traced shot against placed objects: the coarse depth test of an object's
// box and the test of its model (and of everything attached to it), each hit
// handed to the shot's hit list with the struck part and whether the shot
// stops there.
#include <cmath>

#include "stage_objects/active_object_calls.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_vector/vector.h"
#include "stage_objects/port_hooks.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "tb_pch/slot_named.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kNotShootable = 0x1000;       // state word +100
constexpr uint32_t kNeverShot = 0x8000;          // set-up flag word +12
constexpr uint32_t kAlwaysStops = 0x20000;       // flag word +8
constexpr uint32_t kEndingHit = 0x100000;        // set-up flag word +12
constexpr uint8_t kGlassKindA = 42, kGlassKindB = 47;

// The hit test's frame, by offset from its stack pointer. The stop word and
// the part-local point and normal sit where the port's hit hook looks for them.
constexpr uint32_t kFrameSize = 400;
constexpr uint32_t kLastCallPosition = 13;
struct HitFrame {
  uint8_t calls[92];
  be<uint32_t> stop;          // +92
  uint8_t unknown96[80];
  // +176 the surface record handed to the shot: the part-local point and
  // normal, then four 16-bit fields.
  Vec3 surface_point;
  Vec3 surface_normal;        // +188
  be<uint16_t> surface_words[4];
  Vec3 start, end;            // +208, +220 the shot's segment
  Vec3 point, normal;         // +232, +244 the hit, in view space
  Vec3 frame_point;           // +256 the hit in the model's frame
  be<uint32_t> part_id;       // +268
  Vec3 local_start, local_end;  // +272, +284
  // +296 what the hit hook gets references to: the stack pointer, the part
  // index, the glass record, the object and the part matrices.
  be<uint32_t> hook_words[5];
  uint8_t unknown316[4];
  Matrix4x4 inverse;          // +320
};
static_assert(offsetof(HitFrame, stop) == 92 && offsetof(HitFrame, surface_point) == 176 &&
              offsetof(HitFrame, surface_normal) == 188 &&
              offsetof(HitFrame, start) == 208 && offsetof(HitFrame, point) == 232 &&
              offsetof(HitFrame, frame_point) == 256 && offsetof(HitFrame, part_id) == 268 &&
              offsetof(HitFrame, local_end) == 284 && offsetof(HitFrame, hook_words) == 296 &&
              offsetof(HitFrame, inverse) == 320 && sizeof(HitFrame) <= kFrameSize);
constexpr uint32_t kFrSurface = offsetof(HitFrame, surface_point);
constexpr uint32_t kSurfaceSize = offsetof(HitFrame, start) - kFrSurface;
constexpr uint32_t kFrStart = offsetof(HitFrame, start), kFrEnd = offsetof(HitFrame, end);
constexpr uint32_t kFrPoint = offsetof(HitFrame, point), kFrNormal = offsetof(HitFrame, normal);
constexpr uint32_t kFrFramePoint = offsetof(HitFrame, frame_point), kFrPartId = offsetof(HitFrame, part_id);
constexpr uint32_t kFrLocalStart = offsetof(HitFrame, local_start), kFrLocalEnd = offsetof(HitFrame, local_end);
constexpr uint32_t kFrHookWords = offsetof(HitFrame, hook_words), kFrInverse = offsetof(HitFrame, inverse);

void copy3(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, to + k, Load32(base, from + k));
}

// The first index whose part id matches; 0 without a table or a match.
uint32_t part_index(const uint8_t* base, uint32_t header, bool first_set, uint32_t id) {
  const uint32_t table = Load32(base, header + (first_set ? 52 : 56));
  const int32_t count = static_cast<int32_t>(Load32(base, header + 48));
  if (table == 0 || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (Load32(base, table + 4u * static_cast<uint32_t>(i)) == id) return static_cast<uint32_t>(i);
  return 0;
}

// Glass and the panes of window doors let the shot go on, unless the object
// is marked to stop every shot.
uint32_t stop_word(const uint8_t* base, uint32_t object, uint32_t header) {
  auto& obj = View<ObjectRecord>(base, object);
  if (obj.flags & kAlwaysStops) return 1;
  const uint8_t kind = obj.kind;
  if (kind == kGlassKindA || kind == kGlassKindB) return 0;
  if (Load32(base, header + 4) == kWindowDoorFamily && Load32(base, Load32(base, header + 8) + 12) == 0) return 0;
  return 1;
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(ObjectHitRegion) {
  const uint32_t position = ctx.r3.u32, shot = ctx.r4.u32;
  const auto& p = View<PositionRecord>(base, position);
  const uint32_t object = p.owner;
  auto& obj = View<ObjectRecord>(base, object);
  if (obj.state & kNotShootable) return;
  if ((p.flags & kPositionFlagDrawn) == 0) return;
  for (uint32_t child = p.last_child; child != 0;) {
    const uint32_t next = View<PositionRecord>(base, child).previous;
    CallGuest(ctx, base, slots::ObjectHitRegion, {child, shot});
    child = next;
  }

  const uint32_t model = obj.model;
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const bool first_set = Load8(base, kGraphicsMode) != 0;
  const uint32_t first_model = Load32(base, header + 36);
  const uint32_t hit_model = first_set && slots::ModelHasData.Call(ctx, base, first_model) != 0
                                 ? first_model
                                 : Load32(base, header + 44);

  GuestFrame frame(ctx, kFrameSize, kLastCallPosition);
  const uint32_t fr = ctx.r1.u32;
  auto& f = View<HitFrame>(base, fr);
  const float length = ImageFloat(base, kConst3F1C);
  for (uint32_t k = 0; k < 12; k += 4) {
    const float a = LoadF32(base, shot + k);
    StoreF32(base, fr + kFrStart + k, a);
    StoreF32(base, fr + kFrEnd + k, FusedMulAdd(LoadF32(base, shot + 12 + k), length, a));
  }
  slots::UpdateModelMatrices.Call(ctx, base, position, model, kHitPartMatrices,
                                  static_cast<int32_t>(kHitPartMatrixCount));

  uint32_t hit = 0;
  if (static_cast<int32_t>(slots::ModelDataWord28.Call(ctx, base, hit_model)) > 0 &&
      slots::IsSpecialModelData.Call(ctx, base, position, model) != 0) {
    hit = slots::RayTestModelParts.Call(ctx, base, hit_model, fr + kFrStart, fr + kFrEnd, kHitPartMatrices,
                                        static_cast<int32_t>(Load32(base, header + 48)), fr + kFrPoint, fr + kFrNormal,
                                        fr + kFrFramePoint, fr + kFrPartId, 0u);
  } else {
    slots::MatrixInverse.Call(ctx, base, kHitPartMatrices, fr + kFrInverse);
    copy3(base, fr + kFrLocalStart, fr + kFrStart);
    copy3(base, fr + kFrLocalEnd, fr + kFrEnd);
    slots::MatrixTransformPoint.Call(ctx, base, fr + kFrInverse, fr + kFrLocalStart);
    slots::MatrixTransformPoint.Call(ctx, base, fr + kFrInverse, fr + kFrLocalEnd);
    hit = slots::RayTestModelLocal.Call(ctx, base, hit_model, fr + kFrLocalStart, fr + kFrLocalEnd, fr + kFrPoint,
                                        fr + kFrNormal, fr + kFrFramePoint, fr + kFrPartId, 0u);
    if (hit != 0) {
      slots::Matrix4TransformPoint.Call(ctx, base, kHitPartMatrices, fr + kFrPoint, fr + kFrPoint);
      slots::Matrix4TransformNormal.Call(ctx, base, kHitPartMatrices, fr + kFrNormal, fr + kFrNormal);
      slots::Vec3Normalise.Call(ctx, base, fr + kFrNormal, fr + kFrNormal);
    }
  }
  if (hit == 0) return;

  const uint32_t part = part_index(base, header, first_set, f.part_id);
  // The record's four 16-bit fields after the normal carry nothing for objects.
  for (uint32_t k = 0; k < kSurfaceSize; k += 4) Store32(base, fr + kFrSurface + k, 0);
  copy3(base, fr + kFrSurface, fr + kFrPoint);
  copy3(base, fr + kFrSurface + 12, fr + kFrNormal);
  const uint32_t part_matrix = kHitPartMatrices + 64 * part;
  slots::MatrixInverse.Call(ctx, base, part_matrix, fr + kFrInverse);
  slots::MatrixTransformPoint.Call(ctx, base, fr + kFrInverse, fr + kFrSurface);
  slots::MatrixRotateVector.Call(ctx, base, fr + kFrInverse, fr + kFrSurface + 12);
  auto& n = f.surface_normal;
  const float nx = n.x, ny = n.y, nz = n.z;
  float sum = ny * ny;
  sum = FusedMulAdd(nz, nz, sum);
  sum = FusedMulAdd(nx, nx, sum);
  const float factor = ImageFloat(base, kConstAD8) / std::sqrt(sum);
  n.x = nx * factor;
  n.y = ny * factor;
  n.z = nz * factor;

  const float depth = -f.point.z;
  if (depth > LoadF32(base, shot + 52)) return;

  f.stop = stop_word(base, object, header);
  const uint32_t words = fr + kFrHookWords;
  f.hook_words[0] = fr;
  f.hook_words[1] = part;
  f.hook_words[2] = 0;  // the glass record
  f.hook_words[3] = object;
  f.hook_words[4] = kHitPartMatrices;
  if ((CallGuest(ctx, base, slots::tb_obj_hit_part, {words, words + 4, words + 8, words + 12, words + 16}) & 0xFF) != 0)
    return;
  // The stop word is read back first: its place is also an outgoing slot.
  const uint32_t stop = f.stop;
  const uint32_t hit_part = f.hook_words[1], glass = f.hook_words[2];
  SetStackArgument(base, ctx, 10, model);
  SetStackArgument(base, ctx, 11, stop);
  SetStackArgument(base, ctx, 12, (obj.exclusion & kEndingHit) != 0 ? 1 : 0);
  SetStackArgument(base, ctx, 13, fr + kFrFramePoint);
  ctx.f1.f64 = depth;
  // Thirteen positions and a float: no typed place carries them, so the
  // shot's hit list (above) is found by name.
  static const rex::GuestFunctionSlot& add_shot_hit = SlotNamed("AddShotHit");
  CallGuest(ctx, base, add_shot_hit, {shot, position, 0, 1, 0, fr + kFrSurface, hit_part, glass});
}

TB_GUEST_SIGNED_FUNCTION(ShotVersusObject, uint32_t position, uint32_t shot) {
  const auto& p = View<PositionRecord>(base, position);
  if ((p.flags & kPositionFlagDrawn) == 0) return;
  const uint32_t object = p.owner;
  auto& obj = View<ObjectRecord>(base, object);
  if ((obj.state & kNotShootable) || (obj.exclusion & kNeverShot))
    return;
  const uint32_t model = obj.model;
  const uint32_t box = slots::ModelInstanceQuery.Call(ctx, base, View<ModelRecord>(base, model).header.get());
  // A model without a box node gives no coarse test: its parts are tested,
  // each against the depth limit itself.
  if (box != 0) {
    const uint32_t matrix = View<ModelRecord>(base, model).part_matrices.get();
    slots::BoxMaxZ.Call(ctx, base, box, matrix);
    const float nearest = -(View<Matrix4x4>(base, matrix).m[3][2] + static_cast<float>(ctx.f1.f64));
    if (!(nearest <= LoadF32(base, shot + 52))) return;
  }
  CallGuest(ctx, base, slots::ObjectHitRegion, {position, shot});
}
