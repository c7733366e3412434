/*
 * Takes a draw through its stages in a fixed order, on one DrawWork that the stages fill for one
 * another; a stage that answers false ends the draw. The layout and the vertex and index counts
 * must be known before the upload flush, which is sized from them, and recording comes last. The
 * pool helper copies data from the upload ring into a block that later draws can reuse while its
 * content hash still matches.
 */
#include "tb_native_gpu/draw/draw_submit.h"

#include "rex/memory.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/texture_lookup.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace tb::native {
namespace {

void store_allocation(GeometryEntry& e, const PoolAllocation& a) {
  static_cast<PoolAllocation&>(e) = a;
  // The capacity is the whole size class, not the bytes asked for, so content that grows a little
  // can stay in its block.
  e.capacity = a.buffer ? SizeClassBytes(a.size_class) : 0;
}

}  // namespace

// Stages that skip a draw call this themselves before answering false, so SubmitDraw must not
// count the same draw again.
void SkipDraw(NativeRendererState& s, DrawSkip reason) {
  auto& c = s.counters;
  c.skipped += 1;
  switch (reason) {
    case DrawSkip::kShader: c.skip_shader += 1; break;
    case DrawSkip::kDecl: c.skip_decl += 1; break;
    case DrawSkip::kPrim: c.skip_prim += 1; break;
    case DrawSkip::kRange: c.skip_range += 1; break;
    case DrawSkip::kStream: c.skip_stream += 1; break;
    case DrawSkip::kPipeline: c.skip_pipeline += 1; break;
    case DrawSkip::kTexture: c.skip_texture += 1; break;
  }
}

void KeepInPool(NativeRendererState& s, BufferPool& pool, GeometryEntry& entry, uint64_t ring_offset, uint64_t bytes,
                uint64_t hash, uint32_t unit) {
  // The lead rounds the block's offset up to a whole unit: with 12-byte vertices and offset 256,
  // 256 % 12 is 4, so the lead is 8 and the data starts at 264, vertex 22.
  const auto lead_at = [unit](uint64_t offset) { return uint32_t(unit > 1 ? (unit - offset % unit) % unit : 0); };
  if (entry.buffer) entry.rewrites += 1;
  if (!entry.buffer || entry.capacity < bytes + lead_at(entry.offset)) {
    if (entry.buffer) {
      PoolAllocation old = entry;
      PoolRelease(s, pool, old);
    }
    PoolAllocation fresh;
    // The offset is known only after the allocation, so unit - 1 spare bytes are asked for, the
    // largest lead there can be.
    PoolAlloc(s, fresh, pool, bytes + (unit > 1 ? unit - 1 : 0));
    store_allocation(entry, fresh);
  }
  entry.lead = entry.buffer ? lead_at(entry.offset) : 0;
  // With no block the hash stays as it was; IndexStage also tests the buffer, so such an entry is
  // not reused.
  if (!entry.buffer) return;
  rex::render::BufferBarrier to_copy{entry.buffer, false};
  s.frame.command_list->Barriers({}, std::span(&to_copy, 1));
  s.frame.command_list->CopyBuffer(entry.buffer, entry.offset + entry.lead, s.upload->ring.get(), ring_offset, bytes);
  rex::render::BufferBarrier to_use{entry.buffer, true};
  s.frame.command_list->Barriers({}, std::span(&to_use, 1));
  entry.content_hash = hash;
}

size_t ReleaseGeometryCaches(NativeRendererState& s) {
  const size_t entries = s.draw->vertex.geometry.size() + s.draw->index.entries.size();
  for (auto& [key, e] : s.draw->vertex.geometry) {
    if (!e.buffer) continue;
    PoolAllocation a = e;
    PoolRelease(s, s.upload->vertex_pool, a);
  }
  for (auto& [key, e] : s.draw->index.entries) {
    if (!e.buffer) continue;
    PoolAllocation a = e;
    PoolRelease(s, s.upload->index_pool, a);
  }
  // The entries hold the allocations to be released, so they are cleared only after both loops.
  s.draw->vertex.geometry.clear();
  s.draw->index.entries.clear();
  return entries;
}

void SubmitDraw(NativeRendererState& s, const NativeDrawArgs& a) {
  DrawWork w{a};
  w.base = s.base ? s.base : rex::CurrentGuestBase();
  // A draw of zero elements leaves before BeginFrame and is not counted as skipped.
  if (!EnsureDevice(s) || a.count == 0) return;
  BeginFrame(s);
  w.traced = IsTracedFrame(s.frame_number.load());
  w.frame = s.frame_number.load();
  if (!ShaderStage(s, w) || !FetchLayoutStage(s, w) || !IndexStage(s, w) || !VertexSourceStage(s, w)) return;

  // A texture still being prepared: draw it once it is there, not with a blank.
  // The slots it answers serve this draw's constants and no later ones.
  struct ForgetSlots {
    DrawScratch& scratch;
    // A destructor does this so that every return below, early or not, forgets the slots.
    ~ForgetSlots() { scratch.texture_slots_known = false; }
  } forget_slots{s.draw->scratch};
  if (!LookUpDrawTextures(s, w.base)) {
    SkipDraw(s, DrawSkip::kTexture);
    return;
  }

  // Indices are reckoned at 4 bytes, as PlaceIndexStage reserves them even if it writes narrower
  // ones. A stride of 32 with 1000 vertices and 3000 indices gives 32000 + 12000 + 16384 = 60384
  // bytes.
  FlushUploads(s, uint64_t(s.draw->scratch.layout.host_stride) * w.vertex_count + uint64_t(w.index_count) * 4 + 0x4000);
  if (!VertexStage(s, w) || !PlaceIndexStage(s, w) || !PipelineStage(s, w)) return;
  RecordStage(s, w);
}

}  // namespace tb::native
