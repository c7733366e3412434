#include "tb_native_shaders/shader_common.h"

#include <gtest/gtest.h>

#include <string>

namespace tb::native_shaders {
namespace {

size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ShaderCommonTest, GuardPassagesAndNamesTheGeneratedCodeUses) {
  const std::string_view header = ShaderCommonHeader();
  EXPECT_EQ(header.substr(0, 66), "#ifndef SHADER_COMMON_H_INCLUDED\n#define SHADER_COMMON_H_INCLUDED\n");
  EXPECT_EQ(header.substr(header.size() - 7), "#endif\n");
  // The two passages the translation step rewrites appear exactly once.
  EXPECT_EQ(count(header, "[[vk::constant_id(0)]] const uint g_SpecConstants = 0;\n\n#define g_SpecConstants() "
                          "g_SpecConstants"),
            1u);
  EXPECT_EQ(count(header, "float g_AlphaThreshold : packoffset(c17.x);"), 1u);
  EXPECT_EQ(count(header, "oPos.xy += g_HalfPixelOffset * oPos.w;"), 0u);
  for (const char* name :
       {"#define FLT_MIN asfloat(0xff7fffff)", "#define FLT_MAX asfloat(0x7f7fffff)",
        "#define SPEC_CONSTANT_ALPHA_TEST        (1 << 1)", "g_Booleans", "g_SwappedTexcoords",
        "g_HalfPixelOffset", "g_PushConstants", "uint SharedConstants;", "ByteAddressBuffer g_ConstantBlocks;", "#define DEFINE_SHARED_CONSTANTS() \\",
        "uint g_SpecConstants();", "struct CubeMapData", "float4 tfetch2D(", "float4 tfetch3D(",
        "float4 tfetchCube(", "float2 getWeights2D(", "float4 tfetchR11G11B10(uint4 value)",
        "float4 tfetchTexcoord(uint swappedTexcoords, float4 value, uint semanticIndex)",
        "float4 cube(float4 value, inout CubeMapData cubeMapData)", "float4 dst(float4 src0, float4 src1)",
        "float4 max4(float4 src0)", "float4 tfetch2DBicubic(", "float computeMipLevel(float2 pixelCoord)",
        "SamplerState g_SamplerDescriptorHeap[g_SamplerHeapSize] : register(s0, space3);",
        "TextureCube<float4> g_TextureCubeDescriptorHeap[g_TextureHeapSize] : register(t0, space2);"})
    EXPECT_GE(count(header, name), 1u) << name;
  // The extra specialisation bits stay behind a symbol nothing defines.
  const size_t guarded = header.find("#ifdef BRELLWICK_VUZIZU\n#define SPEC_CONSTANT_BICUBIC_GI_FILTER");
  EXPECT_NE(guarded, std::string_view::npos);
  EXPECT_LT(guarded, header.find("#if !defined(__cplusplus) || defined(__INTELLISENSE__)"));
}

}  // namespace
}  // namespace tb::native_shaders
