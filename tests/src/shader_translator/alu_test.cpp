/*
 * Checks the HLSL text that a single ALU instruction turns into. A test fills in an Alu
 * description, emit encodes it to microcode words and hands them to a fresh ShaderTranslator, and
 * the whole resulting text is compared. An instruction has a vector part and a scalar part: the
 * vector lines come first, then the write to ps, then the copy of ps to its destination. Exports,
 * predicates and block indent are tested on top of the plain expressions.
 */
#include <gtest/gtest.h>

#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using test::Alu;

// A new translator per call keeps the text and settings of one instruction out of the next. Output
// 0 is the one that gets a name, so a vertex export to 9 can show the fallback.
std::string emit(const Alu& alu, bool pixel = true, uint32_t indent = 0) {
  ShaderTranslator t;
  t.is_pixel = pixel;
  t.indent = indent;
  t.output_names[0] = "oTexCoord0";
  const auto words = alu.Encode();
  t.EmitAlu(words.data());
  return t.out;
}

// Builds dest = r1 + r2 under the given mask, a base for tests to alter. The scalar part keeps its
// defaults, which write no text.
Alu add(uint32_t dest, uint32_t mask) {
  Alu alu;
  alu.vector_opcode = 0;
  alu.vector_dest = dest;
  alu.vector_mask = mask;
  alu.reg[0] = 1;
  alu.reg[1] = 2;
  return alu;
}

TEST(ShaderAluTest, VectorExpressions) {
  struct Case {
    uint32_t opcode;
    const char* expected;
  } cases[] = {
      {0, "r0.xyzw = r1.xyzw + r2.xyzw;\n"},
      {1, "r0.xyzw = r1.xyzw * r2.xyzw;\n"},
      {2, "r0.xyzw = max(r1.xyzw, r2.xyzw);\n"},
      {3, "r0.xyzw = min(r1.xyzw, r2.xyzw);\n"},
      {4, "r0.xyzw = r1.xyzw == r2.xyzw;\n"},
      {5, "r0.xyzw = r1.xyzw > r2.xyzw;\n"},
      {6, "r0.xyzw = r1.xyzw >= r2.xyzw;\n"},
      {7, "r0.xyzw = r1.xyzw != r2.xyzw;\n"},
      {8, "r0.xyzw = frac(r1.xyzw);\n"},
      {9, "r0.xyzw = trunc(r1.xyzw);\n"},
      {10, "r0.xyzw = floor(r1.xyzw);\n"},
      {11, "r0.xyzw = r1.xyzw * r2.xyzw + r3.xyzw;\n"},
      {12, "r0.xyzw = select(r1.xyzw == 0.0, r2.xyzw, r3.xyzw);\n"},
      {13, "r0.xyzw = select(r1.xyzw >= 0.0, r2.xyzw, r3.xyzw);\n"},
      {14, "r0.xyzw = select(r1.xyzw > 0.0, r2.xyzw, r3.xyzw);\n"},
      {15, "r0.xyzw = dot(r1.xyzw, r2.xyzw);\n"},
      {16, "r0.xyzw = dot(r1.xyz, r2.xyz);\n"},
      {17, "r0.xyzw = dot(r1.xy, r2.xy) + r3.x;\n"},
      {18, "r0.xyzw = cube(r1, cubeMapData);\n"},
      {19, "r0.xyzw = max4(r1.xyzw);\n"},
      {20, "p0 = r1.xyzw == 0.0 && r2.xyzw == 0.0;\nr0.xyzw = p0 ? 0.0 : r1.xyzw + 1.0;\n"},
      {21, "p0 = r1.xyzw == 0.0 && r2.xyzw != 0.0;\nr0.xyzw = p0 ? 0.0 : r1.xyzw + 1.0;\n"},
      {22, "p0 = r1.xyzw == 0.0 && r2.xyzw > 0.0;\nr0.xyzw = p0 ? 0.0 : r1.xyzw + 1.0;\n"},
      {23, "p0 = r1.xyzw == 0.0 && r2.xyzw >= 0.0;\nr0.xyzw = p0 ? 0.0 : r1.xyzw + 1.0;\n"},
      {24, "clip(any(r1.xyzw == r2.xyzw) ? -1 : 1);\nr0.xyzw = any(r1.xyzw == r2.xyzw);\n"},
      {25, "clip(any(r1.xyzw > r2.xyzw) ? -1 : 1);\nr0.xyzw = any(r1.xyzw > r2.xyzw);\n"},
      {26, "clip(any(r1.xyzw >= r2.xyzw) ? -1 : 1);\nr0.xyzw = any(r1.xyzw >= r2.xyzw);\n"},
      {27, "clip(any(r1.xyzw != r2.xyzw) ? -1 : 1);\nr0.xyzw = any(r1.xyzw != r2.xyzw);\n"},
      {28, "r0.xyzw = dst(r1.xyzw, r2.xyzw);\n"},
      {29, "a0 = (int)clamp(floor((r1.xyzw).w + 0.5), -256.0, 255.0);\nr0.xyzw = max(r1.xyzw, r2.xyzw);\n"},
  };
  // Register 3 is there for opcodes 11 to 14 and 17, which read a third operand.
  for (const auto& c : cases) {
    Alu alu = add(0, 0xF);
    alu.vector_opcode = c.opcode;
    alu.reg[2] = 3;
    EXPECT_EQ(emit(alu), c.expected) << c.opcode;
  }
  // One component: the comparisons 24..27 drop their any(), their neighbours keep their form.
  const Case single[] = {
      {23, "p0 = r1.x == 0.0 && r2.x >= 0.0;\nr0.x = p0 ? 0.0 : r1.x + 1.0;\n"},
      {24, "clip((r1.x == r2.x) ? -1 : 1);\nr0.x = (r1.x == r2.x);\n"},
      {27, "clip((r1.x != r2.x) ? -1 : 1);\nr0.x = (r1.x != r2.x);\n"},
      {28, "r0.x = dst(r1.x, r2.x);\n"},
  };
  for (const auto& c : single) {
    Alu alu = add(0, 0x1);
    alu.vector_opcode = c.opcode;
    EXPECT_EQ(emit(alu), c.expected) << c.opcode;
  }
}

