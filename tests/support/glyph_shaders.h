#pragma once
// The glyph-table font's shaders as console shader blobs, for the native
// renderer's tests and the synthetic game's image: the glyph vertex (three
// floats, four colour bytes, two 16-bit texel coordinates) placed in screen
// pixels, and a pixel shader that multiplies the vertex colour by the glyph
// texture; a second pixel shader without the texture.
#include <bit>
#include <cstdint>

#include "support/shader_blob_writer.h"

namespace tb::test {

// A vertex fetch from fetch constant 0 with its element's format, offset
// and the vertex's stride (bytes, multiples of 4), as the fetch words carry
// them; `same_stream` continues the stream of the fetch before.
inline Words GlyphVertexFetch(uint32_t dest, uint32_t selectors, uint32_t format, bool unnormalised,
                              uint32_t offset, uint32_t stride, bool same_stream) {
  Words w = VertexFetch(dest, selectors);
  w[1] |= (format & 0x3F) << 16 | uint32_t(unnormalised) << 13 | uint32_t(same_stream) << 30;
  w[2] |= ((stride / 4) & 0xFF) | ((offset / 4) & 0x3FFF) << 8;
  return w;
}

// Position (pixels of a width x height screen) to clip space with two
// literals; colour bytes as interpolator 0, texel coordinates as 1. The
// fetches carry the glyph vertex's layout (three floats, four colour bytes,
// two 16-bit texel coordinates in a 20-byte vertex), as the declaration does.
inline ShaderBlobSpec GlyphVertexShader(uint32_t width, uint32_t height) {
  using namespace cf;
  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.vertex_elements = {VertexElement(1, 0, 0), VertexElement(2, 10, 0), VertexElement(3, 5, 0)};
  vs.outputs = {VertexOutput(5, 0), VertexOutput(5, 1)};
  const float scale[4] = {2.0f / float(width), -2.0f / float(height), 1.0f, 1.0f}, offset[4] = {-1.0f, 1.0f, 0.0f, 0.0f};
  ShaderBlobSpec::FloatLiteral literals{100, {}};
  for (float v : scale) literals.words.push_back(std::bit_cast<uint32_t>(v));
  for (float v : offset) literals.words.push_back(std::bit_cast<uint32_t>(v));
  vs.float_literals = {literals};
  Alu position;
  position.vector_opcode = 11, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = 0;
  position.reg[1] = 100, position.is_register[1] = false;
  position.reg[2] = 101, position.is_register[2] = false;
  Alu colour;
  colour.vector_opcode = 2, colour.exported = true, colour.vector_dest = 0, colour.vector_mask = 0xF;
  colour.reg[0] = colour.reg[1] = 1;
  Alu coordinate = colour;
  coordinate.vector_dest = 1, coordinate.reg[0] = coordinate.reg[1] = 2;
  // The colour word's bytes are alpha, red, green, blue in memory.
  vs.microcode = {Pair(Exec(2, 1, 6, 0x7), Op(0)),
                  GlyphVertexFetch(0, Selectors(0, 1, 2, 5), 57, false, 0, 20, false),
                  GlyphVertexFetch(1, Selectors(2, 1, 0, 3), 6, false, 12, 20, true),
                  GlyphVertexFetch(2, Selectors(0, 1, 4, 5), 25, true, 16, 20, true),
                  position.Encode(), colour.Encode(), coordinate.Encode()};
  return vs;
}

// The same glyph vertex placed through the four rows of the text's matrix
// (c0..c3, as the glyph font's begin-draw uploads them): clip = x c0 + y c1
// + z c2 + c3, so a text lies in the units of the viewport it is drawn in,
// as every other 2D drawing does.
inline ShaderBlobSpec GlyphVertexShaderThroughMatrix() {
  using namespace cf;
  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.constants = {{"TextMatrix", 2, 0, 4}};
  vs.vertex_elements = {VertexElement(1, 0, 0), VertexElement(2, 10, 0), VertexElement(3, 5, 0)};
  vs.outputs = {VertexOutput(5, 0), VertexOutput(5, 1)};
  constexpr uint32_t kSum = 3;
  // Swizzles that spread one component of the position over all four.
  constexpr uint32_t kAllX = 0x6C, kAllY = 0xB1, kAllZ = 0xC6;
  Alu first;
  first.vector_opcode = 1, first.vector_dest = kSum, first.vector_mask = 0xF;
  first.reg[0] = 0, first.swizzle[0] = kAllX;
  first.reg[1] = 0, first.is_register[1] = false;
  Alu second;
  second.vector_opcode = 11, second.vector_dest = kSum, second.vector_mask = 0xF;
  second.reg[0] = 0, second.swizzle[0] = kAllY;
  second.reg[1] = 1, second.is_register[1] = false;
  second.reg[2] = kSum;
  Alu third = second;
  third.swizzle[0] = kAllZ, third.reg[1] = 2;
  Alu position;
  position.vector_opcode = 0, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = kSum;
  position.reg[1] = 3, position.is_register[1] = false;
  Alu colour;
  colour.vector_opcode = 2, colour.exported = true, colour.vector_dest = 0, colour.vector_mask = 0xF;
  colour.reg[0] = colour.reg[1] = 1;
  Alu coordinate = colour;
  coordinate.vector_dest = 1, coordinate.reg[0] = coordinate.reg[1] = 2;
  vs.microcode = {Pair(Exec(1, 1, 6, 0x7), Exec(2, 7, 3)),
                  GlyphVertexFetch(0, Selectors(0, 1, 2, 5), 57, false, 0, 20, false),
                  GlyphVertexFetch(1, Selectors(2, 1, 0, 3), 6, false, 12, 20, true),
                  GlyphVertexFetch(2, Selectors(0, 1, 4, 5), 25, true, 16, 20, true),
                  first.Encode(), second.Encode(), third.Encode(),
                  position.Encode(), colour.Encode(), coordinate.Encode()};
  return vs;
}

// oC0 = colour * texture(Glyphs, coordinate * c0), c0 holding the texture's
// 1 / width and 1 / height as the glyph font's begin-draw sets them.
inline ShaderBlobSpec GlyphPixelShader() {
  using namespace cf;
  ShaderBlobSpec ps;
  ps.constants = {{"Glyphs", 3, 0, 1}, {"TexelScale", 2, 0, 1}};
  ps.interpolators = {Interpolator(5, 0, 0), Interpolator(5, 1, 1)};
  Alu scale;
  scale.vector_opcode = 1, scale.vector_dest = 2, scale.vector_mask = 0xF;
  scale.reg[0] = 1;
  scale.reg[1] = 0, scale.is_register[1] = false;
  Alu out;
  out.vector_opcode = 1, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = 0, out.reg[1] = 3;
  ps.microcode = {Pair(Exec(2, 1, 3, 0x2), Op(0)), scale.Encode(),
                  TextureFetch(1, 3, 2, 0, 1, Selectors(0, 1, 2, 3)), out.Encode()};
  return ps;
}

// oC0 = the interpolated vertex colour.
inline ShaderBlobSpec VertexColourPixelShader() {
  using namespace cf;
  ShaderBlobSpec ps;
  ps.interpolators = {Interpolator(5, 0, 0)};
  Alu out;
  out.vector_opcode = 2, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = out.reg[1] = 0;
  ps.microcode = {Pair(Exec(2, 1, 1), Op(0)), out.Encode()};
  return ps;
}

// oC0 = the vertex colour times sampler 0's texel at the coordinates (the
// sampler's constant named `sampler`).
inline ShaderBlobSpec TexturedPixelShader(const char* sampler) {
  using namespace cf;
  ShaderBlobSpec ps;
  ps.constants = {{sampler, 3, 0, 1}};
  ps.interpolators = {Interpolator(5, 0, 0), Interpolator(5, 1, 1)};
  Alu out;
  out.vector_opcode = 1, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = 0, out.reg[1] = 3;
  ps.microcode = {Pair(Exec(2, 1, 2, 0x1), Op(0)), TextureFetch(1, 3, 1, 0, 1, Selectors(0, 1, 2, 3)),
                  out.Encode()};
  return ps;
}

}  // namespace tb::test
