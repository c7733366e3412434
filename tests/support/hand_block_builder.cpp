#include "support/hand_block_builder.h"

#include <cstring>

namespace tb::test {
namespace {

constexpr uint32_t kItemTable = 0x82421968;
constexpr uint32_t kItemEntrySize = 56;
constexpr uint32_t kItemScaleWord = 0x82420498;

}  // namespace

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

HeldItemWriter::HeldItemWriter(uint8_t* base, uint32_t region, int32_t code)
    : base_(base), record_(region + kRecordSize * static_cast<uint32_t>(code)), code_(code) {
  const uint32_t entry = kItemTable + kItemEntrySize * static_cast<uint32_t>(code);
  std::memset(rex::GuestToHost(base_, record_), 0, kRecordSize);
  Store32(base_, entry + 8, 0);
  Store32(base_, entry + 12, record_);
  Store32(base_, kItemScaleWord, 1);
}

HeldItemWriter& HeldItemWriter::Ammo(int32_t type, int16_t capacity) {
  Store32(base_, record_ + 28, static_cast<uint32_t>(type));
  Store16(base_, record_ + 32, static_cast<uint16_t>(capacity));
  return *this;
}

HeldItemWriter& HeldItemWriter::Flags(uint32_t flags) {
  Store32(base_, record_ + 108, flags);
  return *this;
}

HeldItemWriter& HeldItemWriter::Recoil(int8_t kick, int8_t back, int8_t refire, int8_t early, int8_t shortened) {
  Store8(base_, record_ + 68, static_cast<uint8_t>(kick));
  Store8(base_, record_ + 69, static_cast<uint8_t>(back));
  Store8(base_, record_ + 35, static_cast<uint8_t>(refire));
  Store8(base_, record_ + 70, static_cast<uint8_t>(early));
  Store8(base_, record_ + 71, static_cast<uint8_t>(shortened));
  return *this;
}

HeldItemWriter& HeldItemWriter::Sound(uint16_t id, uint8_t spacing) {
  Store16(base_, record_ + 38, id);
  Store8(base_, record_ + 37, spacing);
  return *this;
}

HeldItemWriter& HeldItemWriter::Interval(int8_t updates) {
  Store8(base_, record_ + 34, static_cast<uint8_t>(updates));
  return *this;
}

HeldItemWriter& HeldItemWriter::Accumulator(float floor, float cap, float rise, float d1, float d2) {
  StoreF32(base_, record_ + 84, floor);
  StoreF32(base_, record_ + 88, cap);
  StoreF32(base_, record_ + 92, rise);
  StoreF32(base_, record_ + 96, d1);
  StoreF32(base_, record_ + 100, d2);
  return *this;
}

HeldItemWriter& HeldItemWriter::Model(uint32_t model_record) {
  Store32(base_, kItemTable + kItemEntrySize * static_cast<uint32_t>(code_), model_record);
  return *this;
}

}  // namespace tb::test
