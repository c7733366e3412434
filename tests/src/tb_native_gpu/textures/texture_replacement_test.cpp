/*
 * Checks that a guest texture whose shape and level-0 hash match a table row is drawn from a PNG
 * picture, and that textures can be dumped as BMP files. The replacement tests first store a DXT1
 * texture in guest memory, which also fills the matching row, then pass a context holding that row
 * and a scratch folder to Prepare or PrepareReplacement. The resulting format shows which way was
 * taken: kRgba8Unorm for the picture, kBc1Unorm for the game's own data. What is refused or
 * skipped shows only in the captured log, so the capture has to exist before the call.
 */
#include "tb_native_gpu/textures/texture_replacement.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <png.h>
#include <xxhash.h>

#include "src/tb_native_gpu/texture_fixture.h"
#include "support/scratch_folder.h"
#include "tb_native_gpu/textures/texture_dump.h"

namespace tb::native_gpu {
namespace {

using test::FetchFields;
using test::MakeFetch;
using test::Texel;

// A picture whose texel (x, y) is (x, y, x + y, 255), low bytes.
std::vector<uint8_t> picture(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* t = &rgba[(size_t(y) * width + x) * 4];
      // The casts keep the low byte, so texel (300, 1) is 44, 1, 45, 255.
      t[0] = uint8_t(x);
      t[1] = uint8_t(y);
      t[2] = uint8_t(x + y);
      t[3] = 255;
    }
  }
  return rgba;
}

std::string png(uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba = picture(width, height);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the string is allocated from it and
  // the second call fills it. Row stride 0 means tightly packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
  return bytes;
}

class Replacement : public test::TextureBench {
 protected:
  // Where the texture's bytes are stored. Prepare is not given this address, so the fetch constant
  // from MakeFetch must lead to the same bytes for the hashes to agree.
  static constexpr uint32_t kData = 0xA0100000;

  // A tiled DXT1 texture of the given shape with level-0 bytes of its own,
  // and a table whose first row names it by their hash (the second is empty).
  GuestTextureFetchConstant Texture(const char* name, uint32_t width, uint32_t height,
                                    uint32_t mip_max) {
    FetchFields s{.format = 18, .width = width, .height = height, .tiled = true,
                .mip_max_level = mip_max};
    GuestTextureFetchConstant f = MakeFetch(s);
    bytes_ = ReplacementHashBytes(f);
    // 13 is odd, so the low byte runs through all 256 values before the pattern repeats.
    for (uint64_t i = 0; i < bytes_; ++i) Store8(base(), kData + uint32_t(i), uint8_t(i * 13));
    // The hash is taken after the fill and covers exactly bytes_ bytes; changing one of them later
    // makes this row stop matching.
    rows_[0] = {name, width, height, mip_max,
                XXH3_64bits(rex::GuestToHost(base(), kData), size_t(bytes_))};
    return f;
  }
  ConversionContext Context() {
    ConversionContext ctx;
    ctx.program_folder = folder_.path();
    // Held by pointer, so images_ must outlive the context. Pictures and refusals are remembered
    // between calls that share it.
    ctx.replacements = &images_;
    ctx.replacement_rows = rows_;
    return ctx;
  }

  tb::test::ScratchFolder folder_;
  ReplacementImages images_;
  ReplacementRow rows_[2] = {};
  uint64_t bytes_ = 0;
};

TEST_F(Replacement, MatchingTextureTakesThePictureWithHostMips) {
  auto f = Texture("page_crest", 512, 512, 9);
  EXPECT_EQ(bytes_, 512u * 512 / 2);  // exactly level 0 of a 512x512 DXT1
  folder_.Write("resources/textures/page_crest.png", png(512, 512));
  tb::test::LogCapture log;
  PreparedTexture t = Prepare(f, Context());
  ASSERT_TRUE(t.ready);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  // The PNG holds level 0 only. Halving 512 nine times reaches 1, which makes ten levels.
  EXPECT_EQ(t.levels.size(), 10u);
  const std::vector<uint8_t> expected = picture(512, 512);
  // The first two rows, the last, and one past 255, where the picture's bytes have wrapped.
  for (uint32_t y : {0u, 1u, 300u, 511u}) {
    EXPECT_EQ(0, std::memcmp(Texel(t, 0, 0, y), &expected[y * 512 * 4], 512 * 4)) << y;
  }
  EXPECT_TRUE(log.Contains("TBNATIVE replacement texture page_crest loaded (512x512)"));
}

TEST_F(Replacement, OnlyTheHashedBytesDecide) {
  auto f = Texture("page_crest", 512, 512, 9);
  folder_.Write("resources/textures/page_crest.png", png(512, 512));
  Store8(base(), kData + uint32_t(bytes_), 0xEE);  // just past level 0
  EXPECT_EQ(Prepare(f, Context()).format, TextureFormat::kRgba8Unorm);
  // The last hashed byte, 131071 * 13, was 0xF3, so 0xEE does change the hash. The picture is
  // already loaded by now, yet the new hash must still turn it down.
  Store8(base(), kData + uint32_t(bytes_) - 1, 0xEE);
  PreparedTexture t = Prepare(f, Context());
  EXPECT_EQ(t.format, TextureFormat::kBc1Unorm);  // converted as the game's own
}

