// Glass: a breaking pane is cut into a grid of shards, each a triangle that
// flies off, spins and falls until it ages out or leaves the height band.
// The shards live in one ring laid out at every stage set-up.
#include <cmath>
#include <limits>

#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/glass.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"

namespace {

using namespace tb;

// Stage numbers, as GameWordE704 returns them, for which SetUpGlassShardPool halves the ring.
constexpr int32_t kHalvedStageA = 29, kHalvedStageB = 30;
constexpr uint32_t kPlayerShardOrigin = 184;  // the point shards are drawn relative to

// The game's float to integer conversion: truncation, saturating, NaN to the
// lowest value.
int32_t to_int(float v) {
  // NaN fails both comparisons below, so it needs its own test before the cast. Callers rely on
  // the negative result: GlassPaneShatter rejects a cell of 0 or less.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// 0..0xFFFFFFFF from two draws: twice the second plus the first's low bit.
float random_unit(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return static_cast<float>(2u * second + (first & 1u)) * ImageFloat(base, kConst36CC);
}

// Scales size by a random factor, cuts the result to a whole number and keeps its low 16 bits as
// signed. A value of 12.9 becomes 12, while 40000 would wrap to -25536.
float corner_coordinate(PPCContext& ctx, uint8_t* base, float size) {
  const float u = random_unit(ctx, base);
  const float v = std::fma(u, ImageFloat(base, kImageHalf), ImageFloat(base, kConstAD8)) * size;
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(to_int(v))));
}

// Does no range check: the ring must exist and i must lie below shard_count.
GlassShardRecord& shard(uint8_t* base, int32_t i) {
  return View<GlassShardRecord>(base, Load32(base, kGlassShards) + uint32_t{sizeof(GlassShardRecord)} * static_cast<uint32_t>(i));
}
int32_t shard_count(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kGlassShardCount)); }

}  // namespace

// Measures the pane from rows A and B, plays the sound, then divides the area into square cells
// and spawns one shard per cell. The sound comes before the checks on the ring and the cell size,
// so a pane that yields no shards is still heard.
TB_GUEST_FUNCTION(GlassPaneShatter) {
  const uint32_t at = ctx.r3.u32, a_row = ctx.r4.u32, b_row = ctx.r5.u32, c_row = ctx.r6.u32;
  const float x0 = static_cast<float>(ctx.f1.f64), x1 = static_cast<float>(ctx.f2.f64);
  const float y0 = static_cast<float>(ctx.f3.f64), y1 = static_cast<float>(ctx.f4.f64);
  const float k = ImageFloat(base, kConstAD8);
  float a[3], b[3], p[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = LoadF32(base, a_row + 4 * i);
    b[i] = LoadF32(base, b_row + 4 * i);
    p[i] = LoadF32(base, at + 4 * i);
  }
  // The lengths are kept because x0, x1, y0 and y1 are in units of the rows' own lengths: a row of
  // length 200 with x from 0 to 0.5 is 100 wide.
  const float len_a = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const float len_b = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const float scale_a = k / len_a, scale_b = k / len_b;
  for (int i = 0; i < 3; ++i) {
    a[i] *= scale_a;
    b[i] *= scale_b;
  }
  const auto& row = View<Vec3>(base, c_row);
  // Row C matters just for its x and z, which give one facing angle shared by all shards of the
  // pane.
  const float facing = slots::AngleOfVector2.Call(ctx, base, static_cast<float>(row.x), static_cast<float>(row.z));
  const float width = len_a * x1 - len_a * x0, height = len_b * y1 - len_b * y0;

  const uint32_t slot =
      slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), static_cast<uint32_t>(kGlassSound),
                                  static_cast<uint32_t>(0),
                 Load32(base, kEffectsBankWord), kGlassSoundFile, static_cast<uint32_t>(kGlassSoundLine));
  if (slot != 0) slots::SetSoundPositionForward.Call(ctx, base, slot, at);

  // A ring of fewer than two shards, or a pane smaller than half the ring,
  // gives cells too large or of no size at all: no shards rather than a
  // grid without bounds.
  const int32_t half = shard_count(base) / 2;
  if (half <= 0) return;
  // The side of a square whose area is the pane's divided by half. A ring of 200 and a pane of 150
  // by 150 give sqrt(22500 / 100) = 15, so 10 columns by 10 rows.
  const float edge = std::sqrt(width * height / static_cast<float>(half));
  // Cutting the side to a whole number can raise the count: a 19 by 19 pane with half = 100 has a
  // side of 1.9, a cell of 1 and 361 shards, so a ring of 200 wraps and the first ones are
  // overwritten.
  const int32_t cell = to_int(edge);
  // This also catches a row of zero length, whose width or height is 0, and a negative area, whose
  // root is NaN.
  if (cell <= 0) return;
  // Partial cells are dropped: a width of 160 with cells of 15 gives 10 columns and leaves a strip
  // of 10 without shards.
  const int32_t columns = to_int(width / static_cast<float>(cell));
  const int32_t rows = to_int(height / static_cast<float>(cell));
  const float fc = static_cast<float>(cell), half_cell = static_cast<float>(cell / 2);
  float q0[3];
  // The middle of the first cell. The half is an integer division, so a cell of 15 is offset by 7.
  for (int i = 0; i < 3; ++i) q0[i] = p[i] + (half_cell + len_a * x0) * a[i] + (half_cell + len_b * y0) * b[i];
  const float c1 = ImageFloat(base, kConst368C), c2 = ImageFloat(base, kConstAA0), c3 = ImageFloat(base, kConst36CC);
  GuestFrame frame(ctx, 16);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      for (int n = 0; n < 3; ++n)
        StoreF32(base, frame.locals() + 4 * n,
                 q0[n] + static_cast<float>(j) * fc * a[n] + static_cast<float>(i) * fc * b[n]);
      const uint32_t first = slots::RandomInt.Call(ctx, base);
      const uint32_t second = slots::RandomInt.Call(ctx, base);
      // The same mix as random_unit. The mask removes the top bit, which the doubling would shift
      // out anyway.
      const float r = static_cast<float>(2u * (second & 0x7FFFFFFFu) + (first & 1u));
      // The size follows the uncut edge, not the whole-number cell. The frame's point can be
      // reused for the next cell because SpawnGlassShard copies it.
      slots::SpawnGlassShard.Call(ctx, base, frame.locals(), facing, ((r * c3) * c2 + c1) * edge);
    }
}

