/*
 * Writes straight through a typed view onto guest memory, so each setter takes effect at once and
 * there is no closing build step. The constructor clears the whole record, so it wipes whatever
 * was at that address before. Slot also remembers its index, which Current turns into the control
 * index and the statistics address, so Slot goes first unless the player is index 0.
 */
#include "support/player_record_builder.h"
#include "render_models/render_models.h"

#include <cstring>

namespace tb::test {

PlayerRecordBuilder::PlayerRecordBuilder(uint8_t* base, uint32_t address) : base_(base), address_(address) {
  std::memset(rex::GuestToHost(base_, address_), 0, kRecordBytes);
  PlayerRecord& p = record();
  p.health = 1.0f;
  p.stance = 2;
  p.headroom = 2;
  p.run_multiplier = 1.0f;
  p.body_fade_duration = -1.0f;
  p.tint_fade_duration = -1.0f;
  p.hit_tint_timer = -1.0f;
  p.hit_display_timer = -1.0f;
  p.hud_message_ticks = -1;
  p.body_room = 0xFFFF;
  for (uint32_t hand = 0; hand < 2; ++hand) {
    p.hands[hand].next_item = -1;
    p.hand_requested_item[hand] = -1;
    p.hand_lock[hand] = 1;
  }
}

// The table holds one 4-byte guest address per player, so index 2 lands at kPlayerRecords + 8.
PlayerRecordBuilder& PlayerRecordBuilder::Slot(uint32_t index) {
  index_ = index;
  Store32(base_, kPlayerRecords + 4 * index, address_);
  return *this;
}

PlayerRecordBuilder& PlayerRecordBuilder::Current() {
  Store32(base_, kCurrentPlayerWord, address_);
  Store32(base_, kControlPlayerIndex, index_);
  Store32(base_, kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * index_);
  return *this;
}

// The previous position equals the new one, so the record shows no movement, and both heights take
// y.
PlayerRecordBuilder& PlayerRecordBuilder::Position(float x, float y, float z, uint32_t floor_triangle) {
  PlayerRecord& p = record();
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  p.previous_position[0] = x;
  p.previous_position[1] = y;
  p.previous_position[2] = z;
  p.height = y;
  p.ground_height = y;
  p.floor_triangle = floor_triangle;
  return *this;
}

// The before and shown copies follow the new values, so no change looks pending.
PlayerRecordBuilder& PlayerRecordBuilder::Health(float health, float armour) {
  PlayerRecord& p = record();
  p.health = health;
  p.armour = armour;
  p.health_before = health;
  p.armour_before = armour;
  p.shown_health = health;
  p.shown_armour = armour;
  return *this;
}

PlayerRecordBuilder& PlayerRecordBuilder::Body(uint32_t position_record, uint32_t body_model) {
  record().body_object = position_record;
  record().body_model = body_model;
  return *this;
}

PlayerRecordBuilder& PlayerRecordBuilder::Look(float yaw, float pitch) {
  record().yaw = yaw;
  record().pitch = pitch;
  return *this;
}

}  // namespace tb::test
