#include "rex/ui/image_decode.h"

#include <png.h>

namespace rex::ui {
namespace {
constexpr uint64_t kMostDeflateGrowth = 1032;
}

bool ImageHeaderFits(uint32_t width, uint32_t height, size_t file_bytes, uint32_t max_side) {
  if (width == 0 || height == 0 || width > max_side || height > max_side) return false;
  const uint64_t least_raw = uint64_t{height} * ((uint64_t{width} + 7) / 8 + 1);
  return least_raw <= uint64_t{file_bytes} * kMostDeflateGrowth;
}

std::optional<DecodedImage> DecodeImageRGBA(const void* data, size_t size, uint32_t max_side) {
  if (!data || size == 0) return std::nullopt;
  // The simplified reader reports every libpng error through its return
  // value, so a broken file never unwinds through this code. Beginning the
  // read takes only the header.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (!ImageHeaderFits(image.width, image.height, size, max_side)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  DecodedImage out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(size_t(PNG_IMAGE_SIZE(image)));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace rex::ui
