// Builds ZIP archives in memory for the unpacker's tests and benchmark,
// including broken ones: every field can be set to a lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tb::test {

struct ZipEntrySpec {
  std::string name;
  std::string data;
  uint16_t method = 8;  // 0 stored, 8 deflate
  uint16_t flags = 0;
  uint32_t unix_mode = 0100644;
  // Lies written into the central directory instead of the true values.
  std::optional<uint32_t> crc;
  std::optional<uint32_t> compressed_size;
  std::optional<uint32_t> uncompressed_size;
  std::optional<std::string> raw_compressed;  // bytes stored as the entry's data
  uint8_t made_by_system = 3;  // 3 Unix (the mode is written), 0 MS-DOS (no mode)
};

struct ZipSpec {
  std::vector<ZipEntrySpec> entries;
  std::string comment;
  std::optional<uint16_t> entry_count;  // a lie in the end record
};

std::vector<uint8_t> BuildZip(const ZipSpec& spec);
std::string RawDeflate(const std::string& data, int level = 6);
uint32_t Crc32Of(const std::string& data);

}  // namespace tb::test
