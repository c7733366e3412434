// The draw's pipeline: its render state read and target bound, then the
// pipeline found by key (the shader pair, the state, the layout and the
// target) or made once.
#include <fmt/format.h>

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace tb::native {
namespace {

using rex::render::Format;

// The record's fixed-function values are handed to the render interface by number.
static_assert(uint32_t(rex::render::BlendFactor::kSrcAlphaSaturate) == uint32_t(BlendFactor::kSrcAlphaSaturate));
// One value of each enumeration is compared here; the number casts in create_pipeline count on the
// other values lining up as well.
static_assert(uint32_t(rex::render::BlendOp::kReverseSubtract) == uint32_t(BlendOp::kReverseSubtract));
static_assert(uint32_t(rex::render::CompareOp::kAlways) == uint32_t(CompareFunction::kAlways) - 1);

// The two enumerations are matched by case, so neither has to keep the other's numbering. A value
// outside the cases comes out as kUnknown.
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

// Whatever is not a point or line topology is drawn as a triangle list, so its indices are read
// three to a triangle.
rex::render::Topology host_topology(DrawTopology t) {
  switch (t) {
    case DrawTopology::kPointList: return rex::render::Topology::kPointList;
    case DrawTopology::kLineList: return rex::render::Topology::kLineList;
    case DrawTopology::kLineStrip: return rex::render::Topology::kLineStrip;
    default: return rex::render::Topology::kTriangleList;
  }
}

// The render state of the draw, its target bound and the frame's marks.
void bind_draw_state(NativeRendererState& s, const DrawWork& w) {
  auto& d = *s.draw;
  // Cleared for each draw, because the pipeline state outlives the draw and a layout without such
  // elements must not inherit the mark.
  d.pipeline.packed_normals = false;
  // The shift drops the format's lowest bit, so formats 16 and 17 both give 8. These are the
  // elements HostFormatFor hands to the shader as one raw word, which the shader then has to
  // unpack itself.
  for (const auto& e : d.scratch.layout.elements)
    if ((e.usage == 3 || e.usage == 6 || e.usage == 7) && ((e.format >> 1) & 0x1F) == 8) d.pipeline.packed_normals = true;

  // Read first: the depth test below, the key and the pipeline description all work from this copy
  // of the state.
  ReadRenderState(w.base, w.args.device, &d.pipeline.render_state);
  BindRenderTarget(s);
  s.frame_has_draws = true;
  d.drawn_since_colour_resolve = true;
  // Depth is changed only by a draw that both tests and writes it, and only the scene target's
  // depth is tracked here.
  if (s.targets->bound_is_scene && d.pipeline.render_state.depth_test() && d.pipeline.render_state.depth_write()) {
    // The pending resolves are dealt with before the generation moves on and before this draw is
    // recorded.
    RefreshPendingResolves(s);
    s.targets->scene_depth_drawn = true;
    s.targets->depth_generation += 1;
  }
}

// The key's shader and state parts change far less often than draws come.
uint64_t pipeline_key(NativeRendererState& s, const DrawWork& w) {
  auto& d = *s.draw;
  DrawScratch& scratch = d.scratch;
  PipelineKeyInputs key_in;
  // The host shaders enter the key by address, so a key has meaning only within one run and while
  // those shader objects live.
  key_in.vertex_shader = uint64_t(reinterpret_cast<uintptr_t>(w.vs));
  key_in.pixel_shader = uint64_t(reinterpret_cast<uintptr_t>(w.ps));
  // A memory of one entry: the pair is hashed again only when either address differs from the
  // previous draw's. The known flag covers the first draw, when there is nothing to compare with.
  if (!scratch.last_shaders_known || scratch.last_vs != key_in.vertex_shader ||
      scratch.last_ps != key_in.pixel_shader) {
    scratch.last_vs = key_in.vertex_shader;
    scratch.last_ps = key_in.pixel_shader;
    scratch.last_shader_hash = ShaderPairHash(key_in.vertex_shader, key_in.pixel_shader);
    scratch.last_shaders_known = true;
  }
  // The state is copied together with its hash, so the two stay a pair when the next draw compares
  // bytes.
  if (!scratch.last_state_known || scratch.last_state.bytes != d.pipeline.render_state.bytes) {
    scratch.last_state = d.pipeline.render_state;
    scratch.last_state_hash = RenderStateHash(d.pipeline.render_state);
    scratch.last_state_known = true;
  }
  // The inputs hold pointers into the scratch and the render state, which must stay unchanged
  // until PipelineKey returns.
  key_in.shader_hash = &scratch.last_shader_hash;
  key_in.state_hash = &scratch.last_state_hash;
  // A layout taken from the shader's own fetches is identified by the vertex shader object,
  // otherwise by the vertex declaration.
  key_in.layout_source = w.from_fetch ? w.vs_object : w.decl;
  key_in.elements = &scratch.layout.elements;
  key_in.topology = w.topology;
  key_in.state = &d.pipeline.render_state;
  key_in.scene_bound = s.targets->bound_is_scene;
  key_in.sample_count = s.targets->scene_samples;
  return PipelineKey(key_in);
}

std::unique_ptr<rex::render::Pipeline> create_pipeline(NativeRendererState& s, const DrawWork& w, uint64_t key) {
  auto& d = *s.draw;
  const DecodeLayout& layout = d.scratch.layout;
  // Built from the same state, scene flag and sample count that went into the key. Anything new
  // that alters the description must enter the key too, or the cache would hand back a pipeline
  // made for other settings.
  const PipelineStateDesc st = DescribePipelineState(d.pipeline.render_state, s.targets->bound_is_scene, s.targets->scene_samples);
  rex::render::GraphicsPipelineDesc desc;
  desc.layout = s.draw_layout.get();
  desc.vertex = w.vs;
  desc.pixel = w.ps;
  // The decoded vertices are interleaved in one buffer whatever number of guest streams they came
  // from, so there is one binding, which RecordStage fills at slot 0.
  desc.bindings = {{0, layout.host_stride}};
  for (const auto& in : PipelineInputs(layout.elements))
    desc.attributes.push_back({in.location, 0, in.offset, vertex_format(in.format)});
  desc.topology = host_topology(w.topology);
  // Both flags stay false when the mode is neither back nor front.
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
  // The text is put together only when the setting is on.
  if (cfg::log_creation) {
    std::string text;
    for (const auto& in : PipelineInputs(layout.elements))
      text += fmt::format(" {}{}:slot0+{}:fmt{}", in.semantic, in.semantic_index, in.offset, uint32_t(in.format));
    text += fmt::format(" [slot 0 stride {}]", layout.host_stride);
    rex::GetLogger("gpu")->info("TBNATIVE pipeline {:016X}:{}", key, text);
  }
  // Counted before the result is known, so a failed creation is included.
  d.stats.pipelines_created += 1;
  // The device is used only when no creation function has been set in its place.
  return d.pipeline.create ? d.pipeline.create(desc) : s.device->CreateGraphicsPipeline(desc);
}

}  // namespace

// The state and target must be bound before the key is made, since the key reads both. A null
// pipeline counts as a skipped draw and ends it.
bool PipelineStage(NativeRendererState& s, DrawWork& w) {
  bind_draw_state(s, w);
  const uint64_t key = pipeline_key(s, w);
  w.pipeline = s.draw->pipeline.cache.Find(key, [&] { return create_pipeline(s, w, key); });
  if (!w.pipeline) {
    SkipDraw(s, DrawSkip::kPipeline);
    return false;
  }
  return true;
}

}  // namespace tb::native
