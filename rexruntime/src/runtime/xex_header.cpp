/*
 * Reads the entry point, sizes, load address and data format from a XEX2 executable's big-endian
 * header, without reading the image data itself. The parser checks the fixed header, walks the
 * table of key and value pairs, then reads the security info. The byte readers do no bounds
 * checks, so each read follows a range check that covers it. A failed check returns with an error
 * text; the gathered info enters the result only at the very end.
 */
#include "rex/xex.h"

#include <fmt/format.h>

namespace rex {
namespace {

// Optional header keys; the low byte tells how the value is stored.
constexpr uint32_t kKeyFileFormat = 0x000003FF;
constexpr uint32_t kKeyEntryPoint = 0x00010100;
constexpr uint32_t kKeyImageBase = 0x00010201;
constexpr uint32_t kKeyStackSize = 0x00020200;
constexpr uint32_t kKeyExecutionInfo = 0x00040006;

constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kLoadAddressOffset = 0x110;  // in the security info

uint32_t be32(std::span<const uint8_t> f, size_t at) {
  return (uint32_t(f[at]) << 24) | (uint32_t(f[at + 1]) << 16) | (uint32_t(f[at + 2]) << 8) | f[at + 3];
}
uint16_t be16(std::span<const uint8_t> f, size_t at) { return uint16_t((f[at] << 8) | f[at + 1]); }
// The 64-bit sum cannot wrap for the 32-bit offsets passed in: offset 0xFFFFFFFF plus 24 gives
// 0x100000017, not 0x17.
bool fits(std::span<const uint8_t> f, uint64_t at, uint64_t size) { return at + size <= f.size(); }

}  // namespace

XexParseResult ParseXexHeader(std::span<const uint8_t> f) {
  XexParseResult result;
  if (!fits(f, 0, kHeaderSize) || f[0] != 'X' || f[1] != 'E' || f[2] != 'X' || f[3] != '2') {
    result.error = "not a console executable (no XEX2 signature)";
    return result;
  }
  XexInfo info;
  info.module_flags = be32(f, 4);
  info.data_offset = be32(f, 8);
  uint32_t security_offset = be32(f, 16);
  uint32_t header_count = be32(f, 20);
  if (!fits(f, kHeaderSize, uint64_t(header_count) * 8)) {
    result.error = fmt::format("the header table of {} entries runs past the file", header_count);
    return result;
  }
  bool have_format = false;
  // Kept optional so that a stated base of 0 still counts as present.
  std::optional<uint32_t> image_base;
  for (uint32_t i = 0; i < header_count; ++i) {
    // Entry 2 has its key at 24 + 2 * 8 = 40 and its value at 44.
    size_t at = kHeaderSize + size_t(i) * 8;
    uint32_t key = be32(f, at);
    uint32_t value = be32(f, at + 4);
    switch (key) {
      case kKeyEntryPoint: info.entry_point = value; break;
      case kKeyImageBase: image_base = value; break;
      case kKeyStackSize: info.stack_size = value; break;
      case kKeyExecutionInfo:
        // Here the value is a file offset, unlike the entry point's, which is the number itself.
        if (!fits(f, value, 24)) {
          result.error = "the execution info lies outside the file";
          return result;
        }
        info.title_id = be32(f, value + 12);
        break;
      case kKeyFileFormat:
        if (!fits(f, value, 8)) {
          result.error = "the file format info lies outside the file";
          return result;
        }
        info.encryption = be16(f, value + 4);
        info.compression = be16(f, value + 6);
        have_format = true;
        break;
      default: break;
    }
  }
  if (!have_format) {
    result.error = "the header has no file format info";
    return result;
  }
  if (!fits(f, security_offset, kLoadAddressOffset + 4)) {
    result.error = "the security info lies outside the file";
    return result;
  }
  info.image_size = be32(f, security_offset + 4);
  info.load_address = image_base ? *image_base : be32(f, security_offset + kLoadAddressOffset);
  // An offset equal to the file size passes, which leaves zero bytes of image data.
  if (info.data_offset < kHeaderSize || info.data_offset > f.size()) {
    result.error = fmt::format("the image data offset {:#x} lies outside the file", info.data_offset);
    return result;
  }
  result.info = info;
  return result;
}

}  // namespace rex
