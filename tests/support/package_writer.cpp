/*
 * Turns a package description into file bytes: header, table region, optional fixup region, then
 * the section bodies. BuildPackage writes both regions raw first, because the layout offsets and
 * the header's raw sizes refer to unpacked data, and only then makes their stored forms. The
 * header is filled after them, since it carries their counts and sizes, and its checksum comes
 * last. Appended and patched words alike go through PutPackageWord, so one flag settles the byte
 * order.
 */
#include "support/package_writer.h"

#include <algorithm>
#include <map>

#include "support/block_encoder.h"

namespace tb::test {
namespace {

struct Writer {
  bool console;
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u32(uint32_t v) {
    size_t at = bytes.size();
    bytes.resize(at + 4);
    PutPackageWord(bytes, at, v, console);
  }
  void raw(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
};

// The stored form of an item: itself, or its block stream.
std::vector<uint8_t> stored(const std::vector<uint8_t>& data, bool compress) {
  if (!compress) return data;
  auto stream = EncodeBlockStream(data);
  // The stream wins only when strictly shorter, so with no tail added, equal raw and packed sizes
  // mean the item lies there raw even though packing was asked for.
  return stream.size() < data.size() ? stream : data;
}

}  // namespace

void PutPackageWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v, bool console_order) {
  for (int i = 0; i < 4; ++i) {
    // 0x11223344 becomes 11 22 33 44 in console order and 44 33 22 11 otherwise. The four bytes
    // must already exist; nothing grows here.
    int shift = console_order ? 24 - 8 * i : 8 * i;
    bytes[at + i] = static_cast<uint8_t>(v >> shift);
  }
}

uint32_t PackageElfHash(const uint8_t* bytes, size_t count) {
  uint32_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    // The byte counts as signed: 0xFF adds 0xFFFFFFFF, which takes 1 away. Read as unsigned, bytes
    // from 0x80 up would give another hash.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    if (h >= 0x10000000u) {
      // Folds the top four bits into bits 4 to 7 and clears them, keeping h below 2^28 for the
      // next shift: 0x12345678 becomes 0x02345668.
      uint32_t g = h & 0xF0000000u;
      h = h ^ (g >> 24) ^ g;
    }
  }
  return h;
}

void ResealHeader(std::vector<uint8_t>& bytes) {
  bool console = bytes[72] & 1;
  // The sum is taken with its own field at zero, as in BuildPackage, so the old value must go
  // first. The hash spans 120 bytes, which the vector must hold.
  PutPackageWord(bytes, 24, 0, console);
  PutPackageWord(bytes, 24, PackageElfHash(bytes.data(), 120), console);
}

