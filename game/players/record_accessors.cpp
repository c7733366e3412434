// One-line reads and writes of the player record and a few shared words.
#include <algorithm>

#include "players/present_players.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "tb_pch/slot_named.h"
#include "world_records/world_records.h"
#include "image_constants.h"

using namespace tb;
namespace {

constexpr uint32_t kStageDefaults = 0x82423F60;

PlayerRecord& current(uint8_t* base) { return CurrentPlayerRecord(base); }
uint32_t answer(PPCContext& ctx, uint32_t v) { return v; }
// Only the value 1 counts, compared as a signed word. PlayerRoomKind, PlayerViewPosition and
// PlayerViewRoom then turn to the fixed fields, and PlayerCollisionShape gives no outline.
bool scripted(const PlayerRecord& p) { return static_cast<int32_t>(p.view_mode_word.get()) == 1; }
// An aim option: alone the player's own word, with more players the match's
// statistics byte +106.
uint32_t aim_option(PPCContext& ctx, uint8_t* base, be<uint32_t> PlayerRecord::*own_word) {
  // The member pointer picks which word the lone player uses. With any other count, 0 included,
  // both options come from the same statistics byte, so the two callers then get equal answers.
  if (slots::CountPlayers.Call(ctx, base) == 1) return answer(ctx, current(base).*own_word);
  return answer(ctx, Load8(base, Load32(base, kMissionStats) + 106));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetPlayerFloat376, uint32_t player) { return View<PlayerRecord>(base, player).ground_height; }
TB_GUEST_SIGNED_FUNCTION(PlayerEyeLevel, uint32_t player) {
  const auto& p = View<PlayerRecord>(base, player);
  // Float sums depend on grouping: the two head heights are added first and the dip last, the same
  // grouping PlayerCollisionShape uses, so both get the same last bits. The record's own height is
  // left out here.
  const float first = p.head_height_2 + p.head_height;
  return first + p.dip_offset;
}
TB_GUEST_SIGNED_FUNCTION(GetPlayerBodyObject) { return answer(ctx, current(base).body_object.get()); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerHeadingRadians) {
  // The yaw is subtracted from a full turn, so the heading runs opposite to it: with a full turn
  // of 360, a yaw of 90 gives 270 before the factor is applied. A yaw of 0 gives the full turn,
  // not 0, as nothing wraps the result.
  return (ImageFloat(base, tb::kFullTurnDegrees) - current(base).yaw) * ImageFloat(base, 0x8200369C);
}
TB_GUEST_SIGNED_FUNCTION(AimAssistOptionA) { return aim_option(ctx, base, &PlayerRecord::vertical_aim_enable); }
TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerWord468) { return answer(ctx, current(base).use_request); }
TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerWord472) { return answer(ctx, current(base).x_request); }
TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerByte4998) { return answer(ctx, current(base).start_byte4998); }
TB_GUEST_SIGNED_FUNCTION(SetSharedGameWord, uint32_t value) { Store32(base, kSharedGameWord, value); }
TB_GUEST_SIGNED_FUNCTION(GetSharedGameWord) { return answer(ctx, Load32(base, kSharedGameWord)); }
TB_GUEST_SIGNED_FUNCTION(PlayerRoomKind) {
  const auto& p = current(base);
  // word180 wins only in the scripted view and only when set; a zero there falls back to the
  // view's floor triangle. Byte +3 of the chosen record is then read directly, so the fallback has
  // to hold a valid address.
  const uint32_t room = scripted(p) && p.word180 != 0 ? p.word180 : p.view_floor_triangle;
  return answer(ctx, Load8(base, room + 3));
}
// Gives an address inside the live record, not a copy. It depends on the view mode, so a caller
// that keeps it across a mode change would go on reading the other field.
TB_GUEST_SIGNED_FUNCTION(PlayerViewPosition) {
  const auto& p = current(base);
  return answer(ctx, CurrentPlayerAddress(base) + (scripted(p) ? static_cast<uint32_t>(offsetof(PlayerRecord, fixed_eye)) : static_cast<uint32_t>(offsetof(PlayerRecord, view_eye))));
}
// Tests the same word as PlayerViewPosition, so the two answers belong together as long as both
// are asked for in one mode.
TB_GUEST_SIGNED_FUNCTION(PlayerViewRoom) {
  const auto& p = current(base);
  return answer(ctx, CurrentPlayerAddress(base) + (scripted(p) ? static_cast<uint32_t>(offsetof(PlayerRecord, ground_point)) : static_cast<uint32_t>(offsetof(PlayerRecord, view_point))));
}

