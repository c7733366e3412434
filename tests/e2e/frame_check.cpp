// Counts the ink of a captured frame: the pixels of each given rectangle
// whose colour differs from the frame's most common colour (its backdrop)
// by more than a quarter of the range in some channel. With --against, the
// pixels that differ that much from the other picture's pixel at the same
// place instead (both pictures of one size). Prints one count per
// rectangle, in order; exits 1 when a file cannot be read or the sizes
// differ. With --green, the pixels whose green exceeds both red and blue by
// more than a quarter of the range (the in-game menu's colours; the
// synthetic stage's floor and walls have none). With --contrast, each
// rectangle's contrast ratio between its backdrop and its ink (the most
// common colour of the pixels off the backdrop), times 100, as readers of a
// text see it: (L1 + 0.05) / (L2 + 0.05) of the two colours' relative
// luminances; 100 when the rectangle has no ink. With --near r,g,b, the
// pixels within 24 of that colour in every channel.
//   tb-frame-check [--against <other png> | --green | --contrast | --near r,g,b] <png> <x> <y> <width> <height> [...]
#include <png.h>

#include <algorithm>
#include <cmath>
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

bool near(uint32_t c, uint32_t colour) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((c >> shift) & 0xFF) - int((colour >> shift) & 0xFF);
    if (d > 24 || d < -24) return false;
  }
  return true;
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

uint32_t most_common(const std::map<uint32_t, size_t>& counts) {
  uint32_t colour = 0;
  size_t most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, colour = c;
  return colour;
}

uint32_t most_common_colour(const Picture& p) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t c : p.pixels) ++counts[c & 0xFFFFFF];
  return most_common(counts);
}

// Relative luminance of an sRGB colour (red in the low byte).
double luminance(uint32_t c) {
  const auto linear = [](uint32_t v) {
    const double x = double(v & 0xFF) / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c) + 0.7152 * linear(c >> 8) + 0.0722 * linear(c >> 16);
}

// The rectangle's backdrop and ink contrast, times 100.
long contrast(const Picture& p, long x0, long y0, long w, long h) {
  std::map<uint32_t, size_t> all, ink;
  std::vector<uint32_t> inside;
  for (long y = std::max(0L, y0); y < y0 + h && y < long(p.height); ++y)
    for (long x = std::max(0L, x0); x < x0 + w && x < long(p.width); ++x) {
      const uint32_t c = p.pixels[size_t(y) * p.width + size_t(x)] & 0xFFFFFF;
      inside.push_back(c);
      ++all[c];
    }
  const uint32_t backdrop = most_common(all);
  for (uint32_t c : inside)
    if (differs(c, backdrop)) ++ink[c];
  if (ink.empty()) return 100;
  const double a = luminance(backdrop), b = luminance(most_common(ink));
  return std::lround(100 * (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* against = nullptr;
  bool greens = false, contrasts = false, nearby = false;
  uint32_t colour = 0;
  if (argc > 2 && std::strcmp(argv[1], "--near") == 0) {
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(argv[2], "%u,%u,%u", &r, &g, &b) != 3 || r > 255 || g > 255 || b > 255) {
      std::fprintf(stderr, "--near takes a colour as r,g,b: %s\n", argv[2]);
      return 2;
    }
    colour = r | g << 8 | b << 16;
    nearby = true;
    first = 3;
  } else if (argc > 2 && std::strcmp(argv[1], "--against") == 0) {
    against = argv[2];
    first = 3;
  } else if (argc > 1 && std::strcmp(argv[1], "--green") == 0) {
    greens = true;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--contrast") == 0) {
    contrasts = true;
    first = 2;
  }
  if (argc < first + 5 || (argc - first - 1) % 4 != 0) {
    std::fprintf(stderr,
                 "usage: %s [--against <png> | --green | --contrast | --near r,g,b] <png> <x> <y> <width> <height> ...\n",
                 argv[0]);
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
    if (contrasts) {
      std::printf("%ld\n", contrast(picture, x0, y0, w, h));
      continue;
    }
    size_t ink = 0;
    for (long y = y0; y < y0 + h; ++y)
      for (long x = x0; x < x0 + w; ++x) {
        if (x < 0 || y < 0 || x >= long(picture.width) || y >= long(picture.height)) continue;
        const size_t at = size_t(y) * picture.width + size_t(x);
        const bool counted = nearby   ? near(picture.pixels[at], colour)
                             : greens ? green(picture.pixels[at])
                                      : differs(picture.pixels[at], against ? other.pixels[at] : backdrop);
        if (counted) ++ink;
      }
    std::printf("%zu\n", ink);
  }
  return 0;
}
