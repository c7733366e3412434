// Counts the ink of a captured frame: the pixels of each given rectangle
// whose colour differs from the frame's most common colour (its backdrop)
// by more than a quarter of the range in some channel. Prints one count per
// rectangle, in order; exits 1 when the file cannot be read.
//   tb-frame-check <png> <x> <y> <width> <height> [<x> <y> <width> <height> ...]
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

bool differs(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 64 || d < -64) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr, "usage: %s <png> <x> <y> <width> <height> ...\n", argv[0]);
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "%s cannot be read\n", argv[1]);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s cannot be decoded\n", argv[1]);
    return 1;
  }
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : pixels) ++counts[p & 0xFFFFFF];
  uint32_t backdrop = 0;
  size_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, backdrop = colour;
  for (int a = 2; a + 3 < argc; a += 4) {
    const long x0 = std::strtol(argv[a], nullptr, 10), y0 = std::strtol(argv[a + 1], nullptr, 10);
    const long w = std::strtol(argv[a + 2], nullptr, 10), h = std::strtol(argv[a + 3], nullptr, 10);
    size_t ink = 0;
    for (long y = y0; y < y0 + h; ++y)
      for (long x = x0; x < x0 + w; ++x)
        if (x >= 0 && y >= 0 && x < long(image.width) && y < long(image.height) &&
            differs(pixels[size_t(y) * image.width + size_t(x)], backdrop))
          ++ink;
    std::printf("%zu\n", ink);
  }
  return 0;
}
