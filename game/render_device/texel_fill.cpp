// One solid colour over a rectangle of texture memory, in the memory form
// of the texture's format.
#include <array>
#include <vector>

#include "render_device/render_device.h"

namespace {

using namespace tb;

// The red, green and blue bytes of an entry are read at +4, +5 and +6.
constexpr uint32_t kFillColours = 0x82F04630;  // 9 entries of 8 bytes

struct Rgb {
  uint8_t r, g, b;
};

// High byte first, with green split across the two: (0xFF, 0x80, 0) gives 0xFC, 0x00.
std::array<uint8_t, 2> pair_565(Rgb c) {
  return {uint8_t((c.r & 0xF8) | (c.g >> 5)), uint8_t(((c.g >> 2) << 5) | (c.b >> 3))};
}
// Six bits of red, five of green, five of blue; the top two green bits end the first byte.
std::array<uint8_t, 2> pair_655(Rgb c) {
  return {uint8_t((c.r & 0xFC) | (c.g >> 6)), uint8_t(((c.g >> 3) << 5) | (c.b >> 3))};
}
// The top bit is set by the 0x80. The shift right by one drops bit 0, so the lowest red bit that
// 0xF9 lets through has no effect.
std::array<uint8_t, 2> pair_1555(Rgb c) {
  return {uint8_t(0x80 + (((c.r & 0xF9) | (c.g >> 5)) >> 1)), uint8_t(((c.g >> 3) << 5) | (c.b >> 3))};
}
// One bit per channel under a set top bit, blue highest and red lowest, and the nibble is then
// doubled: pure red gives 9, so 0x99.
uint8_t nibble_byte(Rgb c) {
  const uint8_t n = uint8_t(8 | ((c.b >> 7) << 2) | ((c.g >> 7) << 1) | (c.r >> 7));
  return uint8_t(n * 0x11);
}

// The bytes of one unit of the format, or none for a format not filled.
std::vector<uint8_t> unit_bytes(uint32_t format, Rgb c) {
  switch (format) {
    case 0x1A200086: case 0x1A200186: case 0x2A200086: case 0x2A200186:
      return {0xFF, c.b, c.g, c.r};
    case 0x18280086: case 0x18280186: case 0x28280086: case 0x28280186:
      return {0xFF, c.r, c.g, c.b};
    case 0x28280044: case 0x28280144: {
      const auto p = pair_565(c);
      return {p[0], p[1]};
    }
    case 0x28280045: case 0x28280145: {
      const auto p = pair_655(c);
      return {p[0], p[1]};
    }
    case 0x18280043: case 0x18280143: case 0x28280043: case 0x28280143: {
      const auto p = pair_1555(c);
      return {p[0], p[1]};
    }
    case 0x1828004F: case 0x1828014F: case 0x2828004F: case 0x2828014F:
      // The colour is not used here; every level of such a format gets the same two bytes.
      return {0xFF, 0x06};
    case 0x1A200152: {
      const auto p = pair_565(c);
      return {p[0], p[1], 0, 0, 0, 0, 0, 0};
    }
    case 0x1A200153: {
      const auto p = pair_565(c);
      return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, p[0], p[1], 0, 0, 0, 0, 0, 0};
    }
    case 0x1A200154: {
      const auto p = pair_565(c);
      return {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, p[0], p[1], 0, 0, 0, 0, 0, 0};
    }
    case 0x1A20007D: case 0x1A20017D:
      return std::vector<uint8_t>(8, nibble_byte(c));
    default:
      return {};
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FillTexelsSolid, uint32_t destination, uint32_t format, int32_t units, int32_t rows,
                         uint32_t pitch, uint32_t arg6) {
  // The index is not checked, so callers keep it within 0 to 8.
  const uint32_t entry = kFillColours + 8 * arg6;
  const Rgb colour{Load8(base, entry + 4), Load8(base, entry + 5), Load8(base, entry + 6)};
  const std::vector<uint8_t> unit = unit_bytes(format, colour);
  // A format without a unit is left unfilled, with no error.
  if (unit.empty() || units <= 0 || rows <= 0) return;
  // The row is built once and written at each pitch step. Bytes between the row's end and the next
  // pitch are not touched.
  std::vector<uint8_t> row;
  row.reserve(unit.size() * static_cast<size_t>(units));
  for (int32_t i = 0; i < units; ++i) row.insert(row.end(), unit.begin(), unit.end());
  for (int32_t y = 0; y < rows; ++y)
    rex::WriteBytes(base, destination + static_cast<uint32_t>(y) * pitch, row.data(), row.size());
}
