// Translated shaders through the build's compiler library: every shader the
// translator's seed corpus and the compilable set hold becomes SPIR-V that
// the validator accepts; one that cannot compile is logged with the
// compiler's first error and leaves no compiled file.
#include <gtest/gtest.h>

#include <spirv-tools/libspirv.h>

#include <fstream>
#include <iterator>

#include "support/compilable_shaders.h"
#include "support/compiler_library.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/shader_cache.h"
#include "tb_native_shaders/translate_shader.h"

namespace tb::native_shaders {
namespace {

namespace fs = std::filesystem;

// The compilable specs come first in their own order, then the corpus files in whatever order the
// directory iteration gives. A shader's position may therefore differ between machines, so
// failures are reported by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> shaders() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (const auto& [name, spec] : test::CompilableShaders()) out.emplace_back(name, test::WriteShaderBlob(spec));
  for (const auto& entry : fs::directory_iterator(TB_SHADER_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back("corpus/" + entry.path().filename().string(),
                     std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }
  return out;
}

std::string spirv_errors(const std::string& bytes) {
  // A SPIR-V header is five 32-bit words, so 20 bytes is the least that can be a module. The
  // multiple-of-four test keeps the word count below exact: 24 bytes pass as 6 words, 22 are
  // refused.
  if (bytes.size() < 20 || bytes.size() % 4) return "not a SPIR-V module";
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
  spv_const_binary_t binary{reinterpret_cast<const uint32_t*>(bytes.data()), bytes.size() / 4};
  spv_diagnostic diagnostic = nullptr;
  const bool ok = spvValidate(context, &binary, &diagnostic) == SPV_SUCCESS;
  // Empty text means valid, so a failure without a message still needs a word of its own. The
  // message is copied here because destroying the diagnostic frees it.
  std::string text = ok ? "" : diagnostic && diagnostic->error ? diagnostic->error : "invalid";
  if (diagnostic) spvDiagnosticDestroy(diagnostic);
  spvContextDestroy(context);
  return text;
}

TEST(TranslatedCompileTest, EverySeedAndCompilableShaderGivesValidSpirv) {
  Compiler compiler(test::NewLibraryCompiler());
  ASSERT_TRUE(compiler);
  test::ScratchFolder folder;
  test::LogCapture log;
  const auto list = shaders();
  // Without a floor on the count, a corpus folder that had lost its files would let the loop pass
  // with little checked.
  EXPECT_GE(list.size(), 9u);
  uint64_t key = 1;
  for (const auto& [name, blob] : list) {
    // The low bit of the blob's fourth byte tells the stage, 1 for vertex. It goes into the cache
    // file name below, so a wrong stage would look for another file.
    const bool vertex = blob[3] & 1;
    ASSERT_TRUE(TranslateShader(key, true, blob, compiler.get(), folder.path())) << name << "\n"
                                                                                 << testing::PrintToString(log.lines());
    EXPECT_EQ(spirv_errors(test::ScratchFolder::Read(folder / CacheFileName(key, vertex, "final.spv"))), "") << name;
    // Every shader shares one folder, so each needs its own key to get its own file.
    ++key;
  }
}

TEST(TranslatedCompileTest, AShaderThatCannotCompileIsLoggedAndLeavesNoModule) {
  Compiler compiler(test::NewLibraryCompiler());
  ASSERT_TRUE(compiler);
  test::ScratchFolder folder;
  test::LogCapture log;
  // A 1D fetch names a function the header does not have.
  test::ShaderBlobSpec spec;
  spec.microcode = {test::cf::Pair(test::cf::Exec(2, 1, 1, 0x1), test::cf::Op(0)),
                    test::TextureFetch(1, 0, 0, 0, 0, test::Selectors(0, 1, 2, 3))};
  EXPECT_FALSE(TranslateShader(9, true, test::WriteShaderBlob(spec), compiler.get(), folder.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader 0000000000000009: compile failed: ERROR: ")) << testing::PrintToString(log.lines());
  EXPECT_TRUE(log.Contains("s0_Texture1DDescriptorIndex")) << testing::PrintToString(log.lines());
  EXPECT_FALSE(fs::exists(folder / CacheFileName(9, false, "final.spv")));

  // A DXIL job is refused by this compiler with its reason.
  EXPECT_FALSE(TranslateShader(10, false, test::WriteShaderBlob(test::CompilableShaders()[1].second), compiler.get(),
                               folder.path()));
  // Keys are logged as sixteen hex digits, so key 10 ends in A. The capture still holds the lines
  // of key 9, and the different key tells the two failures apart.
  EXPECT_TRUE(log.Contains("TBNATIVE shader 000000000000000A: compile failed: error: this compiler produces SPIR-V only"));
}

}  // namespace
}  // namespace tb::native_shaders
