#pragma once
// The two hand-assembled shaders of the small test frame (position and colour
// in, the colour out), shared by the Vulkan draw test and the frame benchmark.
#include <spirv-tools/libspirv.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tb::test {

// Position (location 0) passed through, colour (location 8) handed on.
inline constexpr const char* kDrawVertexShader = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Vertex %main "main" %pos %col %out_pos %out_col
OpDecorate %pos Location 0
OpDecorate %col Location 8
OpDecorate %out_col Location 0
OpDecorate %out_pos BuiltIn Position
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%v3 = OpTypeVector %float 3
%v4 = OpTypeVector %float 4
%in_v3 = OpTypePointer Input %v3
%in_v4 = OpTypePointer Input %v4
%out_v4 = OpTypePointer Output %v4
%pos = OpVariable %in_v3 Input
%col = OpVariable %in_v4 Input
%out_pos = OpVariable %out_v4 Output
%out_col = OpVariable %out_v4 Output
%one = OpConstant %float 1
%main = OpFunction %void None %fn
%entry = OpLabel
%p = OpLoad %v3 %pos
%c = OpLoad %v4 %col
%px = OpCompositeExtract %float %p 0
%py = OpCompositeExtract %float %p 1
%pz = OpCompositeExtract %float %p 2
%p4 = OpCompositeConstruct %v4 %px %py %pz %one
OpStore %out_pos %p4
OpStore %out_col %c
OpReturn
OpFunctionEnd
)";

// Writes the colour it is handed.
inline constexpr const char* kDrawPixelShader = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %in_col %out
OpExecutionMode %main OriginUpperLeft
OpDecorate %in_col Location 0
OpDecorate %out Location 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%v4 = OpTypeVector %float 4
%in_v4 = OpTypePointer Input %v4
%out_v4 = OpTypePointer Output %v4
%in_col = OpVariable %in_v4 Input
%out = OpVariable %out_v4 Output
%main = OpFunction %void None %fn
%entry = OpLabel
%c = OpLoad %v4 %in_col
OpStore %out %c
OpReturn
OpFunctionEnd
)";

// SPIR-V words of a shader in assembly text; empty when it does not assemble.
inline std::vector<uint8_t> AssembleSpirv(const char* text) {
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
  spv_binary binary = nullptr;
  spvTextToBinary(context, text, std::strlen(text), &binary, nullptr);
  std::vector<uint8_t> bytes;
  if (binary) {
    bytes.assign(reinterpret_cast<uint8_t*>(binary->code),
                 reinterpret_cast<uint8_t*>(binary->code) + binary->wordCount * 4);
    spvBinaryDestroy(binary);
  }
  spvContextDestroy(context);
  return bytes;
}

}  // namespace tb::test
