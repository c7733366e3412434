/*
 * Builds a patch in two layers. DeltaFor compares two byte strings and hands commands and new
 * bytes to EncodeDelta; such a stream can serve as an item's bytes in BuildPatch, which gathers
 * records, deltas and names into one payload, packs it if that helps and puts the header in front.
 * Delta integers keep one byte order, while the package's words follow console_order.
 */
#include "support/patch_writer.h"

#include <algorithm>

#include "support/block_encoder.h"
#include "support/package_writer.h"

namespace tb::test {

void PutSignMagnitude(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  // Widened first, since negating INT32_MIN in 32 bits would overflow. The sign then goes in the
  // top bit: -5 is 05 00 00 80.
  uint32_t magnitude = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(magnitude >> (8 * i));
  if (v < 0) bytes[at + 3] |= 0x80;
}

std::vector<uint8_t> EncodeDelta(const std::vector<DeltaCommand>& commands, const std::vector<uint8_t>& new_bytes,
                                 int32_t count) {
  std::vector<uint8_t> out(12 + 5 * commands.size());
  PutSignMagnitude(out, 0, count != kCommandCount ? count : static_cast<int32_t>(commands.size()));
  PutSignMagnitude(out, 4, 0x1234);
  PutSignMagnitude(out, 8, -5);
  for (size_t i = 0; i < commands.size(); ++i) {
    out[12 + 5 * i] = commands[i].op;
    PutSignMagnitude(out, 12 + 5 * i + 1, commands[i].length);
  }
  out.insert(out.end(), new_bytes.begin(), new_bytes.end());
  return out;
}

std::vector<uint8_t> DeltaFor(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
  size_t head = 0, limit = std::min(from.size(), to.size());
  while (head < limit && from[head] == to[head]) ++head;
  // Stopping at limit - head keeps the tail off bytes the head already took, in both strings. From
  // aa to aaa, head is 2 and tail stays 0, leaving one byte to insert.
  size_t tail = 0;
  while (tail < limit - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail]) ++tail;
  int32_t old_mid = static_cast<int32_t>(from.size() - head - tail);
  int32_t new_mid = static_cast<int32_t>(to.size() - head - tail);
  int32_t common = std::min(old_mid, new_mid);
  std::vector<DeltaCommand> commands = {{0, int32_t(head)}, {1, common}};
  if (new_mid > old_mid) commands.push_back({2, new_mid - old_mid});
  if (old_mid > new_mid) commands.push_back({3, old_mid - new_mid});
  commands.push_back({0, int32_t(tail)});
  // Replace and insert draw on the same new bytes in turn: abcd to abXYZd gives copy 2, replace 1,
  // insert 2, copy 1 with new bytes XYZ.
  return EncodeDelta(commands, std::vector<uint8_t>(to.begin() + head, to.begin() + head + new_mid));
}

std::vector<uint8_t> BuildPatch(const PatchSpec& spec) {
  const bool console = spec.console_order;
  auto word = [&](std::vector<uint8_t>& b, size_t at, uint32_t v) { PutPackageWord(b, at, v, console); };
  std::vector<uint8_t> names, delta;
  std::vector<uint8_t> records(28 * spec.records.size());
  for (size_t i = 0; i < spec.records.size(); ++i) {
    const PatchItem& r = spec.records[i];
    size_t at = 28 * i;
    records[at] = r.kind;
    // Offsets count from the start of the name area and, below, of the delta area, so each is
    // taken before its bytes are appended.
    word(records, at + 4, static_cast<uint32_t>(names.size()));
    names.insert(names.end(), r.allocator.begin(), r.allocator.end());
    names.push_back(0);
    word(records, at + 8, r.old_size);
    word(records, at + 12, r.new_size);
    word(records, at + 16, static_cast<uint32_t>(r.bytes.size()));
    word(records, at + 20, r.shift);
    word(records, at + 24, static_cast<uint32_t>(delta.size()));
    delta.insert(delta.end(), r.bytes.begin(), r.bytes.end());
  }
  std::vector<uint8_t> payload = spec.section_map;
  // The gap is 4 bytes for each section plus 12, so records begin at 5n + 12: offset 22 for two
  // sections.
  payload.resize(payload.size() + 4 * (spec.section_map.size() + 3), 0xEE);
  payload.insert(payload.end(), records.begin(), records.end());
  payload.insert(payload.end(), delta.begin(), delta.end());
  payload.insert(payload.end(), names.begin(), names.end());
  std::vector<uint8_t> stored = payload;
  if (spec.compress) {
    auto stream = EncodeBlockStream(payload);
    if (stream.size() < payload.size()) stored = stream;
  }

  std::vector<uint8_t> out(59, 0);
  std::copy(spec.magic.begin(), spec.magic.begin() + 4, out.begin());
  std::copy(spec.signature.begin(), spec.signature.begin() + 16, out.begin() + 4);
  std::copy(spec.old_signature.begin(), spec.old_signature.begin() + 13, out.begin() + 20);
  word(out, 36, static_cast<uint32_t>(payload.size()));
  word(out, 40, static_cast<uint32_t>(stored.size()));
  word(out, 44, static_cast<uint32_t>(spec.records.size()));
  word(out, 48, 0x5A5A5A5A);
  word(out, 52, static_cast<uint32_t>(delta.size()));
  out[56] = static_cast<uint8_t>(spec.section_map.size());
  out[57] = console ? 1 : 0;
  // Tells what happened, not what was asked: a stream that came out no shorter leaves this 0.
  out[58] = stored.size() < payload.size() ? 1 : 0;
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

}  // namespace tb::test
