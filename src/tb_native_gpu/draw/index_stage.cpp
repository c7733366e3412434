// The draw's indices: the guest's list (or a draw's own numbering) hashed,
// found in the index cache when its bytes did not change, else converted to a
// host list topology; then written to the upload region and kept in the pool.
#include <xxhash.h>

#include <string>

#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"

namespace tb::native {
namespace {

// A fresh conversion of the guest's indices into the scratch list.
bool convert_indices(NativeRendererState& s, DrawWork& w, const std::string& hide) {
  auto& d = *s.draw;
  const NativeDrawArgs& a = w.args;
  const bool indexed = a.index_data != 0;
  std::vector<uint32_t>& guest = d.scratch.guest_indices;
  if (indexed)
    ReadGuestIndices(w.base, a.index_data, a.count, a.indices_32bit, &guest);
  else
    SequentialIndices(a.start_vertex, a.count, &guest);
  // A draw without indices has no restart value: its own numbering may pass 0xFFFF.
  const uint32_t restart = indexed && !a.indices_32bit ? 0xFFFFu : 0xFFFFFFFFu;
  std::vector<uint32_t>& list = d.scratch.list;
  if (!ConvertPrimitive(a.primitive, guest, restart, &w.topology, &list)) {
    SkipDraw(s, DrawSkip::kPrim);
    return false;
  }
  std::vector<uint32_t>& hidden = d.scratch.hidden;
  hidden.clear();
  if (ApplyHide(hide, s.counters.draw_number, a.primitive, &list, &hidden) == HideResult::kDrop) {
    s.counters.draw_number += 1;
    return false;
  }
  switch (ComputeRange(list, int32_t(a.base_vertex), &w.lowest, &w.vertex_count)) {
    case RangeResult::kOk: break;
    case RangeResult::kEmpty:
      // Nothing to draw: not a fault, and not a draw either.
      d.stats.empty_lists += 1;
      return false;
    case RangeResult::kTooWide: SkipDraw(s, DrawSkip::kRange); return false;
  }
  w.index_count = uint32_t(list.size());
  return true;
}

}  // namespace

bool IndexStage(NativeRendererState& s, DrawWork& w) {
  auto& d = *s.draw;
  const NativeDrawArgs& a = w.args;
  const bool wide = a.indices_32bit;
  if (a.index_data != 0) {
    const uint64_t bytes = uint64_t(a.count) * (wide ? 4 : 2);
    if (!GuestRangeInside(a.index_data, bytes)) {
      SkipDraw(s, DrawSkip::kRange);
      return false;
    }
    w.index_hash = XXH3_64bits(rex::GuestToHost(w.base, a.index_data), bytes);
    w.index_entry = &d.index.entries[IndexKey(a.index_data, a.count, a.primitive, wide, a.base_vertex)];
    w.index_entry->last_frame = w.frame;
  }

  const std::string hide = cfg::hide.Empty() ? std::string() : cfg::hide.Get();
  IndexEntry* entry = w.index_entry;
  w.reuse_indices = !w.traced && hide.empty() && entry && entry->buffer && entry->content_hash == w.index_hash;
  d.scratch.list.clear();
  if (!w.reuse_indices) return convert_indices(s, w, hide);
  w.lowest = int64_t(entry->lowest);
  w.vertex_count = entry->vertex_count;
  w.index_count = entry->index_count;
  w.topology = entry->topology;
  d.stats.index_hits += 1;
  return true;
}

bool PlaceIndexStage(NativeRendererState& s, DrawWork& w) {
  IndexEntry* entry = w.index_entry;
  w.host_wide = w.vertex_count >= 0xFFFF;
  if (w.reuse_indices) {
    w.indices = {entry->buffer, entry->offset};
    w.host_wide = entry->wide;
    return true;
  }
  const int64_t at = ReserveUpload(s, uint64_t(w.index_count) * 4, 16);
  if (at < 0) return false;
  const uint32_t bytes = WriteHostIndices(s.draw->scratch.list, int32_t(w.args.base_vertex), w.lowest, w.vertex_count,
                                          s.upload->ring_mapped + at, &w.host_wide);
  w.indices = {s.upload->ring.get(), uint64_t(at)};
  if (!entry) return true;
  KeepInPool(s, s.upload->index_pool, *entry, uint64_t(at), bytes, w.index_hash);
  entry->lowest = uint64_t(w.lowest);
  entry->vertex_count = w.vertex_count;
  entry->index_count = w.index_count;
  entry->topology = w.topology;
  entry->wide = w.host_wide;
  if (entry->buffer) w.indices = {entry->buffer, entry->offset};
  return true;
}

}  // namespace tb::native