TB_GUEST_SIGNED_FUNCTION(SetPlayerPositionEnabled, uint32_t object, uint32_t value) {
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       object)));
  // No present player owns the object: there is no record to change.
  if (index < 0 || index >= static_cast<int32_t>(kMaxLocalPlayers)) return;
  const uint32_t character = View<PositionRecord>(base, object).owner;
  // The characters and the stage objects stand above the players' layer.
  static const rex::GuestFunctionSlot& set_collidable = SlotNamed("CharacterSetCollidable");
  // Both slots are looked up by name on the first call that gets this far and kept for later ones.
  static const rex::GuestFunctionSlot& set_enabled = SlotNamed("SetObjectEnabled");
  if (character != 0) CallGuest(ctx, base, set_collidable, {character, value});
  // The alternate control's record is one global, not a field of the player found above. It is
  // switched whenever the word is set, without the mode test GetAltControlRecord makes.
  const uint32_t alt = Load32(base, kAltControlRecord);
  if (alt != 0) CallGuest(ctx, base, set_enabled, {alt, value});
  const uint32_t player = PlayerRecordAddress(base, static_cast<uint32_t>(index));
  auto& pl = View<PlayerRecord>(base, player);
  // The value is kept whole, and PlayerCollisionShape takes 0 as out and anything else as in.
  if (player != 0) pl.position_enabled = static_cast<int32_t>(value);
}

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerFloat484) { return current(base).health; }
TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerFloat488) { return current(base).armour; }
// Reads the global mode word, whereas the view functions above test the copy in the player's
// record.
TB_GUEST_SIGNED_FUNCTION(GetControlStateWord) { return answer(ctx, Load32(base, tb::kViewMode)); }
TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerFlag752) { current(base).menu_pad_toggle = 1; }
TB_GUEST_SIGNED_FUNCTION(ToggleCurrentPlayerByte1764) {
  uint8_t& mirror = current(base).view_anim_model.mirror;
  // Any nonzero byte turns to 0, so the result is 0 or 1 whatever was there.
  mirror = mirror == 0 ? 1 : 0;
}
TB_GUEST_SIGNED_FUNCTION(GetStageSettingFloat) { return LoadF32(base, frame::kRootTravel); }
TB_GUEST_SIGNED_FUNCTION(StageDefaultsInit) { Store32(base, kStageDefaultsWord, kStageDefaults); }

namespace {
constexpr uint32_t kPlayerScaleInverse = 0x824240D0;
constexpr uint32_t kBodyHidden = 0x20000000;
// The two copies of the impact point in the player record.
constexpr uint32_t kImpactPointA = 3268;
constexpr uint32_t kImpactPointB = 4204;
}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerFloats4256, uint32_t x_out, uint32_t y_out) {
  const auto& p = current(base);
  StoreF32(base, x_out, p.aim_point[0]);
  StoreF32(base, y_out, p.aim_point[1]);
}
TB_GUEST_SIGNED_FUNCTION(GetAltControlMode) { return answer(ctx, Load32(base, kAltControlMode)); }
TB_GUEST_SIGNED_FUNCTION(GetAltControlRecord) {
  // In any mode but 1 the answer is 0, even if the record word still holds an address.
  return answer(ctx, Load32(base, kAltControlMode) == 1 ? Load32(base, kAltControlRecord) : 0);
}
TB_GUEST_SIGNED_FUNCTION(OptionPlayerLeaf, uint32_t node) { current(base).listed_node_word = node; }
TB_GUEST_SIGNED_FUNCTION(ShotPlayerLeaf) {
  const auto& p = current(base);
  // The smaller of the two wins as signed values: stance 2 under headroom 1 answers 1. Widening
  // through int64_t keeps the sign, so -1 fills all 64 bits.
  return static_cast<uint64_t>(static_cast<int64_t>(std::min(int32_t{p.stance}, static_cast<int32_t>(p.headroom.get()))));
}
TB_GUEST_SIGNED_FUNCTION(ObjectPlayerTestB) { return aim_option(ctx, base, &PlayerRecord::horizontal_aim_enable); }
TB_GUEST_SIGNED_FUNCTION(SetSharedGameFloat, double scale) { StoreF32(base, kViewScale, static_cast<float>(scale)); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerGaugeNonNegative) {
  // Written as a less-than test, so a timer equal to the constant answers 1, and so does NaN.
  return answer(ctx, current(base).hit_tint_timer < ImageFloat(base, kConstA80) ? 0 : 1);
}
TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerByte4998,
                         uint32_t value) { current(base).start_byte4998 = static_cast<uint8_t>(value & 0xFF); }
