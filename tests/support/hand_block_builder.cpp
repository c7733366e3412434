/*
 * Sets up hand blocks and item records directly in guest memory for tests. Each setter writes
 * through a reference looked up at that moment, so values take effect at once, there is no closing
 * build step, and chained calls may come in any order.
 */
#include "support/hand_block_builder.h"

#include <cstring>

namespace tb::test {
HandBlockBuilder::HandBlockBuilder(uint8_t* base, uint32_t player, uint32_t hand)
    : base_(base), player_(player), hand_(hand) {}

HandBlockBuilder& HandBlockBuilder::Item(int32_t code, int32_t rounds) {
  block().item = code;
  block().rounds = rounds;
  return *this;
}

HandBlockBuilder& HandBlockBuilder::Next(int32_t code) {
  block().next_item = code;
  return *this;
}

// The defaulted arguments are written too: State(3) alone also sets ticks and frames to 0.
HandBlockBuilder& HandBlockBuilder::State(int32_t state, int32_t ticks, int32_t frames) {
  block().state = state;
  block().ticks = ticks;
  block().frames = frames;
  return *this;
}

HandBlockBuilder& HandBlockBuilder::Queue(int32_t state, int32_t target_item, int32_t wait_flag) {
  block().queued_state = state;
  block().target_item = target_item;
  block().wait_flag = wait_flag;
  return *this;
}

HandBlockBuilder& HandBlockBuilder::Fire(int32_t fire, int32_t previous, int32_t rearmed) {
  block().fire = fire;
  block().fire_previous = previous;
  block().rearmed = rearmed;
  return *this;
}

// Code 3 puts the record at region + 0x180. A second writer for the same code and region clears
// what the first one set.
HeldItemWriter::HeldItemWriter(uint8_t* base, uint32_t region, int32_t code)
    : base_(base), record_(region + kRecordSize * static_cast<uint32_t>(code)), code_(code) {
  std::memset(rex::GuestToHost(base_, record_), 0, kRecordSize);
  items::ItemTableEntry& entry = items::ItemEntry(base_, code);
  entry.uses_default = 0;
  entry.properties = record_;
  // This word is shared by all items, so a test that needs another scale must write it after
  // constructing its last writer.
  Store32(base_, items::kItemScaleWord, 1);
}

HeldItemWriter& HeldItemWriter::Ammo(int32_t type, int16_t capacity) {
  info().ammo_type = type;
  info().magazine = capacity;
  return *this;
}

HeldItemWriter& HeldItemWriter::Flags(uint32_t flags) {
  info().flags = flags;
  return *this;
}

// The arguments are not in storage order: Recoil(4, 6, 10) stores 4, 6, -1, -1 in recoil_ticks and
// 10 in refire_delay.
HeldItemWriter& HeldItemWriter::Recoil(int8_t kick, int8_t back, int8_t refire, int8_t early, int8_t shortened) {
  items::ItemInfo& i = info();
  i.recoil_ticks[0] = kick;
  i.recoil_ticks[1] = back;
  i.recoil_ticks[2] = early;
  i.recoil_ticks[3] = shortened;
  i.refire_delay = refire;
  return *this;
}

HeldItemWriter& HeldItemWriter::Sound(uint16_t id, uint8_t spacing) {
  info().sound_number = id;
  info().sound_byte = spacing;
  return *this;
}

HeldItemWriter& HeldItemWriter::Interval(int8_t updates) {
  info().scaled_byte = updates;
  return *this;
}

HeldItemWriter& HeldItemWriter::Accumulator(float floor, float cap, float rise, float d1, float d2) {
  const float k[5] = {floor, cap, rise, d1, d2};
  for (uint32_t n = 0; n < 5; ++n) info().accumulator[n] = k[n];
  return *this;
}

// The model goes in the table entry, not the record, so the constructor's clearing leaves an
// earlier model in place.
HeldItemWriter& HeldItemWriter::Model(uint32_t model_record) {
  items::ItemEntry(base_, code_).model = model_record;
  return *this;
}

}  // namespace tb::test
