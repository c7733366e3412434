#pragma once
// Builds hands and held items for tests: one hand block of a player record
// set field by field, and item records entered in the item table (each
// item its own record in a fixture region) with the fields the hand code
// reads.
#include <cstdint>

#include "game_items/items.h"
#include "game_items/hand_block.h"

namespace tb::test {

class HandBlockBuilder {
 public:
  // The block of `hand` of the player record at `player`; nothing is cleared
  // (the player record builder leaves the hands idle and empty).
  HandBlockBuilder(uint8_t* base, uint32_t player, uint32_t hand);

  HandBlockBuilder& Item(int32_t code, int32_t rounds = 0);
  HandBlockBuilder& Next(int32_t code);
  HandBlockBuilder& State(int32_t state, int32_t ticks = 0, int32_t frames = 0);
  // A queued state with the item it changes to (0 for a reload).
  HandBlockBuilder& Queue(int32_t state, int32_t target_item = 0, int32_t wait_flag = 0);
  HandBlockBuilder& Fire(int32_t fire, int32_t previous = 0, int32_t rearmed = 0);

  hands::HandBlock& block() const { return hands::Hand(base_, player_, hand_); }
  uint32_t address() const { return hands::HandBlockAddress(player_, hand_); }

 private:
  uint8_t* base_;
  uint32_t player_;
  uint32_t hand_;
};

// Item records for the held-item code: item `code` gets its own record at
// region + 128 code, entered in the item table.
class HeldItemWriter {
 public:
  static constexpr uint32_t kRecordSize = 128;  // a record is 112 bytes
  HeldItemWriter(uint8_t* base, uint32_t region, int32_t code);

  HeldItemWriter& Ammo(int32_t type, int16_t capacity);
  HeldItemWriter& Flags(uint32_t flags);
  // Kick, return, refire delay, earliest and length of the shortened recoil.
  HeldItemWriter& Recoil(int8_t kick, int8_t back, int8_t refire, int8_t early = -1, int8_t shortened = -1);
  HeldItemWriter& Sound(uint16_t id, uint8_t spacing);
  HeldItemWriter& Interval(int8_t updates);  // with the scale word at 1
  HeldItemWriter& Accumulator(float floor, float cap, float rise, float d1, float d2);
  HeldItemWriter& Model(uint32_t model_record);
  uint32_t record() const { return record_; }
  items::ItemInfo& info() const { return View<items::ItemInfo>(base_, record_); }

 private:
  uint8_t* base_;
  uint32_t record_;
  int32_t code_;
};

}  // namespace tb::test