TEST_F(Replacement, SecondFolderIsUsedWhenTheFirstHasNoPicture) {
  auto f = Texture("paperclip", 32, 64, 0);
  folder_.Write("textures/paperclip.png", png(32, 64));
  PreparedTexture t = Prepare(f, Context());
  ASSERT_TRUE(t.ready);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  EXPECT_EQ(t.levels.size(), 1u);
  EXPECT_EQ(Texel(t, 0, 31, 63)[2], uint8_t(31 + 63));
}

TEST_F(Replacement, LevelCountIsLimitedByTheMipMaxLevel) {
  auto f = Texture("folder_cover", 1124, 714, 9);
  folder_.Write("resources/textures/folder_cover.png", png(1124, 714));
  PreparedTexture t = Prepare(f, Context());
  ASSERT_EQ(t.levels.size(), 10u);  // its size would allow 11
  // 1124 >> 9 is 2 and 714 >> 9 is 1; the sizes round down.
  EXPECT_EQ(t.levels[9].width, 2u);
  EXPECT_EQ(t.levels[9].height, 1u);
}

TEST_F(Replacement, UnusablePicturesAreRefusedOnceAndTheGameTextureIsUsed) {
  struct Case {
    const char* first;   // file in resources/textures, "" for none
    const char* second;  // file in textures
    std::string expected_log;
  };
  const std::string good = png(512, 512);
  const Case cases[] = {
      {"narrow", "", "must be a PNG of exactly 512x512 (it is 511x512), not used"},
      {"broken", "", "must be a PNG of exactly 512x512 (it is 0x0), not used"},
      // The first file that opens decides, even when a good one follows.
      {"broken", "good", "must be a PNG of exactly 512x512 (it is 0x0), not used"},
      {"", "", "must be a PNG of exactly 512x512 (it is 0x0), not used"},
  };
  for (const Case& c : cases) {
    // A new folder and image store for each case: the name is the same throughout, and a refusal
    // remembered from the case before would keep the warning out of this log.
    tb::test::ScratchFolder folder;
    ReplacementImages images;
    auto f = Texture("page_plain", 512, 512, 9);
    auto bytes_for = [&](std::string_view kind) {
      // The junk starts like a PNG signature but breaks off after four bytes, so no size can be
      // read and the log says 0x0.
      return kind == "narrow" ? png(511, 512) : kind == "good" ? good : std::string("\x89PNG junk");
    };
    if (*c.first) folder.Write("resources/textures/page_plain.png", bytes_for(c.first));
    if (*c.second) folder.Write("textures/page_plain.png", bytes_for(c.second));
    ConversionContext ctx = Context();
    ctx.program_folder = folder.path();
    ctx.replacements = &images;
    tb::test::LogCapture log;
    PreparedTexture t = Prepare(f, ctx);
    EXPECT_TRUE(t.ready) << c.first << "/" << c.second;
    EXPECT_EQ(t.format, TextureFormat::kBc1Unorm) << c.first << "/" << c.second;
    EXPECT_TRUE(log.Contains("TBNATIVE texture page_plain " + c.expected_log))
        << c.first << "/" << c.second;
    // Same store and same log as the first call, so a repeated warning would raise the count below
    // to 2.
    Prepare(f, ctx);
    size_t warnings = 0;
    for (const std::string& line : log.lines()) warnings += line.find("must be a PNG") != line.npos;
    EXPECT_EQ(warnings, 1u) << "once per name and run";
  }
}

TEST_F(Replacement, OtherShapesAndFormatsAreNotHashed) {
  auto f = Texture("page_crest", 512, 512, 9);
  folder_.Write("resources/textures/page_crest.png", png(512, 512));
  tb::test::LogCapture log;
  ConversionContext ctx = Context();
  ctx.options.log_creation = true;
  GuestTextureFetchConstant untiled = f;
  // The top bit of word 0 is the tiled flag.
  untiled.words[0] &= ~0x80000000u;
  EXPECT_FALSE(PrepareReplacement(base(), untiled, kData, ctx, *std::make_unique<PreparedTexture>()));
  GuestTextureFetchConstant fewer_mips = f;
  // The highest mip level sits from bit 6 of word 4; 8 differs from the row's 9. The rest of the
  // word becomes zero.
  fewer_mips.words[4] = 8 << 6;
  EXPECT_FALSE(PrepareReplacement(base(), fewer_mips, kData, ctx, *std::make_unique<PreparedTexture>()));
  // Must come before the matching call below, which writes this very line to the same log.
  EXPECT_FALSE(log.Contains("replacement candidate"));
  PreparedTexture t;
  EXPECT_TRUE(PrepareReplacement(base(), f, kData, ctx, t));
  EXPECT_TRUE(log.Contains(fmt::format("TBNATIVE replacement candidate 512x512 hash {:016X}",
                                       rows_[0].hash)));
}

