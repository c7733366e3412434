// PNG pictures: decoded to RGBA, and refused from their header alone when
// they are larger than the caller takes or than their data can hold.
#include "rex/ui/image_decode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>

namespace rex::ui {
namespace {

// Makes a real PNG of one flat grey, 0x80 in every pixel, so a test knows what each decoded byte
// must be.
std::string png_bytes(uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> texels(size_t(width) * height, 0x80);
  png_alloc_size_t size = 0;
  // With no buffer given, libpng only reports the size needed; the second call fills a buffer of
  // that size and sets the size to what it wrote.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, texels.data(), 0, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, texels.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

// Highest byte first, as PNG stores its numbers: 16384 (0x4000) becomes 00 00 40 00. The four
// bytes must already exist.
void put_be32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The same file with its header claiming another size (CRC mended).
std::string claiming(std::string bytes, uint32_t width, uint32_t height) {
  // The 8-byte signature and the 4-byte chunk length put the IHDR type at 12, the width at 16 and
  // the height at 20.
  put_be32(bytes, 16, width);
  put_be32(bytes, 20, height);
  const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + 12);
  // The CRC covers the 4 type bytes and 13 data bytes, 12 to 28, and follows them at 29. Left
  // stale, it could itself get the file refused.
  put_be32(bytes, 29, static_cast<uint32_t>(crc32(0, chunk, 17)));
  return bytes;
}

TEST(ImageDecodeTest, DecodesWithinTheCallersSide) {
  const std::string wide = png_bytes(8192, 1);
  auto image = DecodeImageRGBA(wide.data(), wide.size(), 8192);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8192u);
  EXPECT_EQ(image->rgba.size(), 8192u * 4);
  // Byte 4 is the second pixel's red: the grey is spread over the colour channels.
  EXPECT_EQ(image->rgba[4], 0x80);
  const std::string wider = png_bytes(8193, 1);
  EXPECT_FALSE(DecodeImageRGBA(wider.data(), wider.size(), 8192));
  EXPECT_TRUE(DecodeImageRGBA(wider.data(), wider.size()));
}

TEST(ImageDecodeTest, SmallFileClaimingAHugePictureIsRefusedFromItsHeader) {
  const std::string small = png_bytes(2, 2);
  const std::string huge = claiming(small, 16384, 16384);
  // Under 200 bytes inflate to at most 199 * 1032 = 205368, far below the 33570816 that even
  // one-bit pixels would need.
  EXPECT_LT(huge.size(), 200u);
  EXPECT_FALSE(DecodeImageRGBA(huge.data(), huge.size()));
  EXPECT_FALSE(DecodeImageRGBA(huge.data(), huge.size(), 8192));
}

// Rows are counted at their smallest, one bit a pixel plus a filter byte, and deflate yields at
// most 1032 bytes for one. So 33570816 / 1032 rounds down to 32529, one byte too few.
TEST(ImageDecodeTest, HeaderFitsTheDataItCanHold) {
  struct Case {
    uint32_t width, height;
    size_t bytes;
    uint32_t max_side;
    bool fits;
  } cases[] = {
      {16384, 16384, 142, 16384, false},
      {16384, 16384, 33570816 / 1032 + 1, 16384, true},  // 16384 rows of 2049 bytes
      {16384, 16384, 33570816 / 1032, 16384, false},
      {8192, 8192, 1 << 20, 8192, true},
      {8193, 1, 1 << 20, 8192, false},
      {1, 8193, 1 << 20, 8192, false},
      {0, 1, 100, 8192, false},
      {1, 0, 100, 8192, false},
      {1, 1, 1, 8192, true},
      {8, 516, 1, 8192, true},  // 516 rows of 2 bytes: all one byte can inflate to
      {8, 517, 1, 8192, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageHeaderFits(c.width, c.height, c.bytes, c.max_side), c.fits)
        << c.width << "x" << c.height << " in " << c.bytes;
  }
}

}  // namespace
}  // namespace rex::ui
