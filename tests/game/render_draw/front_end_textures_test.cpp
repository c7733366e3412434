// One front-end texture entry loaded by its formatted names, through the
// run-time library's bounded print.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "game_resource_startup/resource_startup.h"
#include "render_draw/front_end_textures.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kEntry = 0x30000000;
constexpr uint32_t kName = 0x30000100;
constexpr uint32_t kPrefix = 0x30000800;
constexpr uint32_t kMainTexture = 0x30001000;
constexpr uint32_t kSecondTexture = 0x30002000;

class FrontEndTexturesTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteString(draw::kImageMainNameFormat, "%s%s.tex");
    WriteString(draw::kImageSecondNameFormat, "%s%s_alt.tex");
    WriteString(kPrefix, "front\\");
    WriteString(kName, "radar");
    WriteU16(kMainTexture + 36, 64), WriteU16(kMainTexture + 38, 32);
    WriteU16(kSecondTexture + 36, 16), WriteU16(kSecondTexture + 38, 8);
    Double(slots::FindNamedResource, [this](PPCContext& c, uint8_t* b) {
      const std::string name = ReadString(c.r3.u32);
      looked_up_.push_back(name);
      auto it = known_.find(name);
      if (it != known_.end()) Store32(b, c.r5.u32, it->second);
    });
  }
  void Load(int32_t w, int32_t h) {
    ASSERT_FALSE(Call(slots::LoadTextureByFormattedName,
                      {kEntry, kName, kPrefix, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
                     .stopped);
  }
  std::map<std::string, uint32_t> known_;
  std::vector<std::string> looked_up_;
};

TEST_F(FrontEndTexturesTest, LoadsBothNamesOnceAndSizesFromTheMainTexture) {
  known_ = {{"front\\radar.tex", kMainTexture}, {"front\\radar_alt.tex", kSecondTexture}};
  Load(-1, 12);
  EXPECT_EQ(looked_up_, (std::vector<std::string>{"front\\radar_alt.tex", "front\\radar.tex"}));
  EXPECT_EQ(ReadU32(kEntry), kMainTexture);
  EXPECT_EQ(ReadU32(kEntry + 4), kSecondTexture);
  EXPECT_EQ(ReadU32(kEntry + 8), 64u);
  EXPECT_EQ(ReadU32(kEntry + 12), 12u);
  // Loaded: a second call looks nothing up and keeps the size.
  WriteU32(kEntry + 8, 99);
  Load(-1, -1);
  EXPECT_EQ(looked_up_.size(), 2u);
  EXPECT_EQ(ReadU32(kEntry + 8), 99u);
}

TEST_F(FrontEndTexturesTest, MissingMainTextureSizesFromTheSecondAndIsTriedAgain) {
  known_ = {{"front\\radar_alt.tex", kSecondTexture}};
  Load(-1, -1);
  EXPECT_EQ(ReadU32(kEntry), 0u);
  EXPECT_EQ(ReadU32(kEntry + 8), 16u);
  EXPECT_EQ(ReadU32(kEntry + 12), 8u);
  Load(-1, -1);
  EXPECT_EQ(looked_up_, (std::vector<std::string>{"front\\radar_alt.tex", "front\\radar.tex", "front\\radar.tex"}));

  // Neither found: a fixed size is still written, a texture's size is not.
  WriteU32(kEntry + 4, 0);
  WriteU32(kEntry + 8, 0xEEEEEEEE), WriteU32(kEntry + 12, 0xEEEEEEEE);
  known_.clear();
  Load(5, -1);
  EXPECT_EQ(ReadU32(kEntry + 8), 5u);
  EXPECT_EQ(ReadU32(kEntry + 12), 0xEEEEEEEEu);
}

TEST_F(FrontEndTexturesTest, LongNamesAreCutAtTheirBuffer) {
  const std::string long_name(300, 'n');
  WriteString(kName, long_name);
  WriteU32(kEntry + 4, kSecondTexture);
  Load(1, 1);
  ASSERT_EQ(looked_up_.size(), 1u);
  EXPECT_EQ(looked_up_[0].size(), draw::kTextureNameSize - 1);
  EXPECT_EQ(looked_up_[0], ("front\\" + long_name).substr(0, draw::kTextureNameSize - 1));
}

TEST_F(FrontEndTexturesTest, TextureResourceByRecordKind) {
  constexpr uint32_t kRecord = 0x30003000, kOut = 0x30003100, kArray = 0x30003200;
  struct Case {
    uint32_t kind, expected;
  } cases[] = {{1, 0xD3D}, {4, 0xA77}, {6, 0xEEEEEEEE}};
  WriteU32(kArray, 0xA77);
  for (const Case& c : cases) {
    WriteU32(kRecord + 28, c.kind);
    WriteU32(kRecord + 52, c.kind == 4 ? kArray : 0xD3D);
    WriteU32(kOut, 0xEEEEEEEE);
    Call(slots::GetTextureResource, {kRecord, kOut});
    EXPECT_EQ(ReadU32(kOut), c.expected) << c.kind;
  }
}

}  // namespace
