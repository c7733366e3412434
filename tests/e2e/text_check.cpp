// Reads the texts of a captured frame back with Tesseract and checks what a
// screen must show. Each check is one argument, "kind@x,y,w,h" or
// "kind@x,y,w,h=A|B|...", in the picture's pixels:
//   read      every one of A, B, ... is read in the rectangle (case and
//             spacing forgiven: a name matches when the words read, run
//             together, hold it from the start of one word to the end of
//             another);
//   turned    the same for a text drawn turned a quarter clockwise (a
//             prompt up a screen's side), read with the picture turned back;
//   rows      the rectangle's text lines lie apart: no two lines that share
//             columns share a band of ink rows (a blank pixel row between
//             them); with names, each is read on a line of its own, top to
//             bottom;
//   pointer   exactly one of the menus' pointer rings is in the picture (a
//             round ring of near-white pixels around a hole), its middle in
//             the rectangle; with a name, in the band of the text line that
//             holds it (the line and half the gaps to its neighbours: the
//             mouse leaves the pointer anywhere on a row).
// Ink is what differs from the rectangle's most common colour by more than a
// quarter of the range in some channel, as tb-frame-check counts it; OCR
// reads it black on white; a read that fails is read again with the ink
// taken as the text's one colour alone (its most common ink), for a text
// drawn over more than one backdrop (the HUD's count over a door). Names of
// digits alone are read with digits alone. Prints what it read and each check's verdict;
// exits 0 when every check passes, 1 when one fails, 2 on a bad argument or
// a picture or language data it cannot read.
//   tb-text-check <png> <check> [...]
#include <leptonica/allheaders.h>
#include <png.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // red in the low byte
  std::vector<uint8_t> hidden;   // pixels no text is read from (the pointer's)
  uint32_t drawn_rows = 0;       // the rows its texts were sized for, when not its height
  uint32_t at(long x, long y) const { return pixels[size_t(y) * width + size_t(x)]; }
  bool shown(long x, long y) const { return hidden.empty() || !hidden[size_t(y) * width + size_t(x)]; }
  long rows() const { return long(drawn_rows != 0 ? drawn_rows : height); }
};

// The picture turned a quarter counter-clockwise, so a text drawn turned a
// quarter clockwise reads across; its texts keep the sizes they have.
Picture turned_back(const Picture& p) {
  Picture t;
  t.width = p.height;
  t.height = p.width;
  t.drawn_rows = uint32_t(p.rows());
  t.pixels.resize(p.pixels.size());
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x) t.pixels[size_t(y) * t.width + x] = p.pixels[size_t(x) * p.width + (p.width - 1 - y)];
  return t;
}

bool read_picture(const char* file, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file)) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(size_t(image.width) * image.height, 0);
  return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

struct Rect {
  long x = 0, y = 0, w = 0, h = 0;
};

Rect clipped(const Picture& p, Rect r) {
  const long x1 = std::min(r.x + r.w, long(p.width)), y1 = std::min(r.y + r.h, long(p.height));
  r.x = std::max(0L, r.x);
  r.y = std::max(0L, r.y);
  r.w = std::max(0L, x1 - r.x);
  r.h = std::max(0L, y1 - r.y);
  return r;
}

bool differs(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > 64 || d < -64) return true;
  }
  return false;
}

