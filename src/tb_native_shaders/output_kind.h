#pragma once
// The process-wide output kind of shader compiles: DXIL until set otherwise.
// Read once per operation, so a change takes effect at the next call.
#include <string>

namespace tb::native_shaders {

void set_spirv_output(bool spirv);
bool SpirvOutput();
// "final.spv" or "final.dxil" by the current output kind.
std::wstring shader_output_extension();

}  // namespace tb::native_shaders
