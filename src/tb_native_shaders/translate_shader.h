#pragma once
// One translation job: microcode to HLSL, the native renderer's adaptations,
// the compile, and the cache files (.hlsl when kept, .cbsize, then the
// compiled shader). True only when the compiled file was written.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "dxc_api/dxc_api.h"

namespace tb::native_shaders {

inline constexpr uint64_t kSkippedShaderKeys[] = {0x0C3F44DB1C250822ull};

bool TranslateShader(uint64_t key, bool spirv, std::span<const uint8_t> blob, dxc::IDxcCompiler3* compiler,
                     const std::filesystem::path& cache_folder);

// Centroid pixel inputs, the specialisation bits and position scale read
// from the shared constants, in place of the header's own passages.
std::string AdaptForNativeRenderer(std::string hlsl, bool spirv);
// Bytes of the shader's own constant buffer: 16 per register up to the
// highest one its declarations reach.
uint32_t ConstantBufferBytes(std::string_view hlsl, bool vertex);

}  // namespace tb::native_shaders
