/*
 * Assembles shader descriptions instruction by instruction and, for the models, turns them into
 * finished blobs with a matching vertex declaration. The vertex shader, pixel shader and
 * declaration must agree: texel coordinates are read at the declared offset, sent out on
 * interpolator 0 and sampled from there.
 */
#include "support/transform_shaders.h"

#include <algorithm>

#include "support/glyph_shaders.h"
#include "support/model_shaders.h"

namespace tb::test {

ShaderBlobSpec TransformVertexShader(uint32_t stride, const std::vector<std::pair<Words, uint32_t>>& others,
                                     uint32_t fetch_slot) {
  using namespace cf;
  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.constants = {{"Transform", 2, 0, 4}};
  // The last selector fills w with 1, so the transform's translation takes effect.
  Words fetch = GlyphVertexFetch(0, Selectors(0, 1, 2, 5), kFetchFloat3, false, 0, stride, false);
  // The slot is split into a group of three and a place in it: slot 95 becomes group 31, place 2.
  fetch[0] |= (fetch_slot / 3 & 0x1F) << 20 | (fetch_slot % 3) << 25;
  std::vector<Words> code = {fetch};
  vs.vertex_elements = {VertexElement(1, kUsagePosition, 0)};
  for (uint32_t k = 0; k < others.size(); ++k) {
    code.push_back(others[k].first);
    vs.vertex_elements.push_back(VertexElement(2 + k, others[k].second, 0));
  }
  const uint32_t fetches = uint32_t(code.size());
  // The clip position is built in r7, so the other elements must stay in r1 to r6.
  constexpr uint32_t kClip = 7;
  for (uint32_t i = 0; i < 4; ++i) {
    Alu dot;
    // Each pass writes one component of r7, chosen by the mask.
    dot.vector_opcode = 15, dot.vector_dest = kClip, dot.vector_mask = 1u << i;
    dot.reg[0] = 0;
    dot.reg[1] = i, dot.is_register[1] = false;
    code.push_back(dot.Encode());
  }
  Alu position;
  position.vector_opcode = 2, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = position.reg[1] = kClip;
  code.push_back(position.Encode());
  for (uint32_t k = 1; k < fetches; ++k) {
    Alu out;
    out.vector_opcode = 2, out.exported = true, out.vector_dest = k - 1, out.vector_mask = 0xF;
    out.reg[0] = out.reg[1] = k;
    code.push_back(out.Encode());
    vs.outputs.push_back(VertexOutput(kUsageTexcoord, k - 1));
  }
  // An exec block holds at most six instructions: two blocks take twelve.
  const uint32_t first = std::min<uint32_t>(6, uint32_t(code.size()));
  // One bit per instruction, set for fetches, which come first. With one other element there are 8
  // instructions: the first block takes 6 with mask 0x3, the second takes 2 with mask 0. With no
  // others, all 6 fit one block; more than three others would overflow the second.
  const uint32_t first_fetches = (1u << std::min(fetches, first)) - 1;
  if (first == code.size())
    vs.microcode = {Pair(Exec(2, 1, first, first_fetches), Op(0))};
  else
    vs.microcode = {Pair(Exec(1, 1, first, first_fetches), Exec(2, 1 + first, uint32_t(code.size()) - first,
                                                                (1u << (fetches > first ? fetches - first : 0)) - 1))};
  vs.microcode.insert(vs.microcode.end(), code.begin(), code.end());
  return vs;
}

// The selectors swap the first and third components, and offset 12 is right behind the position's
// three floats.
Words ColourFetch(uint32_t dest) {
  return GlyphVertexFetch(dest, Selectors(2, 1, 0, 3), kFetchColourBytes, false, 12, 0, true);
}

Words TexelFetch(uint32_t dest, uint32_t offset) {
  return GlyphVertexFetch(dest, Selectors(0, 1, 4, 5), kFetchFloat2, false, offset, 0, true);
}

// Words are written high byte first, three per element, then two to end the list. The model's two
// elements thus make 32 bytes.
std::vector<uint8_t> VertexDeclaration(std::initializer_list<DeclarationElement> elements) {
  std::vector<uint8_t> out;
  const auto put = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
  };
  for (const DeclarationElement& e : elements) {
    put(e.offset);
    put(e.type);
    put(uint32_t(e.usage) << 16);
  }
  put(0x00FF0000);
  put(0xFFFFFFFF);
  return out;
}

ShaderBlobSpec TexelPixelShader() {
  using namespace cf;
  ShaderBlobSpec ps;
  ps.constants = {{"Texture", 3, 0, 1}};
  ps.interpolators = {Interpolator(5, 0, 0)};
  Alu out;
  out.vector_opcode = 2, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = out.reg[1] = 1;
  // The texel fetch reads its coordinates from r0 and fills r1, which the second instruction
  // exports.
  ps.microcode = {Pair(Exec(2, 1, 2, 0x1), Op(0)), TextureFetch(1, 1, 0, 0, 1, Selectors(0, 1, 2, 3)),
                  out.Encode()};
  return ps;
}

}  // namespace tb::test

namespace tb::test {

std::vector<uint8_t> ModelVertexShaderBlob() {
  // The model's vertices are stream 0's.
  constexpr uint32_t kStreamZeroFetchSlot = 95;
  return WriteShaderBlob(
      TransformVertexShader(kModelVertexStride, {{TexelFetch(1, 12), kUsageTexcoord}}, kStreamZeroFetchSlot));
}

std::vector<uint8_t> ModelPixelShaderBlob() { return WriteShaderBlob(TexelPixelShader()); }

std::vector<uint8_t> ModelVertexDeclaration() {
  // Offsets and formats here repeat those fetched in ModelVertexShaderBlob, so change both
  // together.
  return VertexDeclaration({{0, kFetchFloat3, kUsagePosition}, {12, kFetchFloat2, kUsageTexcoord}});
}

}  // namespace tb::test
