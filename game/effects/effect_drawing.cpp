// Drawing of the effects that live as things: the flames of an explosion
// (one batch per animation frame, oldest frame first) and the sprites of a
// sprite effect (one batch of viewer-facing squares).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/effect_drawing.h"
#include "game_audio/game_audio.h"
#include "image_constants.h"
#include "players/record_words.h"
#include "players/record_accessors.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "world_geometry/room_data.h"
#include "active_objects/upper_calls.h"

namespace {

using namespace tb;

// Each draw routine follows a thing to its owner record, builds a matrix with stage_frame and
// opens and finishes its own batches, while a per-piece routine supplies viewer-facing quads in
// between. Those quads are written relative to the room origin in stage units, so the matrix and
// the vertex arithmetic have to change together. A pass of 0 draws nothing. Drawing also writes to
// the records: expired flames go back to state 0, and sprite sizes that are not positive are set
// to 0.
constexpr uint32_t kFullFrames = 30, kHalfFrames = 15;
constexpr uint32_t kMatrixBytes = 64;

struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 load_v3(const uint8_t* base, uint32_t at) {
  const auto& v = View<Vec3>(base, at);
  return {v.x, v.y, v.z};
}

uint32_t room_origin(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  return slots::RoomPositionAddress.Call(ctx, base, View<PositionRecord>(base, thing).rooms[0]);
}

// The view matrix taken to stage units around the room origin: a vertex
// given relative to the origin in stage units lands where it belongs.
void stage_frame(PPCContext& ctx, uint8_t* base, uint32_t matrix, uint32_t origin) {
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  // The view is copied so that the scaling and translation below leave the current player's own
  // matrix unchanged.
  std::memmove(rex::GuestToHost(base, matrix), rex::GuestToHost(base, view), kMatrixBytes);
  const float s = LoadF32(base, kStageInverseScale);
  slots::Matrix4PreScale.Call(ctx, base, matrix, matrix, s, s, s);
  const V3 o = load_v3(base, origin);
  // Being applied in front, this last translation acts first on a vertex. With scale 2, inverse
  // 0.5 and origin 15, a corner at 10 is written as 10 * 2 - 15 = 5, and the matrix makes it (5 +
  // 15) * 0.5 = 10.
  slots::Matrix4PreTranslate.Call(ctx, base, matrix, matrix, o.x, o.y, o.z);
}

uint32_t frame_count(const uint8_t* base) { return Load8(base, kGraphicsMode) != 0 ? kHalfFrames : kFullFrames; }

void emit_triangles(PPCContext& ctx, uint8_t* base, uint32_t vertices) {
  // The call below passes eight arguments, and parameters 9 to 13 go on the stack, so they have to
  // be cleared before it.
  for (unsigned p = 9; p <= 13; ++p) SetStackArgument(base, ctx, p, 0);
  CallGuest(ctx, base, slots::EmitIndexedTriangles, {vertices, 0, 1, 2, 0, 2, 3, 0});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawExplosionFlames, uint32_t thing, uint32_t pass) {
  auto& r = View<ExplosionRecord>(base, View<PositionRecord>(base, thing).owner);
  const uint32_t origin = room_origin(ctx, base, thing);
  const float lifetime = ExplosionTypeOf(base, r.type).end_margin * ImageFloat(base, kConst3864);
  const auto limit = static_cast<int32_t>(lifetime);
  if (pass == 0) return;
  const uint32_t frames = frame_count(base);
  const uint32_t address_mode = Load8(base, kGraphicsMode) == 0 && Load8(base, kFlameAddressModeByte) != 0 ? 2 : 0;

  GuestFrame frame(ctx, kMatrixBytes);
  const uint32_t matrix = frame.locals();
  stage_frame(ctx, base, matrix, origin);

  uint32_t counts[kFullFrames] = {};
  // A column lists the flames in one animation frame. The table starts uninitialised, and just the
  // first counts[f] entries of column f are ever read.
  uint8_t rows[kExplosionFlameCount][kFullFrames];
  const float per_frame = lifetime / static_cast<float>(frames);
  for (uint32_t i = 0; i < kExplosionFlameCount; ++i) {
    const int32_t age = r.flames[i].state;
    // Ages 1 to limit are alive. If the lifetime truncates to 0, every flame is skipped here, so
    // the division below is not reached.
    if (age <= 0 || age > limit) continue;
    // With a lifetime of 45 and 30 frames, per_frame is 1.5, so age 1 shows frame 0 and age 4
    // shows frame 2. The clamp after it keeps rounding at the end of life from indexing past the
    // last column.
    auto f = static_cast<uint32_t>(static_cast<float>(age - 1) / per_frame);
    if (f >= frames) f = frames - 1;
    rows[counts[f]++][f] = static_cast<uint8_t>(i);
  }

  CallGuest(ctx, base, slots::ApplyTexturedDrawStates,
            {Load32(base, draw::kEnvironmentBaseTexture), matrix, slots::CurrentPlayerWord4496.Call(ctx, base), 1, 2,
             address_mode});
  const uint32_t flames = View<PositionRecord>(base, thing).owner + uint32_t{offsetof(ExplosionRecord, flames)};
  // The unsigned counter is tested before it is lowered, so the body runs from frames - 1 down to
  // 0 without wrapping. Younger flames are drawn later, over the older ones.
  for (uint32_t f = frames; f-- > 0;) {
    if (counts[f] == 0) continue;
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kFlameFramePairs + 16 * f);
    slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(0));
    // Two triangles per flame match the six vertices that DrawEmitterPieceQuad adds, and the two
    // must stay in step.
    slots::ImmediateBatchBeginTriangles.Call(ctx, base, 2 * counts[f]);
    for (uint32_t n = 0; n < counts[f]; ++n)
      CallGuest(ctx, base, slots::DrawEmitterPieceQuad, {flames + uint32_t{sizeof(ExplosionFlame)} * rows[n][f], origin, 0});
    slots::ImmediateBatchFinish.Call(ctx, base);
  }
  for (auto& flame : r.flames)
    if (flame.state > limit) flame.state = 0;
}

