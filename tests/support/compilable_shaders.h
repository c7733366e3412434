#pragma once
// Shader blobs meant to compile: every ALU operation that has an
// expression, in both stages, each fetch kind, the control-flow forms and
// the shapes of the translator's former faults. The real-compile tests
// check every one against the SPIR-V validator and the benchmark times them.
#include <string>
#include <utility>
#include <vector>

#include "support/shader_blob_writer.h"

namespace tb::test {

namespace compilable_detail {

// Exec blocks of at most six instructions for the list, the last one ending
// the shader. Control flow takes the first pairs, instructions follow.
inline uint32_t first_slot(size_t count) { return uint32_t(((count + 5) / 6 + 1) / 2); }

inline void blocks(ShaderBlobSpec& spec, const std::vector<Words>& instructions, const std::vector<uint32_t>& fetch) {
  const uint32_t count = uint32_t(instructions.size());
  const uint32_t execs = (count + 5) / 6;
  const uint32_t pairs = (execs + 1) / 2;
  std::vector<uint64_t> cfs;
  for (uint32_t e = 0; e < execs; ++e) {
    const uint32_t first = 6 * e;
    const uint32_t n = std::min<uint32_t>(6, count - first);
    uint32_t mask = 0;
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t f : fetch)
        if (f == first + i) mask |= 1u << i;
    cfs.push_back(cf::Exec(e + 1 == execs ? 2 : 1, pairs + first, n, mask));
  }
  if (cfs.empty()) cfs.push_back(cf::Exec(2, 0, 0));
  if (cfs.size() % 2) cfs.push_back(cf::Op(0));
  spec.microcode.clear();
  for (size_t i = 0; i < cfs.size(); i += 2) spec.microcode.push_back(cf::Pair(cfs[i], cfs[i + 1]));
  for (const auto& w : instructions) spec.microcode.push_back(w);
}

inline Words export_colour(uint32_t reg) {
  Alu alu;
  alu.vector_opcode = 2;  // max(r, r)
  alu.exported = true;
  alu.vector_mask = 0xF;
  alu.reg[0] = alu.reg[1] = reg;
  return alu.Encode();
}

inline Words export_position(uint32_t reg) {
  Alu alu;
  alu.vector_opcode = 2;
  alu.exported = true;
  alu.vector_dest = 62;
  alu.vector_mask = 0xF;
  alu.reg[0] = alu.reg[1] = reg;
  return alu.Encode();
}

// Every vector and scalar operation with an expression, into r1 and r2.
inline std::vector<Words> every_operation(bool pixel) {
  std::vector<Words> out;
  for (uint32_t op = 0; op <= 29; ++op) {
    // Cube needs the pixel shader's direction record; kills are pixel work.
    if (!pixel && (op == 18 || (op >= 24 && op <= 27))) continue;
    Alu alu;
    alu.vector_opcode = op;
    alu.vector_dest = 1;
    // dst builds a whole vector, and the a0 load of 29 reads a w.
    alu.vector_mask = op == 28 || op == 29 ? 0xF : 0x7;
    alu.reg[0] = 3, alu.reg[1] = 4, alu.reg[2] = 5;
    alu.swizzle[1] = 0x1B;
    alu.scalar_opcode = 50;
    out.push_back(alu.Encode());
  }
  for (uint32_t op = 0; op <= 49; ++op) {
    if (op == 41 || (!pixel && op >= 35 && op <= 39)) continue;  // no expression; kills
    Alu alu;
    alu.vector_opcode = 0;
    alu.vector_mask = 0;
    alu.scalar_opcode = op;
    alu.scalar_dest = 2;
    alu.scalar_mask = 0x2;
    alu.reg[2] = 6;
    alu.swizzle[2] = 0x4E;
    alu.scalar_saturate = op % 3 == 0;
    out.push_back(alu.Encode());
  }
  return out;
}

}  // namespace compilable_detail

