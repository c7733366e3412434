#pragma once
// The synthetic models' drawing as the console's data holds it: the vertex
// shader (position through the world-view-projection in c0..c3, texel
// coordinates on to interpolator 0) and the pixel shader (the texel of
// sampler 0) as shader blobs, and the vertex declaration of their 20-byte
// vertex (three floats of position, two of texel coordinates).
#include <cstdint>
#include <vector>

namespace tb::test {

inline constexpr uint32_t kModelVertexStride = 20;

std::vector<uint8_t> ModelVertexShaderBlob();
std::vector<uint8_t> ModelPixelShaderBlob();
std::vector<uint8_t> ModelVertexDeclaration();

}  // namespace tb::test
