/*
 * Assembles a shader blob as big-endian bytes and packs the instruction and declaration words that
 * go into it. WriteShaderBlob grows two buffers side by side, blob for the container and code for
 * float literal data followed by microcode. It patches offsets into the 36-byte header as each
 * part's position becomes known and joins the buffers at the end. The cf functions, the fetch
 * functions and Alu::Encode produce the three-word slots for spec.microcode, and SingleBlock
 * arranges them in the simplest layout.
 */
#include "support/shader_blob_writer.h"

namespace tb::test {
namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  if (out.size() < at + 4) out.resize(at + 4);
  out[at] = uint8_t(value >> 24);
  out[at + 1] = uint8_t(value >> 16);
  out[at + 2] = uint8_t(value >> 8);
  out[at + 3] = uint8_t(value);
}
void push32(std::vector<uint8_t>& out, uint32_t value) { put32(out, out.size(), value); }
void push16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

}  // namespace

std::vector<uint8_t> WriteShaderBlob(const ShaderBlobSpec& spec) {
  std::vector<uint8_t> blob(36, 0);
  blob[0] = 0x10, blob[1] = 0x2A, blob[2] = 0x11, blob[3] = spec.vertex ? 1 : 0;

  // Constant table: count and entry offset, the entries, then the names.
  const size_t table = blob.size();
  put32(blob, 16, uint32_t(table));
  blob.resize(table + 24, 0);
  put32(blob, table + 16, uint32_t(spec.constants.size()));
  // Offsets in this table count from table + 4, so 20 leads to the entries at table + 24.
  put32(blob, table + 20, 20);
  const size_t entries = blob.size();
  blob.resize(entries + 20 * spec.constants.size(), 0);
  for (size_t i = 0; i < spec.constants.size(); ++i) {
    const auto& c = spec.constants[i];
    const size_t at = entries + 20 * i;
    // Taken while the blob's end is still where the name will start. With one constant, the entry
    // is at 60 and the name at 80, stored as 80 - 40 = 40.
    put32(blob, at, uint32_t(blob.size() - (table + 4)));
    blob.insert(blob.end(), c.name.begin(), c.name.end());
    blob.push_back(0);
    blob[at + 4] = uint8_t(c.register_set >> 8), blob[at + 5] = uint8_t(c.register_set);
    blob[at + 6] = uint8_t(c.register_index >> 8), blob[at + 7] = uint8_t(c.register_index);
    blob[at + 8] = uint8_t(c.register_count >> 8), blob[at + 9] = uint8_t(c.register_count);
  }
  while (blob.size() % 4) blob.push_back(0);

  // Literal constants; float data lies at the start of the code section.
  std::vector<uint8_t> code;
  if (spec.literal_block || !spec.float_literals.empty() || !spec.int_literals.empty()) {
    const size_t literals = blob.size();
    put32(blob, 20, uint32_t(literals));
    blob.resize(literals + 20, 0);
    // Each entry points at its words in code, padded to 16 bytes: literals of 4 and 2 words lie at
    // 0 and 16, and the microcode then starts at 32. A zero word ends the list.
    for (const auto& f : spec.float_literals) {
      push16(blob, f.first_register);
      push16(blob, uint16_t(f.words.size()));
      push32(blob, uint32_t(code.size()));
      for (uint32_t w : f.words) push32(code, w);
      while (code.size() % 16) push32(code, 0);
    }
    push32(blob, 0);
    // Integer values stand inline instead. A zero word follows each group, and one more ends the
    // list.
    for (const auto& r : spec.int_literals) {
      push16(blob, r.register_address);
      push16(blob, uint16_t(r.values.size()));
      for (uint32_t v : r.values) push32(blob, v);
      push32(blob, 0);
    }
    push32(blob, 0);
  }

  // Shader info.
  const size_t info = blob.size();
  put32(blob, 24, uint32_t(info));
  blob.resize(info + 36, 0);
  const uint32_t listed = uint32_t(spec.vertex ? spec.outputs.size() : spec.interpolators.size());
  put32(blob, info + 20, listed << 5);
  if (spec.vertex) {
    put32(blob, info + 24, 0);
    put32(blob, info + 28, uint32_t(spec.vertex_elements.size()));
    for (uint32_t w : spec.vertex_elements) push32(blob, w);
    for (uint32_t w : spec.outputs) push32(blob, w);
  } else {
    blob[info + 14] = spec.position_register;
    put32(blob, info + 28, spec.pixel_outputs);
    // Drops the last word of the 36 bytes, so the interpolators start at info + 32, while a vertex
    // shader's elements start at info + 36.
    blob.resize(info + 32);
    for (uint32_t w : spec.interpolators) push32(blob, w);
  }

  const uint32_t microcode_offset = uint32_t(code.size());
  for (const Words& w : spec.microcode)
    for (uint32_t word : w) push32(code, word);
  put32(blob, info, microcode_offset);
  put32(blob, info + 4, uint32_t(12 * spec.microcode.size()));

  // Must be stored before the code is appended: it is the size without code, and thus also the
  // offset at which the code begins.
  put32(blob, 4, uint32_t(blob.size()));
  put32(blob, 8, uint32_t(code.size()));  // the container's code size, as the renderer gathers it
  blob.insert(blob.end(), code.begin(), code.end());
  return blob;
}

