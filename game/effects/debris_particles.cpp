// Debris thrown out by explosions: small tumbling grey quads in a ring the
// stage set-up sizes by the players present, moved and retired every game
// update and drawn in one batch a frame.
#include <cmath>

#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "effects/debris_particles.h"
#include "effects/effects.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"

namespace {

using namespace tb;

// Debris lives in a fixed ring in guest memory, which the three routines share through its
// address, its count and the next slot to write. ExplosionDebrisSpawn fills one slot per call and
// sets its age to 1, UpdateParticles moves the slots with a positive age and puts 0 back when a
// piece dies, and DrawParticles gives each live slot two triangles. Age is the sole sign of life.
// The random choices are taken in sequence from NextRandomFromTable, so adding, dropping or
// reordering a draw changes the pieces that follow.
constexpr uint32_t kDebrisFallLimit = 0x82016138;  // the fall stops speeding up here
constexpr int32_t kDebrisStepCap = 15;
constexpr int32_t kDebrisOldAge = 101;
constexpr int32_t kDebrisLastAge = 300;
constexpr uint8_t kDebrisAlpha = 220;
constexpr uint32_t kAtlasCell = 256, kAtlasPiece = 224;

uint32_t draw_word(PPCContext& ctx, uint8_t* base) { return slots::NextRandomFromTable.Call(ctx, base); }
float draw_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(draw_word(ctx, base)) * ImageFloat(base, kConst36CC);
}

