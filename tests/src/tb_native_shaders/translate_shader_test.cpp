/*
 * Drives small made-up shader blobs through translation to HLSL, adaptation of that text for the
 * renderer, measurement of the constant buffer, compilation and writing of the cache files. The
 * fixture gives each of its tests a scratch folder and a structural compiler, so results are
 * judged by the files in that folder, the captured log lines and the kept HLSL. Adaptation and
 * measurement are also called directly on short texts. Tests without the fixture cover how a cache
 * file is replaced and where the cache folder lies. The setting that keeps the HLSL is shared by
 * the process, so it is switched on before a translation and reset after each test.
 */
#include "tb_native_shaders/translate_shader.h"

#include <gtest/gtest.h>

#include "dxc_api/dxc_objects.h"
#include "src/dxc_api/structural_compiler.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/shader_blob_writer.h"
#include "tb_app/settings_native_shaders.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/shader_cache.h"
#include "tb_native_shaders/shader_common.h"

namespace tb::native_shaders {
namespace {

using namespace test::cf;
namespace fs = std::filesystem;

Compiler structural_compiler() {
  void* made = nullptr;
  // The interface id asked for here and the type in the cast below must name the same interface,
  // since the void pointer carries no type to check.
  dxc::StructuralCreateInstance(dxc::kClsidCompiler, dxc::kIidCompiler3, &made);
  return Compiler(static_cast<dxc::IDxcCompiler3*>(made));
}

// A compiler that always fails with the given text.
class FailingCompiler final : public dxc::IDxcCompiler3 {
 public:
  // The reference counts are constants and nothing here deletes the object, so it can live on the
  // stack of a test and be passed by address.
  explicit FailingCompiler(std::string errors) : errors_(std::move(errors)) {}
  dxc::HRESULT QueryInterface(const dxc::Guid&, void** out) override { return *out = this, dxc::kOk; }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  dxc::HRESULT Compile(const dxc::DxcBuffer*, const wchar_t**, uint32_t, dxc::IDxcIncludeHandler*,
                       const dxc::Guid&, void** result) override {
    *result = dxc::NewResult(dxc::kFail, {}, errors_);
    // The call itself succeeds; the failure and its text are carried by the result object. A
    // caller that looked at this return value alone would take the compile for a success.
    return dxc::kOk;
  }
  dxc::HRESULT Disassemble(const dxc::DxcBuffer*, const dxc::Guid&, void**) override { return dxc::kFail; }

 private:
  std::string errors_;
};

test::ShaderBlobSpec pixel_shader() {
  test::ShaderBlobSpec spec;
  // Palette ends last: it starts at register 20 and takes 48, so the buffer spans 68 registers of
  // 16 bytes, which is the 1088 expected in the cbsize file.
  spec.constants = {{"Tint", 2, 12, 1}, {"Palette", 2, 20, 48}};
  spec.interpolators = {test::Interpolator(5, 0, 0)};
  test::Alu out;
  out.vector_opcode = 1;
  out.exported = true;
  out.vector_mask = 0xF;
  out.reg[1] = 12;
  // With this flag off, index 12 names a constant, the register where Tint sits.
  out.is_register[1] = false;
  spec.microcode = {Pair(Exec(2, 1, 1), Op(0)), out.Encode()};
  return spec;
}

// Declares no constants, so its measured buffer size is 0.
test::ShaderBlobSpec vertex_shader() {
  test::ShaderBlobSpec spec;
  spec.vertex = true;
  spec.vertex_elements = {test::VertexElement(1, 0, 0)};
  spec.outputs = {test::VertexOutput(5, 0)};
  spec.microcode = {Pair(Exec(2, 1, 1, 0x1), Op(0)), test::VertexFetch(0, test::Selectors(0, 1, 2, 3))};
  return spec;
}

class TranslateShaderTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ended the test early, so a kept-HLSL setting cannot add an extra
  // file to a later test's count.
  void TearDown() override { settings::gpu_native_keep_hlsl() = false; }
  std::string file(uint64_t key, bool vertex, std::string_view extension) const {
    return test::ScratchFolder::Read(folder_ / CacheFileName(key, vertex, extension));
  }
  bool exists(uint64_t key, bool vertex, std::string_view extension) const {
    return fs::exists(folder_ / CacheFileName(key, vertex, extension));
  }
  // Counts the direct entries of the folder, subfolders included, without descending into them.
  size_t file_count() const {
    return size_t(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()));
  }
  test::ScratchFolder folder_;
  Compiler compiler_ = structural_compiler();
};