// Per pixel, whether it lies in a flat area of colour (a bar, a box, a
// wall) at least 2k+1 pixels across: it is in a window of that size whose
// pixels stay within 24 of each other in every channel. A text's strokes
// are thinner.
std::vector<uint8_t> flat_areas(const Picture& p, const Rect& r, long k) {
  const size_t n = size_t(r.w) * size_t(r.h);
  std::vector<uint8_t> flat_middle(n, 1);
  std::vector<uint8_t> lo(n), hi(n), lo2(n), hi2(n);
  for (int shift = 0; shift < 24; shift += 8) {
    for (long y = 0; y < r.h; ++y)
      for (long x = 0; x < r.w; ++x) {
        uint8_t a = 255, b = 0;
        for (long dx = std::max(0L, x - k); dx <= std::min(r.w - 1, x + k); ++dx) {
          const uint8_t v = uint8_t(p.at(r.x + dx, r.y + y) >> shift);
          a = std::min(a, v), b = std::max(b, v);
        }
        lo[size_t(y * r.w + x)] = a, hi[size_t(y * r.w + x)] = b;
      }
    for (long y = 0; y < r.h; ++y)
      for (long x = 0; x < r.w; ++x) {
        uint8_t a = 255, b = 0;
        for (long dy = std::max(0L, y - k); dy <= std::min(r.h - 1, y + k); ++dy)
          a = std::min(a, lo[size_t(dy * r.w + x)]), b = std::max(b, hi[size_t(dy * r.w + x)]);
        if (b - a > 24) flat_middle[size_t(y * r.w + x)] = 0;
      }
  }
  // Each flat window's middle marks its whole window.
  std::vector<uint8_t> across(n, 0), flat(n, 0);
  for (long y = 0; y < r.h; ++y)
    for (long x = 0; x < r.w; ++x)
      for (long dx = std::max(0L, x - k); dx <= std::min(r.w - 1, x + k) && !across[size_t(y * r.w + x)]; ++dx)
        across[size_t(y * r.w + x)] = flat_middle[size_t(y * r.w + dx)];
  for (long y = 0; y < r.h; ++y)
    for (long x = 0; x < r.w; ++x)
      for (long dy = std::max(0L, y - k); dy <= std::min(r.h - 1, y + k) && !flat[size_t(y * r.w + x)]; ++dy)
        flat[size_t(y * r.w + x)] = across[size_t(dy * r.w + x)];
  return flat;
}

// The rectangle's ink, one byte a pixel (1: ink), row by row: what differs
// from its most common colour, less the flat areas (a highlight's bar, a
// message's box, a model behind the text).
uint32_t backdrop_of(const Picture& p, const Rect& r) {
  std::map<uint32_t, size_t> counts;
  for (long y = r.y; y < r.y + r.h; ++y)
    for (long x = r.x; x < r.x + r.w; ++x) ++counts[p.at(x, y) & 0xFFFFFF];
  uint32_t backdrop = 0;
  size_t most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, backdrop = c;
  return backdrop;
}

std::vector<uint8_t> ink_of(const Picture& p, const Rect& r, bool one_colour = false) {
  const uint32_t backdrop = backdrop_of(p, r);
  // The screens' strokes are some 6 pixels wide on a 720-row picture.
  const std::vector<uint8_t> flat = flat_areas(p, r, std::max(3L, p.rows() / 90));
  std::vector<uint8_t> ink(size_t(r.w) * size_t(r.h), 0);
  for (long y = 0; y < r.h; ++y)
    for (long x = 0; x < r.w; ++x)
      ink[size_t(y * r.w + x)] =
          p.shown(r.x + x, r.y + y) && !flat[size_t(y * r.w + x)] && differs(p.at(r.x + x, r.y + y), backdrop) ? 1 : 0;
  if (one_colour) {
    std::map<uint32_t, size_t> counts;
    for (long y = 0; y < r.h; ++y)
      for (long x = 0; x < r.w; ++x)
        if (ink[size_t(y * r.w + x)]) ++counts[p.at(r.x + x, r.y + y) & 0xFFFFFF];
    uint32_t text = 0;
    size_t most = 0;
    for (const auto& [c, n] : counts)
      if (n > most) most = n, text = c;
    for (long y = 0; y < r.h; ++y)
      for (long x = 0; x < r.w; ++x)
        if (differs(p.at(r.x + x, r.y + y), text)) ink[size_t(y * r.w + x)] = 0;
  }
  // Runs of ink longer than a tenth of the picture's height are rules (a
  // box's rim, a page's edge), not letters, which are a fifteenth at most.
  const long longest = p.rows() / 10;
  std::vector<uint8_t> rule(ink.size(), 0);
  for (int across = 0; across < 2; ++across) {
    const long lines = across ? r.h : r.w, length = across ? r.w : r.h;
    for (long l = 0; l < lines; ++l)
      for (long start = 0; start < length;) {
        const auto at = [&](long i) { return size_t(across ? l * r.w + i : i * r.w + l); };
        long end = start;
        while (end < length && ink[at(end)]) ++end;
        if (end - start > longest)
          for (long i = start; i < end; ++i) rule[at(i)] = 1;
        start = end + 1;
      }
  }
  for (size_t i = 0; i < ink.size(); ++i)
    if (rule[i]) ink[i] = 0;
  return ink;
}

