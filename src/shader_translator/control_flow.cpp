// The body of main from the control-flow program. Programs whose jumps are
// all conditional forward jumps become structured code (each jump opens an
// if block that closes where it lands); any other jump turns the whole
// program into a pc-driven switch inside a loop of a bounded number of
// steps. Each nesting level of loops counts in its own register (aL0, aL1,
// ...), as the microcode keeps a loop state per level; aL is the innermost
// loop's count, the one relative addressing reads.
#include "shader_translator/shader_translator.h"

namespace tb::shader_translator {
namespace {

// One 48-bit control-flow instruction: lo = bits 0..31, hi = bits 32..47.
struct ControlFlow {
  uint32_t lo;
  uint32_t hi;
  uint32_t opcode() const { return hi >> 12; }
  bool bit(int n) const { return n < 32 ? (lo >> n) & 1 : (hi >> (n - 32)) & 1; }
  uint32_t bool_address() const { return (hi >> 2) & 0xFF; }
  bool condition() const { return bit(42); }
  uint32_t target() const { return lo & 0x1FFF; }
};

void split_pair(const uint32_t w[3], ControlFlow& a, ControlFlow& b) {
  a = {w[0], w[1] & 0xFFFF};
  b = {(w[1] >> 16) | (w[2] << 16), w[2] >> 16};
}

bool is_exec(uint32_t opcode) { return (opcode >= 1 && opcode <= 6) || opcode == 13 || opcode == 14; }
bool is_conditional_exec(uint32_t opcode) {
  return opcode == 3 || opcode == 4 || opcode == 13 || opcode == 14;
}
bool ends_shader(uint32_t opcode) { return opcode == 2 || opcode == 4 || opcode == 6 || opcode == 14; }

// Steps of the dispatch loop (cases entered by a jump) before the shader
// gives up: a program whose jumps never end still ends, with what it wrote.
constexpr uint32_t kDispatchSteps = 65536;

}  // namespace

std::string ShaderTranslator::BoolCondition(uint32_t address, const char* comparison) const {
  if (auto it = bool_constants.find(address); it != bool_constants.end())
    return fmt::format("if ((g_Booleans & {}) {}= 0)", it->second, comparison);
  // Pixel booleans sit in the upper half of the word.
  const uint32_t bit = address >= 128 ? address - 112 : address;
  if (bit <= 31) return fmt::format("if ((g_Booleans & {}) {}= 0)", 1u << bit, comparison);
  return fmt::format("if (0 {}= 0)", comparison);
}

void ShaderTranslator::EmitEndOfShader(bool structured) {
  if (is_pixel) {
    Tabs();
    out.append("[branch] if (g_SpecConstants() & SPEC_CONSTANT_ALPHA_TEST)");
    Tabs();
    out.append("{");
    Tabs();
    out.append("\tclip(oC0.w - g_AlphaThreshold);\n");
    Tabs();
    out.append("}");
  } else {
    out.append("\toPos.xy += g_HalfPixelOffset * oPos.w;\n");
  }
  if (structured) {
    Tabs();
    out.append("return;\n");
  } else {
    out.append("\t\t\tbreak;\n");
  }
}

bool ShaderTranslator::EmitProgram(BlobView& blob, uint64_t microcode, uint32_t microcode_size) {
  const auto read_pair = [&](uint64_t offset, ControlFlow& a, ControlFlow& b) {
    const uint32_t w[3] = {blob.U32(microcode + offset), blob.U32(microcode + offset + 4),
                           blob.U32(microcode + offset + 8)};
    split_pair(w, a, b);
    return blob.ok();
  };

  uint64_t length = microcode_size;
  bool structured = true;
  // Loop ends by the first instruction of their body.
  std::unordered_map<uint32_t, uint32_t> loop_ends;
  uint32_t depth = 0, levels = 0;
  for (uint64_t offset = 0; offset < length; offset += 12) {
    ControlFlow pair[2];
    if (!read_pair(offset, pair[0], pair[1])) return false;
    for (int half = 0; half < 2; ++half) {
      const ControlFlow& cf = pair[half];
      const uint32_t pc = uint32_t(offset / 12 * 2 + half);
      if (is_exec(cf.opcode())) {
        const uint64_t address = cf.lo & 0xFFF;
        if (address != 0 && 12 * address < length) length = 12 * address;
      } else if (cf.opcode() == 7) {
        levels = std::max(levels, ++depth);
      } else if (cf.opcode() == 8) {
        loop_ends.try_emplace(cf.target(), pc);
        if (depth > 0) --depth;
      } else if (cf.opcode() == 11) {
        // A block opened by a jump closes where it lands, so a jump back
        // (or onto itself) needs the dispatch form.
        if (cf.bit(13) || cf.bit(33) || cf.target() <= pc)
          structured = false;
        else
          ++jump_targets[cf.target()];
      }
    }
  }
  const bool mode = structured;

  out.append("\n");
  for (uint32_t level = 0; level < levels; ++level) Append("\tint aL{} = 0;\n", level);
  if (structured) {
    indent = 1;
  } else {
    Append("\tuint pc = 0;\n\tfor (uint step = 0; step < {}u; ++step)\n\t{{\n\t\tswitch (pc)\n\t\t{{\n",
           kDispatchSteps);
  }
  // The nesting level of the loop being emitted.
  uint32_t level = 0;

  for (uint64_t offset = 0; offset < length; offset += 12) {
    ControlFlow pair[2];
    if (!read_pair(offset, pair[0], pair[1])) return false;
    for (int half = 0; half < 2; ++half) {
      const ControlFlow& cf = pair[half];
      const uint32_t pc = uint32_t(offset / 12 * 2 + half);
      if (!structured) {
        indent = 3;
        Append("\t\tcase {}:\n", pc);
      } else if (auto it = jump_targets.find(pc); it != jump_targets.end()) {
        for (uint32_t i = 0; i < it->second && indent > 0; ++i) {
          --indent;
          Tabs();
          out.append("}\n");
        }
      }

      const uint32_t opcode = cf.opcode();
      if (is_exec(opcode)) {
        const uint32_t count = (cf.lo >> 12) & 7;
        const uint32_t address = cf.lo & 0xFFF;
        const uint32_t types = (cf.lo >> 16) & 0xFFF;
        const bool conditional = is_conditional_exec(opcode) && count > 0;
        if (conditional) {
          Tabs();
          out.append(BoolCondition(cf.bool_address(), cf.condition() ? "!" : "="));
          out.append("\n");
          Tabs();
          out.append("{\n");
          ++indent;
        }
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t slot = address + i;
          const uint64_t at = microcode + 12ull * slot;
          const uint32_t words[3] = {blob.U32(at), blob.U32(at + 4), blob.U32(at + 8)};
          if (!blob.ok()) return false;
          if ((types >> (2 * i)) & 1) {
            if (words[0] & 0x1F)
              EmitTextureFetch(words);
            else
              EmitVertexFetch(words, slot);
          } else {
            EmitAlu(words);
          }
        }
        if (conditional) {
          --indent;
          Tabs();
          out.append("}\n");
        }
        if (ends_shader(opcode)) EmitEndOfShader(structured);
      } else if (opcode == 7) {
        const uint32_t constant = (cf.lo >> 16) & 0x1F;
        const uint32_t l = level++;
        if (structured) {
          Tabs();
          Append("for (aL{0} = 0; aL{0} < i{1}.x; aL{0}++)\n", l, constant);
          Tabs();
          out.append("{\n");
          ++indent;
          Tabs();
          Append("aL = aL{};\n", l);
        } else {
          Append("\t\t\taL{} = 0;\n\t\t\taL = 0;\n", l);
          // A count that is not positive skips the body, as the for loop does.
          if (auto end = loop_ends.find(pc + 1); end != loop_ends.end() && end->second > pc)
            Append("\t\t\tif (i{}.x <= 0)\n\t\t\t{{\n\t\t\t\tpc = {};\n\t\t\t\tcontinue;\n\t\t\t}}\n", constant,
                   end->second + 1);
        }
      } else if (opcode == 8) {
        const uint32_t constant = (cf.lo >> 16) & 0x1F;
        // A stray end closes no loop; it counts on the outermost level.
        const uint32_t l = level > 0 ? --level : 0;
        if (structured) {
          if (indent > 0) --indent;
          Tabs();
          out.append("}\n");
        } else {
          Append("\t\t\t++aL{0};\n\t\t\taL = aL{0};\n\t\t\tif (aL{0} < i{1}.x)\n\t\t\t{{\n\t\t\t\tpc = {2};\n"
                 "\t\t\t\tcontinue;\n\t\t\t}}\n",
                 l, constant, cf.target());
        }
        // The enclosing loop's count is the one relative addressing reads again.
        if (l > 0) {
          if (structured)
            Tabs();
          else
            out.append("\t\t\t");
          Append("aL = aL{};\n", l - 1);
        }
      } else if (opcode == 11) {
        if (cf.bit(13)) {
          Append("\t\t\tpc = {};\n\t\t\tcontinue;\n", cf.target());
          continue;
        }
        Tabs();
        if (cf.bit(14))
          Append("if ({}p0)", cf.condition() == mode ? "!" : "");
        else
          out.append(BoolCondition(cf.bool_address(), cf.condition() != mode ? "!" : "="));
        out.append("\n");
        if (structured) {
          Tabs();
          out.append("{\n");
          ++indent;
        } else {
          Append("\t\t\t{{\n\t\t\t\tpc = {};\n\t\t\t\tcontinue;\n\t\t\t}}\n", cf.target());
        }
      }
    }
  }

  if (!structured) out.append("\t\t\tbreak;\n\t\t}\n\t\tbreak;\n\t}\n");
  // Blocks of jumps that land past the last instruction end with the program.
  while (structured && indent > 1) {
    --indent;
    Tabs();
    out.append("}\n");
  }
  out.append("}");
  return true;
}

}  // namespace tb::shader_translator
