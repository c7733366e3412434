/*
 * Checks how shader source is turned into compiler arguments, a compile call and a result, mostly
 * without the real compiler. A canned compiler returns preset results and records its input, so
 * the tests can compare both sides of compile_hlsl. The renderer's path, dxc_compile, gets its
 * compiler through an entry function that the tests replace, and it also depends on the
 * process-wide output kind; both are global, so each test sets what it needs first. The last test
 * uses the real library in child processes.
 */
#include "tb_native_shaders/dxc_compiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dxc_api/dxc_objects.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/shader_common.h"
#include "support/app_harness.h"
#include "support/scratch_folder.h"

namespace tb::native_shaders {
namespace {

// A compiler that answers what the test put in and records what it was given.
class CannedCompiler final : public dxc::IDxcCompiler3 {
 public:
  // Three bytes by default, so a compile with nothing else set succeeds with 1, 2, 3 as its
  // output.
  CannedCompiler() {
    for (uint8_t b = 1; b <= 3; ++b) object.push_back(b);
  }
  // What the Compile call itself returns. It is separate from status, which goes into the result
  // object: a call can succeed and still hand back a result that reports failure.
  dxc::HRESULT call_result = dxc::kOk;
  bool give_result = true;
  dxc::HRESULT status = dxc::kOk;
  std::vector<uint8_t> object;
  std::string errors;
  std::vector<std::wstring> arguments;
  std::string source;
  uint32_t encoding = 0;
  // With keep_result the compiler keeps a reference of its own to the last
  // result, so the test can tell whether the caller let go of its one.
  bool keep_result = false;
  // Holds a counted reference that this class never releases; the test that sets keep_result has
  // to do it.
  dxc::IDxcResult* kept = nullptr;

