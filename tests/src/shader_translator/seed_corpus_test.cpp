// The fuzz target's seed shaders, built with the blob writer. Every seed
// translates; with TB_WRITE_SHADER_SEEDS set to a folder the seeds are
// written there (the corpus of fuzz/shader_translator is made this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shader_translator/shader_translator.h"
#include "support/compilable_shaders.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using namespace test::cf;
using test::Alu;
using test::ShaderBlobSpec;

// Each pair holds a name, which doubles as the file name when seeds are written out, and the spec
// of one blob. The specs are picked to reach different paths: a loop, a backward jump, cube
// fetches and no program at all.
std::vector<std::pair<std::string, ShaderBlobSpec>> seeds() {
  std::vector<std::pair<std::string, ShaderBlobSpec>> out;

  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.constants = {{"Wvp", 2, 0, 4}, {"Skin", 0, 1, 1}, {"Light", 2, 8, 1}};
  vs.vertex_elements = {test::VertexElement(2, 0, 0), test::VertexElement(3, 3, 0), test::VertexElement(4, 5, 1)};
  vs.outputs = {test::VertexOutput(5, 0), test::VertexOutput(10, 0)};
  vs.float_literals = {{9, {0x3F000000, 0x3F000000, 0x3F000000, 0x3F800000}}};
  // Every integer register takes four of these addresses, so 8992 + 4 is i1, and the word unpacks
  // from its lowest byte up to (4, 0, 1, 0).
  vs.int_literals = {{8992 + 4, {0x00010004}}};
  Alu dot;
  dot.vector_opcode = 15, dot.vector_dest = 62, dot.exported = true, dot.vector_mask = 0xF;
  dot.is_register[1] = false, dot.relative = true, dot.relative_a0 = true;
  dot.scalar_opcode = 24, dot.scalar_mask = 0;
  Alu mad;
  mad.vector_opcode = 11, mad.vector_dest = 0, mad.exported = true, mad.vector_mask = 0x3;
  mad.reg[1] = 9, mad.is_register[1] = false, mad.reg[2] = 2, mad.scalar_opcode = 14, mad.scalar_mask = 0x4;
  // Slots count whole microcode entries, control-flow pairs included: the three pairs take 0 to 2,
  // so the fetches sit at 3 and 4, dot at 5 and mad at 6. Adding or removing a pair shifts each
  // address given to Exec and the vertex elements.
  vs.microcode = {Pair(LoopStart(1), Exec(1, 3, 3, 0x3)), Pair(LoopEnd(1, 1), Exec(14, 6, 1, 0, 1, true)),
                  Pair(Jump(5, false, true, false, 0, false), Exec(2, 6, 1)),
                  test::VertexFetch(0, test::Selectors(0, 1, 2, 5)), test::VertexFetch(1, test::Selectors(0, 1, 2, 3)),
                  dot.Encode(), mad.Encode()};
  out.emplace_back("vertex_loop_structured", vs);

  ShaderBlobSpec ps;
  ps.constants = {{"Diffuse", 3, 0, 1}, {"Tint", 2, 4, 1}, {"Fog", 0, 2, 1}};
  ps.interpolators = {test::Interpolator(5, 0, 0), test::Interpolator(10, 0, 1)};
  ps.position_register = 3;
  ps.pixel_outputs = 0x11;
  Alu mul;
  mul.vector_opcode = 1, mul.exported = true, mul.vector_mask = 0x7, mul.reg[0] = 2, mul.reg[1] = 4;
  mul.is_register[1] = false, mul.scalar_opcode = 36, mul.scalar_mask = 0x8, mul.predicated = true;
  Alu kill;
  kill.vector_opcode = 26, kill.vector_mask = 0x1, kill.scalar_opcode = 32;
  // Jump targets count clauses, two to a pair. The jump to 0 goes backward, which calls for the
  // dispatch form, while the jump to 5 passes over Op(9).
  ps.microcode = {Pair(Exec(1, 3, 3, 0x3), Jump(0, false, false, true, 130, true)),
                  Pair(Exec(4, 6, 1, 0, 2, false), Jump(5, true, false, false, 0, false)),
                  Pair(Op(9), Exec(2, 6, 0)),
                  test::TextureFetch(1, 2, 0, 0, 1, test::Selectors(0, 1, 2, 3), 0xE4, 0x1F, 3),
                  test::TextureFetch(1, 5, 1, 9, 3, test::Selectors(0, 1, 2, 4)),
                  mul.Encode(), kill.Encode()};
  out.emplace_back("pixel_dispatch", ps);

  ShaderBlobSpec cube;
  Alu cube_op;
  cube_op.vector_opcode = 18, cube_op.vector_dest = 1, cube_op.vector_mask = 0xF;
  // The mask 0x6 marks the second and third instructions as fetches. The first is cube_op, whose
  // result in r1 is the coordinate both fetches read.
  cube.microcode = {Pair(Exec(2, 1, 3, 0x6), Op(0)), cube_op.Encode(),
                    test::TextureFetch(1, 2, 1, 4, 3, test::Selectors(0, 1, 2, 3)),
                    test::TextureFetch(19, 3, 1, 6, 1, test::Selectors(0, 1, 7, 7))};
  out.emplace_back("pixel_cube_weights", cube);

  // With no microcode, constants or outputs, this covers the translator's handling of an empty
  // program.
  ShaderBlobSpec empty;
  empty.vertex = true;
  out.emplace_back("vertex_empty", empty);
  // The shaders the real-compile tests build, former faults among them.
  for (auto& shader : test::CompilableShaders()) out.push_back(std::move(shader));
  return out;
}

TEST(ShaderSeedCorpusTest, EverySeedTranslates) {
  const char* folder = std::getenv("TB_WRITE_SHADER_SEEDS");
  for (const auto& [name, spec] : seeds()) {
    const auto blob = test::WriteShaderBlob(spec);
    ShaderTranslator t;
    // EXPECT rather than ASSERT lets the loop go on, so one failing seed neither hides the others
    // nor keeps its own file from being written.
    EXPECT_TRUE(t.Convert(blob, "")) << name;
    if (folder) {
      // The folder has to exist already, since an ofstream creates files but not directories.
      std::ofstream file(std::string(folder) + "/" + name, std::ios::binary);
      file.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    }
  }
}

}  // namespace
}  // namespace tb::shader_translator