TB_GUEST_SIGNED_FUNCTION(DrawSpriteEffect, uint32_t thing, uint32_t pass) {
  const uint32_t record = View<PositionRecord>(base, thing).owner;
  const uint32_t origin = room_origin(ctx, base, thing);
  if (pass == 0) return;
  auto& e = View<SpriteEffectRecord>(base, record);
  // The triangle count is fixed when the batch opens, so this test has to agree with the one in
  // the emitting loop.
  uint32_t live = 0;
  for (const auto& s : e.sprites) live += s.size > 0.0f;
  if (live == 0) return;
  GuestFrame frame(ctx, kMatrixBytes);
  const uint32_t matrix = frame.locals();
  stage_frame(ctx, base, matrix, origin);
  const float k = ImageFloat(base, kConst368C);
  // EmitEffectSprite multiplies its vertices by kConstB88, and this extra scale acts on them
  // before the origin is added. The two factors have to cancel, or sprites would shift and change
  // size.
  slots::Matrix4PreScale.Call(ctx, base, matrix, matrix, k, k, k);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kSpriteTexturePair);
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, matrix,
                                          slots::CurrentPlayerWord4496.Call(ctx, base), 2 * live, 1u, 2u, 0u);
  for (uint32_t i = 0; i < 10; ++i) {
    auto& s = e.sprites[i];
    if (s.size > 0.0f)
      slots::EmitEffectSprite.Call(ctx, base, record,
                                   record + uint32_t{offsetof(SpriteEffectRecord, sprites)} + uint32_t{sizeof(SpriteRecord)} * i, origin);
    else
      s.size = 0.0f;
  }
  slots::ImmediateBatchFinish.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(EmitEffectSprite, uint32_t record, uint32_t sprite, uint32_t origin_at) {
  const auto& e = View<SpriteEffectRecord>(base, record);
  const auto& s = View<SpriteRecord>(base, sprite);
  const auto& kind = View<SpriteKind>(base, kEmitterKindTable + kEmitterKindSize * static_cast<uint32_t>(static_cast<int32_t>(e.kind)));
  const V3 viewer = load_v3(base, slots::PlayerViewPosition.Call(ctx, base));
  const uint32_t to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
  // The first two rows of this matrix serve as the viewer's right and up axes, which keeps the
  // square parallel to the screen.
  const V3 right = load_v3(base, to_world), up = load_v3(base, to_world + 16);

  const int32_t fade = kind.fade_in, age = s.age;
  float alpha = s.alpha;
  // Alpha rises in proportion until age reaches fade_in: 200 with a fade of 10 gives 100 at age 5
  // and the full 200 from age 10. A fade of 0 is answered separately to avoid dividing by zero.
  if (!(fade < age)) alpha = fade != 0 ? alpha / static_cast<float>(fade) * static_cast<float>(age) : 0.0f;
  const auto alpha_byte = static_cast<uint8_t>(static_cast<int64_t>(alpha));

  const float wobble = ImageFloat(base, kConst3690);
  CallWithFloats(ctx, base, slots::CrtSin, {}, {s.wobble_x});
  // The result has to be taken before the next call, which leaves its own result in the same
  // context.
  const float sx = FloatResult(ctx);
  CallWithFloats(ctx, base, slots::CrtSin, {}, {s.wobble_z});
  const float sz = FloatResult(ctx);
  const V3 p{s.position[0] + wobble * sx, s.position[1], s.position[2] + wobble * sz};

  // Pulled towards the viewer and shrunk by the same factor: the same size on
  // screen, drawn in front of what it would sink into.
  const V3 to = p - viewer;
  const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  float pull = d * ImageFloat(base, kImageHalf);
  if (pull > ImageFloat(base, kConstB80)) pull = ImageFloat(base, kConstB80);
  // At distance 10 with a pull of 2, f is 0.8, so a size of 5 becomes 4 at distance 8 and looks
  // the same. A sprite exactly at the viewer gets 0, which avoids the division and collapses the
  // square.
  const float f = d == 0.0f ? 0.0f : (d - pull) / d;
  const V3 at = viewer + to * f;
  CallWithFloats(ctx, base, slots::CrtCos, {}, {s.angle});
  const float a = f * s.size * FloatResult(ctx);
  CallWithFloats(ctx, base, slots::CrtSin, {}, {s.angle});
  const float b = f * s.size * FloatResult(ctx);
  // The two vectors are perpendicular half diagonals, so s.size measures centre to corner, not
  // half a side. At angle 0 with f * size of 10, the corners lie 10 left, below, right and above
  // the centre.
  const V3 diag = right * a + up * b, other = right * b - up * a;
  const V3 corners[4] = {at - diag, at + other, at + diag, at - other};
  const float one = ImageFloat(base, kConstAD8);
  const float uv[4][2] = {{one, 0.0f}, {0.0f, 0.0f}, {0.0f, one}, {one, one}};
  const V3 origin = load_v3(base, origin_at);
  const float scale = LoadF32(base, kStageScale), local = ImageFloat(base, kConstB88);

  // The 13 matches the highest stack argument that emit_triangles sets.
  GuestFrame frame(ctx, 4 * uint32_t{sizeof(EffectVertex)}, 13);
  for (uint32_t c = 0; c < 4; ++c) {
    auto& v = View<EffectVertex>(base, frame.locals() + uint32_t{sizeof(EffectVertex)} * c);
    const V3 q = (corners[c] * scale - origin) * local;
    v.x = q.x;
    v.y = q.y;
    v.z = q.z;
    v.word12 = 0;
    v.u = uv[c][0];
    v.v = uv[c][1];
    v.red = kind.red;
    v.green = kind.green;
    v.blue = kind.blue;
    v.alpha = alpha_byte;
  }
  emit_triangles(ctx, base, frame.locals());
}