  dxc::HRESULT QueryInterface(const dxc::Guid&, void** out) override {
    *out = this;
    return dxc::kOk;
  }
  // The counts are fixed and nothing is ever deleted through them, because these objects live on
  // the stack or as globals.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // Arguments and source are copied, so the test can inspect them after the caller's buffers are
  // gone.
  dxc::HRESULT Compile(const dxc::DxcBuffer* buffer, const wchar_t** args, uint32_t count,
                       dxc::IDxcIncludeHandler*, const dxc::Guid&, void** result) override {
    arguments.assign(args, args + count);
    source.assign(static_cast<const char*>(buffer->ptr), buffer->size);
    encoding = buffer->encoding;
    dxc::IDxcResult* made = give_result ? dxc::NewResult(status, object, errors) : nullptr;
    if (made && keep_result) {
      made->AddRef();
      kept = made;
    }
    *result = made;
    // The result is handed out even when this is a failure, which is how the "call fails" case
    // gets a failed call together with a valid object.
    return call_result;
  }
  dxc::HRESULT Disassemble(const dxc::DxcBuffer*, const dxc::Guid&, void**) override { return dxc::kFail; }
};

TEST(DxcCompilerTest, ArgumentListsByOutputKind) {
  const std::vector<std::wstring> common = {L"-T", L"ps_6_0", L"-HV", L"2021", L"-all-resources-bound",
                                            L"-Wno-ignored-attributes", L"-Qstrip_debug"};
  auto dxil = common;
  dxil.push_back(L"-Qstrip_reflect");
  EXPECT_EQ(CompileArguments(L"ps_6_0", false, false), dxil);
  // The flip of Y is asked for here but changes nothing: it only adds an argument to SPIR-V
  // output.
  EXPECT_EQ(CompileArguments(L"ps_6_0", false, true), dxil);
  auto spirv = common;
  spirv.insert(spirv.end(), {L"-spirv", L"-fvk-use-dx-layout", L"-fspv-target-env=vulkan1.2"});
  EXPECT_EQ(CompileArguments(L"ps_6_0", true, false), spirv);
  // Element 1 is the profile that follows -T.
  spirv[1] = L"vs_6_0";
  spirv.push_back(L"-fvk-invert-y");
  EXPECT_EQ(CompileArguments(L"vs_6_0", true, true), spirv);
}

TEST(DxcCompilerTest, OutcomesOfOneCompile) {
  // Starts with stale bytes, so the later comparison with 1, 2, 3 shows that a successful compile
  // replaces the contents and does not append.
  std::vector<uint8_t> bytes = {9, 9};
  std::string message;
  EXPECT_FALSE(compile_hlsl(nullptr, "x", L"vs_6_0", bytes, message, false, true));
  EXPECT_EQ(message, "dxcompiler.dll could not be loaded");

  CannedCompiler compiler;
  compiler.errors = "warning: something";
  compiler.keep_result = true;
  message.clear();
  EXPECT_TRUE(compile_hlsl(&compiler, "float4 main();", L"vs_6_0", bytes, message, true, true));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(message, "warning: something");
  EXPECT_EQ(compiler.source, "float4 main();");
  // 65001 is the UTF-8 code page.
  EXPECT_EQ(compiler.encoding, 65001u);
  EXPECT_EQ(compiler.arguments.back(), L"-fvk-invert-y");
  // The compile released its reference: the compiler's own is the last.
  ASSERT_NE(compiler.kept, nullptr);
  // Two references existed, the caller's and the kept one. Release returns what remains, so 0
  // means the caller had already dropped its own; a leak would give 1.
  EXPECT_EQ(compiler.kept->Release(), 0u);

  struct Case {
    const char* what;
    dxc::HRESULT call_result;
    bool give_result;
    dxc::HRESULT status;
    std::vector<uint8_t> object;
    std::string errors;
    std::string message;
  } cases[] = {
      {"call fails", dxc::kFail, true, dxc::kOk, {1}, "", "DXC Compile failed"},
      {"no result", dxc::kOk, false, dxc::kOk, {1}, "", "DXC Compile failed"},
      {"errors", dxc::kOk, true, dxc::kFail, {}, "hlsl:3: error: x", "hlsl:3: error: x"},
      {"failure without text", dxc::kOk, true, dxc::kFail, {}, "", ""},
      {"one character of errors", dxc::kOk, true, dxc::kFail, {}, "e", "e"},
      {"success without bytes", dxc::kOk, true, dxc::kOk, {}, "warning: w", "warning: w"},
  };
  // A fresh compiler and empty outputs for each case, so no bytes or text can carry over from the
  // one before.
  for (const auto& c : cases) {
    CannedCompiler canned;
    canned.call_result = c.call_result;
    canned.give_result = c.give_result;
    canned.status = c.status;
    canned.object = c.object;
    canned.errors = c.errors;
    std::vector<uint8_t> out;
    std::string text;
    EXPECT_FALSE(compile_hlsl(&canned, "x", L"ps_6_0", out, text, false, false)) << c.what;
    EXPECT_EQ(text, c.message) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

std::atomic<int> g_instances{0};
CannedCompiler g_shared_compiler;
// Answers only for the compiler class with the IDxcCompiler3 interface; a request for anything
// else fails.
dxc::HRESULT canned_entry(const dxc::Guid& clsid, const dxc::Guid& iid, void** out) {
  ++g_instances;
  if (!(clsid == dxc::kClsidCompiler) || !(iid == dxc::kIidCompiler3)) return dxc::kFail;
  *out = static_cast<dxc::IDxcCompiler3*>(&g_shared_compiler);
  return dxc::kOk;
}
// A refusal whose out word holds something: a failure's out is not used.
dxc::HRESULT refusing_entry(const dxc::Guid&, const dxc::Guid&, void** out) {
  *out = static_cast<dxc::IDxcCompiler3*>(&g_shared_compiler);
  return dxc::kFail;
}

TEST(DxcCompilerTest, CompileForTheRendererUsesTheCurrentOutputKind) {
  SetCompilerEntryForTesting(&canned_entry);
  set_spirv_output(true);
  std::vector<uint8_t> bytes;
  std::string message;
  EXPECT_TRUE(dxc_compile("void main() {}", L"cs_6_0", bytes, message));
  EXPECT_EQ(g_shared_compiler.arguments[1], L"cs_6_0");
  // The seven common arguments take indexes 0 to 6, so the first one specific to the output kind
  // is at 7.
  EXPECT_EQ(g_shared_compiler.arguments[7], L"-spirv");
  // The target environment being last shows that no Y flip was added for this compute profile.
  EXPECT_EQ(g_shared_compiler.arguments.back(), L"-fspv-target-env=vulkan1.2");
  // The kind is read at each compile, so switching it takes effect on the very next call.
  set_spirv_output(false);
  EXPECT_TRUE(dxc_compile("void main() {}", L"cs_6_0", bytes, message));
  EXPECT_EQ(g_shared_compiler.arguments.back(), L"-Qstrip_reflect");

  SetCompilerEntryForTesting(&refusing_entry);
  EXPECT_FALSE(CreateCompiler());
  EXPECT_FALSE(dxc_compile("void main() {}", L"cs_6_0", bytes, message));
  EXPECT_EQ(message, "dxcompiler.dll could not be loaded");
  // Removes the replaced entry, which would otherwise stay in force for later tests in this
  // process.
  SetCompilerEntryForTesting(nullptr);
}

// The library is looked up once per process, in the program's own folder:
// each run is a child of its own. With the library there the entry is found;
// without it there is none.
TEST(DxcCompilerDeathTest, TheLibraryBesideTheProgramGivesTheEntry) {
  for (const bool beside : {true, false}) {
    tb::test::ScratchFolder scratch;
    if (beside) std::filesystem::copy_file(TB_DXCOMPILER_PATH, scratch / kCompilerLibraryName);
    // The child reports through stderr and its exit code, which the parent matches. _Exit runs no
    // destructors and need not flush streams, hence the explicit flush before it.
    EXPECT_EXIT(
        {
          tb::test::ProgramPathOverride program(scratch / "Tamberlyn Q88");
          SetCompilerEntryForTesting(nullptr);
          std::fprintf(stderr, "entry=%d\n", int(CompilerEntry() != nullptr));
          // Without an entry no compiler is made, and nothing is called.
          std::fprintf(stderr, "compiler=%d\n", int(CreateCompiler() != nullptr));
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), beside ? "entry=1\ncompiler=1" : "entry=0\ncompiler=0");
  }
}

}  // namespace
}  // namespace tb::native_shaders
