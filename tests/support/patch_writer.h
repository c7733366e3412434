#pragma once
// Writes delta streams and patch packages for tests of the patch loader: a
// patch describes a newer package as block records against an older one
// (new bytes, delta streams, dropped items) behind a 59-byte header.
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

// The count word as the commands give it.
inline constexpr int32_t kCommandCount = INT32_MIN;

struct DeltaCommand {
  uint8_t op;  // 0 copy, 1 replace, 2 insert, 3 skip, others passed over
  int32_t length;
};

// The stream: count and two more header words, the commands, the new bytes;
// integers little-endian sign-magnitude.
std::vector<uint8_t> EncodeDelta(const std::vector<DeltaCommand>& commands, const std::vector<uint8_t>& new_bytes,
                                 int32_t count = kCommandCount);
void PutSignMagnitude(std::vector<uint8_t>& bytes, size_t at, int32_t v);
// A stream that turns `from` into `to`: common head and tail copied, the
// middle replaced, the difference inserted or skipped. Applied in place it
// needs the old bytes displaced by PatchShiftFor.
std::vector<uint8_t> DeltaFor(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to);
inline uint32_t PatchShiftFor(size_t from, size_t to) { return to > from ? uint32_t(to - from) : 0; }

struct PatchItem {
  uint8_t kind = 0;  // 0 keep, 1 new bytes, 2 delta, 3 drop
  std::string allocator;
  uint32_t old_size = 0, new_size = 0, shift = 0;
  std::vector<uint8_t> bytes;  // the new bytes or the delta stream
};

struct PatchSpec {
  std::string magic;             // 4 characters
  std::string signature;         // 16 characters
  std::string old_signature;     // 13 characters
  bool console_order = true;
  bool compress = false;
  std::vector<uint8_t> section_map;  // per section of the newer package: record - 2, or 0
  std::vector<PatchItem> records;    // 0 header, 1 and 2 regions, then sections
};

std::vector<uint8_t> BuildPatch(const PatchSpec& spec);

}  // namespace tb::test
