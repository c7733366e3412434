#pragma once
// Pictures read from disk (PNG) decoded to 8-bit RGBA.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rex::ui {

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height texels, rows tightly packed
};

// Nothing for bytes that are not a readable picture or one larger than
// 16384 texels on a side.
std::optional<DecodedImage> DecodeImageRGBA(const void* data, size_t size);

}  // namespace rex::ui
