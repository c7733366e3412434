// Shader lookup over the cache folder and the translation pool, with the
// checks a cached file passes before it reaches the driver.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spirv-tools/libspirv.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

constexpr uint32_t kObject = 0x50000000;      // a vertex shader object
constexpr uint32_t kMicrocode = 0x50010000;

// Assembles a minimal vertex shader for Vulkan 1.3 and returns its words as bytes; they are copied
// out because destroying the binary frees them.
std::vector<uint8_t> valid_spirv() {
  const char* text = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Vertex %main "main"
%void = OpTypeVoid
%fn = OpTypeFunction %void
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)";
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
  spv_binary binary = nullptr;
  spvTextToBinary(context, text, std::strlen(text), &binary, nullptr);
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(binary->code),
                             reinterpret_cast<uint8_t*>(binary->code) + binary->wordCount * 4);
  spvBinaryDestroy(binary);
  spvContextDestroy(context);
  return bytes;
}

// Gives each test its own cache folder and one vertex shader object in guest memory, whose
// container holds a 36-byte header and whose 16 bytes of code lie elsewhere. `key_` is the hash of
// both together, the name under which files and translation requests are looked for.
class ShaderLookupTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    cache_folder_ = std::filesystem::temp_directory_path() /
                    ("tb_shader_lookup_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(cache_folder_);
    ASSERT_TRUE(EnsureDevice(state()));
    state().use_vulkan = true;
    WriteContainer(kObject + 872, 36, 16);
    WriteU32(kObject + 32, kMicrocode);
    // Non-zero code is needed here: a shader whose code is all zero is not sent to translation.
    for (uint32_t i = 0; i < 16; ++i) WriteU8(kMicrocode + i, uint8_t(i + 1));
    std::vector<uint8_t> blob;
    ASSERT_TRUE(GatherShaderBlob(state(), base(), kObject, 1, blob));
    // The key must be taken after the memory is filled, since it depends on those bytes.
    key_ = Fnv1a64(blob);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(cache_folder_, ec);
    NativeFixture::TearDown();
  }
  // Writes the tag and the two lengths only. Tag byte 3 and the code itself are left as they are
  // in memory.
  void WriteContainer(uint32_t at, uint32_t header, uint32_t code) {
    WriteU8(at, 0x10);
    WriteU8(at + 1, 0x2A);
    WriteU8(at + 2, 0x11);
    WriteU32(at + 4, header);
    WriteU32(at + 8, code);
  }
  std::filesystem::path CacheFile(const char* prefix = "vs.") const {
    return cache_folder_ / fmt::format("{:016X}.{}final.spv", key_, prefix);
  }
  void WriteCached(const std::vector<uint8_t>& bytes, bool checksum = true, const char* prefix = "vs.") {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checksum is written beside it.
    std::ofstream(CacheFile(prefix), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (checksum) WriteShaderChecksum(CacheFile(prefix), bytes);
  }
  uint64_t key_ = 0;
};

TEST_F(ShaderLookupTest, ContainerChecks) {
  struct Case {
    uint8_t tag1, tag3;
    uint32_t header, code;
    bool ok;
  };
  constexpr uint32_t kAt = 0x50100000;
  // The header may be 36 to 65536 bytes long and the code up to 65536; each limit is met, and the
  // value one past it refused. Tag byte 1 must be 0x2A, while byte 3 may be 0 or 1.
  for (auto c : {Case{0x2A, 0x00, 36, 0, true}, Case{0x2A, 0x01, 36, 0, true}, Case{0x2B, 0x00, 36, 0, false},
                 Case{0x2A, 0x00, 35, 0, false}, Case{0x2A, 0x00, 65537, 0, false}, Case{0x2A, 0x00, 65536, 0, true},
                 Case{0x2A, 0x00, 36, 65536, true}, Case{0x2A, 0x00, 36, 65537, false}}) {
    WriteContainer(kAt, c.header, c.code);
    WriteU8(kAt + 1, c.tag1);
    WriteU8(kAt + 3, c.tag3);
    // Three bytes are there beforehand, to show that a refusal leaves the output's size alone and
    // a success replaces the contents rather than appending.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(CheckShaderContainer(base(), kAt, 0, out), c.ok) << c.header << " " << c.code;
    EXPECT_EQ(out.size(), c.ok ? size_t(c.header) + c.code : 3u);
  }
}

