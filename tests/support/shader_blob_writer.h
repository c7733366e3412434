#pragma once
// Writes synthetic shader blobs (container header, constant table, literal
// constants, shader info and microcode) and assembles the instruction words
// the translator reads, so tests and seed corpora state shaders by field.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

using Words = std::array<uint32_t, 3>;

struct ShaderBlobSpec {
  bool vertex = false;
  struct Constant {
    std::string name;
    uint16_t register_set;  // 0 boolean, 2 float4, 3 sampler
    uint16_t register_index;
    uint16_t register_count;
  };
  std::vector<Constant> constants;
  struct FloatLiteral {
    uint16_t first_register;
    std::vector<uint32_t> words;
  };
  std::vector<FloatLiteral> float_literals;
  struct IntLiteral {
    uint16_t register_address;
    std::vector<uint32_t> values;
  };
  std::vector<IntLiteral> int_literals;
  bool literal_block = false;  // also written when both lists are empty
  // Pixel shaders.
  uint8_t position_register = 0xFF;
  std::vector<uint32_t> interpolators;
  uint32_t pixel_outputs = 1;  // colour target 0
  // Vertex shaders.
  std::vector<uint32_t> vertex_elements;
  std::vector<uint32_t> outputs;
  // Control-flow pairs first, then the instruction slots they address.
  std::vector<Words> microcode;
};

std::vector<uint8_t> WriteShaderBlob(const ShaderBlobSpec& spec);

// Control-flow instructions (48 bits) and their packing into pairs.
namespace cf {
uint64_t Exec(uint32_t opcode, uint32_t address, uint32_t count, uint32_t fetch_mask = 0,
              uint32_t bool_address = 0, bool condition = false);
uint64_t LoopStart(uint32_t int_constant);
uint64_t LoopEnd(uint32_t int_constant, uint32_t target);
uint64_t Jump(uint32_t target, bool unconditional, bool predicated, bool bit33,
              uint32_t bool_address, bool condition);
uint64_t Op(uint32_t opcode);
Words Pair(uint64_t a, uint64_t b);
}  // namespace cf

// Interpolator word of a pixel shader, element and output words of a vertex
// shader.
uint32_t Interpolator(uint32_t usage, uint32_t index, uint32_t reg);
uint32_t VertexElement(uint32_t slot, uint32_t usage, uint32_t index);
uint32_t VertexOutput(uint32_t usage, uint32_t index);

// Fetch instructions; selectors are four 3-bit values, x first.
uint32_t Selectors(uint32_t x, uint32_t y, uint32_t z, uint32_t w);
Words VertexFetch(uint32_t dest, uint32_t selectors);
Words TextureFetch(uint32_t opcode, uint32_t dest, uint32_t source, uint32_t slot,
                   uint32_t dimension, uint32_t selectors, uint32_t source_swizzle = 0xE4,
                   uint32_t offset_x = 0, uint32_t offset_y = 0);

// ALU instructions by field.
struct Alu {
  uint32_t vector_opcode = 0;
  uint32_t scalar_opcode = 50;
  uint32_t vector_dest = 0;
  uint32_t scalar_dest = 0;
  uint32_t vector_mask = 0;
  uint32_t scalar_mask = 0;
  bool exported = false;
  bool fill_zero = false;
  bool vector_saturate = false;
  bool scalar_saturate = false;
  bool predicated = false;
  bool predicate_condition = false;
  // Operands a, b, c: register byte, swizzle byte, negate, register select.
  uint32_t reg[3] = {0, 0, 0};
  uint32_t swizzle[3] = {0, 0, 0};
  bool negate[3] = {false, false, false};
  bool is_register[3] = {true, true, true};
  bool constant_abs = false;  // w0 bit 7
  bool relative = false;      // w1 bit 31
  bool relative_a0 = false;   // w1 bit 29
  bool w0_bit26 = false;
  Words Encode() const;
};

// A blob whose one exec block runs the given instructions (fetch_mask marks
// fetches, bit i for instruction i), then ends the shader.
ShaderBlobSpec SingleBlock(bool vertex, const std::vector<Words>& instructions,
                           uint32_t fetch_mask = 0);

}  // namespace tb::test
