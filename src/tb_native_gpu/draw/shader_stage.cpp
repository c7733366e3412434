// The draw's shaders: the device record's vertex and pixel shader objects
// turned into host shaders, and the debug skip of one pixel shader.
#include <fmt/format.h>

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"

namespace tb::native {
namespace {

auto logger() { return rex::GetLogger("gpu"); }

void trace_missing(const DrawWork& w) {
  const NativeDrawArgs& a = w.args;
  logger()->info("TBNATIVE trace skip prim {} n {}: vs {:08X} {} ps {:08X} {}", a.primitive, a.count, w.vs_object,
                 w.vs != nullptr, w.ps_object, w.ps != nullptr);
  if (!w.ps && GuestRangeInside(w.ps_object, 96)) {
    std::string words;
    for (uint32_t i = 0; i < 24; ++i) words += fmt::format(" {:08X}", GuestWord(w.base, w.ps_object + 4 * i));
    logger()->info("TBNATIVE trace ps object{}", words);
  }
}

}  // namespace

bool ShaderStage(NativeRendererState& s, DrawWork& w) {
  auto& d = *s.draw;
  const NativeDrawArgs& a = w.args;
  // A stale device pointer must not take the renderer down.
  if (!GuestRangeInside(a.device, kDeviceBlockBytes)) {
    if (d.shader.guard_warnings < 8) {
      d.shader.guard_warnings += 1;
      logger()->warn("TBNATIVE draw: device {:08X} lies outside guest memory, draw skipped", a.device);
    }
    SkipDraw(s, DrawSkip::kShader);
    return false;
  }
  w.vs_object = GuestWord(w.base, a.device + d3d::kVertexShader);
  w.ps_object = GuestWord(w.base, a.device + d3d::kPixelShader);
  w.vs = HostShader(s, w.base, w.vs_object, 1);
  w.ps = HostShader(s, w.base, w.ps_object, 0);
  if (!w.vs || !w.ps) {
    if (w.traced) trace_missing(w);
    SkipDraw(s, DrawSkip::kShader);
    return false;
  }
  // HostShader answered from these records; found again, not created.
  w.vs_record = &s.shaders->records.find(w.vs_object)->second;
  w.ps_record = &s.shaders->records.find(w.ps_object)->second;

  if (!d.shader.skip_ps_copied) {
    d.shader.skip_ps = cfg::skip_ps.Get();
    d.shader.skip_ps_copied = true;
  }
  return d.shader.skip_ps.empty() || d.shader.skip_ps != fmt::format("{:016X}", w.ps_record->key);
}

}  // namespace tb::native
