// Counts the ink of a captured frame: the pixels of each given rectangle
// whose colour differs from the frame's most common colour (its backdrop)
// by more than a quarter of the range in some channel. With --against, the
// pixels that differ that much from the other picture's pixel at the same
// place instead (both pictures of one size). Prints one count per
// rectangle, in order; exits 1 when a file cannot be read or the sizes
// differ. With --green, the pixels whose green exceeds both red and blue by
// more than a quarter of the range (the in-game menu's colours; the
// synthetic stage's floor and walls have none).
//   tb-frame-check [--against <other png> | --green] <png> <x> <y> <width> <height> [<x> <y> <width> <height> ...]
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

bool differs(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 64 || d < -64) return true;
  }
  return false;
}

bool green(uint32_t c) {
  const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
  return g - r > 64 && g - b > 64;
}

bool read_picture(const char* file, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file)) {
    std::fprintf(stderr, "%s cannot be read\n", file);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(size_t(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s cannot be decoded\n", file);
    return false;
  }
  return true;
}

uint32_t most_common_colour(const Picture& p) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t c : p.pixels) ++counts[c & 0xFFFFFF];
  uint32_t backdrop = 0;
  size_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, backdrop = colour;
  return backdrop;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* against = nullptr;
  bool greens = false;
  if (argc > 2 && std::strcmp(argv[1], "--against") == 0) {
    against = argv[2];
    first = 3;
  } else if (argc > 1 && std::strcmp(argv[1], "--green") == 0) {
    greens = true;
    first = 2;
  }
  if (argc < first + 5 || (argc - first - 1) % 4 != 0) {
    std::fprintf(stderr, "usage: %s [--against <png> | --green] <png> <x> <y> <width> <height> ...\n", argv[0]);
    return 2;
  }
  Picture picture, other;
  if (!read_picture(argv[first], picture)) return 1;
  if (against) {
    if (!read_picture(against, other)) return 1;
    if (other.width != picture.width || other.height != picture.height) {
      std::fprintf(stderr, "%s is %ux%u, %s %ux%u\n", argv[first], picture.width, picture.height, against,
                   other.width, other.height);
      return 1;
    }
  }
  const uint32_t backdrop = against ? 0 : most_common_colour(picture);
  for (int a = first + 1; a + 3 < argc; a += 4) {
    const long x0 = std::strtol(argv[a], nullptr, 10), y0 = std::strtol(argv[a + 1], nullptr, 10);
    const long w = std::strtol(argv[a + 2], nullptr, 10), h = std::strtol(argv[a + 3], nullptr, 10);
    size_t ink = 0;
    for (long y = y0; y < y0 + h; ++y)
      for (long x = x0; x < x0 + w; ++x) {
        if (x < 0 || y < 0 || x >= long(picture.width) || y >= long(picture.height)) continue;
        const size_t at = size_t(y) * picture.width + size_t(x);
        if (greens ? green(picture.pixels[at]) : differs(picture.pixels[at], against ? other.pixels[at] : backdrop))
          ++ink;
      }
    std::printf("%zu\n", ink);
  }
  return 0;
}
