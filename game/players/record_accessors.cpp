// One-line reads and writes of the player record and a few shared words.
#include <algorithm>

#include "players/present_players.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "tb_pch/slot_named.h"
#include "world_records/world_records.h"
#include "image_constants.h"

using namespace tb;
namespace {

constexpr uint32_t kStageDefaults = 0x82423F60;

RecordWords current(uint8_t* base) { return {base, CurrentPlayerAddress(base)}; }
void answer_float(PPCContext& ctx, float v) { ctx.f1.f64 = v; }
void answer(PPCContext& ctx, uint32_t v) { ctx.r3.u64 = v; }
bool scripted(const RecordWords& p) { return p.s(128) == 1; }
// An aim option: alone the player's own word, with more players the match's
// statistics byte +106.
void aim_option(PPCContext& ctx, uint8_t* base, uint32_t own_word) {
  if (CallGuest(ctx, base, slots::CountPlayers, {}) == 1) return answer(ctx, current(base).u(own_word));
  answer(ctx, Load8(base, Load32(base, kMissionStats) + 106));
}

}  // namespace

TB_GUEST_FUNCTION(GetPlayerFloat376) { answer_float(ctx, RecordWords{base, ctx.r3.u32}.f(376)); }
TB_GUEST_FUNCTION(PlayerEyeLevel) {
  const RecordWords p{base, ctx.r3.u32};
  const float first = p.f(8252) + p.f(420);
  answer_float(ctx, first + p.f(396));
}
TB_GUEST_FUNCTION(GetPlayerBodyObject) { answer(ctx, current(base).u(428)); }
TB_GUEST_FUNCTION(CurrentPlayerHeadingRadians) {
  answer_float(ctx, (ImageFloat(base, tb::kFullTurnDegrees) - current(base).f(596)) * ImageFloat(base, 0x8200369C));
}
TB_GUEST_FUNCTION(AimAssistOptionA) { aim_option(ctx, base, 564); }
TB_GUEST_FUNCTION(GetCurrentPlayerWord468) { answer(ctx, current(base).u(468)); }
TB_GUEST_FUNCTION(GetCurrentPlayerWord472) { answer(ctx, current(base).u(472)); }
TB_GUEST_FUNCTION(GetCurrentPlayerByte4998) { answer(ctx, Load8(base, current(base).address + 4998)); }
TB_GUEST_FUNCTION(SetSharedGameWord) { Store32(base, kSharedGameWord, ctx.r3.u32); }
TB_GUEST_FUNCTION(GetSharedGameWord) { answer(ctx, Load32(base, kSharedGameWord)); }
TB_GUEST_FUNCTION(PlayerRoomKind) {
  const RecordWords p = current(base);
  const uint32_t room = scripted(p) && p.u(180) != 0 ? p.u(180) : p.u(1536);
  answer(ctx, Load8(base, room + 3));
}
TB_GUEST_FUNCTION(PlayerViewPosition) {
  const RecordWords p = current(base);
  answer(ctx, p.address + (scripted(p) ? 132 : 1500));
}
TB_GUEST_FUNCTION(PlayerViewRoom) {
  const RecordWords p = current(base);
  answer(ctx, p.address + (scripted(p) ? 168 : 1484));
}

TB_GUEST_FUNCTION(SetPlayerPositionEnabled) {
  const uint32_t object = ctx.r3.u32, value = ctx.r4.u32;
  const int32_t index = static_cast<int32_t>(CallGuest(ctx, base, slots::FindPlayerIndexByObject, {object}));
  // No present player owns the object: there is no record to change.
  if (index < 0 || index >= static_cast<int32_t>(kMaxLocalPlayers)) return;
  const uint32_t character = View<PositionRecord>(base, object).owner;
  // The characters and the stage objects stand above the players' layer.
  static const rex::GuestFunctionSlot& set_collidable = SlotNamed("CharacterSetCollidable");
  static const rex::GuestFunctionSlot& set_enabled = SlotNamed("SetObjectEnabled");
  if (character != 0) CallGuest(ctx, base, set_collidable, {character, value});
  const uint32_t alt = Load32(base, kAltControlRecord);
  if (alt != 0) CallGuest(ctx, base, set_enabled, {alt, value});
  const uint32_t player = PlayerRecordAddress(base, static_cast<uint32_t>(index));
  auto& pl = View<PlayerRecord>(base, player);
  if (player != 0) pl.position_enabled = static_cast<int32_t>(value);
}

