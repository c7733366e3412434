/*
 * Saves RGBA8 pixels as a 32-bit BMP: DumpTextureBmp opens the target, then EncodeBmp builds the
 * complete file in memory for a single write.
 */
#include "tb_native_gpu/textures/texture_dump.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

namespace tb::native_gpu {
namespace {

// Stores the low byte first on any host, so 54 becomes 36 00 00 00 in hex; `out` must already
// reach `at` + 4.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeBmp(uint32_t width, uint32_t height, const uint8_t* pixels,
                               uint32_t row_pitch) {
  const uint32_t image_size = width * 4 * height;
  // 54 is the 14-byte file header plus the 40-byte info header; fields not set below stay zero,
  // including compression (0: none).
  std::vector<uint8_t> out(54 + size_t(image_size), 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, 54 + image_size);
  put32(out, 10, 54);
  put32(out, 14, 40);
  put32(out, 18, width);
  put32(out, 22, uint32_t(-int32_t(height)));  // negative: rows run top-down
  out[26] = 1;
  out[28] = 32;
  put32(out, 34, image_size);
  uint8_t* o = out.data() + 54;
  for (uint32_t y = 0; y < height; ++y) {
    // Source rows may be padded; output rows are packed, and four-byte pixels already meet BMP's
    // four-byte row alignment.
    const uint8_t* row = pixels + size_t(y) * row_pitch;
    for (uint32_t x = 0; x < width; ++x, o += 4) {
      const uint8_t* t = row + size_t(x) * 4;
      // BMP wants blue first, so red and blue trade places.
      o[0] = t[2];
      o[1] = t[1];
      o[2] = t[0];
      o[3] = t[3];
    }
  }
  return out;
}

void DumpTextureBmp(const std::filesystem::path& program_folder, uint32_t name, uint32_t format,
                    uint32_t width, uint32_t height, const uint8_t* pixels, uint32_t row_pitch) {
  std::filesystem::path folder = program_folder / "native_textures";
  // A failure here is not checked; the open below then fails and the dump is skipped.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream file(folder / fmt::format("{:08X}_f{}_{}x{}.bmp", name, format, width, height),
                     std::ios::binary | std::ios::trunc);
  if (!file) return;
  std::vector<uint8_t> bytes = EncodeBmp(width, height, pixels, row_pitch);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tb::native_gpu
