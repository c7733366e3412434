// What a character takes from the players around it: the point it stands for
// in proximity tests, and the player a hit makes it hear.
#include "characters/character_notice.h"
#include "characters/characters.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

struct NoticePoint {
  float x, y, z;
};

NoticePoint notice_place(const uint8_t* base, uint32_t position) {
  const auto& p = View<PositionRecord>(base, position);
  return {p.x, p.y, p.z};
}

}  // namespace

// The character's place: the proximity items are armed against where it
// stands, whatever its action.
TB_GUEST_SIGNED_FUNCTION(CharacterReferencePoint, uint32_t chr, uint32_t out) {
  auto& out_v = View<Vec3>(base, out);
  const NoticePoint p = notice_place(base, View<CharacterRecord>(base, chr).position);
  out_v.x = p.x;
  out_v.y = p.y;
  out_v.z = p.z;
}

// A hit gives the shooter away: the character hears the nearest present
// player's body (the first of equals), as it hears a noise.
TB_GUEST_SIGNED_FUNCTION(CharacterNoticesPlayer, uint32_t chr) {
  const uint32_t position = View<CharacterRecord>(base, chr).position;
  if (position == 0) return;
  const NoticePoint c = notice_place(base, position);
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t players = slots::CountPlayers.Call(ctx, base);
  int32_t nearest = -1;
  float best = 0.0f;
  for (uint32_t i = 0; i < players; ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, i);
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    if (body == 0) continue;
    const NoticePoint b = notice_place(base, body);
    const float dx = b.x - c.x, dy = b.y - c.y, dz = b.z - c.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (nearest < 0 || d < best) {
      nearest = static_cast<int32_t>(i);
      best = d;
    }
  }
  if (nearest >= 0) {
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(nearest));
    slots::CharacterHearPlayer.Call(ctx, base, chr);
  }
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_reference_point{tb::StageObjectsCallsUp().character_reference_point,
                                                          tb::slots::CharacterReferencePoint};
}  // namespace
