#pragma once
// Vertex-declaration usages as the generated HLSL names them.
#include <cstdint>

namespace tb::shader_translator {

struct Usage {
  const char* stem;
  const char* semantic;
  const char* input_type;
};

// Usages 14 and 15 have no declaration usage; they get a name of their own
// so the text stays well formed and the compile reports what uses them.
inline const Usage& UsageOf(uint32_t usage) {
  static constexpr Usage kUsages[16] = {
      {"Position", "POSITION", "float4"},       {"BlendWeight", "BLENDWEIGHT", "float4"},
      {"BlendIndices", "BLENDINDICES", "uint4"}, {"Normal", "NORMAL", "uint4"},
      {"PointSize", "PSIZE", "float4"},         {"TexCoord", "TEXCOORD", "float4"},
      {"Tangent", "TANGENT", "uint4"},          {"Binormal", "BINORMAL", "uint4"},
      {"TessFactor", "TESSFACTOR", "float4"},   {"PositionT", "POSITIONT", "float4"},
      {"Color", "COLOR", "float4"},             {"Fog", "FOG", "float4"},
      {"Depth", "DEPTH", "float4"},             {"Sample", "SAMPLE", "float4"},
      {"Usage14_", "USAGE14_", "float4"},       {"Usage15_", "USAGE15_", "float4"},
  };
  return kUsages[usage & 15];
}

inline constexpr uint32_t kUsageNormal = 3;
inline constexpr uint32_t kUsageTexCoord = 5;
inline constexpr uint32_t kUsageTangent = 6;
inline constexpr uint32_t kUsageBinormal = 7;
inline constexpr uint32_t kUsageColor = 10;

inline constexpr char kComponent[4] = {'x', 'y', 'z', 'w'};

}  // namespace tb::shader_translator
