/*
 * Checks how FormatOperand turns the operand fields of an encoded ALU instruction into HLSL. The
 * first test shares one translator among its cases: constants and float_constants supply the
 * names, and relative reads of single registers collect in relative_singles, which is checked at
 * the end. The second covers the register number that the constant forms spread over three words.
 */
#include <gtest/gtest.h>

#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using test::Alu;

struct OperandCase {
  const char* what;
  Alu alu;
  // Kinds 0 to 2 are the vector operands, 3 and 4 the two scalars read from the third operand, and
  // 5 and 6 the constant and the register of the constant forms.
  int kind;
  const char* expected;
};

Alu with(uint32_t vector_opcode, uint32_t mask, uint32_t reg, uint32_t swizzle, bool is_register = true) {
  Alu alu;
  alu.vector_opcode = vector_opcode;
  alu.vector_mask = mask;
  alu.reg[0] = reg;
  alu.swizzle[0] = swizzle;
  alu.is_register[0] = is_register;
  return alu;
}

TEST(ShaderOperandTest, FormatsRegistersConstantsAndSwizzles) {
  ShaderTranslator t;
  t.constants = {{"Bones", 2, 10, 4}, {"Tint", 2, 7, 1}};
  // Entries are keyed by register and point into constants, so constants must be filled first and
  // left in place. Bones covers registers 10 to 13, so register 12 is element 12 - 10 = 2.
  t.float_constants[12] = &t.constants[0];
  t.float_constants[7] = &t.constants[1];

  Alu relative_a0 = with(0, 0xF, 12, 0, false);
  relative_a0.relative = true, relative_a0.relative_a0 = true;
  Alu relative_al = relative_a0;
  relative_al.relative_a0 = false;
  Alu single_a0 = with(0, 0x1, 7, 0, false);
  single_a0.relative = true, single_a0.relative_a0 = true;
  Alu single_al = single_a0;
  single_al.relative_a0 = false;
  Alu relative_unnamed = with(0, 0xF, 40, 0, false);
  relative_unnamed.relative = true;
  // Bit 7 of a register number asks for the absolute value: 0x83 is abs of r3. The minus sign goes
  // outside abs.
  Alu negated_abs = with(0, 0x3, 0x83, 0);
  negated_abs.negate[0] = true;
  Alu constant_abs = with(0, 0x1, 7, 0, false);
  constant_abs.constant_abs = true;

  Alu third;
  third.reg[2] = 4;
  third.swizzle[2] = 0;
  Alu third_swizzled = third;
  // Each swizzle field is an offset from its own position, modulo 4. Field 2 at w gives (2 + 3)
  // mod 4 = 1 and field 1 at x gives 1 + 0 = 1, so both scalars read y.
  third_swizzled.swizzle[2] = 0x81;  // w position field 2, x position field 1
  Alu constant_form;
  constant_form.reg[2] = 9;
  constant_form.is_register[2] = false;
  // The w field is 0 and gives w for the constant; the x field is 2 and gives z for the register.
  constant_form.swizzle[2] = 0x02;
  constant_form.w0_bit26 = true;
  Alu second;
  second.vector_opcode = 17;
  second.reg[1] = 2;
  second.reg[2] = 6;

  const OperandCase cases[] = {
      {"identity swizzle follows the mask", with(0, 0x5, 5, 0), 0, "r5.xz"},
      {"fields 3,1,3,1", with(0, 0xF, 5, 0x77), 0, "r5.wzyx"},
      {"fields 3,2,1,0", with(0, 0xF, 5, 0x1B), 0, "r5.wwww"},
      {"empty mask reads x", with(0, 0x0, 5, 0), 0, "r5.x"},
      {"dot4 ignores the mask", with(15, 0x1, 1, 0), 0, "r1.xyzw"},
      {"dot3 reads three", with(16, 0x1, 1, 0), 0, "r1.xyz"},
      {"max4 reads four", with(19, 0x2, 1, 0), 0, "r1.xyzw"},
      {"dot2-add first operand", with(17, 0x1, 1, 0), 0, "r1.xy"},
      {"dot2-add third operand", second, 2, "r6.x"},
      {"dot2-add second operand", second, 1, "r2.xy"},
      {"array with a0", relative_a0, 0, "Bones(2 + a0).xyzw"},
      {"array with aL", relative_al, 0, "Bones(2 + aL).xyzw"},
      {"array without relative", with(0, 0xF, 12, 0, false), 0, "Bones(2).xyzw"},
      {"single named constant", with(0, 0x1, 7, 0, false), 0, "Tint.x"},
      {"single named constant with a0", single_a0, 0, "Tint_Relative(0 + a0).x"},
      {"single named constant with aL", single_al, 0, "Tint_Relative(0 + aL).x"},
      {"unnamed constant ignores relative", relative_unnamed, 0, "c40.xyzw"},
      {"register abs bit", with(0, 0xF, 0x85, 0), 0, "abs(r5.xyzw)"},
      {"negated abs", negated_abs, 0, "-abs(r3.xy)"},
      {"constant abs from w0", constant_abs, 0, "abs(Tint.x)"},
      {"first scalar of swizzle 0", third, 3, "r4.w"},
      {"second scalar of swizzle 0", third, 4, "r4.x"},
      {"first scalar picks w position", third_swizzled, 3, "r4.y"},
      {"second scalar picks x position", third_swizzled, 4, "r4.y"},
      {"third operand as constant", constant_form, 5, "c9.w"},
      {"register of the constant forms", constant_form, 6, "r1.z"},
  };
  // Opcodes 15 to 17 and 19 read a fixed number of components whatever the mask says, because a
  // dot product or max4 needs them all even when one component is written.
  for (const auto& c : cases) {
    const auto words = c.alu.Encode();
    EXPECT_EQ(t.FormatOperand(words.data(), c.kind), c.expected) << c.what;
  }
  // Only the relative reads of the single register ask for its indexed form.
  ASSERT_EQ(t.relative_singles.size(), 1u);
  EXPECT_EQ(*t.relative_singles.begin(), &t.constants[1]);
}

TEST(ShaderOperandTest, ConstantFormRegisterCombinesThreeFields) {
  ShaderTranslator t;
  Alu alu;
  alu.swizzle[2] = 0x3C;  // bits 2..5 of w1 -> 60 in place; swizzle x field = 0
  alu.is_register[2] = true;  // w2 bit 29 -> register bit 1
  alu.w0_bit26 = true;        // register bit 0
  const auto words = alu.Encode();
  // The parts add up to 60 + 2 + 1 = 63. The swizzle's middle fields are free to carry register
  // bits because the constant forms read just its w and x positions.
  EXPECT_EQ(t.FormatOperand(words.data(), 6), "r63.x");
}

}  // namespace
}  // namespace tb::shader_translator
