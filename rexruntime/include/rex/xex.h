#pragma once
// The console executable's header: what the loader needs of it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rex {

struct XexInfo {
  uint32_t module_flags = 0;
  uint32_t data_offset = 0;   // where the image's bytes start in the file
  uint32_t load_address = 0;  // the image base
  uint32_t image_size = 0;
  uint32_t entry_point = 0;
  uint32_t stack_size = 0;    // 0: the default
  uint32_t title_id = 0;
  uint16_t encryption = 0;    // 0: none
  uint16_t compression = 0;   // 0: none, 1: basic (zero runs), 2: normal
};

struct XexParseResult {
  std::optional<XexInfo> info;
  std::string error;  // why the header was refused
};

// Reads and checks the header; the image bytes are not touched.
XexParseResult ParseXexHeader(std::span<const uint8_t> file);

}  // namespace rex