inline std::vector<std::pair<std::string, ShaderBlobSpec>> CompilableShaders() {
  using namespace compilable_detail;
  std::vector<std::pair<std::string, ShaderBlobSpec>> out;

  {
    ShaderBlobSpec vs;
    vs.vertex = true;
    vs.constants = {{"Wvp", 2, 0, 4}, {"Six", 2, 6, 1}, {"Bones", 2, 8, 24}, {"Skin", 0, 1, 1}};
    vs.outputs = {VertexOutput(5, 0), VertexOutput(10, 1), VertexOutput(4, 0), VertexOutput(11, 0)};
    vs.float_literals = {{40, {0x3F000000, 0x3F800000, 0x40000000, 0x3F800000}}};
    std::vector<Words> code = {VertexFetch(3, Selectors(0, 1, 2, 5)), VertexFetch(4, Selectors(0, 1, 2, 5)),
                               VertexFetch(5, Selectors(1, 0, 4, 5)), VertexFetch(6, Selectors(0, 1, 2, 3))};
    for (const auto& w : every_operation(false)) code.push_back(w);
    // Relative reads of the array through a0 and aL, point size and fog
    // exports, the position last.
    Alu relative;
    relative.vector_opcode = 1, relative.vector_dest = 7, relative.vector_mask = 0xF;
    relative.reg[1] = 10, relative.is_register[1] = false, relative.relative = true, relative.relative_a0 = true;
    code.push_back(relative.Encode());
    relative.relative_a0 = false;
    code.push_back(relative.Encode());
    for (uint32_t e : {0u, 1u, 2u, 3u}) {
      Alu alu;
      alu.vector_opcode = 2, alu.exported = true, alu.vector_dest = e, alu.vector_mask = 0xF;
      alu.reg[0] = alu.reg[1] = 1;
      code.push_back(alu.Encode());
    }
    code.push_back(export_position(3));
    const uint32_t slot = first_slot(code.size());
    vs.vertex_elements = {VertexElement(slot, 0, 0), VertexElement(slot + 1, 3, 0), VertexElement(slot + 2, 5, 3),
                          VertexElement(slot + 3, 2, 0)};
    blocks(vs, code, {0, 1, 2, 3});
    out.emplace_back("vertex_every_operation", vs);
  }
  {
    ShaderBlobSpec ps;
    ps.constants = {{"Diffuse", 3, 0, 1}, {"Tint", 2, 4, 1}, {"Six", 2, 6, 1}, {"Palette", 2, 8, 16}, {"Fogged", 0, 2, 1}};
    ps.interpolators = {Interpolator(5, 0, 0), Interpolator(10, 0, 1)};
    ps.position_register = 9;
    ps.pixel_outputs = 0x13;
    std::vector<Words> code;
    // A cube direction first, then every fetch kind.
    Alu cube;
    cube.vector_opcode = 18, cube.vector_dest = 10, cube.vector_mask = 0xF, cube.reg[0] = 0;
    code.push_back(cube.Encode());
    code.push_back(TextureFetch(1, 3, 0, 0, 1, Selectors(0, 1, 2, 3), 0xE4, 0x1F, 3));
    code.push_back(TextureFetch(1, 4, 0, 5, 2, Selectors(0, 1, 2, 3)));
    code.push_back(TextureFetch(1, 5, 10, 7, 3, Selectors(0, 1, 2, 5)));
    code.push_back(TextureFetch(19, 6, 0, 0, 1, Selectors(0, 1, 7, 7)));
    for (const auto& w : every_operation(true)) code.push_back(w);
    Alu depth;
    depth.vector_opcode = 2, depth.exported = true, depth.vector_dest = 61, depth.vector_mask = 0x1;
    depth.reg[0] = depth.reg[1] = 1;
    code.push_back(depth.Encode());
    code.push_back(export_colour(3));
    Alu second;
    second.vector_opcode = 2, second.exported = true, second.vector_dest = 1, second.vector_mask = 0x7;
    second.scalar_opcode = 2, second.scalar_mask = 0x8, second.fill_zero = true;
    code.push_back(second.Encode());
    blocks(ps, code, {1, 2, 3, 4});
    out.emplace_back("pixel_every_operation", ps);
  }
  {
    // A loop whose count is 0 in the dispatch form (an unconditional jump
    // makes it), with its body.
    ShaderBlobSpec ps;
    ps.int_literals = {{8992, {0x00000000}}};
    Alu add;
    add.vector_opcode = 0, add.vector_dest = 0, add.vector_mask = 0xF, add.reg[0] = 0, add.reg[1] = 1;
    ps.microcode = {cf::Pair(cf::LoopStart(0), cf::Exec(1, 3, 1)),
                    cf::Pair(cf::LoopEnd(0, 1), cf::Jump(4, true, false, false, 0, false)),
                    cf::Pair(cf::Exec(2, 4, 1), cf::Op(0)), add.Encode(), export_colour(0)};
    out.emplace_back("pixel_loop_zero_dispatch", ps);
  }
  {
    // A backward conditional jump.
    ShaderBlobSpec ps;
    ps.microcode = {cf::Pair(cf::Exec(1, 2, 1), cf::Jump(0, false, false, false, 3, false)),
                    cf::Pair(cf::Exec(2, 2, 1), cf::Op(0)), export_colour(0)};
    out.emplace_back("pixel_backward_jump", ps);
  }
  {
    // Depth alone, no colour target.
    ShaderBlobSpec ps;
    ps.pixel_outputs = 0x10;
    Alu depth;
    depth.vector_opcode = 2, depth.exported = true, depth.vector_dest = 61, depth.vector_mask = 0x1;
    ps.microcode = {cf::Pair(cf::Exec(2, 1, 1), cf::Op(0)), depth.Encode()};
    out.emplace_back("pixel_depth_only", ps);
  }
  return out;
}

}  // namespace tb::test
