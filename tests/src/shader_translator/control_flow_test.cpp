/*
 * Checks how control flow microcode becomes the body of main. A test lists pairs of control flow
 * instructions followed by ALU slots; body writes them to a blob, converts it and cuts off the
 * declarations. Two forms come out: nested if and for blocks while the jumps are conditional and
 * forward, or else a switch on pc inside a bounded loop. Jumps name instructions, two to a pair,
 * while execs name slots, one to a pair, so inserting a pair before the ALU code means renumbering
 * the execs.
 */
#include <gtest/gtest.h>

#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using namespace test::cf;
using test::Alu;
using test::ShaderBlobSpec;

// The body of main: everything after the register file's declarations.
std::string body(const ShaderBlobSpec& spec) {
  const auto blob = test::WriteShaderBlob(spec);
  ShaderTranslator t;
  EXPECT_TRUE(t.Convert(blob, ""));
  // The last declaration before the body depends on the stage, so each stage needs its own marker;
  // a change to those declarations must be followed here.
  const std::string marker = spec.vertex ? "\tfloat ps = 0.0;\n" : "(CubeMapData)0;\n";
  const size_t at = t.out.find(marker);
  EXPECT_NE(at, std::string::npos);
  // Without the marker the whole text is returned, so the failed comparison shows what was
  // generated.
  return at == std::string::npos ? t.out : t.out.substr(at + marker.size());
}

// Its text is "r0.x = r1.x + r2.x;", which marks in the expected strings where an exec ran.
test::Words alu_r0() {
  Alu alu;
  alu.vector_mask = 1;
  alu.reg[0] = 1;
  alu.reg[1] = 2;
  return alu.Encode();
}

TEST(ShaderControlFlowTest, ForwardConditionalJumpsGiveStructuredCode) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.constants = {{"UseFog", 0, 3, 1}};
  // The two pairs hold instructions 0 to 3, and the ALU code is slot 2. Both jumps land on 3, so
  // both blocks close before the last exec. A block tests the opposite of its jump: jumping when
  // boolean 3 is false gives "!= 0", jumping when p0 is true gives "!p0". The second block is
  // empty because its jump skips nothing.
  spec.microcode = {Pair(Jump(3, false, false, false, 3, false), Exec(1, 2, 1)),
                    Pair(Jump(3, false, true, false, 0, true), Exec(2, 2, 1)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n"
            "\tif ((g_Booleans & UseFog) != 0)\n"
            "\t{\n"
            "\t\tr0.x = r1.x + r2.x;\n"
            "\t\tif (!p0)\n"
            "\t\t{\n"
            "\t\t}\n"
            "\t}\n"
            "\tr0.x = r1.x + r2.x;\n"
            "\toPos.xy += g_HalfPixelOffset * oPos.w;\n"
            "\treturn;\n"
            "}");
}

