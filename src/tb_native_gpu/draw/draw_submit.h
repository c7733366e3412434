#pragma once
// One game draw turned into one indexed host draw: shaders, vertex layout,
// converted indices, decoded (or cached) vertices and a cached pipeline.
#include <cstdint>

#include "consolelib/d3d/device_record.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/draw/draw_args.h"

namespace tb::native {

// The device record's words the draw path reads end here.
inline constexpr uint32_t kDeviceBlockBytes = d3d::kVertexShader + 4;

void SubmitDraw(NativeRendererState& s, const NativeDrawArgs& args);

// Gives the cached geometry and index blocks back to their pools; answers
// how many entries the two caches held.
size_t ReleaseGeometryCaches(NativeRendererState& s);

}  // namespace tb::native