TEST(ShaderAluTest, ScalarExpressionsAndPredicates) {
  struct Case {
    uint32_t opcode;
    const char* expected;
  } cases[] = {
      {0, "ps = r3.w + r3.x;\n"},
      {1, "ps = r3.w + ps;\n"},
      {15, "ps = clamp(log2(r3.w), FLT_MIN, FLT_MAX);\n"},
      {21, "ps = clamp(rsqrt(r3.w), FLT_MIN, FLT_MAX);\n"},
      {23, "ps = max(r3.w, r3.x);\na0 = (int)clamp(floor(r3.w + 0.5), -256.0, 255.0);\n"},
      {24, "ps = max(r3.w, r3.x);\na0 = (int)clamp(floor(r3.w), -256.0, 255.0);\n"},
      {25, "ps = r3.w - r3.x;\n"},
      {26, "ps = r3.w - ps;\n"},
      {27, "p0 = r3.w == 0.0;\nps = p0 ? 0.0 : 1.0;\n"},
      {28, "p0 = r3.w != 0.0;\nps = p0 ? 0.0 : 1.0;\n"},
      {31, "p0 = r3.w == 1.0;\nps = r3.w == 0.0 ? 1.0 : r3.w;\n"},
      {32, "p0 = r3.w - 1.0 <= 0.0;\nps = p0 ? 0.0 : (r3.w - 1.0);\n"},
      {33, "p0 = false;\nps = FLT_MAX;\n"},
      {34, "p0 = r3.w == 0.0;\nps = p0 ? 0.0 : r3.w;\n"},
      {35, "ps = r3.w == 0.0;\nclip(ps != 0.0 ? -1 : 1);\n"},
      {36, "ps = r3.w > 0.0;\nclip(ps != 0.0 ? -1 : 1);\n"},
      {39, "ps = r3.w == 1.0;\nclip(ps != 0.0 ? -1 : 1);\n"},
      {40, "ps = sqrt(r3.w);\n"},
      {41, "ps = ;\n"},
      {43, "ps = c3.w * r3.x;\n"},
      {46, "ps = c3.w - r2.x;\n"},
      {49, "ps = cos(r3.w);\n"},
      {50, ""},
  };
  // Swizzle 0 makes the scalar operands r3.w and r3.x. Opcodes 1 and 26 take ps, the previous
  // scalar result, as their second operand. Opcode 41 gets an empty right side, which the
  // structural compiler refuses, and 50 writes nothing.
  for (const auto& c : cases) {
    Alu alu;
    alu.scalar_opcode = c.opcode;
    alu.reg[2] = 3;
    // In the constant forms this is bit 0 of the register number, and the register flag is bit 1:
    // odd opcode 43 reads register 2 + 1 = 3, even opcode 46 reads register 2.
    alu.w0_bit26 = c.opcode & 1;
    EXPECT_EQ(emit(alu), c.expected) << c.opcode;
  }
}