struct Line {
  Rect box;  // in the picture's pixels
  std::string text;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The bands of rows holding ink: [first, last] row pairs, from the
// rectangle's top.
std::vector<std::pair<long, long>> bands_of(const std::vector<uint8_t>& ink, long w, long h) {
  std::vector<std::pair<long, long>> bands;
  bool in_band = false;
  for (long y = 0; y < h; ++y) {
    bool any = false;
    for (long x = 0; x < w && !any; ++x) any = ink[size_t(y * w + x)] != 0;
    if (any && !in_band) bands.push_back({y, y});
    if (any) bands.back().second = y;
    in_band = any;
  }
  return bands;
}

// The middle height of the ink's letters at least 5 pixels high (0 without
// any). A block letter's squares meet only at their corners, which the
// drawing leaves a pixel or two apart on a 720-row picture: each piece is
// grown by `join` pixels to meet its letter's others (the gaps between
// letters are wider).
long middle_height(const std::vector<uint8_t>& thin, long w, long h, long join) {
  std::vector<uint8_t> ink(thin.size(), 0);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      if (thin[size_t(y * w + x)])
        for (long dy = std::max(0L, y - join); dy <= std::min(h - 1, y + join); ++dy)
          for (long dx = std::max(0L, x - join); dx <= std::min(w - 1, x + join); ++dx) ink[size_t(dy * w + dx)] = 1;
  std::vector<uint8_t> seen(ink.size(), 0);
  std::vector<long> heights;
  std::vector<std::pair<long, long>> stack;
  for (long sy = 0; sy < h; ++sy)
    for (long sx = 0; sx < w; ++sx) {
      if (!ink[size_t(sy * w + sx)] || seen[size_t(sy * w + sx)]) continue;
      long y0 = sy, y1 = sy;
      stack.assign(1, {sx, sy});
      seen[size_t(sy * w + sx)] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        y0 = std::min(y0, y), y1 = std::max(y1, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
          const long nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink[size_t(ny * w + nx)] || seen[size_t(ny * w + nx)]) continue;
          seen[size_t(ny * w + nx)] = 1;
          stack.push_back({nx, ny});
        }
      }
      if (y1 - y0 + 1 - 2 * join >= 5) heights.push_back(y1 - y0 + 1 - 2 * join);
    }
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

// The ink shrunk by `scale` (at most 1), each pixel the share of ink it
// covers.
std::vector<double> shrunk(const std::vector<uint8_t>& ink, long w, long h, double scale, long& ow, long& oh) {
  const double f = 1.0 / scale;
  ow = long(double(w) * scale), oh = long(double(h) * scale);
  // The share of source pixel i in the output pixel from a to b.
  const auto overlap = [](double a, double b, long i) { return std::min(b, double(i + 1)) - std::max(a, double(i)); };
  std::vector<double> across(size_t(ow) * size_t(h), 0.0), out(size_t(ow) * size_t(oh), 0.0);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < ow; ++x) {
      const double a = double(x) * f, b = a + f;
      double sum = 0;
      for (long i = long(a); double(i) < b && i < w; ++i) sum += ink[size_t(y * w + i)] * overlap(a, b, i);
      across[size_t(y * ow + x)] = sum / f;
    }
  for (long y = 0; y < oh; ++y)
    for (long x = 0; x < ow; ++x) {
      const double a = double(y) * f, b = a + f;
      double sum = 0;
      for (long i = long(a); double(i) < b && i < h; ++i) sum += across[size_t(i * ow + x)] * overlap(a, b, i);
      out[size_t(y * ow + x)] = sum / f;
    }
  return out;
}

// One pass of a 3 x 3 box blur (outside counts as no ink).
std::vector<double> blurred(const std::vector<double>& in, long w, long h) {
  std::vector<double> out(in.size(), 0.0);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      double sum = 0;
      for (long dy = std::max(0L, y - 1); dy <= std::min(h - 1, y + 1); ++dy)
        for (long dx = std::max(0L, x - 1); dx <= std::min(w - 1, x + 1); ++dx) sum += in[size_t(dy * w + dx)];
      out[size_t(y * w + x)] = sum / 9;
    }
  return out;
}

