// The build's compiler library through the interface the program calls.
#include <gtest/gtest.h>

#include <spirv-tools/libspirv.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/compiler_library.h"
#include "tb_native_shaders/dxc_compiler.h"

namespace tb::native_shaders {
namespace {

constexpr const char* kPixelShader = R"(
[[vk::binding(0, 4)]] ByteAddressBuffer g_Blocks;
float4 main(in float4 colour : COLOR0) : SV_Target0
{
#ifdef __spirv__
    return colour * asfloat(g_Blocks.Load4(16));
#else
    return undeclared;
#endif
}
)";

constexpr const char* kVertexShader = R"(
float4 main(in float4 position : POSITION0) : SV_Position { return position; }
)";

constexpr const char* kComputeShader = R"(
RWTexture2D<float> g_Out : register(u1, space0);
[numthreads(8, 8, 1)] void main(uint3 id : SV_DispatchThreadID) { g_Out[id.xy] = 1.0; }
)";

class HlslCompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compiler_ = Compiler(test::NewLibraryCompiler());
    ASSERT_TRUE(compiler_) << "the compiler library did not load from " << TB_DXCOMPILER_PATH;
  }
  bool compile(std::string_view hlsl, std::wstring_view profile, bool spirv, bool vertex) {
    bytes_.clear();
    message_.clear();
    return compile_hlsl(compiler_.get(), hlsl, profile, bytes_, message_, spirv, vertex);
  }
  bool validates() const {
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
    spv_const_binary_t binary{reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size() / 4};
    const bool ok = bytes_.size() % 4 == 0 && spvValidate(context, &binary, nullptr) == SPV_SUCCESS;
    spvContextDestroy(context);
    return ok;
  }
  Compiler compiler_;
  std::vector<uint8_t> bytes_;
  std::string message_;
};

TEST_F(HlslCompilerTest, EachStageCompilesToValidSpirv) {
  // The __spirv__ branch is what gets compiled.
  ASSERT_TRUE(compile(kPixelShader, L"ps_6_0", true, false)) << message_;
  EXPECT_TRUE(validates());
  EXPECT_EQ(bytes_[0], 0x03);  // the SPIR-V magic, little-endian
  EXPECT_EQ(bytes_[3], 0x07);
  // Version 1.3, the one whose buffer decorations the validator takes.
  EXPECT_EQ(bytes_[6], 1);
  EXPECT_EQ(bytes_[5], 3);
  // The shortest profile taken: the stage, its separator and one character.
  ASSERT_TRUE(compile(kPixelShader, L"ps_6", true, false)) << message_;
  ASSERT_TRUE(compile(kComputeShader, L"cs_6_0", true, false)) << message_;
  EXPECT_TRUE(validates());
  // The vertex flag flips y: the two modules differ.
  ASSERT_TRUE(compile(kVertexShader, L"vs_6_0", true, false)) << message_;
  const auto plain = bytes_;
  ASSERT_TRUE(compile(kVertexShader, L"vs_6_0", true, true)) << message_;
  EXPECT_TRUE(validates());
  EXPECT_NE(bytes_, plain);
}

