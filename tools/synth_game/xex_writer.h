#pragma once
// The console executable container the runtime's loader reads, written
// unencrypted and uncompressed: header, security info, the image at its load
// address, an entry point and a title id.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tb {

struct XexSpec {
  uint32_t load_address = 0x82000000;
  uint32_t entry_point = 0x82410DDC;
  uint32_t title_id = 0x54425138;
  uint16_t encryption = 0;
  uint16_t compression = 0;
  std::vector<uint8_t> image = std::vector<uint8_t>(0x2000, 0);
};

std::vector<uint8_t> BuildXex(const XexSpec& spec);
// False when the file cannot be written.
bool WriteXex(const std::filesystem::path& path, const XexSpec& spec);

}  // namespace tb
