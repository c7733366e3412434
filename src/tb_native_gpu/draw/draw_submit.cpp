#include "tb_native_gpu/draw/draw_submit.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device_record/stream_fetch.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/textures/draw_textures.h"

namespace tb::native {
namespace {

using rex::render::Format;

// The record's fixed-function values are handed to the render interface by number.
static_assert(uint32_t(rex::render::BlendFactor::kSrcAlphaSaturate) == uint32_t(BlendFactor::kSrcAlphaSaturate));
static_assert(uint32_t(rex::render::BlendOp::kReverseSubtract) == uint32_t(BlendOp::kReverseSubtract));
static_assert(uint32_t(rex::render::CompareOp::kAlways) == uint32_t(CompareFunction::kAlways) - 1);

enum class Skip { kShader, kDecl, kPrim, kRange, kStream, kPipeline, kTexture };

void skip(NativeRendererState& s, Skip reason) {
  auto& c = s.counters;
  c.skipped += 1;
  switch (reason) {
    case Skip::kShader: c.skip_shader += 1; break;
    case Skip::kDecl: c.skip_decl += 1; break;
    case Skip::kPrim: c.skip_prim += 1; break;
    case Skip::kRange: c.skip_range += 1; break;
    case Skip::kStream: c.skip_stream += 1; break;
    case Skip::kPipeline: c.skip_pipeline += 1; break;
    case Skip::kTexture: c.skip_texture += 1; break;
  }
}

uint64_t window_end(uint32_t address) {
  return address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
}

bool inside(uint32_t address, uint64_t bytes) {
  return address != 0 && uint64_t(address) + bytes <= window_end(address);
}

uint32_t be32(const uint8_t* base, uint32_t address) { return rex::LoadBE<uint32_t>(base, address); }

auto logger() { return rex::GetLogger("gpu"); }

// Elements from the guest vertex declaration; false when there are none.
bool declaration_elements(const uint8_t* base, uint32_t decl, std::vector<VertexElement>* out) {
  out->clear();
  if (!inside(decl, 52)) return false;
  const uint32_t count = std::min(be32(base, decl + 24), kMaxVertexElements);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = decl + 52 + 12 * i;
    if (!inside(at, 12)) break;
    const uint16_t stream = rex::LoadBE<uint16_t>(base, at);
    if (stream == 0xFF) break;
    VertexElement e;
    e.slot = stream;
    e.offset = rex::LoadBE<uint16_t>(base, at + 2);
    e.format = be32(base, at + 4);
    e.usage = rex::Load8(base, at + 9);
    e.usage_index = rex::Load8(base, at + 10);
    out->push_back(e);
  }
  return !out->empty();
}

void warn_empty_decl(NativeRendererState& s, const uint8_t* base, uint32_t decl) {
  if (s.draw.empty_decl_warnings >= 4) return;
  s.draw.empty_decl_warnings += 1;
  auto w = [&](uint32_t off) { return inside(decl, off + 4) ? be32(base, decl + off) : 0u; };
  logger()->warn("TBNATIVE empty decl {:08X}: +0 {:08X} +24 {:08X} +28 {:08X} +52 {:08X} {:08X} {:08X}", decl, w(0),
                 w(24), w(28), w(52), w(56), w(60));
}

Format vertex_format(HostVertexFormat f) {
  using H = HostVertexFormat;
  switch (f) {
    case H::kR8G8B8A8Unorm: return Format::kR8G8B8A8Unorm;
    case H::kR8G8B8A8Snorm: return Format::kR8G8B8A8Snorm;
    case H::kR8G8B8A8Uint: return Format::kR8G8B8A8Uint;
    case H::kR16G16Unorm: return Format::kR16G16Unorm;
    case H::kR16G16Snorm: return Format::kR16G16Snorm;
    case H::kR16G16B16A16Unorm: return Format::kR16G16B16A16Unorm;
    case H::kR16G16B16A16Snorm: return Format::kR16G16B16A16Snorm;
    case H::kR16G16Float: return Format::kR16G16Float;
    case H::kR16G16B16A16Float: return Format::kR16G16B16A16Float;
    case H::kR32Float: return Format::kR32Float;
    case H::kR32G32Float: return Format::kR32G32Float;
    case H::kR32G32B32Float: return Format::kR32G32B32Float;
    case H::kR32G32B32A32Float: return Format::kR32G32B32A32Float;
    case H::kR32Uint: return Format::kR32Uint;
    case H::kR32G32B32A32Uint: return Format::kR32G32B32A32Uint;
  }
  return Format::kUnknown;
}

rex::render::Topology host_topology(DrawTopology t) {
  switch (t) {
    case DrawTopology::kPointList: return rex::render::Topology::kPointList;
    case DrawTopology::kLineList: return rex::render::Topology::kLineList;
    case DrawTopology::kLineStrip: return rex::render::Topology::kLineStrip;
    default: return rex::render::Topology::kTriangleList;
  }
}

PoolAllocation as_allocation(const GeometryEntry& e) { return {e.buffer, e.offset, e.size_class}; }
void store_allocation(GeometryEntry& e, const PoolAllocation& a) {
  e.buffer = a.buffer;
  e.offset = a.offset;
  e.size_class = a.size_class;
  e.capacity = a.buffer ? SizeClassBytes(a.size_class) : 0;
}

// Copies a ring piece into the entry's pool block (growing it when needed).
void keep_in_pool(NativeRendererState& s, BufferPool& pool, GeometryEntry& entry, uint64_t ring_offset, uint64_t bytes,
                  uint64_t hash) {
  if (entry.buffer) entry.rewrites += 1;
  if (!entry.buffer || entry.capacity < bytes) {
    if (entry.buffer) {
      PoolAllocation old = as_allocation(entry);
      PoolRelease(s, pool, old);
    }
    PoolAllocation fresh;
    PoolAlloc(s, fresh, pool, bytes);
    store_allocation(entry, fresh);
  }
  if (!entry.buffer) return;
  rex::render::BufferBarrier to_copy{entry.buffer, false};
  s.command_list->Barriers({}, std::span(&to_copy, 1));
  s.command_list->CopyBuffer(entry.buffer, entry.offset, s.upload_buffer.get(), ring_offset, bytes);
  rex::render::BufferBarrier to_use{entry.buffer, true};
  s.command_list->Barriers({}, std::span(&to_use, 1));
  entry.content_hash = hash;
}

struct Placed {
  const rex::render::Buffer* buffer = nullptr;
  uint64_t offset = 0;
};

// A traced frame's draw: its state, the first transform constants and where
// its lowest vertex lands through them (a float position read as the
// vertex shader's dot products do), to find a draw that lands off screen.
void trace_draw(const NativeRendererState& s, const uint8_t* base, const NativeDrawArgs& a, const DecodeLayout& layout,
                uint32_t lowest, uint32_t index_count, uint64_t vs_key, uint64_t ps_key) {
  const auto& st = s.draw.render_state;
  float c[16] = {};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t bits = be32(base, a.device + d3d::kVertexConstants + 4 * i);
    std::memcpy(&c[i], &bits, 4);
  }
  float p[4] = {0, 0, 0, 1}, clip[4] = {};
  const VertexSource& first = layout.sources.front();
  const uint32_t at = first.address + first.stride * lowest;
  if (inside(at, 12))
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t bits = be32(base, at + 4 * k);
      std::memcpy(&p[k], &bits, 4);
    }
  for (uint32_t i = 0; i < 4; ++i) clip[i] = c[4 * i] * p[0] + c[4 * i + 1] * p[1] + c[4 * i + 2] * p[2] + c[4 * i + 3] * p[3];
  logger()->info(
      "TBNATIVE trace draw {} prim {} n {} vs {:016X} ps {:016X} depth {}{} func {} blend {} mask {:X} cull {}; "
      "vertex {:.1f} {:.1f} {:.1f} clip {:.2f} {:.2f} {:.2f} {:.2f}; c0 {:.3f} {:.3f} {:.3f} {:.3f} c3 {:.3f} {:.3f} "
      "{:.3f} {:.3f}",
      s.counters.draw_number, a.primitive, index_count, vs_key, ps_key, st.depth_test() ? "test" : "-",
      st.depth_write() ? "+write" : "", uint32_t(st.depth_function()), st.blend(), uint32_t(st.write_mask()),
      uint32_t(st.cull()), p[0], p[1], p[2], clip[0], clip[1], clip[2], clip[3], c[0], c[1], c[2], c[3], c[12], c[13],
      c[14], c[15]);
}

