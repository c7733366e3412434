// Segment tests against one model instance through the scene layer's model
// queries: hit point, surface normal, hit part number and attribute byte.
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_vector/vector.h"
#include "net_transport/net_clock.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "scene/scene_queries.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

namespace {

using namespace tb;

// The query result record and its hit entries, as the scene layer fills them.
struct HitRecord {
  be<uint16_t> head;
  uint8_t pad0[2];
  be<float> distance;  // +4
  be<float> point[3];  // +8
  be<uint32_t> entries;  // +20
  be<int32_t> hits;      // +24
  be<int32_t> capacity;  // +28
  uint8_t rest[12];
};
static_assert(sizeof(HitRecord) == kRayHitRecordSize && offsetof(HitRecord, hits) == 24);

struct HitEntry {
  be<float> matrix[16];     // +0
  be<float> corner[3][3];   // +64
  uint8_t pad0[12];
  be<float> normal[3];      // +112
  uint8_t pad1[12];
  be<uint32_t> part;        // +136: word +0 part number, byte +4 attribute
  uint8_t rest[20];
};
static_assert(sizeof(HitEntry) == kRayHitEntrySize && offsetof(HitEntry, normal) == 112 &&
              offsetof(HitEntry, part) == 136);

// Locals of one test: the record, its one entry and a spare matrix.
struct RayLocals {
  HitRecord record;
  uint8_t pad[4];
  HitEntry entry;
  be<float> matrix[16];
  be<float> points[2][4];
};
static_assert(offsetof(RayLocals, entry) == 48 && offsetof(RayLocals, matrix) == 208);

// The scene layer's query state is reset once per change of the network
// clock word, however many tests run in between.
void refresh_query_cache(PPCContext& ctx, uint8_t* base) {
  const uint32_t now = slots::NetClockUpdateCountGet.Call(ctx, base);
  if (now == Load32(base, kRayQueryCacheWord)) return;
  slots::ResetSceneBlock.Call(ctx, base);
  Store32(base, kRayQueryCacheWord, slots::NetClockUpdateCountGet.Call(ctx, base));
}

// The common start; false when the model is not loaded.
bool prologue(PPCContext& ctx, uint8_t* base, uint32_t instance) {
  refresh_query_cache(ctx, base);
  const ModelInstance& m = View<ModelInstance>(base, instance);
  if (m.model_data == 0) return false;
  slots::SetCurrentScene.Call(ctx, base, static_cast<uint32_t>(m.block));
  return true;
}

void prepare_record(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t entry) {
  std::memset(base + record, 0, sizeof(HitRecord));
  slots::InitQueryRecord.Call(ctx, base, record);
  slots::StoreWordsAt28And20.Call(ctx, base, record, 1u, entry);
}

void copy3(uint8_t* base, uint32_t dst, const be<float>* src) {
  for (unsigned k = 0; k < 3; ++k) StoreF32(base, dst + 4 * k, src[k]);
}

// The outputs of a hit; optional ones (0) are skipped.
void store_hit(uint8_t* base, const RayLocals& l, uint32_t point, uint32_t normal, uint32_t second,
               uint32_t part_out, uint32_t attribute_out) {
  copy3(base, point, l.record.point);
  copy3(base, normal, l.entry.normal);
  if (second != 0) {
    for (unsigned k = 0; k < 3; ++k) Store32(base, second + 4 * k, Load32(base, point + 4 * k));
  }
  if (part_out != 0) Store32(base, part_out, Load32(base, l.entry.part));
  if (attribute_out != 0) Store32(base, attribute_out, Load8(base, l.entry.part + 4));
}

// Start, end (or direction with the float parameter) against the model.
bool query(PPCContext& ctx, uint8_t* base, uint32_t instance, uint32_t locals, uint32_t start,
           uint32_t end, bool directed, double parameter) {
  const uint32_t data = View<ModelInstance>(base, instance).model_data;
  const uint32_t record = locals + offsetof(RayLocals, record);
  slots::SetQueryMode.Call(ctx, base, 1u);
  prepare_record(ctx, base, record, locals + offsetof(RayLocals, entry));
  uint32_t hit;
  if (directed) {
    const uint32_t d = locals + offsetof(RayLocals, points);
    slots::Vec3SubtractShared.Call(ctx, base, end, start, d);
    // The radius takes the third position, so the model data comes in r6.
    hit = slots::ModelSphereSweepTest.Call(ctx, base, start, d, 0u, data, tb::kConst62EB0, record,
                                           static_cast<float>(parameter));
  } else {
    hit = slots::ModelRayTest.Call(ctx, base, start, end, data, tb::kConst62EB0, record);
  }
  return hit != 0 && View<RayLocals>(base, locals).record.hits != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RayTestModelLocal, uint32_t instance, uint32_t start, uint32_t end, uint32_t point,
                         uint32_t normal, uint32_t second, uint32_t part, uint32_t attribute) {
  if (!prologue(ctx, base, instance)) {
    return 0;
  }
  GuestFrame frame(ctx, sizeof(RayLocals));
  const bool hit = query(ctx, base, instance, frame.locals(), start, end, false, 0);
  if (hit) store_hit(base, View<RayLocals>(base, frame.locals()), point, normal, second, part, attribute);
  return hit ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(RayTestModelSegment, uint32_t instance, uint32_t start,
                         uint32_t end, double parameter,
                         uint32_t point, uint32_t normal,
                         uint32_t second, uint32_t part,
                         uint32_t attribute) {
  if (!prologue(ctx, base, instance)) {
    // No model to test against.
    return 0;
  }
  GuestFrame frame(ctx, sizeof(RayLocals));
  const bool hit = query(ctx, base, instance, frame.locals(), start, end, true, parameter);
  if (hit) store_hit(base, View<RayLocals>(base, frame.locals()), point, normal, second, part, attribute);
  return hit ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(RayTestModel, uint32_t instance, uint32_t start, uint32_t end, uint32_t world, uint32_t point,
                         uint32_t normal, uint32_t second, uint32_t part) {
  GuestFrame frame(ctx, sizeof(RayLocals));
  const uint32_t inverse = frame.locals() + offsetof(RayLocals, matrix);
  const uint32_t a = frame.locals() + offsetof(RayLocals, points);
  const uint32_t b = a + 16;
  slots::MatrixInverse.Call(ctx, base, world, inverse);
  for (unsigned k = 0; k < 3; ++k) {
    Store32(base, a + 4 * k, Load32(base, start + 4 * k));
    Store32(base, b + 4 * k, Load32(base, end + 4 * k));
  }
  slots::MatrixTransformPoint.Call(ctx, base, inverse, a);
  slots::MatrixTransformPoint.Call(ctx, base, inverse, b);
  const uint32_t hit =
      slots::RayTestModelLocal.Call(ctx, base, instance, a, b, point, normal, second, part, 0u);
  if (hit != 0) {
    slots::Matrix4TransformPoint.Call(ctx, base, world, point, point);
    slots::Matrix4TransformNormal.Call(ctx, base, world, normal, normal);
    slots::Vec3Normalise.Call(ctx, base, normal, normal);
  }
  return hit;
}

TB_GUEST_SIGNED_FUNCTION(RayTestModelParts, uint32_t instance, uint32_t start, uint32_t end,
                         uint32_t matrices,
                         int32_t count,
                         uint32_t point, uint32_t normal, uint32_t local_point,
                         uint32_t part_out,
                         uint32_t attribute_out) {
  // (count: the node matrices the caller holds at matrices)
  if (!prologue(ctx, base, instance)) {
    // No model to test against.
    return 0;
  }

  const uint32_t data = View<ModelInstance>(base, instance).model_data;
  int32_t n = ReadRecord<ModelNodeTree>(base, ReadRecord<ModelData>(base, data).node_tree).node_count;
  if (count < n) n = count;
  for (int32_t i = 0; i < n; ++i) {
    slots::SetAttachMatrix.Call(ctx, base, data, matrices + 64 * static_cast<uint32_t>(i), static_cast<uint32_t>(i));
  }

  GuestFrame frame(ctx, sizeof(RayLocals));
  const uint32_t locals = frame.locals();
  if (!query(ctx, base, instance, locals, start, end, false, 0)) {
    // Nothing met.
    return 0;
  }
  const RayLocals& l = View<RayLocals>(base, locals);
  store_hit(base, l, point, normal, 0, part_out, attribute_out);

  if (local_point != 0) {
    const int32_t p = static_cast<int32_t>(Load32(base, l.entry.part));
    // Part 0 has no entry of its own in the caller's array: the hit entry's
    // matrix stands for it.
    const uint32_t source = p > 0 ? matrices + 64 * static_cast<uint32_t>(p)
                                  : locals + offsetof(RayLocals, entry) + offsetof(HitEntry, matrix);
    const uint32_t inverse = locals + offsetof(RayLocals, matrix);
    slots::Matrix4Inverse.Call(ctx, base, source, inverse);
    uint32_t from = point;
    if (Load8(base, kGraphicsMode) != 0) {
      // The corner of the hit triangle nearest the hit point; the first of equals.
      const uint32_t corners = locals + offsetof(RayLocals, entry) + offsetof(HitEntry, corner);
      double best = 0;
      for (uint32_t c = 0; c < 3; ++c) {
        slots::Vec3Distance.Call(ctx, base, point, corners + 12 * c);
        const double d = static_cast<float>(ctx.f1.f64);
        if (c == 0 || d < best) best = d, from = corners + 12 * c;
      }
    }
    slots::Matrix4TransformPoint.Call(ctx, base, inverse, from, local_point);
  }
  return 1;
}
