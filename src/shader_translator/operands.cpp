// One ALU source operand as HLSL: a temporary or a constant (named through
// the constant table where the shader declares it), relative addressing,
// negation, absolute value and the swizzle the operation reads.
#include "shader_translator/shader_translator.h"
#include "shader_translator/usage_table.h"

namespace tb::shader_translator {

// Kinds 0 to 2 read a swizzle of one to four components, the other kinds a single one. The fields
// are unpacked first, then the base name is chosen, and the modifiers are wrapped round it last,
// with the minus outside abs, as in -abs(r3.x).
std::string ShaderTranslator::FormatOperand(const uint32_t* w, int kind) const {
  uint32_t reg_byte = 0;
  uint32_t swizzle = 0;
  bool negate = false;
  bool is_register = false;
  switch (kind) {
    case 0:
      reg_byte = (w[2] >> 16) & 0xFF, swizzle = (w[1] >> 16) & 0xFF;
      negate = (w[1] >> 26) & 1, is_register = (w[2] >> 31) & 1;
      break;
    case 1:
      reg_byte = (w[2] >> 8) & 0xFF, swizzle = (w[1] >> 8) & 0xFF;
      negate = (w[1] >> 25) & 1, is_register = (w[2] >> 30) & 1;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      reg_byte = w[2] & 0xFF, swizzle = w[1] & 0xFF;
      // Kind 5 shares the fields of kinds 2 to 4 but names a constant whatever bit 29 says.
      negate = (w[1] >> 24) & 1, is_register = kind != 5 && ((w[2] >> 29) & 1);
      break;
    default:
      // The register number is gathered from three words: with 0x14 in the masked bits, bit 29 set
      // and bit 26 clear it is 0x14 + 2 = 22. Bits 0 and 1 of the second word stay free for the
      // swizzle read below.
      reg_byte = (w[1] & 0x3C) | ((w[2] >> 29) & 1) << 1 | ((w[0] >> 26) & 1);
      swizzle = w[1] & 0xFF;
      negate = (w[1] >> 24) & 1, is_register = true;
      break;
  }

  std::string base;
  bool absolute = false;
  if (kind == 6) {
    base = fmt::format("r{}", reg_byte);
    absolute = (w[0] >> 7) & 1;
  } else if (is_register) {
    base = fmt::format("r{}", reg_byte & 0x3F);
    // A temporary needs six bits of the byte, which leaves bit 7 for abs. A constant uses all
    // eight, so its abs flag comes from the first word.
    absolute = (reg_byte >> 7) & 1;
  } else {
    absolute = (w[0] >> 7) & 1;
    if (auto it = float_constants.find(reg_byte); it != float_constants.end()) {
      const ConstantEntry& entry = *it->second;
      const bool relative = (w[1] >> 31) & 1;
      const char* suffix = !relative ? "" : ((w[1] >> 29) & 1) ? " + a0" : " + aL";
      if (entry.register_count >= 2) {
        // The index is relative to the entry's first register: register 12 of an entry that starts
        // at 10 becomes name(2), or name(2 + aL) when relative.
        base = fmt::format("{}({}{})", entry.name, int(reg_byte) - int(entry.register_index), suffix);
      } else if (relative) {
        // A single register read relatively reaches the registers after it
        // as an array's first one does.
        relative_singles.insert(&entry);
        base = fmt::format("{}_Relative(0{})", entry.name, suffix);
      } else {
        base = entry.name;
      }
    } else {
      base = fmt::format("c{}", reg_byte);
    }
  }

  std::string text;
  if (negate) text.push_back('-');
  if (absolute) text.append("abs(");
  text.append(base);
  text.push_back('.');
  if (kind <= 2) {
    // These opcodes read a fixed number of components whatever the write mask holds; the others
    // read those in the mask, or one if it is empty.
    const uint32_t vector_opcode = (w[2] >> 24) & 0x1F;
    uint32_t components = (w[0] >> 16) & 0xF;
    if (vector_opcode == 15 || vector_opcode == 19)
      components = 0xF;
    else if (vector_opcode == 16)
      components = 0x7;
    else if (vector_opcode == 17)
      components = kind == 2 ? 0x1 : 0x3;
    else if (components == 0)
      components = 0x1;
    // A swizzle field is an offset from its own component, so zero means unchanged: component 1
    // with field 3 reads (1 + 3) & 3 = 0.
    for (uint32_t i = 0; i < 4; ++i)
      if (components & (1u << i)) text.push_back(kComponent[(i + ((swizzle >> (2 * i)) & 3)) & 3]);
  } else if (kind == 3 || kind == 5) {
    // The offset of component 3: subtracting 1 equals adding 3 modulo 4, so a field of 0 picks the
    // last component.
    text.push_back(kComponent[((swizzle >> 6) - 1) & 3]);
  } else {
    text.push_back(kComponent[swizzle & 3]);
  }
  if (absolute) text.push_back(')');
  return text;
}

}  // namespace tb::shader_translator