TEST(ShaderControlFlowTest, AnyOtherJumpGivesTheDispatchLoop) {
  ShaderBlobSpec spec;
  spec.vertex = false;
  // Boolean address 130 is pixel register 130 - 128 = 2, held in bit 16 + 2 = 18, so the mask is
  // 262144. The dispatch form tests the jump condition itself, not its opposite, since the branch
  // sets pc. The step limit ends a shader that would otherwise jump back forever.
  spec.microcode = {Pair(Exec(1, 2, 1), Jump(0, false, false, true, 130, false)),
                    Pair(Exec(2, 2, 0), Op(9)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n\tuint pc = 0;\n\tfor (uint step = 0; step < 65536u; ++step)\n\t{\n\t\tswitch (pc)\n\t\t{\n"
            "\t\tcase 0:\n"
            "\t\t\tr0.x = r1.x + r2.x;\n"
            "\t\tcase 1:\n"
            "\t\t\tif ((g_Booleans & 262144) == 0)\n"
            "\t\t\t{\n\t\t\t\tpc = 0;\n\t\t\t\tcontinue;\n\t\t\t}\n"
            "\t\tcase 2:\n"
            "\t\t\t[branch] if (g_SpecConstants() & SPEC_CONSTANT_ALPHA_TEST)\t\t\t{\t\t\t\tclip(oC0.w - "
            "g_AlphaThreshold);\n\t\t\t}\t\t\tbreak;\n"
            "\t\tcase 3:\n"
            "\t\t\tbreak;\n\t\t}\n\t\tbreak;\n\t}\n}");
}

TEST(ShaderControlFlowTest, UnconditionalJumpsAndUntranslatedOpcodesKeepTheirCases) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Opcodes 10, 12 and 15 write no code but keep their case labels, so case numbers equal
  // instruction indices and the jump to 3 finds its label.
  spec.microcode = {Pair(Jump(3, true, false, false, 0, false), Op(10)),
                    Pair(Op(12), Op(15)), Pair(Exec(2, 3, 0), Op(0))};
  const std::string text = body(spec);
  EXPECT_NE(text.find("\t\tcase 0:\n\t\t\tpc = 3;\n\t\t\tcontinue;\n\t\tcase 1:\n\t\tcase 2:\n\t\tcase 3:\n"
                      "\t\tcase 4:\n\toPos.xy += g_HalfPixelOffset * oPos.w;\n\t\t\tbreak;\n"),
            std::string::npos)
      << text;
}

TEST(ShaderControlFlowTest, TwoJumpsToOneTargetCloseTwoBlocks) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Both blocks close at instruction 3, one brace for each jump. Booleans without a name are
  // tested by bit: register 0 is mask 1, register 1 is mask 2.
  spec.microcode = {Pair(Jump(3, false, false, false, 0, true), Jump(3, false, false, false, 1, true)),
                    Pair(Exec(1, 2, 1), Exec(2, 2, 1)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n"
            "\tif ((g_Booleans & 1) == 0)\n\t{\n"
            "\t\tif ((g_Booleans & 2) == 0)\n\t\t{\n"
            "\t\t\tr0.x = r1.x + r2.x;\n"
            "\t\t}\n\t}\n"
            "\tr0.x = r1.x + r2.x;\n"
            "\toPos.xy += g_HalfPixelOffset * oPos.w;\n\treturn;\n}");
}

TEST(ShaderControlFlowTest, BooleanConditionsByAddress) {
  struct Case {
    bool vertex;
    uint32_t address;
    bool condition;
    const char* expected;
  } cases[] = {
      {true, 3, true, "if ((g_Booleans & Lit) != 0)"},   // vertex booleans named by register
      {false, 131, false, "if ((g_Booleans & 524288) == 0)"},  // pixel: no name under 131
      {false, 3, false, "if ((g_Booleans & Lit) == 0)"},
      {false, 40, true, "if (0 != 0)"},
      {true, 127, false, "if (0 == 0)"},
  };
  // A conditional exec runs when the boolean equals the condition, so the test is not reversed as
  // it is for a jump. Addresses 40 and 127 have no boolean behind them here and read as 0:
  // condition true gives a block that is never entered, false one that always is.
  for (const auto& c : cases) {
    ShaderBlobSpec spec;
    spec.vertex = c.vertex;
    spec.constants = {{"Lit", 0, 3, 1}};
    spec.microcode = {Pair(Exec(4, 1, 1, 0, c.address, c.condition), Op(0)), alu_r0()};
    const std::string text = body(spec);
    EXPECT_NE(text.find(std::string("\t") + c.expected + "\n\t{\n\t\tr0.x"), std::string::npos)
        << c.address << "\n" << text;
  }
}

TEST(ShaderControlFlowTest, EmptyConditionalExecOnlyEndsTheShader) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // The exec has a count of 0, so no empty if block is written, but its opcode still ends the
  // shader.
  spec.microcode = {Pair(Exec(14, 0, 0, 0, 3, true), Op(0))};
  EXPECT_EQ(body(spec), "\n\toPos.xy += g_HalfPixelOffset * oPos.w;\n\treturn;\n}");
}

TEST(ShaderControlFlowTest, BlockAddressesShortenTheProgramUnlessZero) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Address 0 keeps the length; the exec at address 2 cuts it to two pairs,
  // so slot 2 (an ALU instruction that would read as an end-of-shader exec)
  // is never walked as control flow.
  spec.microcode = {Pair(Exec(1, 0, 0), Exec(1, 2, 1)), Pair(Op(0), Exec(2, 2, 0)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n\tr0.x = r1.x + r2.x;\n\toPos.xy += g_HalfPixelOffset * oPos.w;\n\treturn;\n}");
}

TEST(ShaderControlFlowTest, LoopsInBothForms) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.int_literals = {{8992 + 4 * 2, {0x00010100}}};
  // The loop end is instruction 2; its arguments are the count register i2 and the first body
  // instruction, 1.
  spec.microcode = {Pair(LoopStart(2), Exec(1, 2, 1)), Pair(LoopEnd(2, 1), Exec(2, 2, 0)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n\tint aL0 = 0;\n\tfor (aL0 = 0; aL0 < i2.x; aL0++)\n\t{\n\t\taL = aL0;\n\t\tr0.x = r1.x + r2.x;\n\t}\n"
            "\toPos.xy += g_HalfPixelOffset * oPos.w;\n\treturn;\n}");

  // Instruction 3 now jumps to itself, which forces the dispatch form. The pair inserted next
  // moves the ALU code from slot 2 to slot 3, so both execs name 3.
  spec.microcode[1] = Pair(LoopEnd(2, 1), Jump(3, true, false, false, 0, false));
  spec.microcode.insert(spec.microcode.begin() + 2, Pair(Op(0), Exec(2, 3, 0)));
  spec.microcode[0] = Pair(LoopStart(2), Exec(1, 3, 1));
  const std::string dispatch = body(spec);
  // A count that is not positive jumps past the loop end, as the for loop
  // never enters its body.
  EXPECT_NE(dispatch.find("\t\tcase 0:\n\t\t\taL0 = 0;\n\t\t\taL = 0;\n"
                          "\t\t\tif (i2.x <= 0)\n\t\t\t{\n\t\t\t\tpc = 3;\n\t\t\t\tcontinue;\n\t\t\t}\n"
                          "\t\tcase 1:\n\t\t\tr0.x = r1.x + r2.x;\n"
                          "\t\tcase 2:\n\t\t\t++aL0;\n\t\t\taL = aL0;\n\t\t\tif (aL0 < i2.x)\n\t\t\t{\n\t\t\t\tpc = 1;\n"
                          "\t\t\t\tcontinue;\n\t\t\t}\n"),
            std::string::npos)
      << dispatch;
}

TEST(ShaderControlFlowTest, DispatchLoopStartWithoutItsEndHasNoSkip) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // With no loop end there is no instruction to skip to, so the test of i2.x is left out and case
  // 1 follows directly.
  spec.microcode = {Pair(LoopStart(2), Jump(2, true, false, false, 0, false)), Pair(Exec(2, 2, 0), Op(0))};
  const std::string text = body(spec);
  EXPECT_NE(text.find("\t\tcase 0:\n\t\t\taL0 = 0;\n\t\t\taL = 0;\n\t\tcase 1:\n"), std::string::npos) << text;
}

