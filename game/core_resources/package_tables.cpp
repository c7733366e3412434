// The handle's table pointers into the two regions, byte-swapped when the
// file is in the other order. Every count, offset and number the tables hold
// is checked against the region it points into before anything uses it.
#include "core_resources/loader_internal.h"
#include "record_reads.h"

namespace tb {
namespace {

using namespace tb::loader;

void swap_words(uint8_t* base, uint32_t address, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t a = address + static_cast<uint32_t>(4 * i);
    Store32(base, a, rex::ByteSwap(Load32(base, a)));
  }
}

bool has_nul(const uint8_t* base, uint32_t from, uint32_t end) {
  for (uint32_t a = from; a < end; ++a)
    if (Load8(base, a) == 0) return true;
  return false;
}

// Descriptors take their offsets from their table in order; the total they
// take must fit it, and every symbol they name must exist.
bool descriptors_fit(const uint8_t* base, uint32_t table, uint32_t count, uint32_t entry_size,
                     uint32_t count_field, std::initializer_list<uint32_t> symbol_fields,
                     uint32_t offsets, uint32_t symbols) {
  uint64_t taken = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = table + entry_size * i;
    for (uint32_t field : symbol_fields) {
      uint32_t n = Load32(base, entry + field);
      if (n == 0 || n > symbols) return false;
    }
    taken += Load32(base, entry + count_field);
  }
  return taken <= offsets;
}

// Every field a swap descriptor names, from its first offset through its
// last repeat, lies inside its symbol: a package whose descriptors reach
// past one is damaged, as swapping only part of a record would hand the
// caller wrong data. Repeat 0 and widths the swap leaves alone name nothing.
bool swaps_fit(const uint8_t* base, const PackageHandle& h, uint32_t table, uint32_t count,
               uint32_t offsets) {
  uint32_t cursor = offsets;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t d = table + tb::kSwapDescriptorSize * i;
    const auto sd = tb::ReadRecord<tb::SwapDescriptor>(base, d);
    uint32_t symbol = sd.symbol, taken = sd.taken, repeat = sd.repeat;
    uint32_t width = sd.width, stride = sd.stride;
    uint64_t size = Load32(base, h.symbols + tb::kSymbolRecordSize * (symbol - 1) + tb::kSymbolSize);
    bool names_fields = repeat != 0 && (width == 2 || width == 4 || width == 8);
    uint64_t span = uint64_t(repeat - 1) * stride + width;
    for (uint32_t k = 0; k < taken; ++k, cursor += 4)
      if (names_fields && Load32(base, cursor) + span > size) return false;
  }
  return true;
}

// Sections: names inside the string area, packed no larger than their
// data, their own symbol a real one.
bool sections_fit(const uint8_t* base, const PackageHandle& h, const PackageHeader& header,
                  uint64_t r0_end) {
  for (uint32_t i = 0; i < header.section_count; ++i) {
    uint64_t name = uint64_t(h.strings) + SectionField(base, h, i, tb::kSectionName);
    if (name >= r0_end || !has_nul(base, static_cast<uint32_t>(name), static_cast<uint32_t>(r0_end)))
      return false;
    uint32_t unpacked = SectionField(base, h, i, tb::kSectionUnpacked);
    uint32_t packed = SectionField(base, h, i, tb::kSectionPacked);
    if (packed > unpacked || (packed < unpacked && !header.may_be_compressed)) return false;
    if (SectionField(base, h, i, tb::kSectionSymbol) > header.symbol_count) return false;
  }
  return true;
}