// The text lines OCR reads in the rectangle, top to bottom as it orders them.
class Reader {
 public:
  bool Start() {
    // Without the word lists a screen's names are read as drawn, not as the
    // nearest English word.
    const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"}, values = {"0", "0"};
    return api_.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) == 0;
  }
  ~Reader() { api_.End(); }

  std::vector<Line> Read(const Picture& p, const Rect& r, bool one_colour, bool digits) {
    const std::vector<uint8_t> ink = ink_of(p, r, one_colour);
    // The screens' block letters read best some 15 pixels high, their
    // squares run together: the ink is shrunk to that height by its
    // letters' middle height and smoothed.
    const long letters = middle_height(ink, r.w, r.h, std::max(1L, std::lround(double(p.rows()) / 360.0)));
    const double scale = letters > 0 ? std::min(1.0, 15.0 / double(letters)) : 1.0;
    long sw = 0, sh = 0;
    std::vector<double> small = shrunk(ink, r.w, r.h, scale, sw, sh);
    if (scale <= 1 / 1.5)
      for (int pass = 0; pass < 2; ++pass) small = blurred(small, sw, sh);
    // Black on white, with a margin.
    constexpr long kMargin = 16;
    const long w = sw + 2 * kMargin, h = sh + 2 * kMargin;
    std::vector<uint8_t> grey(size_t(w) * size_t(h), 255);
    for (long y = 0; y < sh; ++y)
      for (long x = 0; x < sw; ++x)
        grey[size_t((y + kMargin) * w + x + kMargin)] =
            static_cast<uint8_t>(std::lround(255 - 255 * std::min(1.0, small[size_t(y * sw + x)])));
    api_.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // A count's lone digits read as letters otherwise (an 8 as "se").
    api_.SetVariable("tessedit_char_whitelist", digits ? "0123456789" : "");
    api_.SetImage(grey.data(), int(w), int(h), 1, int(w));
    api_.SetSourceResolution(300);
    std::vector<Line> lines;
    if (api_.Recognize(nullptr) != 0) return lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (!it) return lines;
    constexpr auto kLevel = tesseract::RIL_TEXTLINE;
    const double f = 1.0 / scale;
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(kLevel));
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (!text || !it->BoundingBox(kLevel, &x0, &y0, &x1, &y1)) continue;
      std::string s(text.get());
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
      if (s.empty()) continue;
      lines.push_back({{r.x + std::lround((x0 - kMargin) * f), r.y + std::lround((y0 - kMargin) * f),
                        std::lround((x1 - x0) * f), std::lround((y1 - y0) * f)},
                       s});
    } while (it->Next(kLevel));
    api_.Clear();
    return lines;
  }

 private:
  tesseract::TessBaseAPI api_;
};

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(upper(word));
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Letters and digits only: the block letters' marks (a comma, a stop, a
// colon) are too small to tell apart, and so are a 1 and an I, a 0 and an O.
std::string letters_of(const std::string& s) {
  std::string out;
  for (char c : upper(s))
    if (std::isalnum(static_cast<unsigned char>(c))) out += c == '1' ? 'I' : c == '0' ? 'O' : c;
  return out;
}

// Whether the words, run together from the start of one to the end of
// another, spell the name (its own spaces and marks dropped, case forgiven).
bool holds(const std::vector<std::string>& words, const std::string& name) {
  const std::string wanted = letters_of(name);
  if (wanted.empty()) return true;
  for (size_t first = 0; first < words.size(); ++first) {
    std::string run;
    for (size_t last = first; last < words.size() && run.size() < wanted.size(); ++last) {
      run += letters_of(words[last]);
      if (run == wanted) return true;
    }
  }
  return false;
}

bool holds(const Line& line, const std::string& name) { return holds(words_of(line.text), name); }

std::vector<std::string> split_names(const std::string& s) {
  std::vector<std::string> names;
  if (s.empty()) return names;
  size_t from = 0;
  for (size_t bar; (bar = s.find('|', from)) != std::string::npos; from = bar + 1) names.push_back(s.substr(from, bar - from));
  names.push_back(s.substr(from));
  return names;
}

// The bands of rows holding ink in the rectangle, in the picture's rows.
std::vector<std::pair<long, long>> ink_bands(const Picture& p, const Rect& r) {
  auto bands = bands_of(ink_of(p, r), r.w, r.h);
  for (auto& [first, last] : bands) first += r.y, last += r.y;
  return bands;
}