// A jump back (or onto itself) cannot open a block that closes where it
// lands; such programs take the dispatch form. A forward one stays
// structured.
TEST(ShaderControlFlowTest, BackwardConditionalJumpsTakeTheDispatchForm) {
  // Target 1 is the jump itself. Target 2 is the very next instruction, which skips nothing but
  // still counts as forward.
  struct Case {
    uint32_t target;
    bool dispatch;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const auto& c : cases) {
    ShaderBlobSpec spec;
    spec.vertex = true;
    // The jump is instruction 1.
    spec.microcode = {Pair(Exec(1, 2, 1), Jump(c.target, false, false, false, 3, false)), Pair(Exec(2, 2, 0), Op(0)),
                      alu_r0()};
    const std::string text = body(spec);
    EXPECT_EQ(text.find("switch (pc)") != std::string::npos, c.dispatch) << c.target << "\n" << text;
    if (c.dispatch) {
      EXPECT_NE(text.find(fmt::format("\t\t\t\tpc = {};\n\t\t\t\tcontinue;\n", c.target)), std::string::npos) << text;
      // Everything stays inside main: the text ends with its closing brace.
      EXPECT_TRUE(text.ends_with("\t\t\tbreak;\n\t\t}\n\t\tbreak;\n\t}\n}")) << text;
    }
  }
}