TB_GUEST_FUNCTION(GetCurrentPlayerFloat484) { answer_float(ctx, current(base).f(484)); }
TB_GUEST_FUNCTION(GetCurrentPlayerFloat488) { answer_float(ctx, current(base).f(488)); }
TB_GUEST_FUNCTION(GetControlStateWord) { answer(ctx, Load32(base, tb::kViewMode)); }
TB_GUEST_FUNCTION(SetCurrentPlayerFlag752) { current(base).u(752, 1); }
TB_GUEST_FUNCTION(ToggleCurrentPlayerByte1764) {
  const uint32_t a = current(base).address + 1764;
  Store8(base, a, Load8(base, a) == 0 ? 1 : 0);
}
TB_GUEST_FUNCTION(GetStageSettingFloat) { answer_float(ctx, LoadF32(base, frame::kRootTravel)); }
TB_GUEST_FUNCTION(StageDefaultsInit) { Store32(base, kStageDefaultsWord, kStageDefaults); }

namespace {
constexpr uint32_t kPlayerScaleInverse = 0x824240D0;
constexpr uint32_t kBodyHidden = 0x20000000;
// The two copies of the impact point in the player record.
constexpr uint32_t kImpactPointA = 3268;
constexpr uint32_t kImpactPointB = 4204;
}  // namespace

TB_GUEST_FUNCTION(GetCurrentPlayerFloats4256) {
  const RecordWords p = current(base);
  StoreF32(base, ctx.r3.u32, p.f(4256));
  StoreF32(base, ctx.r4.u32, p.f(4260));
}
TB_GUEST_FUNCTION(GetAltControlMode) { answer(ctx, Load32(base, kAltControlMode)); }
TB_GUEST_FUNCTION(GetAltControlRecord) {
  answer(ctx, Load32(base, kAltControlMode) == 1 ? Load32(base, kAltControlRecord) : 0);
}
TB_GUEST_FUNCTION(OptionPlayerLeaf) { current(base).u(748, ctx.r3.u32); }
TB_GUEST_FUNCTION(ShotPlayerLeaf) {
  const RecordWords p = current(base);
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(std::min(p.s(416), p.s(8316))));
}
TB_GUEST_FUNCTION(ObjectPlayerTestB) { aim_option(ctx, base, 580); }
TB_GUEST_FUNCTION(SetSharedGameFloat) { StoreF32(base, kViewScale, static_cast<float>(ctx.f1.f64)); }
TB_GUEST_FUNCTION(CurrentPlayerGaugeNonNegative) {
  answer(ctx, current(base).f(508) < ImageFloat(base, kConstA80) ? 0 : 1);
}
TB_GUEST_FUNCTION(SetCurrentPlayerByte4998) { Store8(base, current(base).address + 4998, ctx.r3.u32 & 0xFF); }
TB_GUEST_FUNCTION(PlayerSupportNoOp) {}

TB_GUEST_FUNCTION(PlayerCollisionShape) {
  const uint32_t position = ctx.r3.u32, outline = ctx.r4.u32, count = ctx.r5.u32, top = ctx.r6.u32;
  auto& pr = View<PositionRecord>(base, position);
  const uint32_t bottom = ctx.r7.u32;
  const int32_t index = static_cast<int32_t>(CallGuest(ctx, base, slots::FindPlayerIndexByObject, {position}));
  // A body no present player owns has no shape to give.
  const uint32_t player = index >= 0 && index < static_cast<int32_t>(kMaxLocalPlayers)
                              ? PlayerRecordAddress(base, static_cast<uint32_t>(index))
                              : 0;
  if (player == 0) {
    Store32(base, count, 0);
    return;
  }
  const RecordWords p{base, player};
  const uint32_t record = pr.owner;
  const bool hidden = record != 0 && (Load32(base, record + 20) & kBodyHidden) != 0;
  if (p.u(432) == 0 || (CallGuest(ctx, base, slots::CountPlayers, {}) != 1 && p.s(480) != 0) || p.s(128) == 1 ||
      hidden) {
    Store32(base, count, 0);
    return;
  }
  Store32(base, count, 4);
  Store32(base, outline, player + 436);
  StoreF32(base, bottom, p.f(372));
  const float inner = p.f(420) + p.f(8252);
  const float middle = p.f(396) + inner;
  const float sum = p.f(372) + middle;
  StoreF32(base, top, ImageFloat(base, kConstB88) + sum);
}

TB_GUEST_FUNCTION(PlayerStageSetupLeaf) {
  const float scale = static_cast<float>(ctx.f1.f64);
  const float inverse = ImageFloat(base, kConstAD8) / scale;
  const float ratio = inverse * LoadF32(base, kPlayerScale);
  const RecordWords p = current(base);
  p.f(1460, p.f(1460) * ratio);
  p.f(1468, p.f(1468) * ratio);
  StoreF32(base, kPlayerScale, scale);
  StoreF32(base, kPlayerScaleInverse, inverse);
}

TB_GUEST_FUNCTION(SetPlayerImpactPoint) {
  const uint32_t point = ctx.r3.u32, player = CurrentPlayerAddress(base);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t value = Load32(base, point + 4 * i);
    Store32(base, player + kImpactPointA + 4 * i, value);
    Store32(base, player + kImpactPointB + 4 * i, value);
  }
}
