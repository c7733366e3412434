#include "rex/ui/image_decode.h"

#include <png.h>

namespace rex::ui {
namespace {
constexpr uint32_t kMaxSide = 16384;
}

std::optional<DecodedImage> DecodeImageRGBA(const void* data, size_t size) {
  if (!data || size == 0) return std::nullopt;
  // The simplified reader reports every libpng error through its return
  // value, so a broken file never unwinds through this code.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
      image.height > kMaxSide) {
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