TEST(ShaderAluTest, PixelExportsSplitTheMasks) {
  // Vector mask 0x7 covers xyz and scalar mask 0x8 covers w, so the export is written in two parts
  // and w receives ps.
  Alu alu = add(0, 0x7);
  alu.exported = true;
  alu.scalar_opcode = 2;
  alu.scalar_mask = 0x8;
  alu.reg[2] = 3;
  EXPECT_EQ(emit(alu), "oC0.xyz = r1.xyz + r2.xyz;\nps = r3.w * r3.x;\noC0.w = ps;\n");

  // Now w is in both masks, and such a component is written as the constant 1.0: 0xF without 0x8
  // leaves xyz for the vector result. The operands still follow the full mask, hence r1.xyzw on
  // the right.
  alu.vector_mask = 0xF;
  EXPECT_EQ(emit(alu), "oC0.xyz = r1.xyzw + r2.xyzw;\nps = r3.w * r3.x;\noC0.w = 1.0;\n");

  // Both masks are empty, so fill_zero reaches all four components.
  Alu fill;
  fill.exported = true;
  fill.fill_zero = true;
  fill.vector_dest = 61;
  EXPECT_EQ(emit(fill), "oDepth.x = 0.0;\noDepth.y = 0.0;\noDepth.z = 0.0;\noDepth.w = 0.0;\n");

  // Colour targets are 0..3; above them a pixel shader's export is a register.
  Alu last = add(3, 0x1);
  last.exported = true;
  EXPECT_EQ(emit(last), "oC3.x = r1.x + r2.x;\n");
  Alu temporary = add(4, 0x1);
  temporary.exported = true;
  EXPECT_EQ(emit(temporary), "r4.x = r1.x + r2.x;\n");
}

TEST(ShaderAluTest, VertexExportsNameTheirOutputs) {
  Alu alu = add(62, 0xF);
  alu.exported = true;
  EXPECT_EQ(emit(alu, false), "oPos.xyzw = r1.xyzw + r2.xyzw;\n");
  alu.vector_dest = 0;
  EXPECT_EQ(emit(alu, false), "oTexCoord0.xyzw = r1.xyzw + r2.xyzw;\n");
  alu.vector_dest = 9;  // no output declared under 9: the compile must fail
  EXPECT_EQ(emit(alu, false), "oUndeclaredExport9.xyzw = r1.xyzw + r2.xyzw;\n");
}