namespace cf {
// Six instructions get two type bits each from bit 16 on, and a fetch sets the lower one:
// fetch_mask 0b101 gives types 0x11. The opcode is not masked and must fit four bits, since Pair
// keeps only 48.
uint64_t Exec(uint32_t opcode, uint32_t address, uint32_t count, uint32_t fetch_mask,
              uint32_t bool_address, bool condition) {
  uint64_t types = 0;
  for (uint32_t i = 0; i < 6; ++i)
    if (fetch_mask & (1u << i)) types |= 1ull << (2 * i);
  return uint64_t(address & 0xFFF) | uint64_t(count & 7) << 12 | types << 16 |
         uint64_t(bool_address & 0xFF) << 34 | uint64_t(condition) << 42 | uint64_t(opcode) << 44;
}
uint64_t LoopStart(uint32_t int_constant) { return uint64_t(int_constant & 0x1F) << 16 | 7ull << 44; }
uint64_t LoopEnd(uint32_t int_constant, uint32_t target) {
  return uint64_t(target & 0x1FFF) | uint64_t(int_constant & 0x1F) << 16 | 8ull << 44;
}
uint64_t Jump(uint32_t target, bool unconditional, bool predicated, bool bit33,
              uint32_t bool_address, bool condition) {
  return uint64_t(target & 0x1FFF) | uint64_t(unconditional) << 13 | uint64_t(predicated) << 14 |
         uint64_t(bit33) << 33 | uint64_t(bool_address & 0xFF) << 34 | uint64_t(condition) << 42 |
         11ull << 44;
}
uint64_t Op(uint32_t opcode) { return uint64_t(opcode) << 44; }
// Two 48-bit instructions fill 96 bits: the middle word has a's top 16 bits in its low half and
// b's lowest 16 in its high half.
Words Pair(uint64_t a, uint64_t b) {
  return {uint32_t(a), uint32_t((a >> 32) & 0xFFFF) | uint32_t(b << 16), uint32_t(b >> 16)};
}
}  // namespace cf

// Usage 5, index 1 and register 2 give 0x251. VertexOutput packs the same low byte, 0x51, without
// a register.
uint32_t Interpolator(uint32_t usage, uint32_t index, uint32_t reg) {
  return (index & 15) | (usage & 15) << 4 | (reg & 15) << 8;
}
uint32_t VertexElement(uint32_t slot, uint32_t usage, uint32_t index) {
  return (slot & 0xFFF) | (usage & 15) << 12 | (index & 15) << 16;
}
uint32_t VertexOutput(uint32_t usage, uint32_t index) { return (index & 15) | (usage & 15) << 4; }

uint32_t Selectors(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  return (x & 7) | (y & 7) << 3 | (z & 7) << 6 | (w & 7) << 9;
}
Words VertexFetch(uint32_t dest, uint32_t selectors) {
  return {(dest & 0x3F) << 12, selectors & 0xFFF, 0};
}
// Only six bits of source_swizzle fit, so the default 0xE4 goes in as 0x24, which selects 0, 1 and
// 2.
Words TextureFetch(uint32_t opcode, uint32_t dest, uint32_t source, uint32_t slot,
                   uint32_t dimension, uint32_t selectors, uint32_t source_swizzle,
                   uint32_t offset_x, uint32_t offset_y) {
  return {(opcode & 0x1F) | (source & 0x3F) << 5 | (dest & 0x3F) << 12 | (slot & 0x1F) << 20 |
              (source_swizzle & 0x3F) << 26,
          selectors & 0xFFF,
          (dimension & 3) << 14 | (offset_x & 0x1F) << 16 | (offset_y & 0x1F) << 21};
}

Words Alu::Encode() const {
  Words w{};
  w[0] = (vector_dest & 0x3F) | uint32_t(constant_abs) << 7 | (scalar_dest & 0x3F) << 8 |
         uint32_t(fill_zero) << 14 | uint32_t(exported) << 15 | (vector_mask & 15) << 16 |
         (scalar_mask & 15) << 20 | uint32_t(vector_saturate) << 24 |
         uint32_t(scalar_saturate) << 25 | (scalar_opcode & 0x3F) << 26;
  // This is also the lowest bit of scalar_opcode, so it changes only an even opcode: the default
  // 50 becomes 51.
  if (w0_bit26) w[0] |= 1u << 26;
  // Operands are packed in reverse: c in the lowest byte, a in bits 16 to 23, and their flag bits
  // in the same order.
  w[1] = (swizzle[2] & 0xFF) | (swizzle[1] & 0xFF) << 8 | (swizzle[0] & 0xFF) << 16 |
         uint32_t(negate[2]) << 24 | uint32_t(negate[1]) << 25 | uint32_t(negate[0]) << 26 |
         uint32_t(predicate_condition) << 27 | uint32_t(predicated) << 28 |
         uint32_t(relative_a0) << 29 | uint32_t(relative) << 31;
  w[2] = (reg[2] & 0xFF) | (reg[1] & 0xFF) << 8 | (reg[0] & 0xFF) << 16 |
         (vector_opcode & 0x1F) << 24 | uint32_t(is_register[2]) << 29 |
         uint32_t(is_register[1]) << 30 | uint32_t(is_register[0]) << 31;
  return w;
}

// The control-flow pair fills slot 0, so it is pushed first and the exec addresses slot 1. Pass at
// most six instructions, as many as fetch_mask can mark.
ShaderBlobSpec SingleBlock(bool vertex, const std::vector<Words>& instructions,
                           uint32_t fetch_mask) {
  ShaderBlobSpec spec;
  spec.vertex = vertex;
  spec.microcode.push_back(
      cf::Pair(cf::Exec(2, 1, uint32_t(instructions.size()), fetch_mask), cf::Op(0)));
  for (const Words& w : instructions) spec.microcode.push_back(w);
  return spec;
}

}  // namespace tb::test
