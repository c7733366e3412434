// Ground-plane geometry the character, player and shot code share: how far a
// line runs before a wall, where a ray crosses a line or the last blocking
// edge; and the reactions to noise and hits: characters hearing the player,
// the cry of a hit character, turning toward a point.
#include <cmath>

#include "characters/ai_routine_calls.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "active_objects/collision_calls.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "characters/upper_calls.h"
#include "characters/shot_lines.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

float zero_of(const uint8_t* base) { return ImageFloat(base, kConstA80); }

}  // namespace
}  // namespace tb

// The line runs through a and b, and the ray starts at c along d. Only x and z decide the
// crossing. The line is not cut off at a or b, and the result may lie behind c.
TB_GUEST_SIGNED_FUNCTION(IntersectLineWithRayXZ, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t out) {
  auto& b_v = View<Vec3>(base, b);
  auto& a_v = View<Vec3>(base, a);
  const float ax = a_v.x, az = a_v.z;
  const auto &c_v = View<Vec3>(base, c), &d_v = View<Vec3>(base, d);
  const float cx = c_v.x, cz = c_v.z;
  const float dx = d_v.x, dz = d_v.z;
  const float ex = b_v.x - ax, ez = b_v.z - az;
  const float den = dz * ex - ez * dx;
  const float zero = zero_of(base);
  if (den != zero) {  // NaN takes this branch too
    // With a at (0, 0), b at (10, 0), c at (3, -5) and d as (0, 1) in x and z, den is 10 and t is
    // 5, so the crossing is (3, 0).
    const float t = (ez * (cx - ax) + (az - cz) * ex) / den;
    // The height follows the ray, not the line. Each component is read before it is written, so
    // out may be the same vector as c or d.
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, LoadF32(base, c + 4 * k) + t * LoadF32(base, d + 4 * k));
    return;
  }
  // Parallel: a zero direction stays at its origin, any other lands on A.
  const uint32_t from = dx == zero && dz == zero ? c : a;
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, LoadF32(base, from + 4 * k));
}

namespace tb {
namespace {

constexpr uint32_t kHeadVoiceEntrySize = 36;
constexpr uint32_t kPlayerSlotCount = 4;

// A voice set: consecutive sound ids taken in turn through a rotation
// counter that every character of the set shares, across stages.
struct VoiceSet {
  uint32_t first_id, size, counter, line;
};
// Set A covers the ids 13 to 15 and set B the ids 134 to 158. Each has its own counter, so a cry
// from one does not advance the other.
constexpr VoiceSet kVoiceA{13, 3, 0x83062BF4, 2678};
constexpr VoiceSet kVoiceB{134, 25, 0x83062BF8, 2666};

// The argument and the result both use ctx.f1, so whatever that register held before is lost.
float crt_sin(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtSin);
  return static_cast<float>(ctx.f1.f64);
}
float crt_cos(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtCos);
  return static_cast<float>(ctx.f1.f64);
}

uint32_t player_record(const uint8_t* base, int32_t index) {
  // The negative test comes before the cast, and any index outside 0 to 3 gives 0, which callers
  // must check before using the record.
  if (index < 0 || static_cast<uint32_t>(index) >= kPlayerSlotCount) return 0;
  return PlayerRecordWord(base, static_cast<uint32_t>(index));
}

}  // namespace
}  // namespace tb

// Returns how far a line from the character runs along the heading: the whole requested distance
// when it is free, or the ground distance to the edge that blocks it.
TB_GUEST_SIGNED_FUNCTION(CharacterShotLineTest, uint32_t pos, uint32_t, uint32_t, uint32_t mask, double float1,
                         double float2, double float3, double float4) {
  auto& p = View<PositionRecord>(base, pos);
  const float heading = static_cast<float>(float1);
  float dist = static_cast<float>(float2);
  const characters_detail::HeightBand band{static_cast<float>(float3), static_cast<float>(float4)};
  const uint32_t chr = p.owner;
  GuestFrame frame(ctx, 64, characters_detail::kLineTestLastPosition);
  // The frame is packed: the triangle word fills the first 4 bytes and the hit point the next 12,
  // ending exactly where the direction begins.
  const uint32_t tri = frame.locals(), dir = tri + 16, edge_a = tri + 32, edge_b = tri + 48, hit = tri + 4;
  auto& hit_v = View<Vec3>(base, hit);
  auto& dir_v = View<Vec3>(base, dir);
  // The test walks a copy: the character's own ground triangle stays.
  Store32(base, tri, p.triangle);
  const float dx = crt_sin(ctx, base, heading), dz = crt_cos(ctx, base, heading);
  dir_v.x = dx;
  dir_v.y = zero_of(base);
  dir_v.z = dz;
  const float px = p.x, pz = p.z;
  const float ex = px + dx * dist, ez = pz + dz * dist;
  // The character's own collision is switched off so that it does not block its own line. It must
  // be switched on again before returning, so an early return between the two calls would leave it
  // off.
  characters_detail::SetCollidable(ctx, base, chr, 0);
  // The old result is cleared so that the edge read below can only come from this test.
  TB_CALL(ClearCollisionResult);
  // Zero means blocked. The edge must be fetched before another test replaces it.
  if (characters_detail::LineTest(ctx, base, tri, px, pz, ex, ez, band, mask) == 0) {
    slots::GetCollisionResult.Call(ctx, base, edge_a, edge_b);
    slots::IntersectLineWithRayXZ.Call(ctx, base, edge_a, edge_b, pos + 12, dir, hit);
    const float hx = hit_v.x - px, hz = hit_v.z - pz;
    // Height is left out, so the distance is measured on the ground plane like the requested one.
    dist = std::sqrt(hx * hx + hz * hz);
  }
  characters_detail::SetCollidable(ctx, base, chr, 1);
  return dist;
}

