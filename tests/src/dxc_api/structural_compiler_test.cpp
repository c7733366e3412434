/*
 * Runs HLSL text through the structural compiler by way of the native Compiler wrapper and
 * compile_hlsl, and checks both kinds of answer. The compile helper bundles the success flag, the
 * object bytes and the message, so one test compares objects for equal and changed text while the
 * other matches exact error messages. A compiler is requested anew for each call, so the object
 * comparisons span separate create calls.
 */
#include "src/dxc_api/structural_compiler.h"

#include <gtest/gtest.h>

#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/shader_common.h"

namespace tb::dxc {
namespace {

struct Outcome {
  bool ok;
  std::vector<uint8_t> bytes;
  std::string message;
};

Outcome compile(std::string_view hlsl, std::wstring_view profile = L"ps_6_0", bool spirv = false) {
  void* made = nullptr;
  // EXPECT is used because the fatal ASSERT form returns without a value, which does not compile
  // in a function that returns an Outcome.
  EXPECT_EQ(StructuralCreateInstance(kClsidCompiler, kIidCompiler3, &made), kOk);
  native_shaders::Compiler compiler(static_cast<IDxcCompiler3*>(made));
  Outcome outcome;
  outcome.ok = native_shaders::compile_hlsl(compiler.get(), hlsl, profile, outcome.bytes,
                                            outcome.message, spirv, false);
  return outcome;
}

TEST(StructuralCompilerTest, AcceptsWellFormedTextAndTagsTheObject) {
  // The common header comes first because tfetch2D must be defined in the text for the call below
  // to be accepted.
  const std::string hlsl = std::string(native_shaders::ShaderCommonHeader()) +
                           "\nvoid main(\n\tin float4 iPos : SV_Position)\n{\n\tfloat4 r0 = "
                           "tfetch2D(1, 2, iPos.xy, float2(0, 0)).xyzw;\n\tr0.x = 1.0;\n}";
  const Outcome dxil = compile(hlsl);
  ASSERT_TRUE(dxil.ok) << dxil.message;
  EXPECT_EQ(std::string(dxil.bytes.begin(), dxil.bytes.begin() + 4), "DXIL");
  const Outcome spirv = compile(hlsl, L"ps_6_0", true);
  ASSERT_TRUE(spirv.ok) << spirv.message;
  // The SPIR-V magic number 0x07230203 is stored low byte first, so byte 0 is 0x03 and byte 3 is
  // 0x07.
  EXPECT_EQ(spirv.bytes[0], 0x03);
  EXPECT_EQ(spirv.bytes[3], 0x07);
  EXPECT_EQ(compile(hlsl).bytes, dxil.bytes);
  // A trailing space keeps the structure valid but changes the hashed source.
  EXPECT_NE(compile(hlsl + " ").bytes, dxil.bytes);
}

TEST(StructuralCompilerTest, RefusesWhatTheTranslatorCannotBuild) {
  const struct {
    const char* hlsl;
    const char* message;
  } cases[] = {
      {"void main() { r0 = (1; }", "hlsl:1: error: unbalanced '}'"},
      {"void main() {", "hlsl: error: '{' is never closed"},
      {"float4 f() { return 0; }", "hlsl: error: missing entry point 'main'"},
      {"void main() {}\nvoid main() {}", "hlsl:2: error: redefinition of 'main'"},
      {"void main()\n{\n\tps = ;\n}", "hlsl:3: error: expected expression"},
      {"void main()\n{\n\tr5. = r1.x;\n}", "hlsl:3: error: expected a member name"},
      {"void main()\n{\n\tr5.x = f(r1).;\n}", "hlsl:3: error: expected a member name"},
      {"void main()\n{\n\tr5.x = tfetch1D(a, b, r0.x).x;\n}", "hlsl:3: error: undeclared identifier 'tfetch1D'"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = compile(c.hlsl);
    EXPECT_FALSE(outcome.ok) << c.hlsl;
    EXPECT_EQ(outcome.message, c.message) << c.hlsl;
  }
  EXPECT_TRUE(compile("// } unbalanced in a comment\nvoid main() { ps = 0.5; /* ( */ }").ok);
  EXPECT_EQ(compile("void main() {}", L"gs_6_0").message, "error: unknown or missing target profile");
}

}  // namespace
}  // namespace tb::dxc
