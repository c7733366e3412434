#pragma once
// Pictures read from disk (PNG) decoded to 8-bit RGBA.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rex::ui {

inline constexpr uint32_t kMaxImageSide = 16384;

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height texels, rows tightly packed
};

// Whether a picture of this header may be decoded from `file_bytes` bytes:
// both sides within max_side, and few enough rows for the data to hold (a
// deflate stream grows at most 1032 times, and a row takes one filter byte
// and at least a bit per texel).
bool ImageHeaderFits(uint32_t width, uint32_t height, size_t file_bytes, uint32_t max_side);

// Nothing for bytes that are not a readable picture or whose header fails
// ImageHeaderFits; the header is checked before anything is decoded, so a
// small file that declares a huge picture costs nothing.
std::optional<DecodedImage> DecodeImageRGBA(const void* data, size_t size, uint32_t max_side = kMaxImageSide);

}  // namespace rex::ui
