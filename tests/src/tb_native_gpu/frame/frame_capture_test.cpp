// The capture's PNG: the renderer's BGRA texels written as opaque RGBA, in
// rows from the top, and nothing written for a picture of the wrong size.
#include "tb_native_gpu/frame/frame_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "support/scratch_folder.h"

namespace {

TEST(FrameCaptureTest, BgraTexelsBecomeOpaqueRgbaRowsFromTheTop) {
  tb::test::ScratchFolder folder;
  const auto file = folder.path() / "frame.png";
  // Blue in the low byte: red, green, blue, then a texel of alpha 0.
  const std::vector<uint32_t> texels = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x00102030u};
  ASSERT_TRUE(tb::native::WriteBgraPng(file, 2, 2, texels));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  image.format = PNG_FORMAT_RGBA;
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  std::vector<uint8_t> rgba(16);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0x10, 0x20, 0x30, 255}));

  const auto wrong = folder.path() / "wrong.png";
  EXPECT_FALSE(tb::native::WriteBgraPng(wrong, 2, 3, texels));
  EXPECT_FALSE(std::filesystem::exists(wrong));
  EXPECT_FALSE(tb::native::WriteBgraPng(folder.path() / "no_such_folder" / "f.png", 2, 2, texels));
}

}  // namespace
