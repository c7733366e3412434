// A loaded model block's run-time fields; its parts, part groups and joints,
// shown and hidden through the block's bit sets.
#include "rex/logging.h"
#include "record_reads.h"
#include "scene/scene.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Bit sets and tables a model may ask for; beyond them the image is refused.
constexpr uint32_t kMaxSetBytes = 1u << 16;
// Counted in words, so a full table takes 65536 * 4 = 262144 bytes.
constexpr uint32_t kMaxTableWords = 1u << 16;
// Also bounds the group loops of ApplyPartGroups, which can be called on its own.
constexpr uint32_t kMaxGroups = 4096;

void fill(uint8_t* base, uint32_t at, uint8_t value, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Store8(base, at + i, value);
}

// Exact match, case included. "arm" and "arm2" part at the fourth byte, 0 against '2', so neither
// string is read past its end. A record without a name matches nothing.
bool same_name(const uint8_t* base, uint32_t record_name, uint32_t name) {
  if (record_name == 0) return false;
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record_name + i);
    if (c != Load8(base, name + i)) return false;
    if (c == 0) return true;
  }
}

}  // namespace

// LoadModelData calls this last, because the table and set addresses read here are filled by the
// section data and its relocations.
TB_GUEST_SIGNED_FUNCTION(InitModelBlock, uint32_t r, uint32_t block) {
  auto& b = View<ModelBlock>(base, block);
  const auto h = ReadRecord<ModelResourceHeader>(base, r);
  auto log = rex::GetLogger("render");
  const uint32_t textures = h.texture_count;
  const uint32_t materials = h.material_count;
  const uint32_t set_bytes = h.part_set_bytes;
  const uint32_t spare_bytes = h.spare_set_bytes;
  // The limits are checked before the first write, so a refused model leaves the block as it was.
  if (textures > kMaxTableWords || materials > kMaxTableWords || set_bytes > kMaxSetBytes ||
      spare_bytes > kMaxSetBytes || h.group_count > kMaxGroups) {
    log->error("Model: texture, material, part or group counts beyond a model's; block left unset");
    return;
  }
  // Tables and bit sets are pointers the relocations filled; one left at 0
  // is skipped rather than written through.
  if (b.texture_table != 0)
    for (uint32_t i = 0; i < textures; ++i) {
      const uint32_t record = Load32(base, h.texture_words + 4 * i);
      // A word the model's file left unlinked: its surfaces bind the
      // missing texture, as the draw does for any texture it cannot find.
      if (record == 0) log->warn("Model: texture {} of {} is not in the model's file; drawn with the missing texture", i + 1, textures);
      // A zero word is stored too, which keeps entry i of the table matched to texture i.
      Store32(base, b.texture_table + 4 * i, record);
    }
  if (b.material_table != 0)
    for (uint32_t i = 0; i < materials; ++i)
      Store32(base, b.material_table + 4 * i, Load32(base, h.material_words + 4 * i));
  if (h.instance_area != 0) {
    const uint32_t main_size = slots::NamedSectionSize.Call(ctx, base, static_cast<uint32_t>(h.section_table),
                                                            kConst918);
    // The instance area follows the main section, rounded up to 16 bytes: a size of 100 puts it at
    // block + 112. LoadSceneResource sizes the allocation with the same rounding, so the two must
    // change together.
    b.instance_area = block + ((main_size + 15) & ~15u);
    slots::InitInstanceArea.Call(ctx, base, r, block);
  } else {
    b.instance_area = 0;
  }
  // The steps below write to all four sets, so one missing address rules out the whole setup.
  if (set_bytes != 0 && b.enabled_set != 0 && b.visible_set != 0 && b.group_set != 0 && b.zero_set != 0) {
    // Parts start enabled; the loop then switches off those marked as starting hidden.
    fill(base, b.enabled_set, 0xFF, set_bytes);
    const uint32_t table = h.part_table;
    const uint32_t parts = table != 0 ? ReadRecord<PartTable>(base, table).count.get() : 0;
    // One bit per part: a set of 4 bytes has room for 32.
    for (uint32_t i = 0; i < parts && i < set_bytes * 8; ++i) {
      const uint32_t part = ReadRecord<PartTable>(base, table).records + kPartRecordSize * i;
      const auto p = ReadRecord<PartRecord>(base, part);
      // A part whose bit lies past the sets is left alone rather than
      // written outside them.
      if (p.starts_hidden != 0 && p.bit < set_bytes * 8)
        slots::SetPartEnabled.Call(ctx, base, part, 0u, block);
    }
    // Replaces whatever SetPartEnabled did to the visible set, which had no starting value during
    // the loop. Without groups this copy is the final state.
    for (uint32_t i = 0; i < set_bytes; ++i) Store8(base, b.visible_set + i, Load8(base, b.enabled_set + i));
    // Must be all ones before ApplyPartGroups runs, as that function only clears bits in this set.
    fill(base, b.group_set, 0xFF, set_bytes);
    fill(base, b.zero_set, 0, set_bytes);
    if (h.group_count != 0) slots::ApplyPartGroups.Call(ctx, base, r, block);
  } else if (set_bytes == 0) {
    b.enabled_set = 0;
    b.zero_set = 0;
  } else {
    log->error("Model: part bit sets of {} bytes without their blocks; parts left unset", set_bytes);
  }
  if (spare_bytes != 0 && b.spare_set != 0) {
    fill(base, b.spare_set, 0xFF, spare_bytes);
  } else if (spare_bytes == 0) {
    b.spare_set = 0;
  }
  b.queries = 0;
}