long band_of(const std::vector<std::pair<long, long>>& bands, long y) {
  for (size_t i = 0; i < bands.size(); ++i)
    if (y >= bands[i].first && y <= bands[i].second) return long(i);
  return -1;
}

// Connected near-white pixels: the menus' pointer is a white ring (and a
// dot inside it) in a dark rim, drawn nearly opaque over the screen.
struct Blob {
  std::vector<std::pair<long, long>> pixels;
  long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Blob> white_blobs(const Picture& p) {
  const auto white = [&](long x, long y) {
    const uint32_t c = p.at(x, y);
    return (c & 0xFF) >= 215 && ((c >> 8) & 0xFF) >= 215 && ((c >> 16) & 0xFF) >= 215;
  };
  const long w = p.width, h = p.height;
  std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
  std::vector<Blob> blobs;
  std::vector<std::pair<long, long>> stack;
  for (long sy = 0; sy < h; ++sy)
    for (long sx = 0; sx < w; ++sx) {
      if (seen[size_t(sy * w + sx)] || !white(sx, sy)) continue;
      Blob b;
      b.x0 = b.x1 = sx, b.y0 = b.y1 = sy;
      stack.assign(1, {sx, sy});
      seen[size_t(sy * w + sx)] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        b.pixels.push_back({x, y});
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const long nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny * w + nx)] || !white(nx, ny)) continue;
          seen[size_t(ny * w + nx)] = 1;
          stack.push_back({nx, ny});
        }
      }
      blobs.push_back(std::move(b));
    }
  return blobs;
}

struct Ring {
  double x = 0, y = 0, rx = 0, ry = 0;  // its middle and outer radii
  double inner = 0;                     // its inner radius, a share of the outer
  size_t pixels = 0;
};

double ring_distance(const Ring& r, double x, double y) { return std::hypot((x - r.x) / r.rx, (y - r.y) / r.ry); }

// A whole ring: a box about square (or as wide as the menus' 4:3 plane
// stretches it on a wider picture), every pixel about one radius from its
// middle, and the middle not its own.
bool whole_ring(const Blob& b, long picture_height, Ring& out) {
  const long bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
  // Some 7% of the picture high; the texts' letters are smaller.
  if (bh * 25 < picture_height || bw * 3 > bh * 5 || bh * 3 > bw * 5) return false;
  Ring r{(b.x0 + b.x1 + 1) / 2.0, (b.y0 + b.y1 + 1) / 2.0, bw / 2.0, bh / 2.0, 1.0, b.pixels.size()};
  // Round: a block letter's corners lie beyond the radius.
  size_t on_rim = 0;
  for (const auto& [x, y] : b.pixels) {
    const double d = ring_distance(r, x + 0.5, y + 0.5);
    if (d >= 0.6 && d <= 1.0) ++on_rim;
    r.inner = std::min(r.inner, d);
  }
  if (on_rim * 10 < b.pixels.size() * 9) return false;
  const long mx = long(r.x), my = long(r.y);
  const bool hollow = std::none_of(b.pixels.begin(), b.pixels.end(),
                                   [&](const auto& px) { return px.first == mx && px.second == my; });
  if (!hollow) return false;
  out = r;
  return true;
}