TEST_F(ShaderLookupTest, AMissingShaderIsAskedForOnceAndThenRemembered) {
  tb::test::LogCapture log;
  EXPECT_EQ(HostShader(state(), base(), kObject, 1), nullptr);
  EXPECT_EQ(submitted_, std::vector<uint64_t>{key_});
  EXPECT_EQ(waited_, std::vector<uint64_t>{key_});
  EXPECT_TRUE(state().shaders->records[kObject].missing);
  EXPECT_TRUE(log.Contains(fmt::format("TBNATIVE no shader {:016X} (vs) for object 50000000 (52 bytes)", key_)));
  // Answered from the record marked missing, so no second request goes out.
  EXPECT_EQ(HostShader(state(), base(), kObject, 1), nullptr);
  EXPECT_EQ(submitted_.size(), 1u);
  // With translation on, nothing is dumped.
  EXPECT_FALSE(std::filesystem::exists(cache_folder_ / "missing"));
}

// The console library's compile of a source text leaves the code all zero:
// such a shader is neither translated nor drawn with; one byte of code is code.
TEST_F(ShaderLookupTest, AContainerWithoutCodeIsNeitherTranslatedNorDrawnWith) {
  constexpr uint32_t kPixel = 0x50300000;
  WriteContainer(kPixel + 40, 40, 16);
  // Zero means the code follows the header, here at offset 80. Its 16 bytes are not written, so
  // they must read as zero in the fixture's memory.
  WriteU32(kPixel + 24, 0);
  tb::test::LogCapture log;
  EXPECT_EQ(HostShader(state(), base(), kPixel, 0), nullptr);
  EXPECT_TRUE(submitted_.empty());
  EXPECT_TRUE(state().shaders->records[kPixel].missing);
  EXPECT_TRUE(log.Contains("TBNATIVE shader object 50300000 (ps) holds no code"));
  EXPECT_EQ(HostShader(state(), base(), kPixel, 0), nullptr);
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("holds no code") != l.npos; }), 1)
      << "said once";
  // Without this the missing mark would answer the next lookup before the code is read again.
  state().shaders->records.clear();
  // The container's offset 40, its 40-byte header, then the last of the 16 code bytes.
  WriteU8(kPixel + 40 + 40 + 15, 1);
  EXPECT_EQ(HostShader(state(), base(), kPixel, 0), nullptr);
  EXPECT_EQ(submitted_.size(), 1u) << "its last byte made it code";
  std::vector<uint8_t> blob(36, 0);
  // Byte 7 is the low byte of the big-endian header length at offset 4, so code starts at byte 36.
  blob[7] = 36;
  EXPECT_FALSE(HasShaderCode(blob)) << "a header alone";
  blob.push_back(0);
  EXPECT_FALSE(HasShaderCode(blob));
  blob.push_back(2);
  EXPECT_TRUE(HasShaderCode(blob));
}

TEST_F(ShaderLookupTest, WithTranslationOffTheBlobIsDumped) {
  translate_ = false;
  constexpr uint32_t kPixel = 0x50200000;
  WriteContainer(kPixel + 40, 40, 4);
  WriteU32(kPixel + 24, 0);  // microcode follows the header
  // One non-zero code byte, or the shader would count as holding no code.
  WriteU8(kPixel + 80, 0x0C);
  EXPECT_EQ(HostShader(state(), base(), kPixel, 0), nullptr);
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GatherShaderBlob(state(), base(), kPixel, 0, blob));
  auto dump = cache_folder_ / "missing" / fmt::format("{:016X}.ps.bin", Fnv1a64(blob));
  ASSERT_TRUE(std::filesystem::exists(dump));
  // The 40-byte header and 4 bytes of code.
  EXPECT_EQ(std::filesystem::file_size(dump), 44u);
}

