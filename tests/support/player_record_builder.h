#pragma once
// Builds a local player's record in guest memory for tests: a zeroed record
// with the resting values the player code expects (alive, upright, no fade or
// message running, hands idle), entered in the player words and optionally
// made current.
#include <cstdint>

#include "players/player_record.h"

namespace tb::test {

class PlayerRecordBuilder {
 public:
  // Bytes cleared for a record: the view's span rounded up.
  static constexpr uint32_t kRecordBytes = 8528;

  PlayerRecordBuilder(uint8_t* base, uint32_t address);

  // Enters the record as local player `index` (0..3).
  PlayerRecordBuilder& Slot(uint32_t index);
  // Makes it the current player as the player selection does: current record,
  // control index and mission statistics record.
  PlayerRecordBuilder& Current();
  PlayerRecordBuilder& Position(float x, float y, float z, uint32_t floor_triangle = 0);
  PlayerRecordBuilder& Health(float health, float armour = 0.0f);
  PlayerRecordBuilder& Body(uint32_t position_record, uint32_t body_model = 0);
  PlayerRecordBuilder& Look(float yaw, float pitch);

  PlayerRecord& record() const { return View<PlayerRecord>(base_, address_); }
  uint32_t address() const { return address_; }

 private:
  uint8_t* base_;
  uint32_t address_;
  uint32_t index_ = 0;
};

}  // namespace tb::test
