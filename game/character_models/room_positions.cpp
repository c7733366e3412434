// The stage's room table as the effects and the player view read it: a
// room's position, as stored or brought back to the stage's own scale.
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"

TB_GUEST_SIGNED_FUNCTION(RoomPositionAddress, uint32_t room) {
  return uint32_t(tb::Load32(base, tb::kRoomTable) + tb::kRoomEntrySize * room + 12);
}

TB_GUEST_SIGNED_FUNCTION(RoomPositionScaled, uint32_t room, uint32_t out_at) {
  const uint32_t at = tb::Load32(base, tb::kRoomTable) + tb::kRoomEntrySize * room;
  const auto& from = tb::View<tb::Vec3>(base, at + 12);
  auto& out = tb::View<tb::Vec3>(base, out_at);
  const float scale = tb::LoadF32(base, tb::kStageInverseScale);
  out.x = from.x * scale;
  out.y = from.y * scale;
  out.z = from.z * scale;
}