// Shares a fixed budget among the players: a budget of 301 for 2 players would give 150 shards
// each, and 75 on a halved stage. The stored count has to match the allocated size, since the
// spawn, update and draw loops take their bounds from it.
TB_GUEST_SIGNED_FUNCTION(SetUpGlassShardPool) {
  const auto players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  // With no player the ring stays empty instead of dividing by zero.
  int32_t count = players > 0 ? kGlassBudget / players : 0;
  Store32(base, kGlassShardCount, static_cast<uint32_t>(count));
  const auto stage = static_cast<int32_t>(slots::GameWordE704.Call(ctx, base));
  if (stage == kHalvedStageA || stage == kHalvedStageB) {
    count >>= 1;
    Store32(base, kGlassShardCount, static_cast<uint32_t>(count));
  }
  // Rounds the byte size up to a multiple of 16, so 100 becomes 112.
  const uint32_t size = (static_cast<uint32_t>(count) * uint32_t{sizeof(GlassShardRecord)} + 15) & ~15u;
  CallGuest(ctx, base, slots::CrtDebugPrint, {kGlassPoolFormat, size});
  const uint32_t ring = slots::PoolAllocRaw.Call(ctx, base, size, kEffectStagePool);
  Store32(base, kGlassShards, ring);
  // A ring the pool could not give holds no records.
  if (ring == 0) Store32(base, kGlassShardCount, 0);
  // An age of 0 marks a record as free. The other fields stay unset until SpawnGlassShard fills
  // them.
  for (int32_t i = 0; ring != 0 && i < count; ++i) shard(base, i).age = 0;
  Store32(base, kGlassShardNext, 0);
}

// Writes the record at the next index without looking at its age, so a full ring loses its oldest
// shard, even one still in flight.
TB_GUEST_SIGNED_FUNCTION(SpawnGlassShard, uint32_t at, float facing, float size) {
  const int32_t count = shard_count(base);
  const auto next = static_cast<int32_t>(Load32(base, kGlassShardNext));
  // An empty ring, or a next index it does not hold, takes no shard.
  if (count <= 0 || Load32(base, kGlassShards) == 0 || next < 0 || next >= count) return;
  auto& s = shard(base, next);
  const float a = ImageFloat(base, kImageTwo), b = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);
  const float t1 = std::fma(random_unit(ctx, base), a, -b);
  const float t2 = std::fma(random_unit(ctx, base), ImageFloat(base, kDebrisDown), -ImageFloat(base, kDebrisDownBias));
  // Any age above 0 means live, so a new shard starts at 1 and not 0.
  s.age = 1;
  for (int i = 0; i < 3; ++i) s.position[i] = LoadF32(base, at + 4 * i);
  s.velocity[0] = ImageFloat(base, kImageOneAndHalf) * t1;
  s.velocity[1] = ImageFloat(base, kImageThree) * t2;
  s.velocity[2] = ImageFloat(base, kImageOneAndHalf) * std::fma(random_unit(ctx, base), a, -b);
  static constexpr uint8_t kColours[3][4] = {{5, 5, 126, 255}, {5, 251, 126, 255}, {251, 251, 126, 255}};
  for (int c = 0; c < 3; ++c) {
    auto& v = s.corners[c];
    v.x = corner_coordinate(ctx, base, size);
    v.y = corner_coordinate(ctx, base, size);
    // All three corners lie in the shard's own z = 0 plane, which keeps the triangle flat; its
    // angles turn it in space.
    v.z = zero;
    v.u = zero;
    v.v = zero;
    v.red = kColours[c][0];
    v.green = kColours[c][1];
    v.blue = kColours[c][2];
    v.alpha = kColours[c][3];
  }
  s.angles[0] = facing;
  s.angles[1] = zero;
  s.angles[2] = random_unit(ctx, base) * ImageFloat(base, kFullTurnRadians);
  for (auto& spin : s.spin) spin = random_unit(ctx, base) * ImageFloat(base, kConst368C);
  // Steps round the ring: with 4 records, index 2 leads to 3 and 3 leads back to 0.
  Store32(base, kGlassShardNext, static_cast<uint32_t>(next + 1 >= count ? 0 : next + 1));
}