// Whether the blob is a piece of a ring shaped like `shape` (a copy of the
// pointer cut by the edge of what it is drawn in): most of its pixels lie
// on such a ring around one middle, which the pixels vote for.
bool ring_piece(const Blob& b, const Ring& shape, Ring& out) {
  if (b.pixels.size() * 5 < shape.pixels) return false;
  const double mid = (shape.inner + 1.0) / 2.0;
  std::map<std::pair<long, long>, size_t> votes;
  for (const auto& [x, y] : b.pixels)
    for (int degrees = 0; degrees < 360; degrees += 5) {
      const double a = degrees * 3.14159265358979 / 180.0;
      ++votes[{std::lround((x - mid * shape.rx * std::cos(a)) / 2), std::lround((y - mid * shape.ry * std::sin(a)) / 2)}];
    }
  const auto best = std::max_element(votes.begin(), votes.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  Ring r = shape;
  r.x = best->first.first * 2.0, r.y = best->first.second * 2.0;
  size_t on = 0;
  for (const auto& [x, y] : b.pixels) {
    const double d = ring_distance(r, x + 0.5, y + 0.5);
    if (d >= shape.inner - 0.1 && d <= 1.1) ++on;
  }
  if (on * 100 < b.pixels.size() * 85) return false;
  // A ring's piece bends round its middle: it spans a quarter of the turn
  // at least, where a letter's stroke beside it spans less.
  std::vector<bool> sectors(36, false);
  for (const auto& [x, y] : b.pixels) {
    const double a = std::atan2((y - r.y) / r.ry, (x - r.x) / r.rx);
    sectors[size_t(std::lround((a + 3.14159265358979) / (2 * 3.14159265358979) * 36)) % 36] = true;
  }
  if (std::count(sectors.begin(), sectors.end(), true) < 9) return false;
  out = r;
  return true;
}

struct Pointer {
  std::vector<Ring> rings, pieces;
};

// The pointer's whole rings in the picture, and the pieces of further rings
// of the first one's shape (not its dot, inside it).
Pointer find_pointer(const Picture& p) {
  const std::vector<Blob> blobs = white_blobs(p);
  Pointer found;
  std::vector<bool> whole(blobs.size(), false);
  for (size_t i = 0; i < blobs.size(); ++i) {
    Ring r;
    if (whole_ring(blobs[i], long(p.height), r)) found.rings.push_back(r), whole[i] = true;
  }
  if (found.rings.empty()) return found;
  const Ring& shape = found.rings[0];
  for (size_t i = 0; i < blobs.size(); ++i) {
    const Blob& b = blobs[i];
    const bool inside = std::any_of(found.rings.begin(), found.rings.end(), [&](const Ring& r) {
      return ring_distance(r, b.x0, b.y0) < r.inner && ring_distance(r, b.x1, b.y1) < r.inner;
    });
    Ring piece;
    if (!whole[i] && !inside && ring_piece(b, shape, piece)) found.pieces.push_back(piece);
  }
  return found;
}

struct Check {
  std::string kind;
  Rect rect;
  std::vector<std::string> names;
};

bool parse(const char* arg, Check& out) {
  const std::string s(arg);
  const size_t at = s.find('@');
  if (at == std::string::npos) return false;
  out.kind = s.substr(0, at);
  const size_t eq = s.find('=', at);
  const std::string rect = s.substr(at + 1, eq == std::string::npos ? std::string::npos : eq - at - 1);
  long v[4];
  char tail = 0;
  if (std::sscanf(rect.c_str(), "%ld,%ld,%ld,%ld%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4 || v[2] <= 0 || v[3] <= 0)
    return false;
  out.rect = {v[0], v[1], v[2], v[3]};
  if (eq != std::string::npos) out.names = split_names(s.substr(eq + 1));
  return out.kind == "read" || out.kind == "turned" || out.kind == "rows" || out.kind == "pointer" ||
         out.kind == "highlight";
}

std::string joined(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) s += (s.empty() ? "" : " / ") + l.text;
  return s;
}

void print_lines(const std::vector<Line>& lines) {
  for (const Line& l : lines)
    std::printf("  line at %ld,%ld %ldx%ld: \"%s\"\n", l.box.x, l.box.y, l.box.w, l.box.h, l.text.c_str());
}

bool check_read(const std::vector<Line>& lines, const Check& c) {
  std::vector<std::string> words;
  for (const Line& l : lines)
    for (std::string& w : words_of(l.text)) words.push_back(std::move(w));
  bool passed = true;
  for (const std::string& name : c.names)
    if (!holds(words, name)) {
      std::printf("  FAIL: \"%s\" is not read there\n", name.c_str());
      passed = false;
    }
  return passed;
}

bool check_rows(const Picture& p, const std::vector<Line>& lines, const Check& c) {
  const Rect r = clipped(p, c.rect);
  const auto bands = ink_bands(p, r);
  bool passed = true;
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const Rect &a = lines[i].box, &b = lines[j].box;
      if (a.x + a.w <= b.x || b.x + b.w <= a.x) continue;
      const long band = band_of(bands, a.y + a.h / 2);
      const bool boxes_overlap = a.y < b.y + b.h && b.y < a.y + a.h;
      if (boxes_overlap || (band >= 0 && band == band_of(bands, b.y + b.h / 2))) {
        std::printf("  FAIL: lines \"%s\" (rows %ld..%ld) and \"%s\" (rows %ld..%ld) overlap\n", lines[i].text.c_str(),
                    a.y, a.y + a.h - 1, lines[j].text.c_str(), b.y, b.y + b.h - 1);
        passed = false;
        break;
      }
    }
  size_t from = 0;
  for (const std::string& name : c.names) {
    size_t found = from;
    while (found < lines.size() && !holds(lines[found], name)) ++found;
    if (found == lines.size()) {
      std::printf("  FAIL: no line of its own below the rows before it reads \"%s\"\n", name.c_str());
      passed = false;
      continue;
    }
    from = found + 1;
  }
  return passed;
}

bool check_pointer(const Pointer& pointer, const std::vector<Line>& lines, const Check& c) {
  for (const Ring& r : pointer.rings)
    std::printf("  pointer ring at %ld,%ld, %ldx%ld\n", std::lround(r.x), std::lround(r.y), std::lround(2 * r.rx),
                std::lround(2 * r.ry));
  for (const Ring& r : pointer.pieces)
    std::printf("  a piece of a further ring about %ld,%ld\n", std::lround(r.x), std::lround(r.y));
  if (pointer.rings.size() != 1 || !pointer.pieces.empty()) {
    std::printf("  FAIL: %zu pointer rings and %zu pieces of rings in the picture, not one ring\n", pointer.rings.size(),
                pointer.pieces.size());
    return false;
  }
  const long x = std::lround(pointer.rings[0].x), y = std::lround(pointer.rings[0].y);
  const Rect& r = c.rect;
  if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) {
    std::printf("  FAIL: the pointer is outside %ld,%ld %ldx%ld\n", r.x, r.y, r.w, r.h);
    return false;
  }
  for (const std::string& name : c.names) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return holds(l, name); });
    if (line == lines.end()) {
      std::printf("  FAIL: no line reads \"%s\"\n", name.c_str());
      return false;
    }
    long top = line->box.y, bottom = line->box.y + line->box.h;
    long above = -1, below = -1;  // the gaps to the lines above and below
    for (const Line& l : lines) {
      const long gap_above = line->box.y - (l.box.y + l.box.h), gap_below = l.box.y - bottom;
      if (gap_above >= 0 && (above < 0 || gap_above < above)) above = gap_above;
      if (gap_below >= 0 && (below < 0 || gap_below < below)) below = gap_below;
    }
    if (above < 0) above = below < 0 ? line->box.h : below;
    if (below < 0) below = above;
    top -= above / 2, bottom += below / 2;
    if (y < top || y >= bottom) {
      std::printf("  FAIL: the pointer is not on the row of \"%s\" (rows %ld..%ld)\n", name.c_str(), top, bottom - 1);
      return false;
    }
  }
  return true;
}