// Keeps a part visible only while it is both enabled and allowed by its group. The bit is not
// checked against the set size here, so the caller must do that, as InitModelBlock does.
TB_GUEST_SIGNED_FUNCTION(SetPartEnabled, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // Only the low byte of arg2 counts: 0x100 means off.
  const uint32_t part = arg1, on = arg2 & 0xFF, block = arg3;
  const auto& b = View<ModelBlock>(base, block);
  const uint32_t bit = ReadRecord<PartRecord>(base, part).bit;
  if (on != 0) {
    slots::BitArraySet.Call(ctx, base, static_cast<uint32_t>(b.enabled_set), bit);
    // A part its group disallows is remembered as enabled but stays hidden until the group set
    // allows it.
    if (slots::BitArrayTest.Call(ctx, base, static_cast<uint32_t>(b.group_set), bit) != 0)
      slots::BitArraySet.Call(ctx, base, static_cast<uint32_t>(b.visible_set), bit);
  } else {
    slots::BitArrayClear.Call(ctx, base, static_cast<uint32_t>(b.enabled_set), bit);
    slots::BitArrayClear.Call(ctx, base, static_cast<uint32_t>(b.visible_set), bit);
  }
}

// Disallows the parts named in the groups' member lists, then rebuilds the visible set. Parts that
// no list names keep their bit. It does not set bits in the group set, so the caller fills that
// set first.
TB_GUEST_SIGNED_FUNCTION(ApplyPartGroups, uint32_t r, uint32_t block) {
  const auto& b = View<ModelBlock>(base, block);
  const auto h = ReadRecord<ModelResourceHeader>(base, r);
  const uint32_t count = h.group_count, groups = h.groups;
  const uint32_t set_bytes = h.part_set_bytes;
  // Member lists name each part once; more entries than that over all
  // groups is no model's.
  uint32_t budget = kMaxGroups * 8 + set_bytes * 8;
  // Lists and members draw on one budget, so even a long run of empty lists comes to an end. For 4
  // set bytes it starts at 32768 + 32 = 32800.
  for (uint32_t g = 0; g < count && g < kMaxGroups && budget != 0; ++g) {
    const auto group = ReadRecord<PartGroup>(base, groups + kGroupRecordSize * g);
    const uint32_t k = group.lists_plus_one;
    // A group without member lists disallows nothing.
    if (k <= 1) continue;
    // The stored count is one more than the number of lists: 3 means lists 0 and 1.
    for (uint32_t j = 0; j + 1 < k && budget != 0; ++j) {
      --budget;
      const auto list = ReadRecord<PartMemberList>(base, group.lists + kMemberListSize * j);
      const uint32_t n = list.count, parts = list.parts;
      for (uint32_t p = 0; p < n && budget != 0; ++p) {
        --budget;
        // The list holds addresses of part records, not bit numbers, so each member takes two
        // reads.
        const uint32_t bit = ReadRecord<PartRecord>(base, Load32(base, parts + 4 * p)).bit;
        if (bit < set_bytes * 8) slots::BitArrayClear.Call(ctx, base, static_cast<uint32_t>(b.group_set), bit);
      }
    }
  }
  if (budget == 0) rex::GetLogger("render")->error("Model: part groups list more parts than the model has; cut short");
  if (b.group_selection != 0)
    for (uint32_t g = 0; g < count && g < kMaxGroups; ++g) {
      // The first word of the group record, less one, becomes the group's selection: 3 stores 2.
      const uint32_t k = Load32(base, groups + kGroupRecordSize * g);
      Store32(base, b.group_selection + 4 * g, k - 1);
    }
  // Enabled 0xF7 and group 0xFD give visible 0xF5: a part shows only if both sets have its bit.
  for (uint32_t i = 0; i < set_bytes; ++i)
    Store8(base, b.visible_set + i, Load8(base, b.enabled_set + i) & Load8(base, b.group_set + i));
}

