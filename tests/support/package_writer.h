#pragma once
// Writes package files for tests of the package loader: header, table
// region (section records, allocator names, trailer, symbols), fixup region
// (swap descriptors, pointer fixups and their offsets) and the sections, in
// either byte order, items stored or packed as block streams.
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

struct PackageSection {
  std::string allocator;
  uint8_t alignment = 4;  // power of two
  std::vector<uint8_t> data;
  bool compress = false;
  uint32_t own_symbol = 0;  // symbol number of the section itself, 0 = none
  // Bytes after the stored form, counted in its packed size (a damaged
  // stream that goes on after its last block).
  std::vector<uint8_t> stored_tail;
};

struct PackageSymbol {
  uint32_t key;
  uint32_t section;  // from 1
  uint32_t offset;
  uint32_t size;
};

struct SwapField {
  uint32_t symbol;
  uint32_t repeat;
  uint32_t width;
  uint32_t stride;
  std::vector<uint32_t> offsets;
};

struct PointerFix {
  uint32_t source;
  uint32_t target;
  std::vector<uint32_t> offsets;
};

struct PackageSpec {
  std::string magic;      // 4 characters
  std::string signature;  // 13 characters
  bool console_order = true;
  uint32_t header_size = 120;
  std::vector<PackageSection> sections;
  std::vector<PackageSymbol> symbols;
  // The entry count; by default the symbols of the first section.
  int64_t entry_count = -1;
  std::vector<uint8_t> p_bytes;  // with the entry list when not empty
  std::vector<uint8_t> q_bytes;
  std::vector<SwapField> swaps[2];
  std::vector<PointerFix> fixups[2];
  bool compress_regions = false;
  std::vector<uint8_t> region0_tail;  // as a section's stored_tail
};

// Where the parts landed in the file, for tests that break them.
struct PackageLayout {
  uint32_t region0 = 0, region0_size = 0;
  uint32_t region1 = 0, region1_size = 0;
  uint32_t strings = 0;  // offset of the string area within region 0's data
  uint32_t trailer = 0;  // offset of the trailer within region 0's data
  uint32_t symbols = 0;  // offset of the symbol table within region 0's data
  std::vector<uint32_t> sections;
};

struct BuiltPackage {
  std::vector<uint8_t> bytes;
  PackageLayout layout;
};

BuiltPackage BuildPackage(const PackageSpec& spec);

// Rewrites the header checksum after a test changed header bytes.
void ResealHeader(std::vector<uint8_t>& bytes);
// A 32-bit field of the file in the package's byte order.
void PutPackageWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool console_order);
uint32_t PackageElfHash(const uint8_t* bytes, size_t count);

}  // namespace tb::test
