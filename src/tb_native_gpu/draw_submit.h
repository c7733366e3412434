#pragma once
// One game draw turned into one indexed host draw: shaders, vertex layout,
// converted indices, decoded (or cached) vertices and a cached pipeline.
#include <cstdint>

#include "tb_native_gpu/draw_args.h"
#include "tb_native_gpu/native_state.h"

namespace tb::native {

// Guest device words the draw path reads.
inline constexpr uint32_t kDeviceVertexShaderWord = 12688;
inline constexpr uint32_t kDevicePixelShaderWord = 12684;
inline constexpr uint32_t kDeviceDeclarationWord = 11812;
inline constexpr uint32_t kDeviceFetchConstants = 1152;
inline constexpr uint32_t kDeviceBlockBytes = 12692;  // the furthest word read, +4

void SubmitDraw(NativeRendererState& s, const NativeDrawArgs& args);

// Gives the cached geometry and index blocks back to their pools; answers
// how many entries the two caches held.
size_t ReleaseGeometryCaches(NativeRendererState& s);

}  // namespace tb::native