// Unlike IntersectLineWithRayXZ, this interpolates along the edge, so the height of the result
// comes from the edge and not from the ray.
TB_GUEST_SIGNED_FUNCTION(CollisionEdgeCrossing, uint32_t o, uint32_t d, uint32_t out) {
  auto& o_v = View<Vec3>(base, o);
  auto& d_v = View<Vec3>(base, d);
  GuestFrame frame(ctx, 32);
  const uint32_t p = frame.locals(), q = frame.locals() + 16;
  // Callers come here right after a blocked test; the edge is that test's.
  slots::GetCollisionResult.Call(ctx, base, p, q);
  const auto &p_v = View<Vec3>(base, p), &q_v = View<Vec3>(base, q);
  const float px = p_v.x, pz = p_v.z, qx = q_v.x, qz = q_v.z;
  const float dx = d_v.x, dz = d_v.z;
  const float k = (pz - o_v.z) * dx - dz * (px - o_v.x);
  const float n = (qx - px) * dz - (qz - pz) * dx;
  // This is the fraction of the way from p to q. With o at (0, 0), d as (0, 1), p at (-2, 5) and q
  // at (6, 5), k is 2 and n is 8, so t is 0.25 and the crossing is (0, 5). The direction must not
  // be parallel to the edge, as n would be zero.
  const float t = k / n;
  for (uint32_t i = 0; i < 3; ++i) {
    const float a = LoadF32(base, p + 4 * i);
    StoreF32(base, out + 4 * i, a + t * (LoadF32(base, q + 4 * i) - a));
  }
}

TB_GUEST_SIGNED_FUNCTION(AlertCharactersToNoise, float noise) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t chr = CharacterSlotAddress(base, i);
    auto& c = View<CharacterRecord>(base, chr);
    // A slot without a model holds no character to alert.
    if (c.model == 0) continue;
    CharactersCallsUp().ai_distance_to_player.Call(ctx, base, chr);
    // The distance comes back in f1 and must be read before another call overwrites it.
    const float d = static_cast<float>(ctx.f1.f64);
    // Noise multiplies the character's hearing range, so doubling it doubles the distance at which
    // the player is heard. A character exactly at the limit does not hear.
    if (c.hearing_range * noise * ImageFloat(base, kConstB80) > d) {
      slots::CharacterHearPlayer.Call(ctx, base, chr);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterPlayHitSound, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = c.position;
  auto& pos_rec = View<PositionRecord>(base, pos);
  const bool body = pos_rec.type == kThingPlayerBody;
  if (body) {
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                         pos)));
    const uint32_t player = player_record(base, index);
    // A player whose death state is already set makes no further cry, and the rotation counter
    // stays where it is.
    if (player != 0 && View<PlayerRecord>(base, player).death_state != 0) return;
  }
  uint32_t voice;
  // Only with several players does the voice come from the player's chosen character. A lone
  // player and all other characters take it from the table entry for their head.
  if (body && slots::CountPlayers.Call(ctx, base) != 1) {
    const uint32_t index = slots::FindPlayerIndexByObject.Call(ctx, base, pos);
    voice = slots::PlayerCharacterByte2.Call(ctx, base, index) & 0xFF;
  } else {
    const int32_t head = static_cast<int8_t>(c.body);
    voice = Load8(base, kHeadVoiceTable + kHeadVoiceEntrySize * static_cast<uint32_t>(head));
  }
  // Only a voice byte of 0 selects set A; every other value selects set B.
  const VoiceSet& set = voice == 0 ? kVoiceA : kVoiceB;
  uint32_t turn = Load32(base, set.counter);
  if (turn >= set.size) turn = 0;  // a counter out of its set starts the set again
  const uint32_t handle =
      slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), set.first_id + turn,
                                  static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                 kConst6F44, set.line);
  // Set A plays 13, 14, 15 and then 13 again: after turn 2 the counter goes back to 0.
  Store32(base, set.counter, turn + 1 == set.size ? 0 : turn + 1);
  slots::SetSoundPositionForward.Call(ctx, base, handle, pos + 12);
}

// This turns the model towards the target and restarts the route state, but leaves the character's
// position as it is.
TB_GUEST_SIGNED_FUNCTION(CharacterAdjustRoot, uint32_t chr, uint32_t block, uint32_t target) {
  auto& target_v = View<Vec3>(base, target);
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  const float dx = target_v.x - p.x;
  const float dz = target_v.z - p.z;
  const float heading = slots::AngleOfVector2.Call(ctx, base, dx, dz);
  auto& move = View<RouteMoveState>(base, block);
  move.walked = zero_of(base);
  move.mode = 6;
  // The length is the ground distance to the target, set together with the zeroed walked distance
  // so that both describe the same new stretch.
  move.length = std::sqrt(dz * dz + dx * dx);
  slots::ModelSetRootAngle.Call(ctx, base, c.model.get(), heading);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_intersect_line_with_ray_xz{tb::StageObjectsCallsUp().intersect_line_with_ray_xz,
                                                           tb::slots::IntersectLineWithRayXZ};
}  // namespace