TEST_F(TranslateShaderTest, PixelShaderForDxil) {
  settings::gpu_native_keep_hlsl() = true;
  const auto blob = test::WriteShaderBlob(pixel_shader());
  test::LogCapture log;
  // The flag after the key picks the output, false for DXIL and true for SPIR-V. Whether the
  // shader is a vertex or a pixel shader comes from the blob, and shows as ps or vs in the file
  // names.
  ASSERT_TRUE(TranslateShader(0xABCDEF0123456789, false, blob, compiler_.get(), folder_.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader ABCDEF0123456789 (ps) translated in "));
  EXPECT_EQ(file(0xABCDEF0123456789, false, "cbsize"), "1088");  // 48 registers from c20
  EXPECT_EQ(file(0xABCDEF0123456789, false, "final.dxil").substr(0, 4), "DXIL");
  EXPECT_FALSE(exists(0xABCDEF0123456789, false, "final.spv"));

  const std::string hlsl = file(0xABCDEF0123456789, false, "hlsl");
  EXPECT_EQ(hlsl.find(ShaderCommonHeader().substr(0, 200)), 0u);
  EXPECT_NE(hlsl.find("\tin centroid float4 iTexCoord0 : TEXCOORD0,\n\tin centroid float4 iTexCoord1 : TEXCOORD1,"),
            std::string::npos);
  EXPECT_NE(hlsl.find("\tin centroid float4 iColor1 : COLOR1,\n"), std::string::npos);
  EXPECT_EQ(hlsl.find("\tin float4 iTexCoord"), std::string::npos);
  // The new members join the shared constants inside a multi-line macro, so each added line but
  // the last must end in a backslash.
  EXPECT_NE(hlsl.find("float g_AlphaThreshold : packoffset(c17.x); \\\n    uint g_NativeSpecConstants : "
                      "packoffset(c17.y); \\\n    float2 g_NativePosScale : packoffset(c18.x); \\\n    float2 "
                      "g_NativePosOffset : packoffset(c18.z);\n"),
            std::string::npos);
  // For DXIL the header only declares this function, so its body is appended at the very end,
  // after the shared constants it reads have been defined.
  EXPECT_EQ(hlsl.substr(hlsl.size() - 58), "\nuint g_SpecConstants() { return g_NativeSpecConstants; }\n");
  // No file is left under a temporary name.
  EXPECT_EQ(file_count(), 3u);
}

TEST_F(TranslateShaderTest, VertexShaderForSpirv) {
  settings::gpu_native_keep_hlsl() = true;
  const auto blob = test::WriteShaderBlob(vertex_shader());
  ASSERT_TRUE(TranslateShader(7, true, blob, compiler_.get(), folder_.path()));
  // The size file is written even when there is nothing to measure.
  EXPECT_EQ(file(7, true, "cbsize"), "0");
  // The SPIR-V magic number is 0x07230203; stored with its low byte first, it begins with 0x03.
  EXPECT_EQ(uint8_t(file(7, true, "final.spv")[0]), 0x03);
  const std::string hlsl = file(7, true, "hlsl");
  // These byte offsets must match the packoffsets used for DXIL: c17.y is 17 * 16 + 4 = 276, c18.x
  // is 18 * 16 = 288 and c18.z is 288 + 8 = 296. If one side moves, the other has to follow.
  EXPECT_NE(hlsl.find("#define g_NativeSpecConstants g_ConstantBlocks.Load(g_PushConstants.SharedConstants + 276)\n"
                      "#define g_NativePosScale asfloat(g_ConstantBlocks.Load2(g_PushConstants.SharedConstants + 288))\n"
                      "#define g_NativePosOffset asfloat(g_ConstantBlocks.Load2(g_PushConstants.SharedConstants + 296))\n"
                      "#define g_SpecConstants() g_NativeSpecConstants\n"),
            std::string::npos);
  EXPECT_EQ(hlsl.find("vk::constant_id(0)"), std::string::npos);
  EXPECT_NE(hlsl.find("\toPos.xy = oPos.xy * g_NativePosScale + g_NativePosOffset * oPos.w;\n"), std::string::npos);
  EXPECT_EQ(hlsl.find("g_HalfPixelOffset * oPos.w"), std::string::npos);
  EXPECT_EQ(hlsl.find("centroid"), std::string::npos);
  // SPIR-V gets a macro of this name instead, so a function body as well would be expanded by that
  // macro and break.
  EXPECT_EQ(hlsl.find("uint g_SpecConstants() {"), std::string::npos);
}

TEST_F(TranslateShaderTest, AdaptationsLeaveWhatTheyDoNotFind) {
  EXPECT_EQ(AdaptForNativeRenderer("void main() {}", true), "void main() {}");
  // Without an iPos input the interpolator stays as it is; the function body is still appended for
  // DXIL.
  EXPECT_EQ(AdaptForNativeRenderer("\tin float4 iTexCoord0 : TEXCOORD0", false),
            "\tin float4 iTexCoord0 : TEXCOORD0\nuint g_SpecConstants() { return g_NativeSpecConstants; }\n");
  // With the position input present, the inputs after it become centroid, while iPos itself is
  // left alone.
  EXPECT_EQ(AdaptForNativeRenderer("in float4 iPos : SV_Position\tin float4 iColor0\tin float4 iColor1", true),
            "in float4 iPos : SV_Position\tin centroid float4 iColor0\tin centroid float4 iColor1");
  // The position line is replaced for either target, its first copy only.
  const std::string half = "\toPos.xy += g_HalfPixelOffset * oPos.w;\n";
  // The offset is multiplied by w so that it survives the perspective divide unchanged. With x =
  // 2, w = 4, scale 0.5 and offset 0.25 the result is (1 + 1) / 4 = 0.5, the same as 2 / 4 * 0.5 +
  // 0.25.
  const std::string native = "\toPos.xy = oPos.xy * g_NativePosScale + g_NativePosOffset * oPos.w;\n";
  EXPECT_EQ(AdaptForNativeRenderer(half + half, true), native + half);
  EXPECT_EQ(AdaptForNativeRenderer(half + half, false),
            native + half + "\nuint g_SpecConstants() { return g_NativeSpecConstants; }\n");
}

// The size is 16 bytes times the first register past the furthest declaration, not a sum of the
// declared sizes. In the first case A covers c8 to c11 and B sits at c30, giving 31 * 16 = 496; C
// lies behind the closing brace and does not count. The flag picks the buffer by name, so a pixel
// buffer measured as a vertex one gives 0.
TEST_F(TranslateShaderTest, ConstantBufferMeasurement) {
  const struct {
    const char* hlsl;
    bool vertex;
    uint32_t bytes;
  } cases[] = {
      {"cbuffer VertexShaderConstants : register(b0, space4)\n{\n\tfloat4 A[4] : packoffset(c8);\n"
       "\tfloat4 B : packoffset(c30);\n#define A(INDEX) select(...)\n};\n\tfloat4 C : packoffset(c90);\n",
       true, 496},
      {"cbuffer PixelShaderConstants : register(b1, space4)\n{\n\tfloat4 T : packoffset(c12.x);\n};\n", false, 208},
      {"cbuffer PixelShaderConstants : register(b1, space4)\n{\n\tfloat4 T : packoffset(c12);\n};\n", true, 0},
      {"cbuffer VertexShaderConstants }{ float4 A : packoffset(c3);", true, 0},
      {"cbuffer VertexShaderConstants\n{\n\tfloat4 A[x] : packoffset(c3);\n\tfloat4 B : packoffset(cz);\n}", true, 0},
      {"cbuffer VertexShaderConstants\n{\n  float4   A [2] : packoffset(c3);\n}", true, 0},
      {"cbuffer VertexShaderConstants\n{ float4 A[2] : packoffset(c3); }", true, 80},
      // A line that ends at its colon is no declaration; the next line still counts.
      {"cbuffer VertexShaderConstants\n{\n\tfloat4 A :\n\tfloat4 B : packoffset(c3);\n}", true, 64},
      // A declaration needs its type and its name: a line short of either is none.
      {"cbuffer VertexShaderConstants\n{\n\tA : packoffset(c9);\n\tfloat4 : packoffset(c9);\n"
       "\tfloat4 B : packoffset(c4);\n}",
       true, 80},
      // Every word character, the ends of each range included.
      {"cbuffer PixelShaderConstants\n{\n\tfloat4 az_AZ09[3] : packoffset(c5);\n}", false, 128},
      // The characters just outside those ranges end a name: a declaration
      // whose name runs into one is none.
      {"cbuffer PixelShaderConstants\n{\n\tfloat4 A` : packoffset(c9);\n\tfloat4 A{ : packoffset(c9);\n"
       "\tfloat4 A@ : packoffset(c9);\n\tfloat4 A/ : packoffset(c9);\n\tfloat4 B : packoffset(c2);\n}",
       false, 48},
      // A count without its closing bracket, another sign in the colon's
      // place and another word in packoffset's are no declarations.
      {"cbuffer VertexShaderConstants\n{\n\tfloat4 A[2 : packoffset(c3);\n\tfloat4 A = packoffset(c4);\n"
       "\tfloat4 A : packoffset(x5);\n\tfloat4 B : packoffset(c1);\n}",
       true, 32},
      // The first line starts right after the opening brace.
      {"cbuffer VertexShaderConstants\n{A B : packoffset(c3);\n}", true, 64},
      // Without an opening brace there is no buffer, whatever lies before it.
      {"\tfloat4 A : packoffset(c3);\ncbuffer VertexShaderConstants\n}", true, 0},
      // The pattern ends at the register's digits: the last one counts.
      {"cbuffer VertexShaderConstants\n{\n\tfloat4 A : packoffset(c37\n}", true, 608},
      // A colon right after the name ends it too.
      {"cbuffer PixelShaderConstants\n{\n\tfloat4 A: packoffset(c9);\n}", false, 160},
      // A register number ends at the first character that is no digit.
      {"cbuffer PixelShaderConstants\n{\n\tfloat4 B : packoffset(c2/);\n\tfloat4 C : packoffset(c3:);\n}",
       false, 64},
  };
  for (const auto& c : cases) EXPECT_EQ(ConstantBufferBytes(c.hlsl, c.vertex), c.bytes) << c.hlsl;
}

TEST_F(TranslateShaderTest, FailuresLeaveOnlyWhatTheyMust) {
  const auto blob = test::WriteShaderBlob(pixel_shader());
  test::LogCapture log;
  // This key is refused on its own account: the same blob translates under other keys. Like the
  // blob of 35 bytes below, it is turned away without a log line or a file.
  EXPECT_FALSE(TranslateShader(0x0C3F44DB1C250822, false, blob, compiler_.get(), folder_.path()));
  EXPECT_FALSE(TranslateShader(1, false, std::span(blob).first(35), compiler_.get(), folder_.path()));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(file_count(), 0u);

  // A blob pointing outside itself is refused as a failed translation.
  auto bad = blob;
  bad[16] = 0xFF;
  EXPECT_FALSE(TranslateShader(2, false, bad, compiler_.get(), folder_.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader 0000000000000002: translation failed"));
  // The two log texts tell the stages apart, so a blob that cannot be translated must not reach
  // the compiler.
  EXPECT_FALSE(log.Contains("TBNATIVE shader 0000000000000002: compile failed")) << "nothing is compiled";
  EXPECT_EQ(file_count(), 0u);
  // From 36 bytes on a blob is tried: its header alone fails as a translation.
  EXPECT_FALSE(TranslateShader(6, false, std::span(blob).first(36), compiler_.get(), folder_.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader 0000000000000006: translation failed"));
  EXPECT_EQ(file_count(), 0u);

  settings::gpu_native_keep_hlsl() = true;
  // The error text is longer than the log keeps. Finding 400 letters but not 401 pins the cut
  // exactly.
  FailingCompiler failing(std::string(1000, 'e'));
  EXPECT_FALSE(TranslateShader(3, false, blob, &failing, folder_.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader 0000000000000003: compile failed: " + std::string(400, 'e')));
  EXPECT_FALSE(log.Contains(std::string(401, 'e')));
  // The HLSL is written before the compile, so the source of a failed shader can still be read.
  // The count of one shows that no size file was left.
  EXPECT_TRUE(exists(3, false, "hlsl"));
  EXPECT_EQ(file_count(), 1u);

  // A null compiler is an ordinary failure of the job, reported with its own reason.
  EXPECT_FALSE(TranslateShader(4, false, blob, nullptr, folder_.path()));
  EXPECT_TRUE(log.Contains("TBNATIVE shader 0000000000000004: compile failed: dxcompiler.dll could not be loaded"));

  // A cache entry that cannot be replaced (a folder in its place) fails the
  // job before the compiled file is written.
  fs::create_directories(folder_ / CacheFileName(5, false, "cbsize") / "x");
  // The order matters because the pool skips a shader whose compiled file exists: were that file
  // written first, a failed size file would never be made up for.
  EXPECT_FALSE(TranslateShader(5, false, blob, compiler_.get(), folder_.path()));
  EXPECT_FALSE(exists(5, false, "final.dxil"));
}

TEST(ShaderCacheTest, WritesThroughATemporaryFile) {
  test::ScratchFolder folder;
  const fs::path path = folder / "0000000000000001.vs.cbsize";
  EXPECT_TRUE(WriteCacheFile(path, "16"));
  // A second write replaces the whole content of the existing file.
  EXPECT_TRUE(WriteCacheFile(path, "32"));
  EXPECT_EQ(test::ScratchFolder::Read(path), "32");
  EXPECT_TRUE(WriteCacheFile(folder / "empty", ""));
  EXPECT_TRUE(fs::exists(folder / "empty"));

  fs::create_directories(folder / "taken" / "child");
  EXPECT_FALSE(WriteCacheFile(folder / "taken", "x"));
  // A missing parent folder is not created; the write just fails.
  EXPECT_FALSE(WriteCacheFile(folder / "missing" / "file", "x"));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp");
    ++files;
  }
  // The entries are the size file, the empty file and the folder named taken, so neither failed
  // write left anything behind.
  EXPECT_EQ(files, 3u);
  // The key is padded to 16 upper-case hex digits, followed by the shader kind and the extension.
  EXPECT_EQ(CacheFileName(0xAB, true, "final.spv"), "00000000000000AB.vs.final.spv");
}

TEST(ShaderCacheTest, FolderBesideTheProgramOrInTheSavesFolder) {
  test::ScratchFolder folder;
  fs::create_directories(folder / "dev" / "bin");
  // The call also creates the levels that are missing, as the next check shows.
  EXPECT_EQ(CacheFolderFor(folder / "dev" / "bin"), folder / "dev" / "bin" / "native_shaders" / "v4");
  EXPECT_TRUE(fs::is_directory(folder / "dev" / "bin" / "native_shaders" / "v4"));

  fs::create_directories(folder / "resources" / "Runtime");
  // Here the cache goes beside the program's folder instead of into it, and userdata need not
  // exist beforehand.
  EXPECT_EQ(CacheFolderFor(folder / "resources" / "Runtime"),
            folder / "resources" / "userdata" / "native_shaders" / "v4");
  EXPECT_TRUE(fs::is_directory(folder / "resources" / "userdata" / "native_shaders" / "v4"));
}

}  // namespace
}  // namespace tb::native_shaders
