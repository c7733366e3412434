// The one-time corrections of the game's stage view records, default view
// records and eight-byte entries, applied at the first frame tick before the
// game reads them.
#include <array>
#include <vector>

#include "rex/logging.h"
#include "tb_native_menu/player_name.h"
#include "tb_pch.h"
#include "world_geometry/world_geometry.h"

namespace tb::menu {
namespace {

// Fourteen 32-bit words. The highest offset in the table below is 52, the last word of a record,
// so no correction reaches into the next one.
constexpr uint32_t kRecordSize = 56;
constexpr uint32_t kStageRecords = 58;
constexpr uint32_t kSix = 0x40C00000;  // 6.0f
constexpr uint32_t kTwo = 0x40000000;  // 2.0f

// Three runs of equal entries 148 bytes apart.
constexpr uint32_t kEntryStride = 148;
constexpr uint32_t kEntriesA = 0x82CC0890, kEntriesB = 0x82DCB458, kEntriesC = 0x82CAB11C;

// Packs two 16-bit fields into one word: half(4500, 3500) is 0x11940DAC. The low value is not
// masked, so it must stay below 65536 or it would spill into the high one.
constexpr uint32_t half(uint32_t high, uint32_t low) { return (high << 16) | low; }

// The offset counts bytes from the record's start, and the whole 32-bit word there is replaced.
// Floats are therefore given as their bit patterns.
struct Write {
  uint32_t offset;
  uint32_t value;
};

struct Correction {
  std::vector<uint32_t> keys;
  std::vector<Write> writes;
};

// Each key stands in one row only, since the search stops at the first match. The rows for 240 and
// 340 replace all fourteen words, including the one the key was read from.
const std::vector<Correction>& corrections() {
  static const std::vector<Correction> table = {
      {{22}, {{36, 5000}, {40, 0x09070800}, {44, 12000}, {48, kSix}}},
      {{24, 224, 324, 424}, {{4, half(4500, 3500)}, {36, 4500}, {44, 22500}}},
      {{25}, {{4, half(4500, 0)}, {36, 4500}, {48, kSix}}},
      {{27, 32, 33, 34}, {{48, kSix}}},
      {{29}, {{8, half(10000, 1000)}, {44, 15000}, {48, kSix}}},
      {{35}, {{36, 55000}, {40, 0x85ADCA00}, {44, 75000}, {48, kSix}}},
      {{37},
       {{4, half(5500, 1500)},
        {8, half(6500, 1000)},
        {16, 0x797C7900},
        {36, 4500},
        {40, 0x797C7900},
        {44, 5000},
        {48, kSix}}},
      {{38, 238, 338, 438},
       {{4, half(22500, 3000)},
        {8, half(4000, 600)},
        {16, 0x10306001},
        {20, half(5000, 255)},
        {24, 0xFFFF0000},
        {28, 0xEC780000},
        {36, 22500},
        {40, 0x10306000},
        {44, 22500}}},
      {{41, 241, 341, 441}, {{40, 0x6E819600}, {48, kSix}}},
      {{43, 243, 343, 443}, {{36, 6500}}},
      {{240},
       {{0, 0x0009000A},
        {4, half(15000, 1000)},
        {8, half(20000, 750)},
        {12, half(996, 1000)},
        {16, 0x60608001},
        {20, half(10000, 240)},
        {24, 0x781E0000},
        {28, 0xFC180100},
        {32, 0xFFFF0700},
        {36, 45000},
        {40, 0xA4968200},
        {44, 45000},
        {48, kTwo},
        {52, 0xB8D1B717}}},
      {{340},
       {{0, 0x0014000A},
        {4, half(10000, 1000)},
        {8, half(15000, 750)},
        {12, half(996, 1000)},
        {16, 0x18181801},
        {20, half(10000, 6)},
        {24, 0x1B550000},
        {28, 0xFC180100},
        {32, 0xFFFF0000},
        {36, 10000},
        {40, 0x18181800},
        {44, 10000},
        {48, kTwo},
        {52, 0xB8D1B717}}},
      {{933}, {{40, 0x85ADCA00}}},
  };
  return table;
}

// Returns null for a stage without corrections. The pointer stays valid because the static table
// never changes.
const std::vector<Write>* writes_for(uint32_t key) {
  for (const Correction& c : corrections()) {
    for (uint32_t k : c.keys) {
      if (k == key) return &c.writes;
    }
  }
  return nullptr;
}

// Only the first eight bytes of each entry change; the other 140 up to the next stride stay as
// they are.
void write_entries(uint8_t* base, uint32_t first, uint32_t count, const std::array<uint8_t, 8>& bytes) {
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t b = 0; b < 8; ++b) Store8(base, first + i * kEntryStride + b, bytes[b]);
  }
}

}  // namespace

void ApplyGameDataCorrections(uint8_t* base) {
  for (uint32_t i = 0; i < kStageRecords; ++i) {
    const uint32_t record = tb::kViewRangeTable + i * kRecordSize;
    const uint32_t first = Load32(base, record);
    // A zero first word ends the table before its 58 records are used up.
    if (first == 0) break;
    // The key is the upper half of the first word: 0x00F00000 gives 240. It is taken before the
    // writes, which may replace that word.
    if (const auto* writes = writes_for(first >> 16)) {
      for (const Write& w : *writes) Store32(base, record + w.offset, w.value);
    }
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t record = tb::kDefaultViewTable + i * kRecordSize;
    const uint32_t key = Load32(base, record);
    // Here the whole first word is the key, not its upper half as in the stage records.
    if (key == 26 || key == 226 || key == 326 || key == 426) Store32(base, record + 32, 0xC37D0000);
  }
  // The last of the 14 entries starts 13 * 148 = 1924 bytes after the first.
  write_entries(base, kEntriesA, 14, {0x10, 0x00, 0x02, 0x62, 0x00, 0x30, 0x40, 0x00});
  write_entries(base, kEntriesB, 8, {0x10, 0x00, 0x02, 0x62, 0x00, 0x30, 0x40, 0x00});
  write_entries(base, kEntriesC, 7, {0x10, 0x00, 0x0B, 0x62, 0x00, 0x30, 0x40, 0x00});
}

}  // namespace tb::menu