TB_GUEST_SIGNED_FUNCTION(PlayerSupportNoOp) {}

TB_GUEST_SIGNED_FUNCTION(PlayerCollisionShape, uint32_t position, uint32_t outline, uint32_t count, uint32_t top,
                         uint32_t bottom) {
  auto& pr = View<PositionRecord>(base, position);
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       position)));
  // A body no present player owns has no shape to give.
  const uint32_t player = index >= 0 && index < static_cast<int32_t>(kMaxLocalPlayers)
                              ? PlayerRecordAddress(base, static_cast<uint32_t>(index))
                              : 0;
  // With a count of 0 the other three outputs are left unwritten, so callers must look at the
  // count first.
  if (player == 0) {
    Store32(base, count, 0);
    return;
  }
  const auto& p = View<PlayerRecord>(base, player);
  const uint32_t record = pr.owner;
  const bool hidden = record != 0 && (Load32(base, record + 20) & kBodyHidden) != 0;
  // The death state matters only when the player count is not 1; a lone dead player keeps the
  // outline.
  if (p.position_enabled == 0 || (slots::CountPlayers.Call(ctx, base) != 1 && p.death_state != 0) || scripted(p) ||
      hidden) {
    Store32(base, count, 0);
    return;
  }
  Store32(base, count, 4);
  // The caller gets the address of the four vertices inside the player's record, so it sees later
  // changes to them.
  Store32(base, outline, player + static_cast<uint32_t>(offsetof(PlayerRecord, footprint)));
  StoreF32(base, bottom, p.height);
  const float inner = p.head_height + p.head_height_2;
  const float middle = p.dip_offset + inner;
  // With height 100, head heights 50 and 10 and a dip of -5, middle is 55 and the sum 155; the
  // image constant is then added on top.
  const float sum = p.height + middle;
  StoreF32(base, top, ImageFloat(base, kConstB88) + sum);
}

TB_GUEST_SIGNED_FUNCTION(PlayerStageSetupLeaf, float scale) {
  const float inverse = ImageFloat(base, kConstAD8) / scale;
  // The old scale must be read before the new one is stored below. With a numerator of 1, going
  // from scale 2 to 4 gives inverse 0.25 and ratio 0.5, so an x of 10 becomes 5 and x times scale
  // stays 20. The new scale must not be 0.
  const float ratio = inverse * LoadF32(base, kPlayerScale);
  auto& p = current(base);
  p.position[0] = p.position[0] * ratio;
  // Only components 0 and 2 are rescaled; component 1 keeps its value.
  p.position[2] = p.position[2] * ratio;
  StoreF32(base, kPlayerScale, scale);
  StoreF32(base, kPlayerScaleInverse, inverse);
}

TB_GUEST_SIGNED_FUNCTION(SetPlayerImpactPoint, uint32_t point_address) {
  const uint32_t point = point_address, player = CurrentPlayerAddress(base);
  for (uint32_t i = 0; i < 3; ++i) {
    // Copied as raw words, so the float bits arrive unchanged in both copies, which have to stay
    // equal.
    const uint32_t value = Load32(base, point + 4 * i);
    Store32(base, player + kImpactPointA + 4 * i, value);
    Store32(base, player + kImpactPointB + 4 * i, value);
  }
}