// A plain cast of NaN or of a float beyond 32 bits is undefined in C++, so those cases are
// answered first: NaN and -2^31 or less give INT32_MIN, 2^31 or more gives INT32_MAX. The rest
// loses its fraction towards zero, so -3.7 becomes -3.
int32_t float_to_s32(float v) {
  if (v != v) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A corner coordinate as the game stores it: whole units, 16 bits.
float whole_units(float v) { return static_cast<float>(static_cast<int16_t>(float_to_s32(v) & 0xFFFF)); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ExplosionDebrisSpawn, uint32_t centre, double float1, double float2, double float3,
                         double float4) {
  auto& centre_v = View<Vec3>(base, centre);
  const auto radius = static_cast<float>(float1), speed = static_cast<float>(float2);
  const auto lift = static_cast<float>(float3), size = static_cast<float>(float4);
  const auto count = static_cast<int32_t>(Load32(base, kDebrisParticleCount));
  const uint32_t pool = Load32(base, kDebrisParticles);
  auto next = static_cast<int32_t>(Load32(base, kDebrisParticleNext));
  // An empty ring (no player present) takes no debris.
  if (count <= 0 || pool == 0) return;
  // An index outside the ring restarts at 0, so the slot address stays inside the pool.
  if (next < 0 || next >= count) next = 0;

  const float one = ImageFloat(base, kConstAD8), two = ImageFloat(base, kImageTwo);
  // The same three draws both place and aim the piece, so it starts off centre and flies on to the
  // same side. Lift replaces speed for the vertical part.
  const float rx = draw_fraction(ctx, base) * two - one;
  const float ry = draw_fraction(ctx, base) * ImageFloat(base, kDebrisDown) - ImageFloat(base, kDebrisDownBias);
  const float rz = draw_fraction(ctx, base) * two - one;

  auto& e = View<DebrisParticle>(base, pool + sizeof(DebrisParticle) * static_cast<uint32_t>(next));
  e.age = 1;
  e.position[0] = centre_v.x + rx * radius;
  e.position[1] = centre_v.y + ry * radius;
  e.position[2] = centre_v.z + rz * radius;
  e.velocity[0] = rx * speed;
  e.velocity[1] = ry * lift;
  e.velocity[2] = rz * speed;

  // One corner per quadrant: (+x, +z), (+x, -z), (-x, -z), (-x, +z).
  static constexpr float kSignX[4] = {1, 1, -1, -1}, kSignZ[4] = {1, -1, -1, 1};
  const float c1 = ImageFloat(base, kConst36CC), spread = ImageFloat(base, kConst3258);
  for (uint32_t i = 0; i < 4; ++i) {
    float extent[2];
    // Each corner draws its own two extents, which makes the quad irregular, while the sign tables
    // keep the corners in order around it.
    for (float& m : extent) {
      m = std::fmaf(static_cast<float>(draw_word(ctx, base)), c1, one);
      m = m * spread;
      m = m * size;
    }
    e.corners[i].x = whole_units(kSignX[i] * extent[0]);
    e.corners[i].z = whole_units(kSignZ[i] * extent[1]);
    e.corners[i].y = ImageFloat(base, kConstA80);
  }

  // The low two bits pick one of four columns, then one of four rows. A draw of 6 gives 2, so the
  // piece spans 512 to 736 and leaves the last 32 units of its cell unused.
  const uint32_t cu = (draw_word(ctx, base) & 3) * kAtlasCell, cv = (draw_word(ctx, base) & 3) * kAtlasCell;
  const float t = ImageFloat(base, kConst4544);
  const uint32_t us[4] = {cu, cu, cu + kAtlasPiece, cu + kAtlasPiece};
  const uint32_t vs[4] = {cv + kAtlasPiece, cv, cv, cv + kAtlasPiece};
  for (uint32_t i = 0; i < 4; ++i) {
    e.corners[i].u = static_cast<float>(us[i]) * t;
    e.corners[i].v = static_cast<float>(vs[i]) * t;
  }

  // One draw makes the whole piece light or dark, then each corner varies within that range: 192
  // to 255 if light, 0 to 63 if dark.
  const bool light = (draw_word(ctx, base) & 1) != 0;
  for (auto& corner : e.corners) {
    const uint32_t g = draw_word(ctx, base) & 63;
    const auto grey = static_cast<uint8_t>(light ? 255 - g : g);
    corner.red = corner.green = corner.blue = grey;
    corner.alpha = kDebrisAlpha;
  }
  for (auto& a : e.angles) a = draw_fraction(ctx, base) * ImageFloat(base, kFullTurnRadians);
  for (auto& s : e.spin) s = draw_fraction(ctx, base) * ImageFloat(base, kConst368C);

  ++next;
  // With 8 slots, writing slot 7 wraps the index to 0. The next spawn overwrites whatever is
  // there, live or not.
  Store32(base, kDebrisParticleNext, static_cast<uint32_t>(next < count ? next : 0));
}

TB_GUEST_SIGNED_FUNCTION(UpdateParticles) {
  const auto step = static_cast<int32_t>(Load32(base, kFrameStep));
  // A long frame is held to a constant, and the whole count n is taken from the held value so that
  // ageing, drift and fall cover the same time.
  const float t = step < kDebrisStepCap ? static_cast<float>(step) : ImageFloat(base, kConst3864);
  const int32_t n = float_to_s32(t);
  const auto count = static_cast<int32_t>(Load32(base, kDebrisParticleCount));
  const uint32_t pool = Load32(base, kDebrisParticles);
  if (pool == 0) return;
  const float fall_limit = ImageFloat(base, kDebrisFallLimit), gravity = ImageFloat(base, kConst325C);
  const float lowest = ImageFloat(base, kConst3764), highest = ImageFloat(base, kConst3768);
  for (int32_t i = 0; i < count; ++i) {
    auto& e = View<DebrisParticle>(base, pool + sizeof(DebrisParticle) * static_cast<uint32_t>(i));
    int32_t age = e.age;
    if (age <= 0) continue;
    age += n;
    e.age = age;
    e.position[0] = std::fmaf(e.velocity[0], t, e.position[0]);
    e.position[2] = std::fmaf(e.velocity[2], t, e.position[2]);
    for (uint32_t k = 0; k < 3; ++k) e.angles[k] = std::fmaf(e.spin[k], t, e.angles[k]);
    float y = e.position[1], fall = e.velocity[1];
    // The fall speed changes at every step, so height is summed step by step instead of multiplied
    // by t. With fall 5, gravity 2 and n of 2, y gains 5 then 3, provided the limit is not
    // reached.
    for (int32_t k = 0; k < n; ++k) {
      y += fall;
      if (fall > fall_limit) fall -= gravity;
    }
    e.position[1] = y;
    e.velocity[1] = fall;
    bool dies = false;
    // Past age 100 a piece dies when the low five bits of its draw are zero, one value in 32, so a
    // burst thins out gradually. The draw comes once per update, however long the step.
    if (age >= kDebrisOldAge) dies = (draw_word(ctx, base) & 31) == 0 || age == kDebrisLastAge;
    if (!dies) dies = y < lowest || y > highest;
    if (dies) e.age = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawParticles) {
  const auto count = static_cast<int32_t>(Load32(base, kDebrisParticleCount));
  const uint32_t pool = Load32(base, kDebrisParticles);
  if (pool == 0) return;
  // The batch needs its triangle count when it opens, so live pieces are counted first. The
  // drawing loop must keep the same age test: 4 live pieces announce 8 triangles.
  uint32_t live = 0;
  for (int32_t i = 0; i < count; ++i)
    live += View<DebrisParticle>(base, pool + sizeof(DebrisParticle) * static_cast<uint32_t>(i)).age > 0;
  if (live == 0) return;

  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kDebrisTexturePair);
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, view, camera, 2 * live, 1u, 2u, 0u);
  GuestFrame frame(ctx, 64);
  const uint32_t matrix = frame.locals();
  // Both triangles share the diagonal from corner 0 to corner 2, which relies on the spawn storing
  // the corners in order around the quad.
  static constexpr uint32_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = pool + sizeof(DebrisParticle) * static_cast<uint32_t>(i);
    if (View<DebrisParticle>(base, e).age <= 0) continue;
    slots::MatrixFromEulerAnglesTranslated.Call(ctx, base,
                                                e + static_cast<uint32_t>(offsetof(DebrisParticle, position)), e + static_cast<uint32_t>(offsetof(DebrisParticle, angles)), matrix);
    for (uint32_t c : kTriangles)
      slots::ImmediateBatchVertexTransformed.Call(ctx, base, matrix,
                                                  e + static_cast<uint32_t>(offsetof(DebrisParticle, corners) + sizeof(EffectVertex) * c));
  }
  slots::ImmediateBatchFinish.Call(ctx, base);
}
