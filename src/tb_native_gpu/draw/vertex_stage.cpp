// The draw's vertices: one source per distinct stream or fetch slot (the
// immediate data, a bound stream, or a fetch constant), the layout planned
// for them, then the vertices decoded into the upload region or found in
// the geometry cache when their bytes did not change.
#include <algorithm>

#include "consolelib/d3d/device_record.h"
#include "rex/logging.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/stream_fetch.h"
#include "tb_native_gpu/draw/draw_stages.h"

namespace tb::native {
namespace {

// Names the source for the fault warning in VertexStage. Immediate is tested first, just as
// element_source lets immediate data win over a fetch.
const char* source_kind(bool immediate, bool fetch) { return immediate ? "UP" : fetch ? "fetch" : "decl"; }

// Where the vertex shader's fetch slot reads: a bound stream, else the
// device record's fetch constant; false when neither lies in guest memory.
bool fetch_source(NativeRendererState& s, const DrawWork& w, const VertexElement& e, VertexSource* src) {
  const uint8_t* base = w.base;
  // A slot without a recorded stride gets 0. That does not fail here: element_source turns a zero
  // stride down at its end.
  auto stride = w.fetch->strides.find(e.slot);
  const uint32_t fetch_stride = stride == w.fetch->strides.end() ? 0 : stride->second;
  if (auto bound = BoundStreamSource(s.device_state->streams, e.slot, fetch_stride, GuestRangeInside,
                                     [base](uint32_t at) { return GuestWord(base, at); })) {
    *src = *bound;
  } else {
    const uint32_t constant = w.args.device + d3d::kFetchConstants + 8 * e.slot;
    // The eight bytes of the constant are checked before either of its two words is read.
    if (!GuestRangeInside(constant, 8)) return false;
    // The mask drops the top three and the lowest two bits, and the 0xA0000000 bits are set again
    // below: 0xBFFF1237 becomes 0x1FFF1234, then address 0xBFFF1234.
    const uint32_t physical = GuestWord(base, constant) & 0x1FFFFFFC;
    src->endian = GuestWord(base, constant + 4) & 3;
    src->stride = fetch_stride;
    src->address = physical | 0xA0000000u;
  }
  // The range runs from vertex 0, not from the lowest one used: stride 32, lowest 100 and 50
  // vertices need 32 * 150 = 4800 bytes. The product is taken in 64 bits so that it cannot wrap.
  return GuestRangeInside(src->address, uint64_t(src->stride) * (uint64_t(w.lowest) + w.vertex_count));
}

// The source of one element's slot; false when it has none.
bool element_source(NativeRendererState& s, const DrawWork& w, const VertexElement& e, VertexSource* src) {
  const NativeDrawArgs& a = w.args;
  if (w.immediate) {
    *src = {a.immediate_data, a.immediate_stride, 6};
  } else if (!w.from_fetch) {
    // The order matters: the slot is bounded before it indexes the 16 streams, and the buffer's
    // header words at +24 and +28 are known to be readable before +28 is loaded below.
    if (e.slot >= 16 || s.device_state->streams[e.slot].buffer == 0 || !GuestRangeInside(s.device_state->streams[e.slot].buffer + 24, 8))
      return false;
    const StreamSource& st = s.device_state->streams[e.slot];
    src->address = d3d::BufferData(w.base, st.buffer) + st.offset;
    src->endian = GuestWord(w.base, st.buffer + 28) & 3;
    src->stride = st.stride;
  } else if (!fetch_source(s, w, e, src)) {
    return false;
  }
  // Applies to all three kinds of source. A zero stride also covers a fetch slot for which no
  // stride was found.
  return src->address != 0 && src->stride != 0;
}

}  // namespace

// Fills sources with one entry per distinct slot and source_of with one index per element: slots
// 0, 0, 2 give two sources and the indices 0, 0, 1. Only slots is cleared here, so the caller must
// hand over sources and source_of empty, or the indices would point at the wrong source.
bool VertexSourceStage(NativeRendererState& s, DrawWork& w) {
  DrawScratch& scratch = s.draw->scratch;
  DecodeLayout& layout = scratch.layout;
  std::vector<uint32_t>& slots = scratch.slots;
  slots.clear();
  w.immediate = w.args.immediate_data != 0;
  for (const auto& e : layout.elements) {
    auto it = std::find(slots.begin(), slots.end(), e.slot);
    if (it != slots.end()) {
      // slots and sources grow in step, so a position in one is the index in the other.
      layout.source_of.push_back(uint32_t(it - slots.begin()));
      continue;
    }
    VertexSource src;
    if (!element_source(s, w, e, &src)) {
      // One element without a source drops the whole draw, not just that element.
      SkipDraw(s, DrawSkip::kStream);
      return false;
    }
    layout.source_of.push_back(uint32_t(layout.sources.size()));
    slots.push_back(e.slot);
    layout.sources.push_back(src);
  }
  // Draws of one layout and stream follow each other: their plan is the same.
  if (!layout.planned || layout.elements != scratch.planned_elements || layout.sources != scratch.planned_sources ||
      layout.source_of != scratch.planned_source_of) {
    // The copies taken below are the inputs of this plan. A further input to the placement would
    // have to be copied and compared as well, or a stale plan would be kept.
    PlaceElements(&layout);
    scratch.planned_elements = layout.elements;
    scratch.planned_sources = layout.sources;
    scratch.planned_source_of = layout.source_of;
  }
  return true;
}

// Runs after VertexSourceStage, whose sources and planned layout it reads. The result is
// w.vertices, which points either into the geometry cache's pool or at this draw's own copy in the
// upload ring.
bool VertexStage(NativeRendererState& s, DrawWork& w) {
  auto& d = *s.draw;
  const DecodeLayout& layout = d.scratch.layout;
  const uint32_t lowest = uint32_t(w.lowest);
  uint64_t vertex_hash = 0;
  // Immediate draws are hashed too. Their hash is never compared, but a failed read still stops
  // the draw here.
  if (!HashVertexRanges(w.base, layout.sources, lowest, w.vertex_count, &vertex_hash)) {
    if (d.vertex.fault_warnings < 8) {
      d.vertex.fault_warnings += 1;
      const auto& f = layout.sources.front();
      rex::GetLogger("gpu")->warn(
          "TBNATIVE vertex read faulted: {} sources, first {:08X} stride {} endian {}, vertices {}..{} ({})",
          layout.sources.size(), f.address, f.stride, f.endian, w.lowest, w.lowest + w.vertex_count - 1,
          source_kind(w.immediate, w.from_fetch));
    }
    SkipDraw(s, DrawSkip::kStream);
    return false;
  }
  GeometryEntry* geometry = nullptr;
  if (!w.immediate) {
    // The key is made from where the vertices lie and how they are laid out, not from their bytes.
    // Changed bytes therefore reach the same entry and are noticed through content_hash.
    geometry = &d.vertex.geometry[GeometryKey(layout.sources, layout.elements, uint64_t(w.lowest), w.vertex_count)];
    geometry->last_frame = w.frame;
  }
  // A traced draw is decoded even when its bytes did not change.
  if (geometry && !w.traced && geometry->buffer && geometry->content_hash == vertex_hash) {
    d.stats.geometry_hits += 1;
    w.vertices = {geometry->buffer, geometry->offset + geometry->lead};
    return true;
  }
  d.stats.geometry_decodes += 1;
  const uint64_t vertex_bytes = uint64_t(layout.host_stride) * w.vertex_count;
  const int64_t at = ReserveUpload(s, vertex_bytes, 16);
  if (at < 0) return false;
  if (!DecodeVertices(w.base, layout, lowest, w.vertex_count, s.upload->ring_mapped + at)) {
    SkipDraw(s, DrawSkip::kStream);
    return false;
  }
  // The ring copy is the default, and stays in use when the draw is immediate or the pool does not
  // take the vertices.
  w.vertices = {s.upload->ring.get(), uint64_t(at)};
  // An entry that has a buffer and was rewritten kMaxRewrites times is no longer copied into the
  // pool. Vertices that keep changing are then drawn straight from the ring, which saves a copy
  // per draw.
  if (geometry && !(geometry->buffer && geometry->rewrites >= kMaxRewrites)) {
    KeepInPool(s, s.upload->vertex_pool, *geometry, uint64_t(at), vertex_bytes, vertex_hash, layout.host_stride);
    if (geometry->buffer) w.vertices = {geometry->buffer, geometry->offset + geometry->lead};
  }
  return true;
}

}  // namespace tb::native
