#pragma once
// What the draw path keeps between draws: the geometry and index caches, the
// vertex shaders' fetch layouts, the pipelines and the per-draw figures.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_convert.h"
#include "tb_native_gpu/draw/pipeline_cache.h"
#include "tb_native_gpu/draw/vertex_fetch.h"

namespace tb::native {

// A block of a geometry pool and what the cache knows of its content.
struct GeometryEntry : PoolAllocation {
  uint64_t capacity = 0, content_hash = 0, last_frame = 0;
  uint32_t rewrites = 0;
  // From the block's start to the data, which starts at a whole number of
  // its units (a vertex) from the buffer's start.
  uint32_t lead = 0;
};

struct IndexEntry : GeometryEntry {
  uint32_t index_count = 0, vertex_count = 0;
  uint64_t lowest = 0;
  DrawTopology topology = DrawTopology::kTriangleList;
  bool wide = false;
};

inline constexpr uint32_t kMaxRewrites = 4;

struct DrawStats {
  uint32_t geometry_hits = 0, geometry_decodes = 0, index_hits = 0, pipelines_created = 0;
  uint32_t empty_lists = 0;  // draws whose converted list held no primitive
};

// A host picture the game resolved a render target into, by destination
// texture address.
struct ResolvedImage {
  std::unique_ptr<rex::render::Texture> texture;
  uint32_t descriptor = 0;
  bool constant = false;  // a 1x1 texture holding one depth value
  uint64_t stored = 0;    // constant: the float's bits; copy: the depth generation copied
  bool pending = false;
  uint64_t last_sampled = 0;
};

struct RetiredResolve {
  uint64_t frame = 0;
  std::unique_ptr<rex::render::Texture> texture;
  uint32_t descriptor = 0;
};

struct RetiredSet {
  uint64_t frame = 0;
  std::unique_ptr<rex::render::DescriptorSet> set;
};

// The compute pass that copies scene depth into a float texture: made at the
// first depth resolve that needs it, again after the sample count changed.
struct DepthCopyPass {
  std::unique_ptr<rex::render::PipelineLayout> layout;
  std::unique_ptr<rex::render::Shader> shader;
  std::unique_ptr<rex::render::Pipeline> pipeline;
  bool tried = false;  // a failed attempt waits for the next sample count
  // Scene depth in, the destination's texture out, by destination address.
  std::unordered_map<uint32_t, std::unique_ptr<rex::render::DescriptorSet>> sets;
  std::vector<RetiredSet> retired_sets;
  void Release() {
    sets.clear();
    retired_sets.clear();
    pipeline.reset();
    shader.reset();
    layout.reset();
    tried = false;
  }
};

// What one draw works in, kept between draws so a draw allocates nothing
// once the vectors have grown to the frame's largest.
struct DrawScratch {
  DecodeLayout layout;
  std::vector<uint32_t> guest_indices, list, hidden, slots;
  // The descriptors the draw's texture look-up answered; known only until
  // the draw is recorded.
  std::array<uint32_t, 16> texture_slots{};
  bool texture_slots_known = false;
  // What the layout was last planned for (planning again gives the same).
  std::vector<VertexElement> planned_elements;
  std::vector<VertexSource> planned_sources;
  std::vector<uint32_t> planned_source_of;
  // The render state of the draw before, and its hash for the pipeline key.
  RenderStateRecord last_state;
  uint64_t last_state_hash = 0;
  bool last_state_known = false;
  // The shader pair of the draw before, and its part of the pipeline key.
  uint64_t last_vs = 0, last_ps = 0, last_shader_hash = 0;
  bool last_shaders_known = false;
};

// What each draw stage keeps between draws (draw_stages.h).
struct ShaderStageCache {
  bool skip_ps_copied = false;
  std::string skip_ps;
  uint32_t guard_warnings = 0;
};

struct FetchLayoutCache {
  std::unordered_map<uint32_t, FetchLayout> layouts;  // by vertex shader object
  uint32_t empty_decl_warnings = 0;
};

struct IndexCache {
  std::unordered_map<uint64_t, IndexEntry> entries;
};

struct VertexCache {
  std::unordered_map<uint64_t, GeometryEntry> geometry;
  uint32_t fault_warnings = 0;
};

struct PipelineStageCache {
  PipelineCache cache;
  RenderStateRecord render_state;  // the current draw's
  bool packed_normals = false;     // the current draw's layout has packed normals
  // Builds a pipeline; the device's by default (tests make it fail).
  std::function<std::unique_ptr<rex::render::Pipeline>(const rex::render::GraphicsPipelineDesc&)> create;
};

struct DrawCaches {
  ShaderStageCache shader;
  FetchLayoutCache fetch;
  IndexCache index;
  VertexCache vertex;
  PipelineStageCache pipeline;
  DrawStats stats;
  DrawScratch scratch;
  std::unordered_map<uint32_t, ResolvedImage> resolved;
  std::vector<uint32_t> pending_depth;  // destinations owed a depth copy, in order
  std::vector<RetiredResolve> retired_resolves;
  uint32_t last_colour_resolve = 0;
  bool drawn_since_colour_resolve = false;
  DepthCopyPass depth_pass;
  // Samplers made from fetch constants, by their index 1..63 in the draw
  // block (0: the default sampler).
  std::unordered_map<uint64_t, uint32_t> sampler_slots;
  std::vector<std::unique_ptr<rex::render::Sampler>> samplers;
  int32_t anisotropy_override = -1;  // -1: the game's own
  // The texture and sampler words (0..15 and 48..63 of the block) of the set
  // the list holds pushed, with the texture table's writes at the push; not
  // valid once the list has its layout bound anew.
  struct PushedTextures {
    bool valid = false;
    uint64_t table_writes = 0;
    std::array<uint32_t, 32> words{};
  } pushed;

  // GPU objects go; pool blocks return with the pools themselves.
  void Release() {
    pipeline.cache.Clear();
    vertex.geometry.clear();
    index.entries.clear();
    fetch.layouts.clear();
    resolved.clear();
    retired_resolves.clear();
    pending_depth.clear();
    depth_pass.Release();
    sampler_slots.clear();
    samplers.clear();
    pushed = {};
  }
};

}  // namespace tb::native