bool setup_tables(PPCContext& ctx, uint8_t* base, uint32_t handle, bool own_place) {
  PackageHandle& h = Handle(base, handle);
  PackageHeader& header = Header(base, h);
  bool swap = tb::slots::PackageNeedsSwap.Call(ctx, base, handle) != 0;
  uint32_t sections = header.section_count;
  uint32_t symbols = header.symbol_count;
  uint32_t entries = header.entry_count;
  const uint32_t c[8] = {header.swap_count1,  header.swap_offsets1,  header.swap_count2,
                         header.swap_offsets2, header.fixup_count1,  header.fixup_offsets1,
                         header.fixup_count2,  header.fixup_offsets2};
  const uint32_t size[8] = {tb::kSwapDescriptorSize, 4, tb::kSwapDescriptorSize, 4,
                            tb::kPointerFixupSize,   4, tb::kPointerFixupSize,   4};

  // The older package of a patch still lies displaced in its blocks; of its
  // tables only the sections are used before the patch rebuilds them.
  bool older = h.linked != 0 && !own_place;
  uint32_t r0 = header.regions[0].block + (older ? LoadShift(base, h, 1) : 0);
  uint64_t r0_size = header.regions[0].unpacked;
  if (r0_size == 0) {
    // No regions: nothing can be described.
    bool empty = sections == 0 && symbols == 0 && entries == 0;
    for (uint32_t v : c) empty = empty && v == 0;
    return empty;
  }
  uint64_t r0_end = uint64_t(r0) + r0_size;

  // Table region: section records, string area, trailer, symbols.
  if (uint64_t(tb::kSectionRecordSize) * sections > r0_size) return false;
  h.sections = r0;
  h.strings = r0 + tb::kSectionRecordSize * sections;
  if (swap)
    for (uint32_t i = 0; i < sections; ++i)
      for (uint32_t field : {tb::kSectionBlock, tb::kSectionName, tb::kSectionSymbol,
                             tb::kSectionUnpacked, tb::kSectionPacked})
        swap_words(base, SectionRecord(h, i) + field, 1);
  if (older) return sections_fit(base, h, header, r0_end);

  uint64_t t = uint64_t(h.strings) + header.trailer_offset;
  if (t + 4 > r0_end) return false;
  if (swap) swap_words(base, static_cast<uint32_t>(t), 1);
  uint32_t p = Load32(base, static_cast<uint32_t>(t));
  h.trailer_p = p;
  uint64_t n = t + 4;
  if (p != 0) {
    uint64_t list = t + 4;
    uint64_t p_bytes = list + 4ull * entries;
    n = p_bytes + p;
    if (n + 4 > r0_end) return false;
    h.entry_list = static_cast<uint32_t>(list);
    h.p_bytes = static_cast<uint32_t>(p_bytes);
    if (swap) swap_words(base, static_cast<uint32_t>(list), entries);
  } else {
    h.entry_list = 0;
    h.p_bytes = 0;
    if (n + 4 > r0_end) return false;
  }
  if (swap) swap_words(base, static_cast<uint32_t>(n), 1);
  uint32_t q = Load32(base, static_cast<uint32_t>(n));
  h.trailer_q = q;
  uint64_t symbol_table = n + 4 + (q != 0 ? q : 0);
  h.q_bytes = q != 0 ? static_cast<uint32_t>(n + 4) : 0;
  if (symbol_table + uint64_t(tb::kSymbolRecordSize) * symbols > r0_end) return false;
  h.symbols = static_cast<uint32_t>(symbol_table);

  // Fixup region: eight tables back to back (swap descriptors and offsets of
  // both groups, then pointer fixups and offsets of both groups).
  uint32_t r1 = header.regions[1].unpacked != 0 ? uint32_t(header.regions[1].block) : 0;
  uint64_t r1_size = header.regions[1].unpacked;
  uint64_t need = 0;
  for (int i = 0; i < 8; ++i) need += uint64_t(c[i]) * size[i];
  if (need > r1_size) return false;
  // Table order in the region: 1 swaps g1, 2 offsets g1, 3 swaps g2, 4 offsets
  // g2, 5 fixups g1, 6 offsets g1, 7 fixups g2, 8 offsets g2.
  const uint32_t counts[8] = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  uint32_t at = r1;
  for (int i = 0; i < 8; ++i) {
    h.fixup_tables[i] = at;
    at += counts[i] * size[i];
  }

  if (swap) {
    for (uint32_t i = 0; i < symbols; ++i) {
      uint32_t record = h.symbols + tb::kSymbolRecordSize * i;
      swap_words(base, record + tb::kSymbolKey, 1);
      swap_words(base, record + tb::kSymbolSize, 1);
      swap_words(base, record + tb::kSymbolOffset, 1);
    }
    for (int i = 0; i < 8; ++i) swap_words(base, h.fixup_tables[i], uint64_t(counts[i]) * size[i] / 4);
  }

  if (!sections_fit(base, h, header, r0_end)) return false;
  // Symbols: each lies inside its section.
  for (uint32_t i = 0; i < symbols; ++i) {
    uint32_t record = h.symbols + tb::kSymbolRecordSize * i;
    uint32_t section = Load8(base, record + tb::kSymbolSection);
    if (section == 0 || section > sections) return false;
    uint64_t end = uint64_t(Load32(base, record + tb::kSymbolOffset)) + Load32(base, record + tb::kSymbolSize);
    if (end > SectionField(base, h, section - 1, tb::kSectionUnpacked)) return false;
  }
  // Descriptors and fixups.
  if (!descriptors_fit(base, h.fixup_tables[0], c[0], tb::kSwapDescriptorSize, 4, {0}, c[1], symbols) ||
      !descriptors_fit(base, h.fixup_tables[2], c[2], tb::kSwapDescriptorSize, 4, {0}, c[3], symbols) ||
      !descriptors_fit(base, h.fixup_tables[4], c[4], tb::kPointerFixupSize, 8, {0, 4}, c[5], symbols) ||
      !descriptors_fit(base, h.fixup_tables[6], c[6], tb::kPointerFixupSize, 8, {0, 4}, c[7], symbols))
    return false;
  if (swap && (!swaps_fit(base, h, h.fixup_tables[0], c[0], h.fixup_tables[1]) ||
               !swaps_fit(base, h, h.fixup_tables[2], c[2], h.fixup_tables[3])))
    return false;

  h.section_symbol_key = 0;
  for (uint32_t i = 0; i < sections; ++i) {
    uint32_t symbol = SectionField(base, h, i, tb::kSectionSymbol);
    if (symbol == 0) continue;
    h.section_symbol_key = Load32(base, h.symbols + tb::kSymbolRecordSize * (symbol - 1));
    break;
  }
  return true;
}

}  // namespace
}  // namespace tb

// (handle, flag) -> 0, or 1 when the tables do not fit their regions.
TB_GUEST_SIGNED_FUNCTION(SetupPackageTables, uint32_t arg1, uint32_t arg2) {
  return setup_tables(ctx, base, arg1, arg2 != 0) ? 0 : 1;
}