// The Vulkan asked for reaches the front end and the legaliser: wave
// operations are core group operations from 1.1 on, and the legaliser takes
// them there and folds the entry's wrapper away.
TEST_F(HlslCompilerTest, WaveOperationsTakeTheFormOfTheVulkanAskedFor) {
  constexpr const char* kWaveShader = R"(
RWStructuredBuffer<uint> g_Out : register(u0);
[numthreads(64, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { g_Out[id.x] = WaveActiveSum(id.x); }
)";
  ASSERT_TRUE(compile(kWaveShader, L"cs_6_0", true, false)) << message_;
  EXPECT_TRUE(validates());
  ASSERT_EQ(bytes_.size() % 4, 0u);
  std::vector<uint32_t> words(bytes_.size() / 4);
  std::memcpy(words.data(), bytes_.data(), bytes_.size());
  std::vector<uint32_t> capabilities;
  int functions = 0;
  for (size_t i = 5; i < words.size() && words[i] >> 16; i += words[i] >> 16) {
    const uint32_t opcode = words[i] & 0xFFFF;
    if (opcode == 17 && i + 1 < words.size()) capabilities.push_back(words[i + 1]);  // OpCapability
    functions += opcode == 54;                                                      // OpFunction
  }
  // Shader, GroupNonUniform, GroupNonUniformArithmetic.
  EXPECT_EQ(capabilities, (std::vector<uint32_t>{1, 61, 63}));
  EXPECT_EQ(functions, 1) << "the module was not legalised";
}

TEST_F(HlslCompilerTest, RefusalsCarryTheReason) {
  struct Case {
    const char* what;
    const char* hlsl;
    const wchar_t* profile;
    bool spirv;
    const char* message_part;
  } cases[] = {
      {"DXIL", kPixelShader, L"ps_6_0", false, "SPIR-V only"},
      {"profile", kPixelShader, L"gs_6_0", true, "unknown target profile 'gs_6_0'"},
      // A stage with its separator but no shader model after it.
      {"profile without a model", kPixelShader, L"ps_", true, "unknown target profile 'ps_'"},
      {"syntax", "float4 main( {", L"ps_6_0", true, "ERROR"},
      {"entry point", "float4 other() : SV_Target0 { return 0.0; }", L"ps_6_0", true, "entry point 'main' not found"},
      {"empty text", "", L"ps_6_0", true, "entry point 'main' not found"},
      // Parsed, then refused by the linker: a function without a body.
      {"link", "float4 part(); float4 main() : SV_Target0 { return part(); }", L"ps_6_0", true,
       "No function definition"},
      // Parsed and linked, then refused by the validator: Vulkan cannot pick
      // a texture by a condition.
      {"validation",
       "Texture2D a : register(t0); Texture2D b : register(t1); SamplerState s : register(s0);\n"
       "float4 main(float4 c : COLOR0) : SV_Target0 { Texture2D t = c.x > 0 ? a : b; return t.Sample(s, c.xy); }",
       L"ps_6_0", true, "error: the generated SPIR-V does not validate: Using image/sampler with OpSelect"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(compile(c.hlsl, c.profile, c.spirv, false)) << c.what;
    EXPECT_NE(message_.find(c.message_part), std::string::npos) << c.what << ": " << message_;
    EXPECT_TRUE(bytes_.empty()) << c.what;
  }
}

TEST_F(HlslCompilerTest, AGoodCompileHandsBackItsWarnings) {
  ASSERT_TRUE(compile(std::string("#extension GL_unknown_thing : warn\n") + kVertexShader, L"vs_6_0", true, false));
  EXPECT_TRUE(validates());
  EXPECT_NE(message_.find("WARNING: 0:1: '#extension' : extension not supported: GL_unknown_thing"), std::string::npos)
      << message_;
  ASSERT_TRUE(compile(kVertexShader, L"vs_6_0", true, false));
  EXPECT_EQ(message_, "");
}

// What the library answers to an argument list of the test's own, read through
// the older half of the result (status, object, error buffer).
struct Answer {
  dxc::HRESULT status = dxc::kOk;
  size_t object_size = 0;
  std::string errors;
  std::vector<dxc::OutputKind> outputs;  // by index, up to the first past the count
};

Answer compile_with(dxc::IDxcCompiler3* compiler, std::string_view hlsl, const std::vector<std::wstring>& arguments) {
  std::vector<const wchar_t*> pointers;
  for (const auto& a : arguments) pointers.push_back(a.c_str());
  const dxc::DxcBuffer source{hlsl.data(), hlsl.size(), dxc::kCodePageUtf8};
  void* made = nullptr;
  Answer answer;
  EXPECT_EQ(compiler->Compile(&source, pointers.data(), uint32_t(pointers.size()), nullptr, dxc::kIidResult, &made),
            dxc::kOk);
  auto* result = static_cast<dxc::IDxcResult*>(made);
  if (!result) return answer;
  EXPECT_EQ(result->GetStatus(&answer.status), dxc::kOk);
  for (uint32_t i = 0; i <= result->GetNumOutputs(); ++i) answer.outputs.push_back(result->GetOutputByIndex(i));
  dxc::IDxcBlob* object = nullptr;
  EXPECT_EQ(result->GetResult(&object), dxc::kOk);
  if (object) {
    answer.object_size = object->GetBufferSize();
    object->Release();
  }
  dxc::IDxcBlobEncoding* errors = nullptr;
  EXPECT_EQ(result->GetErrorBuffer(&errors), dxc::kOk);
  if (errors) {
    // The buffer holds the text and its terminating zero.
    const auto* text = static_cast<const char*>(errors->GetBufferPointer());
    answer.errors.assign(text, strnlen(text, errors->GetBufferSize()));
    // And it says it is UTF-8.
    int32_t known = 0;
    uint32_t code_page = 0;
    EXPECT_EQ(errors->GetEncoding(&known, &code_page), dxc::kOk);
    EXPECT_EQ(known, 1);
    EXPECT_EQ(code_page, dxc::kCodePageUtf8);
    errors->Release();
  }
  // A call with nowhere to put its answer fails.
  EXPECT_EQ(result->GetErrorBuffer(nullptr), dxc::kFail);
  EXPECT_EQ(result->GetStatus(nullptr), dxc::kFail);
  EXPECT_EQ(result->GetResult(nullptr), dxc::kFail);
  EXPECT_EQ(result->GetOutput(dxc::kOutObject, dxc::kIidBlob, nullptr, nullptr), dxc::kFail);
  EXPECT_EQ(result->Release(), 0u);  // the caller's was the only reference: the result is gone
  return answer;
}

TEST_F(HlslCompilerTest, TheArgumentListInAnyOrderWithItsEntryPoint) {
  constexpr const char* kNamedEntry = "float4 ps_main(float4 c : COLOR0) : SV_Target0 { return c; }";
  struct Case {
    const char* what;
    std::vector<std::wstring> arguments;
    const char* errors;  // empty: compiles
  } cases[] = {
      {"entry named, profile last", {L"-spirv", L"-E", L"ps_main", L"-T", L"ps_6_0"}, ""},
      {"entry left to the default", {L"-T", L"ps_6_0", L"-spirv"}, "error: entry point 'main' not found"},
      {"entry without its name", {L"-T", L"ps_6_0", L"-spirv", L"-E"}, "error: unknown argument '-E'"},
      {"profile without its name", {L"-spirv", L"-E", L"ps_main", L"-T"}, "error: unknown argument '-T'"},
      {"no profile at all", {L"-spirv", L"-E", L"ps_main"}, "error: no target profile (-T) given"},
      {"an option not known here", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-Zi"},
       "error: unknown argument '-Zi'"},
      {"the options that change nothing here",
       {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-all-resources-bound", L"-Wno-ignored-attributes",
        L"-Qstrip_debug", L"-Qstrip_reflect", L"-fvk-use-dx-layout"},
       ""},
      {"an option past plain ASCII", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-Z\x7F\x80"},
       "error: unknown argument '-Z\x7F?'"},
      {"Vulkan 1.0", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-fspv-target-env=vulkan1.0"}, ""},
      {"Vulkan 1.1", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-fspv-target-env=vulkan1.1"}, ""},
      {"Vulkan 1.2", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-fspv-target-env=vulkan1.2"}, ""},
      {"Vulkan 1.3", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-fspv-target-env=vulkan1.3"}, ""},
      {"a Vulkan not known here", {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main", L"-fspv-target-env=vulkan1.4"},
       "error: unknown SPIR-V target environment 'vulkan1.4'"},
  };
  for (const Case& c : cases) {
    const Answer answer = compile_with(compiler_.get(), kNamedEntry, c.arguments);
    const bool good = *c.errors == 0;
    EXPECT_EQ(answer.status, good ? dxc::kOk : dxc::kFail) << c.what;
    EXPECT_EQ(answer.object_size > 0, good) << c.what;
    EXPECT_EQ(answer.errors, c.errors) << c.what;
    EXPECT_EQ(answer.outputs, (std::vector<dxc::OutputKind>{good ? dxc::kOutObject : dxc::kOutErrors, dxc::kOutNone}))
        << c.what;
  }
  // A compile with warnings has both: the object first.
  const Answer warned = compile_with(compiler_.get(), std::string("#extension GL_unknown_thing : warn\n") + kNamedEntry,
                                     {L"-T", L"ps_6_0", L"-spirv", L"-E", L"ps_main"});
  EXPECT_EQ(warned.status, dxc::kOk);
  EXPECT_EQ(warned.outputs, (std::vector<dxc::OutputKind>{dxc::kOutObject, dxc::kOutErrors, dxc::kOutNone}));
}

// A call without its source, with a size but no text, or with a count but no
// list is refused before anything is read, and hands back no result.
// The library makes its compiler and nothing else, and only where it can
// hand it back.
TEST_F(HlslCompilerTest, TheLibraryMakesOnlyItsCompiler) {
  const dxc::CreateInstanceProc entry = test::CompilerLibraryEntry();
  ASSERT_NE(entry, nullptr);
  void* made = &made;
  EXPECT_EQ(entry(dxc::kIidResult, dxc::kIidCompiler3, &made), dxc::kFail) << "another class";
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(entry(dxc::kClsidCompiler, dxc::kIidCompiler3, nullptr), dxc::kFail);
  ASSERT_EQ(entry(dxc::kClsidCompiler, dxc::kIidCompiler3, &made), dxc::kOk);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<dxc::IDxcCompiler3*>(made)->Release(), 0u);
}

TEST_F(HlslCompilerTest, ACallMissingItsInputIsRefused) {
  const std::wstring profile = L"-T", stage = L"vs_6_0", spirv = L"-spirv";
  const wchar_t* arguments[] = {profile.c_str(), stage.c_str(), spirv.c_str()};
  const dxc::DxcBuffer good{kVertexShader, std::strlen(kVertexShader), dxc::kCodePageUtf8};
  const dxc::DxcBuffer no_text{nullptr, 16, dxc::kCodePageUtf8};
  const struct {
    const char* what;
    const dxc::DxcBuffer* source;
    const wchar_t** arguments;
  } cases[] = {{"no source", nullptr, arguments}, {"no text", &no_text, arguments}, {"no list", &good, nullptr}};
  for (const auto& c : cases) {
    void* made = &compiler_;
    EXPECT_EQ(compiler_->Compile(c.source, c.arguments, 3, nullptr, dxc::kIidResult, &made), dxc::kFail) << c.what;
    EXPECT_EQ(made, nullptr) << c.what;
  }
  // Nowhere to put the result.
  EXPECT_EQ(compiler_->Compile(&good, arguments, 3, nullptr, dxc::kIidResult, nullptr), dxc::kFail);
  // The same call with everything it needs compiles.
  void* made = nullptr;
  ASSERT_EQ(compiler_->Compile(&good, arguments, 3, nullptr, dxc::kIidResult, &made), dxc::kOk);
  auto* result = static_cast<dxc::IDxcResult*>(made);
  ASSERT_NE(result, nullptr);
  dxc::HRESULT status = dxc::kFail;
  EXPECT_EQ(result->GetStatus(&status), dxc::kOk);
  EXPECT_EQ(status, dxc::kOk);
  result->Release();
}

TEST_F(HlslCompilerTest, OneInstancePerThreadCompilesInParallel) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      Compiler own(test::NewLibraryCompiler());
      std::vector<uint8_t> bytes;
      std::string message;
      for (int k = 0; k < 5; ++k)
        if (own && compile_hlsl(own.get(), kPixelShader, L"ps_6_0", bytes, message, true, false)) ++good;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 20);
}

}  // namespace
}  // namespace tb::native_shaders
