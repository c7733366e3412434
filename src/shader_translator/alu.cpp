// One ALU instruction: a vector and a scalar operation issued together. The
// scalar result goes through `ps`, which later instructions read back; either
// half may set p0, load a0 or discard the pixel.
#include <bit>

#include "shader_translator/shader_translator.h"
#include "shader_translator/usage_table.h"

namespace tb::shader_translator {
namespace {

// Gives the HLSL expression as a fmt template, where {0} to {2} are the operands. Opcode 18 has no
// template because EmitAlu writes the cube call itself.
const char* vector_format(uint32_t opcode) {
  switch (opcode) {
    case 0: return "{0} + {1}";
    case 1: return "{0} * {1}";
    case 2: case 29: return "max({0}, {1})";
    case 3: return "min({0}, {1})";
    case 4: return "{0} == {1}";
    case 5: return "{0} > {1}";
    case 6: return "{0} >= {1}";
    case 7: return "{0} != {1}";
    case 8: return "frac({0})";
    case 9: return "trunc({0})";
    case 10: return "floor({0})";
    case 11: return "{0} * {1} + {2}";
    case 12: return "select({0} == 0.0, {1}, {2})";
    case 13: return "select({0} >= 0.0, {1}, {2})";
    case 14: return "select({0} > 0.0, {1}, {2})";
    case 15: case 16: return "dot({0}, {1})";
    case 17: return "dot({0}, {1}) + {2}";
    case 19: return "max4({0})";
    case 20: case 21: case 22: case 23: return "p0 ? 0.0 : {0} + 1.0";
    case 24: return "any({0} == {1})";
    case 25: return "any({0} > {1})";
    case 26: return "any({0} >= {1})";
    case 27: return "any({0} != {1})";
    case 28: return "dst({0}, {1})";
    default: return "";
  }
}

// {0} = a, {1} = b (the third operand's two scalar components), {2} = the
// constant and {3} = the register of the constant forms.
const char* scalar_format(uint32_t opcode) {
  switch (opcode) {
    case 0: return "{0} + {1}";
    case 1: return "{0} + ps";
    case 2: return "{0} * {1}";
    case 3: case 4: return "{0} * ps";
    case 5: case 23: case 24: return "max({0}, {1})";
    case 6: return "min({0}, {1})";
    case 7: case 35: return "{0} == 0.0";
    case 8: case 36: return "{0} > 0.0";
    case 9: case 37: return "{0} >= 0.0";
    case 10: case 38: return "{0} != 0.0";
    case 11: return "frac({0})";
    case 12: return "trunc({0})";
    case 13: return "floor({0})";
    case 14: return "exp2({0})";
    case 15: case 16: return "clamp(log2({0}), FLT_MIN, FLT_MAX)";
    case 17: case 18: case 19: return "clamp(rcp({0}), FLT_MIN, FLT_MAX)";
    case 20: case 21: case 22: return "clamp(rsqrt({0}), FLT_MIN, FLT_MAX)";
    case 25: return "{0} - {1}";
    case 26: return "{0} - ps";
    case 27: case 28: case 29: case 30: return "p0 ? 0.0 : 1.0";
    case 31: return "{0} == 0.0 ? 1.0 : {0}";
    case 32: return "p0 ? 0.0 : ({0} - 1.0)";
    case 33: return "FLT_MAX";
    case 34: return "p0 ? 0.0 : {0}";
    case 39: return "{0} == 1.0";
    case 40: return "sqrt({0})";
    case 42: case 43: return "{2} * {3}";
    case 44: case 45: return "{2} + {3}";
    case 46: case 47: return "{2} - {3}";
    case 48: return "sin({0})";
    case 49: return "cos({0})";
    default: return "";
  }
}

// The value p0 takes for scalar opcodes 27 to 34. Opcode 33 reaches the default and clears p0.
const char* predicate_format(uint32_t opcode) {
  switch (opcode) {
    case 27: case 34: return "{0} == 0.0";
    case 28: return "{0} != 0.0";
    case 29: return "{0} > 0.0";
    case 30: return "{0} >= 0.0";
    case 31: return "{0} == 1.0";
    case 32: return "{0} - 1.0 <= 0.0";
    default: return "false";
  }
}

// Tells whether a template holds a given placeholder, so that EmitAlu formats only the operands
// the opcode reads. The loop stops when fewer than three characters remain, which also covers the
// empty template.
bool uses(const char* format, char argument) {
  for (const char* p = format; p[0] && p[1] && p[2]; ++p)
    if (p[0] == '{' && p[1] == argument && p[2] == '}') return true;
  return false;
}

}  // namespace

// Appends the HLSL for one instruction of three words to `out`. The order of the statements
// matters: vector side effects (discard, p0, a0), the vector write, p0 and ps from the scalar
// half, the scalar write, constant components, then the scalar discard. Side effects are emitted
// even when the write masks are empty.
void ShaderTranslator::EmitAlu(const uint32_t* w) {
  // As an example, 0xC8030001 decodes to vector destination 1, vector mask 3, no export and scalar
  // opcode 50, so it writes two components of r1 and has no scalar operation.
  const uint32_t vector_dest = w[0] & 0x3F;
  const uint32_t scalar_dest = (w[0] >> 8) & 0x3F;
  const bool fill_zero = (w[0] >> 14) & 1;
  bool exported = (w[0] >> 15) & 1;
  const uint32_t vector_mask = (w[0] >> 16) & 0xF;
  const uint32_t scalar_mask = (w[0] >> 20) & 0xF;
  const bool vector_saturate = (w[0] >> 24) & 1;
  const bool scalar_saturate = (w[0] >> 25) & 1;
  const uint32_t scalar_opcode = w[0] >> 26;
  const bool predicated = (w[1] >> 28) & 1;
  const uint32_t vector_opcode = (w[2] >> 24) & 0x1F;

  std::string target;
  if (exported) {
    const uint32_t e = vector_dest;
    if (is_pixel) {
      if (e <= 3)
        target = fmt::format("oC{}", e);
      else if (e == 61)
        target = "oDepth";
      else
        exported = false;
    } else if (e == 62) {
      target = "oPos";
    } else if (auto it = output_names.find(e); it != output_names.end()) {
      target = it->second;
    } else {
      // No output declared under this number: a name nothing declares, so
      // the compile reports the shader.
      target = fmt::format("oUndeclaredExport{}", e);
    }
  }
  uint32_t vector_write = vector_mask;
  uint32_t scalar_write = scalar_mask;
  uint32_t ones = 0;
  uint32_t zeros = 0;
  // For an export, the two masks together select one of four sources per component: vector only,
  // scalar only, both for the constant 1.0, or neither for 0.0 when fill_zero is set. With vector
  // mask 1011 and scalar mask 1000, vector_write is 0011, scalar_write is 0, ones is 1000 and
  // zeros is 0100.
  if (exported) {
    vector_write = vector_mask & ~scalar_mask;
    scalar_write = scalar_mask & ~vector_mask;
    ones = vector_mask & scalar_mask;
    if (fill_zero) zeros = ~(vector_mask | scalar_mask) & 0xF;
  }
  // Writes the left side of an assignment. An export ignores `reg`, so both halves go to the same
  // target.
  const auto destination = [&](uint32_t reg, uint32_t mask) {
    Tabs();
    if (exported)
      out.append(target);
    else
      Append("r{}", reg);
    out.push_back('.');
    for (int i = 0; i < 4; ++i)
      if (mask & (1u << i)) out.push_back(kComponent[i]);
  };

  // Opens a block around everything the instruction emits, discards and constants included;
  // ClosePredicated at the end must run under the same condition.
  if (predicated) OpenPredicated((w[1] >> 27) & 1);

  const auto src = [&](int kind) { return FormatOperand(w, kind); };
  // The comparisons of 24..27 read the write mask's components; with one
  // component the comparison is already the answer, and the SPIR-V front end
  // cannot take any() of a single bool.
  const bool single = std::popcount(vector_mask) <= 1;
  if (vector_opcode >= 24 && vector_opcode <= 27) {
    static constexpr const char* kCompare[4] = {"==", ">", ">=", "!="};
    Tabs();
    // clip() discards the pixel on a negative value, so a true comparison gives -1. This is a
    // statement of its own because the mask may leave no vector write to carry it.
    Append("clip({}({} {} {}) ? -1 : 1);\n", single ? "" : "any", src(0), kCompare[vector_opcode - 24], src(1));
  }
  if (vector_opcode >= 20 && vector_opcode <= 23) {
    static constexpr const char* kCompare[4] = {"==", "!=", ">", ">="};
    Tabs();
    // Must come before the vector write, whose template for these opcodes reads the new p0.
    Append("p0 = {} == 0.0 && {} {} 0.0;\n", src(0), src(1), kCompare[vector_opcode - 20]);
  } else if (vector_opcode >= 29) {
    Tabs();
    // Adding 0.5 before floor rounds to the nearest integer: 2.6 becomes 3, and 300 is clamped to
    // 255.
    Append("a0 = (int)clamp(floor(({}).w + 0.5), -256.0, 255.0);\n", src(0));
  }

  if (vector_write != 0) {
    destination(vector_dest, vector_write);
    out.append(" = ");
    if (vector_saturate) out.append("saturate(");
    if (vector_opcode == 18) {
      // The register number comes straight from the instruction word, without going through
      // FormatOperand.
      Append("cube(r{}, cubeMapData)", (w[2] >> 16) & 0xFF);
    } else {
      const char* format = vector_format(vector_opcode);
      // Skipping three characters turns "any({0} > {1})" into "({0} > {1})", which is still a
      // complete expression.
      if (single && vector_opcode >= 24 && vector_opcode <= 27) format += 3;  // "any" dropped
      const std::string a = uses(format, '0') ? src(0) : std::string();
      const std::string b = uses(format, '1') ? src(1) : std::string();
      const std::string c = uses(format, '2') ? src(2) : std::string();
      fmt::format_to(std::back_inserter(out), fmt::runtime(format), a, b, c);
    }
    if (vector_saturate) out.push_back(')');
    out.append(";\n");
  }

  // Opcode 50 emits no scalar operation, so ps keeps its earlier value. A scalar write mask set
  // with it copies that value, as the write below does not depend on the opcode.
  if (scalar_opcode != 50) {
    const auto a = [&] { return src(3); };
    // p0 has to be assigned before ps, since most of the ps templates for these opcodes read it.
    // For opcode 32 with a = 3, p0 becomes false and ps 2; with a = 1, p0 becomes true and ps 0.
    if (scalar_opcode >= 27 && scalar_opcode <= 34) {
      const char* format = predicate_format(scalar_opcode);
      Tabs();
      out.append("p0 = ");
      fmt::format_to(std::back_inserter(out), fmt::runtime(format), uses(format, '0') ? a() : "");
      out.append(";\n");
    }
    const char* format = scalar_format(scalar_opcode);
    Tabs();
    out.append("ps = ");
    if (scalar_saturate) out.append("saturate(");
    fmt::format_to(std::back_inserter(out), fmt::runtime(format), uses(format, '0') ? a() : "",
                   uses(format, '1') ? src(4) : "", uses(format, '2') ? src(5) : "",
                   uses(format, '3') ? src(6) : "");
    if (scalar_saturate) out.push_back(')');
    out.append(";\n");
    // Opcode 24 rounds down and 23 to the nearest integer, so 2.6 gives 2 and 3. Both use operand
    // a, not the maximum just stored in ps.
    if (scalar_opcode == 24) {
      Tabs();
      Append("a0 = (int)clamp(floor({}), -256.0, 255.0);\n", a());
    } else if (scalar_opcode == 23) {
      Tabs();
      Append("a0 = (int)clamp(floor({} + 0.5), -256.0, 255.0);\n", a());
    }
  }

  if (scalar_write != 0) {
    destination(scalar_dest, scalar_write);
    out.append(" = ps;\n");
  }
  // These components were taken out of both write masks above, so nothing already written is
  // overwritten.
  if (exported) {
    for (int i = 0; i < 4; ++i) {
      if (zeros & (1u << i)) {
        Tabs();
        Append("{}.{} = 0.0;\n", target, kComponent[i]);
      } else if (ones & (1u << i)) {
        Tabs();
        Append("{}.{} = 1.0;\n", target, kComponent[i]);
      }
    }
  }
  // The templates for 35 to 39 are comparisons, so ps is 1 when the test holds and the pixel is
  // discarded, or 0 when it is kept.
  if (scalar_opcode >= 35 && scalar_opcode <= 39) {
    Tabs();
    out.append("clip(ps != 0.0 ? -1 : 1);\n");
  }
  if (predicated) ClosePredicated();
}

}  // namespace tb::shader_translator