// The share of a line's box, in percent, that the highlight's bar covers:
// its pixels that are neither ink nor the rectangle's backdrop (the bar is
// a faint shade of it, by more than 16 in some channel).
long bar_share(const Picture& p, const Rect& list, const Rect& line) {
  const Rect r = clipped(p, list), box = clipped(p, line);
  const uint32_t backdrop = backdrop_of(p, r);
  const std::vector<uint8_t> ink = ink_of(p, r);
  size_t bar = 0, seen = 0;
  for (long y = std::max(box.y, r.y); y < std::min(box.y + box.h, r.y + r.h); ++y)
    for (long x = std::max(box.x, r.x); x < std::min(box.x + box.w, r.x + r.w); ++x) {
      if (ink[size_t((y - r.y) * r.w + (x - r.x))] || !p.shown(x, y)) continue;
      ++seen;
      const uint32_t c = p.at(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((c >> shift) & 0xFF) - int((backdrop >> shift) & 0xFF)) > 16) {
          ++bar;
          break;
        }
    }
  return seen == 0 ? 0 : long(bar * 100 / seen);
}

bool check_highlight(const Picture& p, const std::vector<Line>& lines, const Check& c) {
  bool passed = true, named_found = false;
  for (const Line& l : lines) {
    const long share = bar_share(p, c.rect, l.box);
    const bool named = std::any_of(c.names.begin(), c.names.end(), [&](const std::string& n) { return holds(l, n); });
    const bool lit = share >= 30;
    std::printf("  \"%s\": %ld%% under a bar\n", l.text.c_str(), share);
    named_found = named_found || named;
    if (lit != named) {
      std::printf("  FAIL: \"%s\" is %s\n", l.text.c_str(), lit ? "highlighted, not the chosen row" : "the chosen row, not highlighted");
      passed = false;
    }
  }
  if (!named_found) {
    std::printf("  FAIL: no line reads the chosen row\n");
    passed = false;
  }
  return passed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <png> read|turned|rows|pointer|highlight@x,y,w,h[=A|B|...] ...\n", argv[0]);
    return 2;
  }
  std::vector<Check> checks(size_t(argc - 2));
  for (int a = 2; a < argc; ++a)
    if (!parse(argv[a], checks[size_t(a - 2)])) {
      std::fprintf(stderr, "not a check (read|turned|rows|pointer|highlight@x,y,w,h[=A|B|...]): %s\n", argv[a]);
      return 2;
    }
  Picture picture;
  if (!read_picture(argv[1], picture)) {
    std::fprintf(stderr, "%s cannot be read\n", argv[1]);
    return 2;
  }
  Reader reader;
  if (!reader.Start()) {
    std::fprintf(stderr, "Tesseract's English data cannot be loaded (scripts/deps.sh installs it)\n");
    return 2;
  }
  // The pointer is not text: it is left out of what OCR reads.
  const Pointer pointer = find_pointer(picture);
  picture.hidden.assign(picture.pixels.size(), 0);
  for (const auto* rings : {&pointer.rings, &pointer.pieces})
    for (const Ring& ring : *rings)
      for (long y = std::max(0L, long(ring.y - 1.3 * ring.ry)); y <= std::min(long(picture.height) - 1, long(ring.y + 1.3 * ring.ry)); ++y)
        for (long x = std::max(0L, long(ring.x - 1.3 * ring.rx)); x <= std::min(long(picture.width) - 1, long(ring.x + 1.3 * ring.rx)); ++x)
          if (ring_distance(ring, x, y) <= 1.2) picture.hidden[size_t(y) * picture.width + size_t(x)] = 1;
  bool passed = true;
  Picture turned;
  for (const Check& c : checks) {
    if (c.kind == "turned") {
      if (turned.pixels.empty()) turned = turned_back(picture);
      // The rectangle as the turned picture has it.
      const Rect tr = clipped(turned, {c.rect.y, long(picture.width) - c.rect.x - c.rect.w, c.rect.h, c.rect.w});
      const std::vector<Line> lines = tr.w > 0 && tr.h > 0 ? reader.Read(turned, tr, false, false) : std::vector<Line>{};
      std::printf("turned at %ld,%ld %ldx%ld read \"%s\"\n", c.rect.x, c.rect.y, c.rect.w, c.rect.h, joined(lines).c_str());
      const bool ok = check_read(lines, c);
      std::printf("  %s\n", ok ? "pass" : "failed");
      passed = passed && ok;
      continue;
    }
    const Rect r = clipped(picture, c.rect);
    const bool digits = !c.names.empty() && std::all_of(c.names.begin(), c.names.end(), [](const std::string& n) {
      return n.find_first_not_of("0123456789 ") == std::string::npos;
    });
    const auto read = [&](bool one_colour) {
      std::vector<Line> lines = r.w > 0 && r.h > 0 ? reader.Read(picture, r, one_colour, digits) : std::vector<Line>{};
      std::printf("%s at %ld,%ld %ldx%ld%s read \"%s\"\n", c.kind.c_str(), c.rect.x, c.rect.y, c.rect.w, c.rect.h,
                  one_colour ? " in the text's colour" : "", joined(lines).c_str());
      print_lines(lines);
      return lines;
    };
    const std::vector<Line> lines = read(false);
    bool ok = true;
    if (c.kind == "read") {
      ok = check_read(lines, c);
      if (!ok) ok = check_read(read(true), c);
    }
    if (c.kind == "rows") ok = check_rows(picture, lines, c);
    if (c.kind == "pointer") ok = check_pointer(pointer, lines, c);
    if (c.kind == "highlight") ok = check_highlight(picture, lines, c);
    std::printf("  %s\n", ok ? "pass" : "failed");
    passed = passed && ok;
  }
  return passed ? 0 : 1;
}