BuiltPackage BuildPackage(const PackageSpec& spec) {
  const bool console = spec.console_order;
  BuiltPackage out;

  // Table region.
  std::map<std::string, uint32_t> name_offsets;
  std::vector<uint8_t> strings;
  for (const auto& s : spec.sections) {
    // Sections with the same allocator share one string: names a, b, a get offsets 0, 2, 0.
    if (name_offsets.count(s.allocator)) continue;
    name_offsets[s.allocator] = static_cast<uint32_t>(strings.size());
    strings.insert(strings.end(), s.allocator.begin(), s.allocator.end());
    strings.push_back(0);
  }
  std::vector<std::vector<uint8_t>> section_stored;
  for (const auto& s : spec.sections) {
    section_stored.push_back(stored(s.data, s.compress));
    // Added after packing, the tail raises the packed size in the record but leaves the raw size
    // alone.
    section_stored.back().insert(section_stored.back().end(), s.stored_tail.begin(), s.stored_tail.end());
  }

  // One record takes 33 bytes with no padding, so two sections put the string area at offset 66.
  Writer r0{console, {}};
  for (size_t i = 0; i < spec.sections.size(); ++i) {
    const auto& s = spec.sections[i];
    r0.u32(name_offsets[s.allocator]);
    r0.u8(s.alignment);
    r0.u32(s.own_symbol);
    r0.u32(static_cast<uint32_t>(s.data.size()));
    r0.u32(0xDEADBEEF);  // block: the loader's
    r0.u32(0xDEADBEEF);
    r0.u32(0xDEADBEEF);
    r0.u32(0xDEADBEEF);
    r0.u32(static_cast<uint32_t>(section_stored[i].size()));
  }
  out.layout.strings = static_cast<uint32_t>(r0.bytes.size());
  r0.raw(strings);
  out.layout.trailer = static_cast<uint32_t>(r0.bytes.size());
  uint32_t entry_count = 0;
  for (const auto& sym : spec.symbols) entry_count += sym.section == 1;
  if (spec.entry_count >= 0) entry_count = static_cast<uint32_t>(spec.entry_count);
  r0.u32(static_cast<uint32_t>(spec.p_bytes.size()));
  if (!spec.p_bytes.empty()) {
    for (uint32_t i = 0; i < entry_count; ++i) r0.u32(i + 1);
    r0.raw(spec.p_bytes);
  }
  r0.u32(static_cast<uint32_t>(spec.q_bytes.size()));
  r0.raw(spec.q_bytes);
  out.layout.symbols = static_cast<uint32_t>(r0.bytes.size());
  for (const auto& sym : spec.symbols) {
    r0.u32(sym.key);
    r0.u32(sym.offset);
    r0.u32(sym.size);
    r0.u8(static_cast<uint8_t>(sym.section));
    r0.u8(0);
  }

  // Fixup region: swaps g1, offsets g1, swaps g2, offsets g2, fixups g1,
  // offsets g1, fixups g2, offsets g2.
  Writer r1{console, {}};
  // Even slots count descriptors, odd ones offsets: 0 to 3 for the swaps of both groups, 4 to 7
  // for the fixups.
  uint32_t counts[8] = {};
  for (int g = 0; g < 2; ++g) {
    for (const auto& d : spec.swaps[g]) {
      for (uint32_t v : {d.symbol, uint32_t(d.offsets.size()), d.repeat, d.width, d.stride}) r1.u32(v);
      ++counts[2 * g];
    }
    // Offsets follow in a second pass; a descriptor gives only how many are its own, so both loops
    // must keep the same order.
    for (const auto& d : spec.swaps[g])
      for (uint32_t o : d.offsets) r1.u32(o), ++counts[2 * g + 1];
  }
  for (int g = 0; g < 2; ++g) {
    for (const auto& f : spec.fixups[g]) {
      for (uint32_t v : {f.source, f.target, uint32_t(f.offsets.size())}) r1.u32(v);
      ++counts[4 + 2 * g];
    }
    for (const auto& f : spec.fixups[g])
      for (uint32_t o : f.offsets) r1.u32(o), ++counts[5 + 2 * g];
  }
  bool region1 = !r1.bytes.empty();
  auto r0_stored = stored(r0.bytes, spec.compress_regions);
  r0_stored.insert(r0_stored.end(), spec.region0_tail.begin(), spec.region0_tail.end());
  auto r1_stored = stored(r1.bytes, spec.compress_regions);
  bool any_compressed = spec.compress_regions;
  for (const auto& s : spec.sections) any_compressed |= s.compress;

  // Header.
  Writer h{console, {}};
  h.bytes.resize(120);
  std::copy(spec.magic.begin(), spec.magic.begin() + 4, h.bytes.begin());
  std::copy(spec.signature.begin(), spec.signature.begin() + 13, h.bytes.begin() + 4);
  auto put = [&](size_t at, uint32_t v) { PutPackageWord(h.bytes, at, v, console); };
  put(20, spec.header_size);
  put(28, entry_count);
  put(32, static_cast<uint32_t>(spec.symbols.size()));
  // Count fields: +36 +40 swaps g1, +44 +48 fixups g1, +52 +56 swaps g2, +60 +64 fixups g2.
  put(36, counts[0]);
  put(40, counts[1]);
  put(52, counts[2]);
  put(56, counts[3]);
  put(44, counts[4]);
  put(48, counts[5]);
  put(60, counts[6]);
  put(64, counts[7]);
  h.bytes[72] = console ? 1 : 0;
  h.bytes[73] = static_cast<uint8_t>(spec.sections.size());
  h.bytes[74] = any_compressed ? 1 : 0;
  put(76, out.layout.trailer - out.layout.strings);
  put(80, static_cast<uint32_t>(r0.bytes.size()));
  put(96, static_cast<uint32_t>(r0_stored.size()));
  if (region1) {
    put(100, static_cast<uint32_t>(r1.bytes.size()));
    put(116, static_cast<uint32_t>(r1_stored.size()));
  }
  put(24, 0);
  put(24, PackageElfHash(h.bytes.data(), 120));

  out.bytes = h.bytes;
  // A larger header_size pads with zeros, a smaller one cuts the header; the checksum still covers
  // the 120 bytes built above.
  out.bytes.resize(spec.header_size, 0);
  out.layout.region0 = static_cast<uint32_t>(out.bytes.size());
  out.layout.region0_size = static_cast<uint32_t>(r0_stored.size());
  out.bytes.insert(out.bytes.end(), r0_stored.begin(), r0_stored.end());
  out.layout.region1 = static_cast<uint32_t>(out.bytes.size());
  if (region1) {
    out.layout.region1_size = static_cast<uint32_t>(r1_stored.size());
    out.bytes.insert(out.bytes.end(), r1_stored.begin(), r1_stored.end());
  }
  for (const auto& s : section_stored) {
    out.layout.sections.push_back(static_cast<uint32_t>(out.bytes.size()));
    out.bytes.insert(out.bytes.end(), s.begin(), s.end());
  }
  return out;
}

}  // namespace tb::test
