#pragma once
// The shader-common HLSL header handed to the translator with every job.
#include <string_view>

namespace tb::native_shaders {

std::string_view ShaderCommonHeader();

}  // namespace tb::native_shaders