const char* source_kind(bool immediate, bool fetch) { return immediate ? "UP" : fetch ? "fetch" : "decl"; }

}  // namespace

size_t ReleaseGeometryCaches(NativeRendererState& s) {
  const size_t entries = s.draw.geometry.size() + s.draw.indices.size();
  for (auto& [key, e] : s.draw.geometry) {
    if (!e.buffer) continue;
    PoolAllocation a = as_allocation(e);
    PoolRelease(s, s.vertex_pool, a);
  }
  for (auto& [key, e] : s.draw.indices) {
    if (!e.buffer) continue;
    PoolAllocation a = as_allocation(e);
    PoolRelease(s, s.index_pool, a);
  }
  s.draw.geometry.clear();
  s.draw.indices.clear();
  return entries;
}

void SubmitDraw(NativeRendererState& s, const NativeDrawArgs& a) {
  uint8_t* base = s.base ? s.base : rex::CurrentGuestBase();
  if (!EnsureDevice(s) || a.count == 0) return;
  BeginFrame(s);
  auto& d = s.draw;
  const bool traced = IsTracedFrame(s.frame_number.load());

  // A stale device pointer must not take the renderer down.
  if (!inside(a.device, kDeviceBlockBytes)) {
    if (d.guard_warnings < 8) {
      d.guard_warnings += 1;
      logger()->warn("TBNATIVE draw: device {:08X} lies outside guest memory, draw skipped", a.device);
    }
    skip(s, Skip::kShader);
    return;
  }
  const uint32_t vs_object = be32(base, a.device + d3d::kVertexShader);
  const uint32_t ps_object = be32(base, a.device + d3d::kPixelShader);
  rex::render::Shader* vs = HostShader(s, base, vs_object, 1);
  rex::render::Shader* ps = HostShader(s, base, ps_object, 0);
  if (!vs || !ps) {
    if (traced) {
      logger()->info("TBNATIVE trace skip prim {} n {}: vs {:08X} {} ps {:08X} {}", a.primitive, a.count, vs_object,
                     vs != nullptr, ps_object, ps != nullptr);
      if (!ps && inside(ps_object, 96)) {
        std::string words;
        for (uint32_t i = 0; i < 24; ++i) words += fmt::format(" {:08X}", be32(base, ps_object + 4 * i));
        logger()->info("TBNATIVE trace ps object{}", words);
      }
    }
    skip(s, Skip::kShader);
    return;
  }
  // HostShader answered from these records; found again, not created.
  const ShaderRecord& vs_record = s.shader_records.find(vs_object)->second;
  const ShaderRecord& ps_record = s.shader_records.find(ps_object)->second;

  if (!d.skip_ps_copied) {
    d.skip_ps = cfg::skip_ps.Get();
    d.skip_ps_copied = true;
  }
  if (!d.skip_ps.empty() && d.skip_ps == fmt::format("{:016X}", ps_record.key)) return;

  // Elements: the vertex shader's own fetches, else the declaration.
  static const FetchLayout kNoFetches;
  const FetchLayout* fetch = &kNoFetches;
  if (!vs_record.blob.empty() && inside(vs_object + 32, 4) && be32(base, vs_object + 32) != 0) {
    FetchLayout& built = d.fetch_layouts[vs_object];
    uint32_t live = be32(base, vs_object + 32);
    BuildFetchLayout(vs_record.blob, base, live, &built);
    fetch = &built;
  } else if (auto it = d.fetch_layouts.find(vs_object); it != d.fetch_layouts.end()) {
    fetch = &it->second;
  }
  const uint32_t decl = be32(base, a.device + d3d::kVertexDeclaration);
  DrawScratch& scratch = d.scratch;
  DecodeLayout& layout = scratch.layout;
  layout.sources.clear();
  layout.source_of.clear();
  const bool from_fetch = !fetch->elements.empty();
  if (from_fetch) {
    layout.elements = fetch->elements;
  } else if (!declaration_elements(base, decl, &layout.elements)) {
    warn_empty_decl(s, base, decl);
    skip(s, Skip::kDecl);
    return;
  }

  const bool indexed = a.index_data != 0;
  const bool wide = a.indices_32bit;
  const int32_t base_vertex = int32_t(a.base_vertex);
  uint64_t index_hash = 0;
  IndexEntry* index_entry = nullptr;
  const uint64_t frame = s.frame_number.load();
  if (indexed) {
    const uint64_t bytes = uint64_t(a.count) * (wide ? 4 : 2);
    if (!inside(a.index_data, bytes)) {
      skip(s, Skip::kRange);
      return;
    }
    index_hash = XXH3_64bits(rex::GuestToHost(base, a.index_data), bytes);
    index_entry = &d.indices[IndexKey(a.index_data, a.count, a.primitive, wide, a.base_vertex)];
    index_entry->last_frame = frame;
  }

  const std::string hide = cfg::hide.Empty() ? std::string() : cfg::hide.Get();
  const bool reuse_indices = !traced && hide.empty() && index_entry && index_entry->buffer &&
                             index_entry->content_hash == index_hash;
  std::vector<uint32_t>& list = scratch.list;
  list.clear();
  DrawTopology topology = DrawTopology::kTriangleList;
  int64_t lowest = 0;
  uint32_t vertex_count = 0, index_count = 0;
  if (reuse_indices) {
    lowest = int64_t(index_entry->lowest);
    vertex_count = index_entry->vertex_count;
    index_count = index_entry->index_count;
    topology = index_entry->topology;
    d.stats.index_hits += 1;
  } else {
    std::vector<uint32_t>& guest = scratch.guest_indices;
    if (indexed)
      ReadGuestIndices(base, a.index_data, a.count, wide, &guest);
    else
      SequentialIndices(a.start_vertex, a.count, &guest);
    // A draw without indices has no restart value: its own numbering may pass 0xFFFF.
    const uint32_t restart = indexed && !wide ? 0xFFFFu : 0xFFFFFFFFu;
    if (!ConvertPrimitive(a.primitive, guest, restart, &topology, &list)) {
      skip(s, Skip::kPrim);
      return;
    }
    std::vector<uint32_t>& hidden = scratch.hidden;
    hidden.clear();
    if (ApplyHide(hide, s.counters.draw_number, a.primitive, &list, &hidden) == HideResult::kDrop) {
      s.counters.draw_number += 1;
      return;
    }
    switch (ComputeRange(list, base_vertex, &lowest, &vertex_count)) {
      case RangeResult::kOk: break;
      case RangeResult::kEmpty:
        // Nothing to draw: not a fault, and not a draw either.
        d.stats.empty_lists += 1;
        return;
      case RangeResult::kTooWide: skip(s, Skip::kRange); return;
    }
    index_count = uint32_t(list.size());
  }

  // Sources, one per distinct stream or fetch slot in order of first use.
  std::vector<uint32_t>& slots = scratch.slots;
  slots.clear();
  const bool immediate = a.immediate_data != 0;
  for (const auto& e : layout.elements) {
    auto it = std::find(slots.begin(), slots.end(), e.slot);
    if (it != slots.end()) {
      layout.source_of.push_back(uint32_t(it - slots.begin()));
      continue;
    }
    VertexSource src;
    if (immediate) {
      src = {a.immediate_data, a.immediate_stride, 6};
    } else if (!from_fetch) {
      if (e.slot >= 16 || s.streams[e.slot].buffer == 0 || !inside(s.streams[e.slot].buffer + 24, 8)) {
        skip(s, Skip::kStream);
        return;
      }
      const StreamSource& st = s.streams[e.slot];
      src.address = d3d::BufferData(base, st.buffer) + st.offset;
      src.endian = be32(base, st.buffer + 28) & 3;
      src.stride = st.stride;
    } else {
      auto stride = fetch->strides.find(e.slot);
      const uint32_t fetch_stride = stride == fetch->strides.end() ? 0 : stride->second;
      if (auto bound = BoundStreamSource(
              s.streams, e.slot, fetch_stride, inside, [base](uint32_t at) { return be32(base, at); })) {
        src = *bound;
      } else {
        const uint32_t constant = a.device + d3d::kFetchConstants + 8 * e.slot;
        if (!inside(constant, 8)) {
          skip(s, Skip::kStream);
          return;
        }
        const uint32_t physical = be32(base, constant) & 0x1FFFFFFC;
        src.endian = be32(base, constant + 4) & 3;
        src.stride = fetch_stride;
        src.address = physical | 0xA0000000u;
      }
      if (!inside(src.address, uint64_t(src.stride) * (uint64_t(lowest) + vertex_count))) {
        skip(s, Skip::kStream);
        return;
      }
    }
    if (src.address == 0 || src.stride == 0) {
      skip(s, Skip::kStream);
      return;
    }
    layout.source_of.push_back(uint32_t(layout.sources.size()));
    slots.push_back(e.slot);
    layout.sources.push_back(src);
  }
  // Draws of one layout and stream follow each other: their plan is the same.
  if (!layout.planned || layout.elements != scratch.planned_elements || layout.sources != scratch.planned_sources ||
      layout.source_of != scratch.planned_source_of) {
    PlaceElements(&layout);
    scratch.planned_elements = layout.elements;
    scratch.planned_sources = layout.sources;
    scratch.planned_source_of = layout.source_of;
  }

  // A texture still being prepared: draw it once it is there, not with a blank.
  // The slots it answers serve this draw's constants and no later ones.
  struct ForgetSlots {
    DrawScratch& scratch;
    ~ForgetSlots() { scratch.texture_slots_known = false; }
  } forget_slots{scratch};
  if (!LookUpDrawTextures(s, base)) {
    skip(s, Skip::kTexture);
    return;
  }

  FlushUploads(s, uint64_t(layout.host_stride) * vertex_count + uint64_t(index_count) * 4 + 0x4000);

  // Vertices: from the geometry cache when the bytes did not change.
  uint64_t vertex_hash = 0;
  if (!HashVertexRanges(base, layout.sources, uint32_t(lowest), vertex_count, &vertex_hash)) {
    if (d.vertex_fault_warnings < 8) {
      d.vertex_fault_warnings += 1;
      const auto& f = layout.sources.front();
      logger()->warn("TBNATIVE vertex read faulted: {} sources, first {:08X} stride {} endian {}, vertices {}..{} ({})",
                     layout.sources.size(), f.address, f.stride, f.endian, lowest, lowest + vertex_count - 1,
                     source_kind(immediate, from_fetch));
    }
    skip(s, Skip::kStream);
    return;
  }
  GeometryEntry* geometry = nullptr;
  if (!immediate) {
    geometry = &d.geometry[GeometryKey(layout.sources, layout.elements, uint64_t(lowest), vertex_count)];
    geometry->last_frame = frame;
  }
  const uint64_t vertex_bytes = uint64_t(layout.host_stride) * vertex_count;
  Placed vertices;
  if (geometry && !traced && geometry->buffer && geometry->content_hash == vertex_hash) {
    d.stats.geometry_hits += 1;
    vertices = {geometry->buffer, geometry->offset};
  } else {
    d.stats.geometry_decodes += 1;
    const int64_t at = ReserveUpload(s, vertex_bytes, 16);
    if (at < 0) return;
    if (!DecodeVertices(base, layout, uint32_t(lowest), vertex_count, s.upload_mapped + at)) {
      skip(s, Skip::kStream);
      return;
    }
    vertices = {s.upload_buffer.get(), uint64_t(at)};
    if (geometry && !(geometry->buffer && geometry->rewrites >= kMaxRewrites)) {
      keep_in_pool(s, s.vertex_pool, *geometry, uint64_t(at), vertex_bytes, vertex_hash);
      if (geometry->buffer) vertices = {geometry->buffer, geometry->offset};
    }
  }

  // Indices.
  Placed indices;
  bool host_wide = vertex_count >= 0xFFFF;
  if (reuse_indices) {
    indices = {index_entry->buffer, index_entry->offset};
    host_wide = index_entry->wide;
  } else {
    const int64_t at = ReserveUpload(s, uint64_t(index_count) * 4, 16);
    if (at < 0) return;
    const uint32_t bytes = WriteHostIndices(list, base_vertex, lowest, vertex_count, s.upload_mapped + at, &host_wide);
    indices = {s.upload_buffer.get(), uint64_t(at)};
    if (index_entry) {
      keep_in_pool(s, s.index_pool, *index_entry, uint64_t(at), bytes, index_hash);
      index_entry->lowest = uint64_t(lowest);
      index_entry->vertex_count = vertex_count;
      index_entry->index_count = index_count;
      index_entry->topology = topology;
      index_entry->wide = host_wide;
      if (index_entry->buffer) indices = {index_entry->buffer, index_entry->offset};
    }
  }

  d.packed_normals = false;
  for (const auto& e : layout.elements)
    if ((e.usage == 3 || e.usage == 6 || e.usage == 7) && ((e.format >> 1) & 0x1F) == 8) d.packed_normals = true;

  ReadRenderState(base, a.device, &d.render_state);
  BindRenderTarget(s);
  s.frame_has_draws = true;
  d.drawn_since_colour_resolve = true;
  if (s.bound_is_scene && d.render_state.depth_test() && d.render_state.depth_write()) {
    RefreshPendingResolves(s);
    s.scene_depth_drawn = true;
    s.depth_generation += 1;
  }

  // The key's shader and state parts change far less often than draws come.
  PipelineKeyInputs key_in;
  key_in.vertex_shader = uint64_t(reinterpret_cast<uintptr_t>(vs));
  key_in.pixel_shader = uint64_t(reinterpret_cast<uintptr_t>(ps));
  if (!scratch.last_shaders_known || scratch.last_vs != key_in.vertex_shader ||
      scratch.last_ps != key_in.pixel_shader) {
    scratch.last_vs = key_in.vertex_shader;
    scratch.last_ps = key_in.pixel_shader;
    scratch.last_shader_hash = ShaderPairHash(key_in.vertex_shader, key_in.pixel_shader);
    scratch.last_shaders_known = true;
  }
  if (!scratch.last_state_known || scratch.last_state.bytes != d.render_state.bytes) {
    scratch.last_state = d.render_state;
    scratch.last_state_hash = RenderStateHash(d.render_state);
    scratch.last_state_known = true;
  }
  key_in.shader_hash = &scratch.last_shader_hash;
  key_in.state_hash = &scratch.last_state_hash;
  key_in.layout_source = from_fetch ? vs_object : decl;
  key_in.elements = &layout.elements;
  key_in.topology = topology;
  key_in.state = &d.render_state;
  key_in.scene_bound = s.bound_is_scene;
  key_in.sample_count = s.scene_samples;
  const uint64_t key = PipelineKey(key_in);
  rex::render::Pipeline* pipeline = d.pipelines.Find(key, [&]() -> std::unique_ptr<rex::render::Pipeline> {
    const PipelineStateDesc st = DescribePipelineState(d.render_state, s.bound_is_scene, s.scene_samples);
    rex::render::GraphicsPipelineDesc desc;
    desc.layout = s.draw_layout.get();
    desc.vertex = vs;
    desc.pixel = ps;
    desc.bindings = {{0, layout.host_stride}};
    for (const auto& in : PipelineInputs(layout.elements))
      desc.attributes.push_back({in.location, 0, in.offset, vertex_format(in.format)});
    desc.topology = host_topology(topology);
    desc.cull_back = st.cull == CullMode::kBack;
    desc.cull_front = st.cull == CullMode::kFront;
    desc.depth_test = st.depth_test;
    desc.depth_write = st.depth_write;
    // The guest's functions are numbered from 1 in the host's order.
    desc.depth_compare = rex::render::CompareOp(uint32_t(st.depth_function) - 1);
    desc.alpha_to_coverage = st.alpha_to_coverage;
    desc.blend.enable = st.blend;
    desc.blend.write_mask = st.write_mask;
    desc.blend.src_colour = rex::render::BlendFactor(st.colour_src);
    desc.blend.dst_colour = rex::render::BlendFactor(st.colour_dst);
    desc.blend.src_alpha = rex::render::BlendFactor(st.alpha_src);
    desc.blend.dst_alpha = rex::render::BlendFactor(st.alpha_dst);
    desc.blend.colour_op = rex::render::BlendOp(st.colour_op);
    desc.blend.alpha_op = rex::render::BlendOp(st.alpha_op);
    desc.colour_formats = {Format::kB8G8R8A8Unorm};
    desc.depth_format = st.has_depth_target ? Format::kD32Float : Format::kUnknown;
    desc.sample_count = st.sample_count;
    if (cfg::log_creation) {
      std::string text;
      for (const auto& in : PipelineInputs(layout.elements))
        text += fmt::format(" {}{}:slot0+{}:fmt{}", in.semantic, in.semantic_index, in.offset, uint32_t(in.format));
      text += fmt::format(" [slot 0 stride {}]", layout.host_stride);
      logger()->info("TBNATIVE pipeline {:016X}:{}", key, text);
    }
    d.stats.pipelines_created += 1;
    return d.create_pipeline ? d.create_pipeline(desc) : s.device->CreateGraphicsPipeline(desc);
  });
  if (!pipeline) {
    skip(s, Skip::kPipeline);
    return;
  }
  if (traced) trace_draw(s, base, a, layout, uint32_t(lowest), index_count, vs_record.key, ps_record.key);
  auto* list_out = s.command_list;
  list_out->SetPipeline(pipeline);
  SetCommonState(s, base, a.device, vs_record.constant_buffer_size, ps_record.constant_buffer_size);
  list_out->SetVertexBuffer(0, vertices.buffer, vertices.offset);
  list_out->SetIndexBuffer(indices.buffer, indices.offset, host_wide);
  list_out->DrawIndexed(index_count, 1, 0, 0, 0);
  if (s.profiled)
    ProfileMark(s, fmt::format("draw#{} prim {} idx {} verts {} vs {:016X} ps {:016X} blend {}", s.counters.draw_number,
                             a.primitive, index_count, vertex_count, vs_record.key, ps_record.key,
                             d.render_state.blend()));
  s.counters.draws += 1;
  s.counters.draw_number += 1;
}

}  // namespace tb::native
