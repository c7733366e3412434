// The stage's environment layers: up to three horizontal textured quads
// around the viewer whose texture coordinates scroll with one shared phase.
#include <cmath>

#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "tb_pch/guest_calls.h"
#include "game_state.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"

namespace {

using namespace tb;

// Game data of the image.
constexpr uint32_t kScrollPeriod = 0x820187F4;
constexpr uint32_t kScrollScale = 0x820187F8;
constexpr uint32_t kFirstTiling = 0x820187E4;
constexpr uint32_t kSecondTiling = 0x820187EC;
constexpr uint32_t kMatrixScale = 0x82ED6578;
constexpr uint32_t kFirstAlpha = 0x82ED6574;   // byte
constexpr uint32_t kSecondAlpha = 0x82ED6575;  // byte

// Also the stride between the four vertices that DrawEnvironmentLayerQuad lays out in its guest
// frame.
constexpr uint32_t kBatchVertexSize = sizeof(BatchVertex);

// The draw-pass state record's environment fields.
struct EnvironmentRecord {
  uint8_t pad0[8];
  // Bytes here, while the two layer colours below are floats; DrawEnvironmentLayers widens these
  // before a quad can take them.
  uint8_t base_colour[3];  // +8
  uint8_t pad1[17];
  uint8_t first_on;        // +28
  uint8_t pad2[3];
  be<float> height;        // +32
  be<int16_t> first_texture;  // +36
  uint8_t pad3[2];
  be<float> first_colour[3];  // +40
  uint8_t second_on;          // +52
  uint8_t pad4[3];
  be<float> second_height;    // +56
  be<int16_t> second_texture;  // +60
  uint8_t pad5[2];
  be<float> second_colour[3];  // +64
};
// The struct is laid straight over guest memory, so a shifted field would silently read a
// neighbour's bytes.
static_assert(offsetof(EnvironmentRecord, first_on) == 28 && offsetof(EnvironmentRecord, first_colour) == 40 &&
              offsetof(EnvironmentRecord, second_colour) == 64);

// The guest's conversion to a 64-bit integer toward zero, saturating; NaN
// gives the lowest value.
int64_t to_int64_truncated(float v) {
  // These tests must come before the cast, which is undefined in C++ for NaN or an out-of-range
  // value. Both limits are powers of two and so exact as floats.
  if (std::isnan(v) || v <= -9223372036854775808.0f) return INT64_MIN;
  if (v >= 9223372036854775808.0f) return INT64_MAX;
  return static_cast<int64_t>(v);
}

// The zeros hold r5 to r7, the places belonging to the three float arguments, so that colour lands
// in r8 and alpha in r9, where DrawEnvironmentLayerQuad reads them.
void draw_layer(PPCContext& ctx, uint8_t* base, uint32_t texture, uint32_t matrix, uint32_t colour,
                uint32_t alpha, float height, float tiling) {
  ctx.f1.f64 = height;
  ctx.f2.f64 = tiling;
  ctx.f3.f64 = 0;
  CallGuest(ctx, base, slots::DrawEnvironmentLayerQuad, {texture, matrix, 0, 0, 0, colour, alpha});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AdvanceEnvironmentScroll) {
  float p = LoadF32(base, draw::kEnvironmentScrollPhase) + LoadF32(base, tb::kFrameStepFloat);
  StoreF32(base, draw::kEnvironmentScrollPhase, p);
  const float period = ImageFloat(base, kScrollPeriod);
  // Subtracting the period keeps the overshoot: with a period of 10, a phase of 10.5 becomes 0.5.
  // At most one period comes off per call, and a phase equal to the period stays.
  if (p > period) StoreF32(base, draw::kEnvironmentScrollPhase, p - period);
}

// Takes the vertex in r3, then x, z, y and tiling in f1 to f4, with z ahead of y. r9 points to
// three colour floats and r10 holds the alpha.
TB_GUEST_FUNCTION(MakeEnvironmentLayerVertex) {
  const uint32_t v = ctx.r3.u32;
  const float x = static_cast<float>(ctx.f1.f64), z = static_cast<float>(ctx.f2.f64);
  const float y = static_cast<float>(ctx.f3.f64), s = static_cast<float>(ctx.f4.f64);
  const uint32_t colour = ctx.r9.u32;
  const uint32_t alpha = ctx.r10.u32;
  const float scale = ImageFloat(base, kEnvironmentPositionScale);
  auto& vertex = View<BatchVertex>(base, v);
  // The height is stored as given; only x and z are multiplied by the position scale.
  vertex.y = y;
  vertex.x = x * scale;
  vertex.z = scale * z;
  // Colours above 255 wrap: each byte keeps the low bits of the integer.
  uint8_t* const channels[3] = {&vertex.red, &vertex.green, &vertex.blue};
  // For example, 300.7 truncates to 300 and is stored as 44, and -1.0 is stored as 255.
  for (uint32_t k = 0; k < 3; ++k)
    *channels[k] = static_cast<uint8_t>(to_int64_truncated(LoadF32(base, colour + 4 * k)));
  vertex.alpha = static_cast<uint8_t>(alpha);
  // Texture coordinates use the unscaled x and z, so changing the position scale does not change
  // how often the texture repeats across the quad.
  vertex.u = x * s;
  const float scroll = ImageFloat(base, kScrollScale) * LoadF32(base, draw::kEnvironmentScrollPhase);
  // Only v carries the scroll, so the texture slides along z. The offset is added after tiling and
  // is equal at all four corners.
  vertex.v = std::fma(z, s, scroll);
}

TB_GUEST_FUNCTION(DrawEnvironmentLayerQuad) {
  // The arguments are copied out first because the calls below reuse the same registers.
  const uint32_t texture = ctx.r3.u32, matrix = ctx.r4.u32, colour = ctx.r8.u32, alpha = ctx.r9.u32;
  const double height = ctx.f1.f64, tiling = ctx.f2.f64, unused = ctx.f3.f64;
  const float a = ImageFloat(base, kImageMinusOne), b = ImageFloat(base, kConstAD8);
  // With zs, this gives corners 0 (a, a), 1 (b, a), 2 (a, b) and 3 (b, b).
  const float xs[4] = {a, b, a, b};
  const float zs[4] = {a, a, b, b};
  GuestFrame frame(ctx, 4 * kBatchVertexSize);
  const uint32_t v = frame.locals();
  for (uint32_t k = 0; k < 4; ++k) {
    ctx.f1.f64 = xs[k];
    ctx.f2.f64 = zs[k];
    ctx.f3.f64 = height;
    ctx.f4.f64 = tiling;
    ctx.f5.f64 = unused;
    CallGuest(ctx, base, slots::MakeEnvironmentLayerVertex,
              {v + kBatchVertexSize * k, 0, 0, 0, 0, 0, colour, alpha});
  }
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, matrix, camera, 2u, 1u, 0u, 0u);
  // Two triangles, 0-1-2 and 1-3-2, share the edge 1-2 and have the same winding.
  for (uint32_t k : {0u, 1u, 2u, 1u, 3u, 2u})
    slots::ImmediateBatchVertex.Call(ctx, base, v + kBatchVertexSize * k);
  slots::ImmediateBatchFinish.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawEnvironmentLayers) {
  const uint32_t r = DrawCallsUp().view_range_state.Call(ctx, base);
  const EnvironmentRecord& rec = View<EnvironmentRecord>(base, r);
  // Entries are 16 bytes apart and the index is signed: 3 gives +48 bytes, and -1 wraps to 16
  // bytes before the list.
  const auto entry = [](int16_t i) { return draw::kFrontEndTextures + 16 * static_cast<uint32_t>(int32_t{i}); };
  const uint32_t t1 = slots::PickAlternateOrDefault.Call(ctx, base, entry(rec.first_texture));
  const uint32_t t2 = slots::PickAlternateOrDefault.Call(ctx, base, entry(rec.second_texture));
  const uint32_t t0 = slots::PickAlternateOrDefault.Call(ctx, base, draw::kEnvironmentBaseTexture);

  // 64 bytes for the scaled matrix that every quad below shares, then 16 for the base quad's
  // colour as floats.
  GuestFrame frame(ctx, 64 + 16);
  const uint32_t m = frame.locals();
  const uint32_t c = m + 64;
  const float scale = LoadF32(base, kMatrixScale);
  const uint32_t player = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::Matrix4PostScale.Call(ctx, base, player, m, scale, scale, scale);

  if (rec.second_on != 0) {
    slots::AdditiveBlendPreset.Call(ctx, base);
    draw_layer(ctx, base, t2, m, r + offsetof(EnvironmentRecord, second_colour), Load8(base, kSecondAlpha),
               rec.second_height, LoadF32(base, kSecondTiling));
    // Ends the additive state, so a base quad drawn next uses the alpha blend factors.
    slots::SetAlphaBlendFactors.Call(ctx, base);
  }
  if (rec.first_on != 0) {
    // The vertex builder reads floats in the 0 to 255 range, so the bytes are widened without
    // dividing: 200 becomes 200.0.
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, c + 4 * k, static_cast<float>(rec.base_colour[k]));
    StoreF32(base, c + 12, LoadF32(base, kConst19C4));
    const float h = rec.height, tiling = LoadF32(base, kFirstTiling);
    // The base quad keeps whatever blend state is current.
    draw_layer(ctx, base, t0, m, c, 255, h, tiling);
    slots::AdditiveBlendPreset.Call(ctx, base);
    // Added over the base quad at the same height and tiling, so the two textures scroll together.
    draw_layer(ctx, base, t1, m, r + offsetof(EnvironmentRecord, first_colour), Load8(base, kFirstAlpha), h,
               tiling);
    slots::SetAlphaBlendFactors.Call(ctx, base);
  }
}
