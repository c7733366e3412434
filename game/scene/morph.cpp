// Morph-target streams: the targets with the largest weights take the
// shader's weight slots, their streams are bound and the weights uploaded.
//
// A block of more than 128 targets is treated as 128, and slots past the
// target count get weight 0 instead of reading past the weight array.
#include <cmath>

#include "record_reads.h"
#include "scene/draw_internal.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Binds the vertex streams of a morphed block and uploads the weights its shader blends by. The
// three entry points at the end hand over to bind_morph, which has SelectMorphWeights fill two
// parallel arrays in its stack frame, target indices and their weights. It then picks a record for
// each stream, with the enum telling whether that record holds a buffer itself or leads to a
// stream object, and uploads the weights last.
enum class Streams { kRecords, kObjects };

void set_stream(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t s, uint32_t buffer, uint32_t stride) {
  SetArguments(ctx, {device, s, buffer, 0, stride});
  ctx.r8.u64 = StreamMask(s);
  slots::D3DDevice_SetStreamSource.Call(ctx, base);
}

void bind_morph(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t c, uint32_t block, Streams kind) {
  const uint32_t device = View<DrawContext>(base, context).device;
  const auto command = ReadRecord<MorphCommand>(base, c);
  const uint32_t target_map = command.target_map, records = command.records;
  const uint32_t stream_map = command.stream_map, slot_map = command.slot_map;
  // The weights are given as an offset into the block, while the maps and the records are
  // addresses already.
  const uint32_t weights = block + command.weights;
  const uint32_t streams = command.streams, register_first = command.register_first;
  uint32_t k = command.chosen, n = command.targets;
  if (n > kMaxMorphTargets) n = kMaxMorphTargets;
  if (k > kMaxMorphTargets) k = kMaxMorphTargets;
  // Two arrays of 128 words, indices first and weights after them. Both have full size because the
  // sort writes n entries, which can be more than k.
  GuestFrame frame(ctx, 8 * kMaxMorphTargets);
  const uint32_t chosen = frame.locals(), chosen_weights = chosen + 4 * kMaxMorphTargets;
  // The upload takes whole registers; slots nothing fills weigh 0.
  for (uint32_t i = 0; i < kMaxMorphTargets; ++i) Store32(base, chosen_weights + 4 * i, ImageWord(base, kConstA80));
  slots::SelectMorphWeights.Call(ctx, base, chosen, weights, chosen_weights, k, n);
  for (uint32_t s = 0; s < streams; ++s) {
    const uint8_t id = Load8(base, stream_map + s);
    uint32_t record = id;
    // Remapping is needed only when some targets are left out. A stream whose id is in the slot
    // map at j takes the record of the target chosen for slot j; with chosen[1] = 7, the id at
    // slot_map[1] reads target_map[7]. Other ids keep their own record.
    if (k < n && k != 0)
      for (uint32_t j = 0; j < k; ++j)
        if (Load8(base, slot_map + j) == id) record = Load8(base, target_map + Load32(base, chosen + 4 * j));
    if (kind == Streams::kRecords) {
      const auto r = ReadRecord<StreamRecord>(base, records + 16 * record);
      set_stream(ctx, base, device, s, r.buffer, r.stride);
    } else {
      // Here a record is one word, an index into the block's table of object addresses. A null
      // object leaves the stream's current binding alone.
      const uint32_t o = Load32(base, ReadRecord<ModelBlock>(base, block).stream_objects + 4 * Load32(base, records + 4 * record));
      if (o == 0) continue;
      const auto object = ReadRecord<StreamObject>(base, o);
      set_stream(ctx, base, device, s, object.buffer, object.stride);
    }
  }
  // (k - 1) / 4 + 1 registers, truncated toward zero: one for k = 0.
  const uint32_t registers = static_cast<uint32_t>((static_cast<int32_t>(k) - 1) / 4 + 1);
  // Four weights fill a register: k = 5 gives 4 / 4 + 1 = 2 registers, and k = 128 gives 32.
  UploadVertexConstants(ctx, base, device, register_first, chosen_weights, registers);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SortWeightsByMagnitude, uint32_t weights, uint32_t targets, uint32_t out, uint32_t arg4) {
  const uint32_t n = arg4 > kMaxMorphTargets ? kMaxMorphTargets : arg4;
  for (uint32_t i = 0; i < n; ++i) {
    Store32(base, targets + 4 * i, i);
    Store32(base, out + 4 * i, Load32(base, weights + 4 * i));
  }
  if (n < 2) return;
  // Swaps neighbours until magnitudes descend, going back to the start after each swap. Both
  // arrays swap together, so targets[i] stays the index of the weight in out[i]: weights 0.1,
  // -0.5, 0.3 end as -0.5, 0.3, 0.1 with targets 1, 2, 0. Signs are kept, and equal magnitudes
  // stay in index order.
  for (uint32_t j = 0; j + 1 < n;) {
    const float a = std::fabs(LoadF32(base, out + 4 * j)), b = std::fabs(LoadF32(base, out + 4 * (j + 1)));
    if (b > a) {
      for (uint32_t arr : {out, targets}) {
        const uint32_t x = Load32(base, arr + 4 * j);
        Store32(base, arr + 4 * j, Load32(base, arr + 4 * (j + 1)));
        Store32(base, arr + 4 * (j + 1), x);
      }
      j = 0;
      continue;
    }
    ++j;
  }
}

TB_GUEST_SIGNED_FUNCTION(SelectMorphWeights, uint32_t chosen, uint32_t weights, uint32_t chosen_weights, uint32_t k,
                         uint32_t n) {
  if (k < n) {
    slots::SortWeightsByMagnitude.Call(ctx, base, weights, chosen, chosen_weights, n);
    return;
  }
  // With a slot for every target nothing is sorted: slot i simply takes target i.
  for (uint32_t i = 0; i < k && i < kMaxMorphTargets; ++i) {
    Store32(base, chosen + 4 * i, i);
    Store32(base, chosen_weights + 4 * i, i < n ? Load32(base, weights + 4 * i) : ImageWord(base, kConstA80));
  }
}

TB_GUEST_SIGNED_FUNCTION(BindMorphStreams, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { bind_morph(ctx, base, arg1, arg2, arg3, Streams::kRecords); }

TB_GUEST_SIGNED_FUNCTION(BindMorphStreamsWithShader, uint32_t context, uint32_t c, uint32_t arg3) {
  bind_morph(ctx, base, context, c, arg3, Streams::kRecords);
  const uint32_t device = View<DrawContext>(base, context).device;
  const auto command = ReadRecord<MorphCommand>(base, c);
  CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, command.declaration});
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, command.shader});
}

TB_GUEST_SIGNED_FUNCTION(BindMorphStreamObjects, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  bind_morph(ctx, base, arg1, arg2, arg3, Streams::kObjects);
}
