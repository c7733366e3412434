#pragma once
// Console shaders and vertex declarations of the synthetic game's drawing:
// vertex shaders that carry a fetched position through a four-register
// transform, the fetches of their other elements, declarations of one
// stream, and the models' texturing pixel shader.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "support/shader_blob_writer.h"

namespace tb::test {

// Console fetch formats, which the declarations' element types also carry.
inline constexpr uint32_t kFetchFloat3 = 57, kFetchFloat2 = 37, kFetchColourBytes = 6;
inline constexpr uint8_t kUsagePosition = 0, kUsageTexcoord = 5, kUsageColour = 10;

// A vertex shader over fetched elements: the position's (three floats,
// into r0) first, which carries the vertex's stride, then the others (r1,
// r2 ...), each with its usage. The transform's four registers (c0..c3)
// each hold a column of the product, so a position's clip coordinate i is
// its dot product with register i; element k goes on to interpolator k - 1.
// The fetches read fetch constant `fetch_slot` (stream s is slot 95 - s).
ShaderBlobSpec TransformVertexShader(uint32_t stride, const std::vector<std::pair<Words, uint32_t>>& others,
                                     uint32_t fetch_slot = 0);

// The colour word's bytes (alpha, red, green, blue in memory) after the
// position, and two floats of texel coordinates at `offset`.
Words ColourFetch(uint32_t dest);
Words TexelFetch(uint32_t dest, uint32_t offset);

struct DeclarationElement {
  uint16_t offset;
  uint32_t type;
  uint8_t usage;
};
// Stream 0 elements, then the list's end.
std::vector<uint8_t> VertexDeclaration(std::initializer_list<DeclarationElement> elements);

// oC0 = sampler 0's texel at interpolator 0's coordinates.
ShaderBlobSpec TexelPixelShader();

}  // namespace tb::test