TB_GUEST_FUNCTION(DrawEmitterPieceQuad) {
  const uint32_t piece = ctx.r3.u32, origin_at = ctx.r4.u32;
  const uint32_t to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
  const V3 viewer = load_v3(base, slots::PlayerViewPosition.Call(ctx, base));
  const V3 p = load_v3(base, piece);
  const V3 to = p - viewer;
  const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  // Far pieces grow so they keep a size on screen: past the threshold the
  // factor follows the distance.
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  float g = d * ImageFloat(base, kImageHalf) / ImageFloat(base, kConstB80);
  // Below the threshold the size is left alone, and at twice the threshold distance g is 2. The
  // negated test also turns NaN into one.
  if (!(g > one)) g = one;
  const float size = ImageFloat(base, kFlameSizeScale);
  // The same address was read above as a bare position, so the position must stay first in the
  // flame record.
  const auto& flame = View<ExplosionFlame>(base, piece);
  // The two drift fields act here as half width and half height.
  const float s1 = g * size * flame.drift_x, s2 = g * size * flame.drift_z;
  const V3 x = load_v3(base, to_world) * s1, y = load_v3(base, to_world + 16) * s2;
  const V3 corners[4] = {p - x + y, p + x + y, p + x - y, p - x - y};
  const float uv[4][2] = {{zero, zero}, {one, zero}, {one, one}, {zero, one}};
  const V3 origin = load_v3(base, origin_at);
  const float scale = LoadF32(base, kStageScale);
  const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(ImageFloat(base, kConst19C4) * ImageFloat(base, kFlameAlphaScale)));
  GuestFrame frame(ctx, 4 * uint32_t{sizeof(EffectVertex)});
  for (uint32_t c = 0; c < 4; ++c) {
    auto& v = View<EffectVertex>(base, frame.locals() + uint32_t{sizeof(EffectVertex)} * c);
    // No further factor is applied, unlike for sprites, because DrawExplosionFlames draws with the
    // plain stage_frame matrix.
    const V3 q = corners[c] * scale - origin;
    v.x = q.x;
    v.y = q.y;
    v.z = q.z;
    v.word12 = 0;
    v.u = uv[c][0];
    v.v = uv[c][1];
    v.red = v.green = v.blue = 255;
    v.alpha = alpha;
  }
  // This batch takes no indices, so corners 0 and 2 are sent twice. The caller must already have
  // opened it.
  for (const uint32_t c : {0u, 1u, 2u, 0u, 2u, 3u})
    slots::ImmediateBatchVertex.Call(ctx, base, frame.locals() + uint32_t{sizeof(EffectVertex)} * c);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_draw_explosion_flames{tb::ActiveObjectsCallsUp().draw_explosion_flames,
                                                      tb::slots::DrawExplosionFlames};
const tb::UpperRoutineFill fill_draw_sprite_effect{tb::ActiveObjectsCallsUp().draw_sprite_effect,
                                                   tb::slots::DrawSpriteEffect};
}  // namespace