TEST_F(ShaderLookupTest, ACachedShaderLoadsWithoutAsking) {
  WriteCached(valid_spirv());
  std::ofstream(cache_folder_ / fmt::format("{:016X}.vs.cbsize", key_)) << "256";
  auto* shader = HostShader(state(), base(), kObject, 1);
  ASSERT_NE(shader, nullptr);
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(state().shaders->records[kObject].constant_buffer_size, 256u);
  EXPECT_EQ(state().shaders->records[kObject].blob.size(), 52u);
  // The second lookup returns the same pointer, and the driver has been asked to create a shader
  // just once.
  EXPECT_EQ(HostShader(state(), base(), kObject, 1), shader);
  EXPECT_EQ(recorder_.Count("CreateShader"), 1u);
}

TEST_F(ShaderLookupTest, ConstantBufferSizeIsLoweredOnly) {
  struct Case {
    const char* text;
    uint32_t size;
  };
  // 4096 is the size without a usable file. 8192 would raise it and is ignored, 256 lowers it, and
  // text that is no number leaves it as it is.
  for (auto c : {Case{"8192", 4096}, Case{"256", 256}, Case{"text", 4096}}) {
    state().shaders->records.clear();
    WriteCached(valid_spirv(), true, "");  // the name without the kind prefix is tried second
    std::ofstream(cache_folder_ / fmt::format("{:016X}.cbsize", key_)) << c.text;
    ASSERT_NE(HostShader(state(), base(), kObject, 1), nullptr);
    EXPECT_EQ(state().shaders->records[kObject].constant_buffer_size, c.size) << c.text;
  }
}

TEST_F(ShaderLookupTest, BadCachedFilesAreRefusedAndTranslatedAgain) {
  auto good = valid_spirv();
  auto bad_code = good;
  // A SPIR-V header is five words, so byte 20 is the start of the first instruction.
  bad_code[20] ^= 0xFF;  // still checksummed, but no longer valid SPIR-V
  struct Case {
    std::vector<uint8_t> bytes;
    bool checksum;
    const char* what;
  };
  for (const auto& c : {Case{good, false, "wrong checksum"}, Case{bad_code, true, "invalid code"}}) {
    state().shaders->records.clear();
    submitted_.clear();
    WriteCached(c.bytes, c.checksum);
    if (!c.checksum) std::ofstream(ShaderChecksumPath(CacheFile())) << "0123456789ABCDEF";
    // The pool writes a sound file when asked.
    on_submit_ = [&](uint64_t, const std::vector<uint8_t>&) { WriteCached(good); };
    translation_succeeds_ = true;
    ASSERT_NE(HostShader(state(), base(), kObject, 1), nullptr) << c.what;
    EXPECT_EQ(submitted_.size(), 1u) << c.what;
    // One creation means the refused file never got to the driver; only the one the pool wrote
    // did.
    EXPECT_EQ(recorder_.Count("CreateShader"), 1u) << c.what;
    recorder_.Clear();
  }
}

TEST_F(ShaderLookupTest, AFileWithoutChecksumIsTakenOnlyOnceThePoolVouchesForIt) {
  WriteCached(valid_spirv(), false);
  translation_succeeds_ = false;
  EXPECT_EQ(HostShader(state(), base(), kObject, 1), nullptr);
  EXPECT_TRUE(std::filesystem::exists(CacheFile()));  // left for the pool, not removed
  // Drop the missing mark, so that the pool is asked again.
  state().shaders->records.clear();
  translation_succeeds_ = true;
  ASSERT_NE(HostShader(state(), base(), kObject, 1), nullptr);
  EXPECT_EQ(CheckCachedShader(CacheFile(), valid_spirv(), true), ShaderFileCheck::kSound);
}

TEST_F(ShaderLookupTest, AnUnreadableObjectIsTriedAgainNextTime) {
  WriteU8(kObject + 872, 0);  // no container tag
  EXPECT_EQ(HostShader(state(), base(), kObject, 1), nullptr);
  // Unlike a shader that could not be translated, an unreadable object leaves no record, which is
  // what lets a later lookup read it again.
  EXPECT_TRUE(state().shaders->records.empty());
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(HostShader(state(), base(), 0, 1), nullptr);
}

}  // namespace