TEST(ShaderAluTest, KillsPredicatesAndAddressLoads) {
  Alu kill = add(0, 0x1);
  kill.vector_opcode = 25;
  // One component: the comparison is the answer, without any().
  EXPECT_EQ(emit(kill), "clip((r1.x > r2.x) ? -1 : 1);\nr0.x = (r1.x > r2.x);\n");
  // Mask 0x5 selects x and z. Two components make the comparison a vector, so any() has to reduce
  // it to one condition for clip.
  kill.vector_mask = 0x5;
  EXPECT_EQ(emit(kill), "clip(any(r1.xz > r2.xz) ? -1 : 1);\nr0.xz = any(r1.xz > r2.xz);\n");

  Alu set = add(0, 0x1);
  set.vector_opcode = 22;
  EXPECT_EQ(emit(set), "p0 = r1.x == 0.0 && r2.x > 0.0;\nr0.x = p0 ? 0.0 : r1.x + 1.0;\n");

  // The address is w of the first operand, rounded half up and clamped: 2.5 becomes floor(3.0) =
  // 3. It is loaded before the max is stored, so a destination that is also the source cannot
  // change it.
  Alu address = add(0, 0xF);
  address.vector_opcode = 29;
  EXPECT_EQ(emit(address),
            "a0 = (int)clamp(floor((r1.xyzw).w + 0.5), -256.0, 255.0);\nr0.xyzw = max(r1.xyzw, r2.xyzw);\n");

  // The scalar clamp sits on the write to ps, so both ps and its copy in r4.y hold the clamped
  // value.
  Alu saturated = add(0, 0x3);
  saturated.vector_saturate = true;
  saturated.scalar_opcode = 40;
  saturated.scalar_saturate = true;
  saturated.scalar_dest = 4;
  saturated.scalar_mask = 0x2;
  saturated.reg[2] = 3;
  EXPECT_EQ(emit(saturated),
            "r0.xy = saturate(r1.xy + r2.xy);\nps = saturate(sqrt(r3.w));\nr4.y = ps;\n");

  // No scalar operation writes ps here, yet the mask still copies it: ps keeps the result of an
  // earlier instruction.
  Alu kept;
  kept.scalar_dest = 2;
  kept.scalar_mask = 0x1;
  EXPECT_EQ(emit(kept), "r2.x = ps;\n");

  Alu predicated = add(0, 0x1);
  predicated.predicated = true;
  EXPECT_EQ(emit(predicated), "if (!p0)\n{\n\tr0.x = r1.x + r2.x;\n}\n");
  predicated.predicate_condition = true;
  EXPECT_EQ(emit(predicated), "if (p0)\n{\n\tr0.x = r1.x + r2.x;\n}\n");
}

// Inside a block every line an instruction writes takes the block's indent:
// one instruction for each kind of line, at indent 0 and at indent 2.
TEST(ShaderAluTest, EveryLineTakesTheBlocksIndent) {
  std::vector<Alu> lines;
  // These write a clip, a p0 and an a0 line ahead of the result; the scalar opcodes below add p0
  // before ps, and a0 or clip after it.
  for (uint32_t vector_opcode : {25u, 22u, 29u}) {
    lines.push_back(add(0, 0x3));
    lines.back().vector_opcode = vector_opcode;
  }
  for (uint32_t scalar_opcode : {27u, 24u, 23u, 35u}) {
    Alu alu;
    alu.scalar_opcode = scalar_opcode;
    alu.scalar_dest = 4;
    alu.scalar_mask = 0x1;
    alu.reg[2] = 3;
    lines.push_back(alu);
  }
  // An export with a component of ones and two of zeros.
  Alu exported = add(0, 0x3);
  // Masks 0x3 and 0x2 overlap in y, which becomes 1.0; z and w are in neither and fall to
  // fill_zero.
  exported.exported = true;
  exported.fill_zero = true;
  exported.scalar_opcode = 2;
  exported.scalar_mask = 0x2;
  exported.reg[2] = 3;
  lines.push_back(exported);
  Alu predicated = add(0, 0x1);
  predicated.predicated = true;
  lines.push_back(predicated);
  for (const Alu& alu : lines) {
    const std::string flat = emit(alu);
    std::string indented;
    // The split relies on every emitted line ending in a newline: end is one past it, so at moves
    // to the next line and finishes exactly at flat.size().
    for (size_t at = 0; at < flat.size();) {
      const size_t end = flat.find('\n', at) + 1;
      indented += "\t\t" + flat.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(emit(alu, true, 2), indented) << flat;
  }
}

}  // namespace
}  // namespace tb::shader_translator