// Moves each live shard by the frame step and frees it by setting its age to 0. Records are never
// shifted, so the spawn index stays valid.
TB_GUEST_SIGNED_FUNCTION(UpdateGlassShards) {
  const auto step = static_cast<int32_t>(Load32(base, kFrameStep));
  // A step above 14 is replaced by an image constant, which keeps one long frame from deciding the
  // size of the move.
  const float dt = step <= 14 ? static_cast<float>(step) : ImageFloat(base, kConst3864);
  const int32_t ticks = to_int(dt);
  const float gravity = ImageFloat(base, kConst368C);
  const float low = ImageFloat(base, kConst3764), high = ImageFloat(base, kConst3768);
  if (Load32(base, kGlassShards) == 0) return;
  for (int32_t i = 0; i < shard_count(base); ++i) {
    auto& s = shard(base, i);
    if (s.age <= 0) continue;
    s.age = s.age + ticks;
    for (int n = 0; n < 3; ++n) s.angles[n] = std::fma(s.spin[n].get(), dt, s.angles[n].get());
    s.position[0] = std::fma(s.velocity[0].get(), dt, s.position[0].get());
    s.position[2] = std::fma(s.velocity[2].get(), dt, s.position[2].get());
    // Height is stepped tick by tick because the speed changes on the way. With speed 10, gravity
    // 2 and 3 ticks the shard moves 10 + 8 + 6 = 24 and ends at speed 4; a single step of 3 would
    // move it 30.
    for (int32_t t = 0; t < ticks; ++t) {
      s.position[1] = s.position[1] + s.velocity[1];
      s.velocity[1] = s.velocity[1] - gravity;
    }
    if (s.age >= kGlassShardLife) s.age = 0;
    // Tested after the move, so a shard that has just left the band is already free when the draw
    // routine counts.
    if (s.position[1] < low || s.position[1] > high) s.age = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawGlassShards) {
  const uint32_t ring = Load32(base, kGlassShards);
  const int32_t count = shard_count(base);
  uint32_t live = 0;
  // The batch is opened with the number of triangles, so they are counted beforehand. The test has
  // to match the one in the drawing loop, or the vertices sent would not fit that number.
  for (int32_t i = 0; ring != 0 && i < count; ++i) live += shard(base, i).age > 0;
  if (live == 0) return;
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kGlassShardTextures);
  const uint32_t view = slots::CurrentPlayerWord4476.Call(ctx, base);
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, view, camera, live, 1u, 2u, 0u);
  // Room for two matrices of 64 bytes: the shard's own and the copy used for its vertices.
  GuestFrame frame(ctx, 128);
  const uint32_t m = frame.locals(), transform = frame.locals() + 64;
  const uint32_t player = CurrentPlayerAddress(base);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t rec = ring + uint32_t{sizeof(GlassShardRecord)} * static_cast<uint32_t>(i);
    if (shard(base, i).age <= 0) continue;
    // Offsets 4 and 16 are written out, unlike the corners' offsetof, so moving the leading fields
    // of GlassShardRecord means changing them here too.
    slots::MatrixFromEulerAnglesTranslated.Call(ctx, base, rec + 4, rec + 16, m);
    // Bytes 48 to 59 hold the matrix's translation. Subtracting the player's point makes the
    // shard's place relative to it.
    for (uint32_t n = 0; n < 3; ++n)
      StoreF32(base, m + 48 + 4 * n, LoadF32(base, m + 48 + 4 * n) - LoadF32(base, player + kPlayerShardOrigin + 4 * n));
    slots::MatrixCopyTo.Call(ctx, base, m, transform);
    for (uint32_t c = 0; c < 3; ++c)
      slots::ImmediateBatchVertexTransformed.Call(ctx, base, transform,
                                                  rec + uint32_t{offsetof(GlassShardRecord, corners)} + uint32_t{sizeof(ShardVertex)} * c);
  }
  slots::ImmediateBatchFinish.Call(ctx, base);
}
