/*
 * Builds a small XEX2 file in memory: a header of 0x400 bytes with big-endian fields, then the
 * image bytes as given. WriteXexImage saves the same bytes to disk.
 */
#include "support/xex_image.h"

#include <fstream>

namespace tb::test {
namespace {
// Highest byte first, whatever the host's order: 0x82410DDC is stored as 82 41 0D DC. Grows the
// buffer if the word would pass its end.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  if (f.size() < at + 4) f.resize(at + 4);
  f[at] = uint8_t(v >> 24);
  f[at + 1] = uint8_t(v >> 16);
  f[at + 2] = uint8_t(v >> 8);
  f[at + 3] = uint8_t(v);
}
}  // namespace

std::vector<uint8_t> BuildXexImage(const XexImageSpec& spec) {
  constexpr uint32_t kSecurity = 0x100, kFormat = 0x300, kExec = 0x320, kData = 0x400;
  std::vector<uint8_t> f(kData, 0);
  f[0] = 'X'; f[1] = 'E'; f[2] = 'X'; f[3] = '2';
  put32(f, 8, kData);
  put32(f, 16, kSecurity);
  // The count must match the key and value pairs that follow: three, or four with the stack size.
  put32(f, 20, spec.stack_size ? 4 : 3);
  put32(f, 24, 0x000003FF); put32(f, 28, kFormat);
  put32(f, 32, 0x00010100); put32(f, 36, spec.entry_point);
  put32(f, 40, 0x00040006); put32(f, 44, kExec);
  if (spec.stack_size) {
    put32(f, 48, 0x00020200); put32(f, 52, spec.stack_size);
  }
  put32(f, kSecurity + 4, uint32_t(spec.image.size()));
  put32(f, kSecurity + 0x110, spec.load_address);
  put32(f, kFormat, 8);
  // These are only labels in the header; the image is stored unchanged whatever they say.
  f[kFormat + 4] = uint8_t(spec.encryption >> 8); f[kFormat + 5] = uint8_t(spec.encryption);
  f[kFormat + 6] = uint8_t(spec.compression >> 8); f[kFormat + 7] = uint8_t(spec.compression);
  put32(f, kExec + 12, spec.title_id);
  // The image must begin exactly at kData, the offset written at 8.
  f.resize(kData);
  f.insert(f.end(), spec.image.begin(), spec.image.end());
  return f;
}

void WriteXexImage(const std::filesystem::path& path, const XexImageSpec& spec) {
  auto bytes = BuildXexImage(spec);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tb::test