// Stores an index, not an address, and the first of several equal names wins. A miss stores
// 0xFFFFFFFF, which callers must test for before GetPartRecord, as that does not compare the index
// with the count.
TB_GUEST_SIGNED_FUNCTION(FindPartByName, uint32_t table, uint32_t name, uint32_t result) {
  const auto t = ReadRecord<PartTable>(base, table);
  const uint32_t count = t.count, records = t.records;
  for (uint32_t i = 0; i < count; ++i) {
    if (same_name(base, ReadRecord<PartRecord>(base, records + kPartRecordSize * i).name, name)) {
      Store32(base, result, i);
      return;
    }
  }
  Store32(base, result, 0xFFFFFFFFu);
}

TB_GUEST_SIGNED_FUNCTION(GetPartRecord, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  Store32(base, arg3, ReadRecord<PartTable>(base, arg1).records + kPartRecordSize * arg2);
}

TB_GUEST_SIGNED_FUNCTION(GetPartTable, uint32_t arg1,
                         uint32_t arg2) { Store32(base, arg2, ReadRecord<ModelResourceHeader>(base, arg1).part_table); }

// The address is both stored through arg3 and returned. It is plain arithmetic, so arg2 must
// already be below the set's count.
TB_GUEST_SIGNED_FUNCTION(GetJointRecord, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t record = ReadRecord<JointSet>(base, arg1).records + kJointRecordSize * arg2;
  Store32(base, arg3, record);
  return record;
}

// Takes the set in r3 and returns the count in the same register.
TB_GUEST_FUNCTION(JointSetCount) { ctx.r3.u64 = ReadRecord<JointSet>(base, ctx.r3.u32).count.get(); }

TB_GUEST_SIGNED_FUNCTION(GetFirstJoint, uint32_t arg1, uint32_t arg2) {
  const uint32_t set = ReadRecord<ModelHeader>(base, arg1).joint_set, result = arg2;
  // Checking the count as well keeps an empty set from yielding the address of a record it does
  // not have; the result is then 0, as for a model without joints.
  if (set != 0 && CallGuest(ctx, base, slots::JointSetCount, {set}) > 0) {
    slots::GetJointRecord.Call(ctx, base, set, 0u, result);
    return;
  }
  Store32(base, result, 0);
}

TB_GUEST_SIGNED_FUNCTION(GetJointCount, uint32_t arg1) {
  const uint32_t set = ReadRecord<ModelHeader>(base, arg1).joint_set;
  return set != 0 ? CallGuest(ctx, base, slots::JointSetCount, {set}) : 0;
}

TB_GUEST_SIGNED_FUNCTION(FindModelEntry, uint32_t record, uint32_t name, uint32_t n, uint32_t result) {
  // On these refusals the function returns 0 and leaves result unwritten; a negative n is refused,
  // zero is passed on.
  if (record == 0 || Load32(base, record + 32) == 0 || result == 0 || static_cast<int32_t>(n) < 0) {
    return 0;
  }
  return slots::FindNamedEntryFirst.Call(ctx, base, Load32(base, record + 32), name, n, result);
}

TB_GUEST_SIGNED_FUNCTION(GetEntryWord, uint32_t arg1, uint32_t arg2) {
  // If either address is 0 nothing is called, and the word at arg2 keeps its old value.
  if (arg1 != 0 && arg2 != 0) slots::LoadWordAt8.Call(ctx, base, arg1, arg2);
}
