// The draw recorded: pipeline, common state, vertex and index buffers and
// the indexed draw, with the traced frame's line and the profile's mark.
#include <fmt/format.h>

#include <cstring>

#include "consolelib/d3d/device_record.h"
#include "rex/logging.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"

namespace tb::native {
namespace {

// A traced frame's draw: its state, the first transform constants and where
// its lowest vertex lands through them (a float position read as the
// vertex shader's dot products do), to find a draw that lands off screen.
void trace_draw(const NativeRendererState& s, const DrawWork& w) {
  const uint8_t* base = w.base;
  const NativeDrawArgs& a = w.args;
  const auto& st = s.draw->pipeline.render_state;
  float c[16] = {};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t bits = GuestWord(base, a.device + d3d::kVertexConstants + 4 * i);
    std::memcpy(&c[i], &bits, 4);
  }
  float p[4] = {0, 0, 0, 1}, clip[4] = {};
  const VertexSource& first = s.draw->scratch.layout.sources.front();
  const uint32_t at = first.address + first.stride * uint32_t(w.lowest);
  if (GuestRangeInside(at, 12))
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t bits = GuestWord(base, at + 4 * k);
      std::memcpy(&p[k], &bits, 4);
    }
  for (uint32_t i = 0; i < 4; ++i) clip[i] = c[4 * i] * p[0] + c[4 * i + 1] * p[1] + c[4 * i + 2] * p[2] + c[4 * i + 3] * p[3];
  rex::GetLogger("gpu")->info(
      "TBNATIVE trace draw {} prim {} n {} vs {:016X} ps {:016X} depth {}{} func {} blend {} mask {:X} cull {}; "
      "vertex {:.1f} {:.1f} {:.1f} clip {:.2f} {:.2f} {:.2f} {:.2f}; c0 {:.3f} {:.3f} {:.3f} {:.3f} c3 {:.3f} {:.3f} "
      "{:.3f} {:.3f}",
      s.counters.draw_number, a.primitive, w.index_count, w.vs_record->key, w.ps_record->key,
      st.depth_test() ? "test" : "-", st.depth_write() ? "+write" : "", uint32_t(st.depth_function()), st.blend(),
      uint32_t(st.write_mask()), uint32_t(st.cull()), p[0], p[1], p[2], clip[0], clip[1], clip[2], clip[3], c[0], c[1],
      c[2], c[3], c[12], c[13], c[14], c[15]);
}

}  // namespace

void RecordStage(NativeRendererState& s, DrawWork& w) {
  if (w.traced) trace_draw(s, w);
  auto* list_out = s.frame.command_list;
  list_out->SetPipeline(w.pipeline);
  SetCommonState(s, w.base, w.args.device, w.vs_record->constant_buffer_size, w.ps_record->constant_buffer_size);
  list_out->SetVertexBuffer(0, w.vertices.buffer, w.vertices.offset);
  list_out->SetIndexBuffer(w.indices.buffer, w.indices.offset, w.host_wide);
  list_out->DrawIndexed(w.index_count, 1, 0, 0, 0);
  if (s.profiled)
    ProfileMark(s, fmt::format("draw#{} prim {} idx {} verts {} vs {:016X} ps {:016X} blend {}", s.counters.draw_number,
                               w.args.primitive, w.index_count, w.vertex_count, w.vs_record->key, w.ps_record->key,
                               s.draw->pipeline.render_state.blend()));
  s.counters.draws += 1;
  s.counters.draw_number += 1;
}

}  // namespace tb::native
