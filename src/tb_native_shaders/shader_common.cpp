// The HLSL text at the top of every translated shader: the interface to the
// native renderer (push constants or cbuffer registers of the shared block,
// the draw's textures and samplers, the specialisation bits) and the helpers the generated
// code calls. The translation step rewrites two of its passages, so those
// are spelled exactly as it searches for them.
#include "tb_native_shaders/shader_common.h"

namespace tb::native_shaders {
namespace {

// Both branches must describe one shared block: a register is 16 bytes, so c16.x is byte 256,
// c16.y 260, c16.z 264 and c17.x 272, the offsets the SPIR-V macros load. Moving a field means
// changing both. FLT_MIN here is the most negative float, not the smallest positive one. In the
// packed normal, x field 0x600 has its sign bit 0x400 set and 512 left over, giving -1 + 512/1024
// = -0.5. tfetch2DBicubic covers 16 texels with four samples, which relies on a linearly filtering
// sampler. computeMipLevel halves log2 of a squared length: 4 pixels give 16, then level 2.
constexpr char kShaderCommon[] = R"(#ifndef SHADER_COMMON_H_INCLUDED
#define SHADER_COMMON_H_INCLUDED

#define SPEC_CONSTANT_R11G11B10_NORMAL  (1 << 0)
#define SPEC_CONSTANT_ALPHA_TEST        (1 << 1)

#ifdef BRELLWICK_VUZIZU
#define SPEC_CONSTANT_BICUBIC_GI_FILTER (1 << 2)
#define SPEC_CONSTANT_ALPHA_TO_COVERAGE (1 << 3)
#define SPEC_CONSTANT_REVERSE_Z         (1 << 4)
#endif

#if !defined(__cplusplus) || defined(__INTELLISENSE__)

#define FLT_MIN asfloat(0xff7fffff)
#define FLT_MAX asfloat(0x7f7fffff)

#ifdef __spirv__

struct PushConstants
{
    uint VertexShaderConstants;
    uint PixelShaderConstants;
    uint SharedConstants;
};

[[vk::push_constant]] ConstantBuffer<PushConstants> g_PushConstants;

[[vk::binding(0, 3)]] ByteAddressBuffer g_ConstantBlocks;

#define g_Booleans                 g_ConstantBlocks.Load(g_PushConstants.SharedConstants + 256)
#define g_SwappedTexcoords         g_ConstantBlocks.Load(g_PushConstants.SharedConstants + 260)
#define g_HalfPixelOffset          asfloat(g_ConstantBlocks.Load2(g_PushConstants.SharedConstants + 264))
#define g_AlphaThreshold           asfloat(g_ConstantBlocks.Load(g_PushConstants.SharedConstants + 272))

// The front end has no select: the ternary picks per component there.
#define select(CONDITION, IF_TRUE, IF_FALSE) ((CONDITION) ? (IF_TRUE) : (IF_FALSE))

// The draw's textures and samplers, pushed with it at its fetch slots 0..15
// and indexed by constants: a device need not index texture arrays by a
// value the shader reads.
[[vk::binding(0, 0)]] Texture2D<float4> g_Texture2DDescriptorHeap[16];
[[vk::binding(1, 0)]] SamplerState g_SamplerDescriptorHeap[16];

// The renderer specialises the volume and cube tables to its texture table's size.
[[vk::constant_id(1)]] const uint g_TextureHeapSize = 1024;

[[vk::constant_id(0)]] const uint g_SpecConstants = 0;

#define g_SpecConstants() g_SpecConstants

#else

#define DEFINE_SHARED_CONSTANTS() \
    uint g_Booleans : packoffset(c16.x); \
    uint g_SwappedTexcoords : packoffset(c16.y); \
    float2 g_HalfPixelOffset : packoffset(c16.z); \
    float g_AlphaThreshold : packoffset(c17.x);

uint g_SpecConstants();

#define g_TextureHeapSize
#define g_SamplerHeapSize

Texture2D<float4> g_Texture2DDescriptorHeap[g_TextureHeapSize] : register(t0, space0);
SamplerState g_SamplerDescriptorHeap[g_SamplerHeapSize] : register(s0, space3);

#endif

Texture3D<float4> g_Texture3DDescriptorHeap[g_TextureHeapSize] : register(t0, space1);
TextureCube<float4> g_TextureCubeDescriptorHeap[g_TextureHeapSize] : register(t0, space2);

uint2 getTexture2DDimensions(Texture2D<float4> tex)
{
    uint2 dimensions;
    tex.GetDimensions(dimensions.x, dimensions.y);
    return dimensions;
}

float4 tfetch2D(uint resourceDescriptorIndex, uint samplerDescriptorIndex, float2 texCoord, float2 offset)
{
    Texture2D<float4> tex = g_Texture2DDescriptorHeap[resourceDescriptorIndex];
    return tex.Sample(g_SamplerDescriptorHeap[samplerDescriptorIndex], texCoord + offset / getTexture2DDimensions(tex));
}

float2 getWeights2D(uint resourceDescriptorIndex, uint samplerDescriptorIndex, float2 texCoord, float2 offset)
{
    float2 dimensions = getTexture2DDimensions(g_Texture2DDescriptorHeap[resourceDescriptorIndex]);
    return select(isnan(texCoord), 0.0, frac(texCoord * dimensions + offset - 0.5));
}

float w0(float a) { return (a * (a * (3.0 - a) - 3.0) + 1.0) / 6.0; }
float w1(float a) { return (a * a * (3.0 * a - 6.0) + 4.0) / 6.0; }
float w2(float a) { return (a * (a * (3.0 - 3.0 * a) + 3.0) + 1.0) / 6.0; }
float w3(float a) { return a * a * a / 6.0; }
float g0(float a) { return w0(a) + w1(a); }
float g1(float a) { return w2(a) + w3(a); }
float h0(float a) { return -1.0 + w1(a) / (w0(a) + w1(a)) + 0.5; }
float h1(float a) { return 1.0 + w3(a) / (w2(a) + w3(a)) + 0.5; }

float4 tfetch2DBicubic(uint resourceDescriptorIndex, uint samplerDescriptorIndex, float2 texCoord, float2 offset)
{
    Texture2D<float4> tex = g_Texture2DDescriptorHeap[resourceDescriptorIndex];
    SamplerState samplerState = g_SamplerDescriptorHeap[samplerDescriptorIndex];
    float2 dimensions = getTexture2DDimensions(tex);
    float x = texCoord.x * dimensions.x + offset.x - 0.5;
    float y = texCoord.y * dimensions.y + offset.y - 0.5;
    float px = floor(x);
    float py = floor(y);
    float fx = x - px;
    float fy = y - py;
    float g0x = g0(fx);
    float g1x = g1(fx);
    float h0x = h0(fx);
    float h1x = h1(fx);
    float h0y = h0(fy);
    float h1y = h1(fy);
    float4 r =
        g0(fy) * (g0x * tex.Sample(samplerState, float2(px + h0x, py + h0y) / dimensions) +
                  g1x * tex.Sample(samplerState, float2(px + h1x, py + h0y) / dimensions)) +
        g1(fy) * (g0x * tex.Sample(samplerState, float2(px + h0x, py + h1y) / dimensions) +
                  g1x * tex.Sample(samplerState, float2(px + h1x, py + h1y) / dimensions));
    return r;
}

float4 tfetch3D(uint resourceDescriptorIndex, uint samplerDescriptorIndex, float3 texCoord)
{
    return g_Texture3DDescriptorHeap[resourceDescriptorIndex].Sample(g_SamplerDescriptorHeap[samplerDescriptorIndex], texCoord);
}

struct CubeMapData
{
    float3 cubeMapDirections[2];
    uint cubeMapIndex;
};

float4 tfetchCube(uint resourceDescriptorIndex, uint samplerDescriptorIndex, float3 texCoord, inout CubeMapData cubeMapData)
{
    return g_TextureCubeDescriptorHeap[resourceDescriptorIndex].Sample(g_SamplerDescriptorHeap[samplerDescriptorIndex], cubeMapData.cubeMapDirections[uint(texCoord.z)]);
}

float4 tfetchR11G11B10(uint4 value)
{
    if (g_SpecConstants() & SPEC_CONSTANT_R11G11B10_NORMAL)
    {
        return float4(
            (value.x & 0x400 ? -1.0 : 0.0) + ((value.x & 0x3FF) / 1024.0),
            (value.x & 0x200000 ? -1.0 : 0.0) + (((value.x >> 11) & 0x3FF) / 1024.0),
            (value.x & 0x80000000 ? -1.0 : 0.0) + (((value.x >> 22) & 0x1FF) / 512.0),
            0.0);
    }
    else
    {
        return asfloat(value);
    }
}

float4 tfetchTexcoord(uint swappedTexcoords, float4 value, uint semanticIndex)
{
    if ((swappedTexcoords >> semanticIndex) & 1)
        return value.yxwz;
    return value;
}

float4 cube(float4 value, inout CubeMapData cubeMapData)
{
    uint index = cubeMapData.cubeMapIndex;
    cubeMapData.cubeMapDirections[index] = value.xyz;
    ++cubeMapData.cubeMapIndex;
    return float4(0.0, 0.0, 0.0, index);
}

float4 dst(float4 src0, float4 src1)
{
    return float4(1.0, src0.y * src1.y, src0.z, src1.w);
}

float4 max4(float4 src0)
{
    return max(max(src0.x, src0.y), max(src0.z, src0.w));
}

float2 getPixelCoord(uint resourceDescriptorIndex, float2 texCoord)
{
    return getTexture2DDimensions(g_Texture2DDescriptorHeap[resourceDescriptorIndex]) * texCoord;
}

float computeMipLevel(float2 pixelCoord)
{
    float2 dx = ddx(pixelCoord);
    float2 dy = ddy(pixelCoord);
    float deltaMaxSqr = max(dot(dx, dx), dot(dy, dy));
    return max(0.0, 0.5 * log2(deltaMaxSqr));
}

#endif

#endif
)";

}  // namespace

// The array's size includes the literal's terminating zero, which is left out so that no NUL byte
// lands in the middle of the HLSL. The view points at static storage and stays valid for the whole
// run.
std::string_view ShaderCommonHeader() { return {kShaderCommon, sizeof(kShaderCommon) - 1}; }

}  // namespace tb::native_shaders
