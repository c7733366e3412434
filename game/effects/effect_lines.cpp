// Shot lines: a tracer record started between two points, and the line a
// firing held item leaves from the hand's muzzle to the shot's impact.
#include <cmath>

#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "effects/network_calls.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "core_vector/vector_parts.h"
#include "image_constants.h"
#include "effects/upper_calls.h"
#include "effects/effect_lines.h"
#include "characters/upper_calls.h"
#include "player_support/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kHandImpactPoint = 3268;  // + a hand block per hand: the hand's last impact
constexpr uint32_t kNetModeInGame = 4;

struct LinePoint {
  float x, y, z;
};
LinePoint load_line_point(const uint8_t* base, uint32_t a) {
  const auto& v = View<Vec3>(base, a);
  return {v.x, v.y, v.z};
}
void store_line_point(uint8_t* base, uint32_t a, const LinePoint& v) {
  auto& a_v = View<Vec3>(base, a);
  a_v.x = v.x;
  a_v.y = v.y;
  a_v.z = v.z;
}


}  // namespace

// The direction is the whole span, so the head, the speed and the streak
// count in fractions of the line: the run ends at the end point less the
// muzzle clearance. A line of no length has no direction and stays idle.
TB_GUEST_SIGNED_FUNCTION(EffectStartRandomized, uint32_t record, uint32_t kind_word, uint32_t start, uint32_t end) {
  const int32_t kind = static_cast<int32_t>(kind_word);
  auto& t = View<TracerRecord>(base, record);
  const LinePoint a = load_line_point(base, start), b = load_line_point(base, end);
  const LinePoint d{b.x - a.x, b.y - a.y, b.z - a.z};
  for (int k = 0; k < 3; ++k) {
    t.origin[k] = (&a.x)[k];
    t.direction[k] = (&d.x)[k];
  }
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f)) {
    t.state = kTracerIdle;
    return;
  }
  // One spread per line, from two draws, for every kind.
  const float r = static_cast<float>(RandomWord32(ctx, base)) * ImageFloat(base, kConst36CC);
  float speed, streak;
  if (kind == kTracerCapped) {
    speed = ImageFloat(base, 0x82003268) + r * ImageFloat(base, 0x820036E0);
    streak = ImageFloat(base, kConst3264);
  } else {
    const float scale = ImageFloat(base, kind == kTracerBeam ? kImageTwo : kConst325C);
    speed = scale * (ImageFloat(base, kConst36DC) + r * ImageFloat(base, 0x820036E0));
    streak = ImageFloat(base, 0x820036E4) + r * ImageFloat(base, kConst36E8);
  }
  float reach = length - ImageFloat(base, kConst2EF4);
  if (reach < 0.0f) reach = ImageFloat(base, kConstA80);
  t.end_distance = reach / length;
  t.speed = speed / length;
  t.length = streak / length;
  t.head = ImageFloat(base, kConstA80);
  t.kind = static_cast<int8_t>(kind);
  t.state = 0;
}

// (hand): the first-person line from the hand's muzzle to its impact, the
// peers told of it, and with other players present the line they see from
// the body's fire origin while the shot runs along the view.
TB_GUEST_FUNCTION(ItemExtraEffectDraw) {
  const uint32_t hand = ctx.r3.u32 & 1;
  const uint32_t player = CurrentPlayerAddress(base);
  if (player == 0) return;
  const uint32_t block = hands::HandBlockAddress(player, hand);
  auto& h = View<hands::HandBlock>(base, block);
  const uint32_t impact = player + kHandImpactPoint + hands::kHandBlockSize * hand;
  const uint32_t muzzle = block + static_cast<uint32_t>(offsetof(hands::HandBlock, muzzle));
  const uint32_t kind = static_cast<uint32_t>(h.item.get());
  const LinePoint to = load_line_point(base, impact), from = load_line_point(base, muzzle);
  const LinePoint shot{to.x - from.x, to.y - from.y, to.z - from.z};
  if (!(shot.x * shot.x + shot.y * shot.y + shot.z * shot.z > ImageFloat(base, kConstA80))) return;
  slots::EffectStartRandomized.Call(ctx, base, block + static_cast<uint32_t>(offsetof(hands::HandBlock, tracer)),
                                    kind, muzzle, impact);

  if (slots::IsNetworkGame.Call(ctx, base) != 0 &&
      static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == kNetModeInGame &&
      slots::CurrentPlayerNetValue.Call(ctx, base) != 0) {
    const uint32_t object = slots::FindNetPlayerStateForCurrentPlayer.Call(ctx, base);
    EffectsCallsUp().item_effect_event_send.Call(ctx, base, object, impact, muzzle, hand == 0 ? 1u : 0u, kind);
  }

  const uint32_t body = View<PlayerRecord>(base, player).body_object.get();
  auto& body_rec = View<PositionRecord>(base, body);
  if (body == 0 || body_rec.owner == 0) return;
  if (slots::CountPlayers.Call(ctx, base) <= 1) return;
  // The view looks down its negative z axis: the third column of the world
  // to view matrix, negated, is the way the player faces.
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  GuestFrame frame(ctx, 32);
  const uint32_t facing = frame.locals(), along = facing + 16;
  const auto& to_view = View<Matrix4x4>(base, view);
  store_line_point(base, facing, {-to_view.m[0][2], -to_view.m[1][2], -to_view.m[2][2]});
  const uint32_t origin = player + static_cast<uint32_t>(offsetof(PlayerRecord, hand_fire_origin)) + 12 * hand;
  const LinePoint o = load_line_point(base, origin);
  store_line_point(base, along, {to.x - o.x, to.y - o.y, to.z - o.z});
  slots::NormalizeVectorParts.Call(ctx, base, facing, facing + 4, facing + 8);
  slots::NormalizeVectorParts.Call(ctx, base, along, along + 4, along + 8);
  const LinePoint u = load_line_point(base, facing), w = load_line_point(base, along);
  const float angle = slots::AngleFromCosine.Call(ctx, base, u.x * w.x + u.y * w.y + u.z * w.z);
  if (!(angle < ImageFloat(base, items::kImageRaiseCapShort))) return;
  const uint32_t character = body_rec.owner;
  slots::EffectStartRandomized.Call(ctx, base, character + kCharacterTracers + kTracerRecordBytes * hand, kind,
                                    origin, impact);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_effect_start_randomized{tb::CharactersCallsUp().effect_start_randomized,
                                                        tb::slots::EffectStartRandomized};
const tb::UpperRoutineFill fill_item_extra_effect_draw{tb::PlayerSupportCallsUp().item_extra_effect_draw,
                                                       tb::slots::ItemExtraEffectDraw};
}  // namespace