TEST(ShaderControlFlowTest, JumpPastTheLastInstructionClosesItsBlockAtTheEnd) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // The program ends at instruction 3, so target 9 is never reached and the block is closed after
  // the walk. No exec ends the shader, hence neither the position adjustment nor a return.
  spec.microcode = {Pair(Jump(9, false, false, false, 3, false), Exec(1, 2, 1)), Pair(Op(0), Op(0)), alu_r0()};
  EXPECT_EQ(body(spec), "\n\tif ((g_Booleans & 8) != 0)\n\t{\n\t\tr0.x = r1.x + r2.x;\n\t}\n}");
}

TEST(ShaderControlFlowTest, StrayLoopEndDoesNotUnderflowTheIndent) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // The first loop end takes the indent from 1 to 0 and the second leaves it there, so return has
  // no tab. The position line shows one because its tab is fixed text, as in the dispatch form.
  spec.microcode = {Pair(LoopEnd(0, 0), LoopEnd(0, 0)), Pair(Exec(2, 2, 0), Op(0))};
  EXPECT_EQ(body(spec), "\n}\n}\n\toPos.xy += g_HalfPixelOffset * oPos.w;\nreturn;\n}");
}

// A loop inside a loop counts in a register of its own, and the outer
// loop's count is the one aL holds again once the inner loop ends; in the
// dispatch form too.
TEST(ShaderControlFlowTest, NestedLoopsKeepACounterPerLevel) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Instructions 1 to 3 form the inner loop and 0 to 4 the outer one; the ALU code is slot 3.
  spec.microcode = {Pair(LoopStart(1), LoopStart(2)), Pair(Exec(1, 3, 1), LoopEnd(2, 2)),
                    Pair(LoopEnd(1, 1), Exec(2, 3, 0)), alu_r0()};
  EXPECT_EQ(body(spec),
            "\n\tint aL0 = 0;\n\tint aL1 = 0;\n"
            "\tfor (aL0 = 0; aL0 < i1.x; aL0++)\n\t{\n\t\taL = aL0;\n"
            "\t\tfor (aL1 = 0; aL1 < i2.x; aL1++)\n\t\t{\n\t\t\taL = aL1;\n\t\t\tr0.x = r1.x + r2.x;\n\t\t}\n"
            "\t\taL = aL0;\n\t}\n"
            "\toPos.xy += g_HalfPixelOffset * oPos.w;\n\treturn;\n}");

  // Instruction 5 becomes a jump to itself, which selects the dispatch form without moving the
  // loops.
  spec.microcode[2] = Pair(LoopEnd(1, 1), Jump(5, true, false, false, 0, false));
  spec.microcode.push_back(Pair(Exec(2, 3, 0), Op(0)));
  const std::string dispatch = body(spec);
  EXPECT_NE(dispatch.find("\t\tcase 0:\n\t\t\taL0 = 0;\n\t\t\taL = 0;\n"), std::string::npos) << dispatch;
  EXPECT_NE(dispatch.find("\t\tcase 1:\n\t\t\taL1 = 0;\n\t\t\taL = 0;\n"), std::string::npos) << dispatch;
  // The inner end goes back to its body at 2, the outer end to the inner start at 1, so aL1 is
  // cleared again on each outer pass. aL returns to aL0 as soon as the inner loop is done.
  EXPECT_NE(dispatch.find("\t\tcase 3:\n\t\t\t++aL1;\n\t\t\taL = aL1;\n\t\t\tif (aL1 < i2.x)\n\t\t\t{\n"
                          "\t\t\t\tpc = 2;\n\t\t\t\tcontinue;\n\t\t\t}\n\t\t\taL = aL0;\n\t\tcase 4:\n"
                          "\t\t\t++aL0;\n\t\t\taL = aL0;\n\t\t\tif (aL0 < i1.x)\n\t\t\t{\n\t\t\t\tpc = 1;\n"),
            std::string::npos)
      << dispatch;
}

TEST(ShaderControlFlowTest, EmptyMicrocodeIsAnEmptyStructuredProgram) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Position adjustment and return come from an exec that ends the shader; with no instructions
  // just the closing brace remains.
  EXPECT_EQ(body(spec), "\n}");
}

}  // namespace
}  // namespace tb::shader_translator