// Rows of one shape are told apart by their hash: the second page's picture
// is found past the first page's row.
TEST_F(Replacement, RowsOfOneShapeAreToldApartByTheirHash) {
  auto f = Texture("page_plain", 512, 512, 9);
  // The true row moves to second place before the first is overwritten. The first then differs in
  // one hash bit and has no picture on disk, so stopping at the shape alone would fail.
  rows_[1] = rows_[0];
  rows_[0] = {"page_crest", 512, 512, 9, rows_[1].hash ^ 1};
  folder_.Write("resources/textures/page_plain.png", png(512, 512));
  PreparedTexture t;
  EXPECT_TRUE(PrepareReplacement(base(), f, kData, Context(), t));
}

// With no rows of its own the context takes the built-in table: each of its
// pictures' shapes is hashed, and a shape next to them is not.
TEST_F(Replacement, TheBuiltInTableHashesItsPicturesShapesOnly) {
  struct Shape {
    uint32_t width, height, mip_max;
    bool hashed;
  };
  for (Shape s : {Shape{1124, 714, 9, true}, Shape{512, 512, 9, true}, Shape{32, 64, 0, true},
                  Shape{32, 64, 1, false}, Shape{1124, 712, 9, false}}) {
    auto f = Texture("unused", s.width, s.height, s.mip_max);
    ConversionContext ctx = Context();
    ctx.replacement_rows = {};
    ctx.options.log_creation = true;
    // One capture per shape: 32x64 comes twice, hashed with mip_max 0 but not with 1, and a shared
    // log would still hold the first one's line.
    tb::test::LogCapture log;
    // False even for the listed shapes, as the folder holds no picture; only the log tells whether
    // the hash was taken.
    EXPECT_FALSE(PrepareReplacement(base(), f, kData, ctx, *std::make_unique<PreparedTexture>()));
    EXPECT_EQ(log.Contains(fmt::format("replacement candidate {}x{} ", s.width, s.height)), s.hashed)
        << s.width << "x" << s.height << " " << s.mip_max;
  }
}

TEST(TextureDump, BmpBytesOfASmallImage) {
  tb::test::ScratchFolder folder;
  // 3x2 RGBA with a row pitch wider than the row.
  std::vector<uint8_t> pixels(2 * 16, 0xCC);
  // Only 12 of each row's 16 bytes are set. The rest stay 0xCC and must not reach the file.
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t row = 0; row < 2; ++row) {
      uint8_t* t = &pixels[row * 16 + i * 4];
      t[0] = uint8_t(0x10 + i + row * 8);  // red
      t[1] = 0x20;
      t[2] = 0x30;
      t[3] = 0x40;
    }
  }
  DumpTextureBmp(folder.path(), 0x4000ABCD, 6, 3, 2, pixels.data(), 16);
  std::string file = tb::test::ScratchFolder::Read(folder / "native_textures/4000ABCD_f6_3x2.bmp");
  // 54 bytes of header plus 3 * 2 texels of 4 bytes.
  ASSERT_EQ(file.size(), 78u);
  // The height is stored as -2 (0xFFFFFFFE), which in a BMP means the top row comes first.
  const uint8_t header[54] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                 // file header
      40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0,  // size, width, -height
      0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(file.data(), header, 54));
  // BMP texels are blue, green, red, alpha, so red and blue trade places.
  const uint8_t first_texels[8] = {0x30, 0x20, 0x10, 0x40, 0x30, 0x20, 0x11, 0x40};
  EXPECT_EQ(0, std::memcmp(file.data() + 54, first_texels, 8));
  // The second row starts at 12, not 16, since the padding is dropped; red is byte 2 of the texel,
  // 0x10 + 0 + 8.
  EXPECT_EQ(uint8_t(file[54 + 12 + 2]), 0x18);  // second row, first texel's red
  // A folder that cannot be made is skipped without a word.
  folder.Write("blocked/native_textures", "a file, not a folder");
  DumpTextureBmp(folder / "blocked", 1, 6, 3, 2, pixels.data(), 16);
}

TEST_F(Replacement, DumpsNameLevelsByTextureObject) {
  FetchFields s{.format = 18, .width = 16, .height = 16, .tiled = true, .mip_max_level = 1,
              .mip_address = 0x00200000};
  ConversionContext ctx = Context();
  ctx.options.dump_textures = true;
  Prepare(MakeFetch(s), ctx, 0x40001000);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "native_textures/40001000_f18_16x16.bmp"));
  // Level 1 is named by the object address plus 0x10000000, which keeps it apart from level 0.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "native_textures/50001000_f18_8x8.bmp"));
  s.format = 6;
  Prepare(MakeFetch(s), ctx, 0x40002000);
  // Format 6 has four bytes a texel, so 54 + 1024 = 1078 bytes.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "native_textures/40002000_f6_16x16.bmp"),
            54u + 16 * 16 * 4);
}

}  // namespace
}  // namespace tb::native_gpu
