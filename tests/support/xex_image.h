#pragma once
// A small console executable for loader and start-up tests: a plain image
// at the given base with an entry point and a title id.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tb::test {

struct XexImageSpec {
  uint32_t load_address = 0x82000000;
  uint32_t entry_point = 0x82410DDC;
  uint32_t title_id = 0x54425138;
  uint32_t stack_size = 0;  // 0: no stack size entry
  uint16_t encryption = 0;
  uint16_t compression = 0;
  std::vector<uint8_t> image = std::vector<uint8_t>(0x2000, 0);
};

std::vector<uint8_t> BuildXexImage(const XexImageSpec& spec);
void WriteXexImage(const std::filesystem::path& path, const XexImageSpec& spec);

}  // namespace tb::test
