// The pool of 20 short-lived textured sprites that shots, hits and events
// leave at a point: registration with a random direction and speed, ageing
// each game step, and drawing as a quad that faces the viewer.
#include <cmath>

#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "core_matrix4/matrix4.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "active_objects/pending_entries.h"
#include "render_front/render_front.h"
#include "game_state.h"
#include "image_constants.h"
#include "world_geometry/room_data.h"
#include "active_objects/active_objects.h"
#include "render_models/render_models.h"

using namespace tb;

namespace {

// Keeps a fixed table of 20 sprites in guest memory, where a lifetime of 0 marks a free slot.
// RegisterPendingEntry finds such a slot and has InitPendingEntry fill it, TimedSpriteTick ages
// the live ones and frees them by zeroing the lifetime, and DrawPendingEntries sends every slot to
// TimedSpriteDraw, which skips the free ones itself. A sprite stays where it was registered: its
// two velocity values are the half sizes of the quad, not a motion.
struct Kind {
  int16_t lifetime;
  uint32_t size;     // image float
  uint32_t texture;  // texture record
};

// The sizes are addresses of image floats, which InitPendingEntry loads, not the values. A number
// without a case shares the default sprite, but its colour is still looked up by its own number.
Kind kind_of(uint32_t kind) {
  switch (kind) {
    case 3: return {9, kImageHalf, 0x83067318};
    case 4: return {1, kConstAD8, 0x83067308};
    case 6: return {100, kConstA80, 0x83067308};
    default: return {11, kImageHalf, 0x83066D18};
  }
}

PendingEntry& entry_at(uint8_t* base, uint32_t i) { return View<PendingEntry>(base, kPendingEntries + kPendingEntrySize * i); }

// Three position floats, a halfword at 12, two texture floats at 16 and 20 and four colour bytes
// at 24.
constexpr uint32_t kVertexBytes = 28;
constexpr uint32_t kQuadVertices = 4;

}  // namespace

// Takes the first free slot and returns its address. With all 20 live it returns 0 and the new
// sprite is lost; no older one gives way.
TB_GUEST_FUNCTION(RegisterPendingEntry) {
  for (uint32_t i = 0; i < kPendingEntryCount; ++i) {
    const uint32_t entry = kPendingEntries + kPendingEntrySize * i;
    if (entry_at(base, i).lifetime != 0) continue;
    const double scale = ctx.f1.f64;
    // The new first argument shifts the caller's r3, r4 and r6 to r4, r5 and r7; the 0 fills r6,
    // which InitPendingEntry does not read. The speed scale travels in f1 and is put back
    // afterwards, as the callee may change that register.
    CallGuest(ctx, base, slots::InitPendingEntry, {entry, ctx.r3.u32, ctx.r4.u32, 0, ctx.r6.u32});
    ctx.f1.f64 = scale;
    ctx.r3.u64 = entry;
    return;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(InitPendingEntry) {
  const uint32_t address = ctx.r3.u32, position = ctx.r4.u32, kind_number = ctx.r5.u32;
  const int16_t value = static_cast<int16_t>(ctx.r7.u32);
  const float scale = static_cast<float>(ctx.f1.f64);
  const float c = ImageFloat(base, kConst36CC);
  // The angle takes the first random word and the speed the second. Swapping the draws, or merging
  // the roundings to single, would change the results of a given random sequence.
  const float theta = static_cast<float>(static_cast<float>(RandomWord32(ctx, base)) * c) * ImageFloat(base, kFullTurnRadians);
  auto& e = View<PendingEntry>(base, address);
  e.value = value;
  e.age = 0;
  const Kind kind = kind_of(kind_number);
  e.lifetime = kind.lifetime;
  e.size = ImageFloat(base, kind.size);
  e.frames = kind.texture;
  // The row is picked by the raw kind number: kind 3 reads bytes 12 to 15.
  for (uint32_t k = 0; k < 4; ++k) e.colour[k] = Load8(base, kPendingColours + 4 * kind_number + k);
  for (uint32_t k = 0; k < 3; ++k) e.position[k] = LoadF32(base, position + 4 * k);
  const float draw = static_cast<float>(static_cast<float>(RandomWord32(ctx, base)) * c);
  const float factor = static_cast<float>(std::fma(static_cast<double>(draw), ImageFloat(base, kConst3264),
                                                   ImageFloat(base, kConstAD8)));
  const float s = ImageFloat(base, 0x82016130) * static_cast<float>(scale * factor);
  // The two velocity values are the legs of a right triangle with speed as its longest side. Along
  // perpendicular unit axes each corner thus lies at that distance from the centre, which is why
  // speed can serve as the visibility radius.
  e.speed = s;
  e.velocity[0] = static_cast<float>(std::cos(static_cast<double>(theta))) * s;
  e.velocity[1] = static_cast<float>(std::sin(static_cast<double>(theta))) * s;
}

TB_GUEST_SIGNED_FUNCTION(ClearPendingEntries) {
  for (uint32_t i = 0; i < kPendingEntryCount; ++i) {
    auto& e = entry_at(base, i);
    // The other fields keep their old values; with a lifetime of 0 neither the tick nor the
    // drawing uses them.
    e.age = 0;
    e.lifetime = 0;
    e.frames = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawPendingEntries, uint32_t pass) {
  for (uint32_t i = 0; i < kPendingEntryCount; ++i)
    CallGuest(ctx, base, slots::TimedSpriteDraw, {kPendingEntries + kPendingEntrySize * i, pass});
}

// Each step adds the frame step; a negative step is added too (and never
// frees an entry).
TB_GUEST_SIGNED_FUNCTION(TimedSpriteTick) {
  const int32_t step = static_cast<int32_t>(Load32(base, kFrameStep));
  for (uint32_t i = 0; i < kPendingEntryCount; ++i) {
    auto& e = entry_at(base, i);
    const int16_t lifetime = e.lifetime;
    if (lifetime <= 0) continue;
    const int32_t age = e.age + step;
    e.age = age;
    // With a lifetime of 9 and a step of 4 the age runs 4, 8, 12, and the third step frees the
    // slot.
    if (age >= 0 && age >= lifetime) e.lifetime = 0;
  }
}

// Runs the same ageing, so calling both in one game step would age the sprites twice.
TB_GUEST_SIGNED_FUNCTION(TimedSpriteTickEntry) { slots::TimedSpriteTick.Call(ctx, base); }

// The corners are snapped to whole units of the room's grid around its
// origin, as the game stores room-relative vertex positions.
TB_GUEST_FUNCTION(TimedSpriteDraw) {
  const uint32_t address = ctx.r3.u32;
  auto& e = View<PendingEntry>(base, address);
  if (e.lifetime <= 0 || e.age < 0) return;
  if (slots::PlaneSideTest.Call(ctx, base, address + 16, static_cast<float>(e.speed)) == 0) return;
  const uint32_t axes = slots::CurrentPlayerWord4492.Call(ctx, base);
  const uint32_t origin = slots::RoomPositionAddress.Call(ctx, base, static_cast<uint32_t>(e.value.get()));
  float a[3], b[3], o[3], p[3];
  // The two axes are rows of the current player's matrix, 16 bytes apart, so the quad lies in the
  // plane they span.
  for (uint32_t k = 0; k < 3; ++k) {
    a[k] = LoadF32(base, axes + 4 * k) * e.velocity[0];
    b[k] = LoadF32(base, axes + 16 + 4 * k) * e.velocity[1];
    o[k] = LoadF32(base, origin + 4 * k);
    p[k] = e.position[k];
  }
  const float grid = ImageFloat(base, kStageScale);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float uv[kQuadVertices][2] = {{one, zero}, {zero, zero}, {zero, one}, {one, one}};
  const float side[kQuadVertices][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

  // Room for 4 x 28 = 112 bytes of vertices and then a 64-byte matrix. The 19 arguments of the
  // draw call are 8 in registers and 11 on the stack.
  GuestFrame frame(ctx, kVertexBytes * kQuadVertices + 64, 19);
  const uint32_t vertices = frame.locals();
  const uint32_t matrix = vertices + kVertexBytes * kQuadVertices;
  for (uint32_t v = 0; v < kQuadVertices; ++v) {
    const uint32_t at = vertices + kVertexBytes * v;
    for (uint32_t k = 0; k < 3; ++k) {
      const float corner = p[k] + side[v][0] * a[k] + side[v][1] * b[k];
      const double placed = std::fma(static_cast<double>(corner), grid, -static_cast<double>(o[k]));
      int32_t snapped;
      // Converting a NaN or an out-of-range value to an integer is undefined in C++, so those
      // cases are spelled out. The rest is cut towards zero: 12.7 becomes 12 and -12.7 becomes
      // -12.
      if (std::isnan(placed)) snapped = INT32_MIN;
      else if (placed >= 2147483648.0) snapped = INT32_MAX;
      else if (placed <= -2147483648.0) snapped = INT32_MIN;
      else snapped = static_cast<int32_t>(placed);
      StoreF32(base, at + 4 * k, static_cast<float>(snapped));
    }
    Store16(base, at + 12, 0);
    StoreF32(base, at + 16, uv[v][0]);
    StoreF32(base, at + 20, uv[v][1]);
    for (uint32_t k = 0; k < 4; ++k) Store8(base, at + 24 + k, e.colour[k]);
  }
  // One animation frame per tick, held on the last one.
  const int32_t frame_index = std::min<int32_t>(e.age, e.lifetime - 1);
  // Frames lie 16 bytes apart: age 5 picks the record at +80.
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, e.frames + 16u * frame_index);

  const uint32_t source = slots::CurrentPlayerWord4484.Call(ctx, base);
  // Works on a copy, because the scaling and translation below would otherwise alter the player's
  // own matrix. They take back the grid scale and room origin that went into the corners.
  for (uint32_t k = 0; k < 64; k += 4) Store32(base, matrix + k, Load32(base, source + k));
  const float inverse = ImageFloat(base, kStageInverseScale);
  slots::Matrix4PreScale.Call(ctx, base, matrix, matrix, inverse, inverse, inverse);
  slots::Matrix4PreTranslate.Call(ctx, base, matrix, matrix, o[0], o[1], o[2]);

  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  const uint32_t stacked[] = {2, 3, 0, 0, 0, 0, 0, 0, 1, 2, 0};
  for (uint32_t i = 0; i < 11; ++i) SetStackArgument(base, ctx, 9 + i, stacked[i]);
  CallGuest(ctx, base, slots::DrawIndexedTriangles, {texture, matrix, camera, vertices, 0, 1, 2, 0});
}

// The state words beside the table.
TB_GUEST_SIGNED_FUNCTION(ReadWord3788) { return Load32(base, kSpriteWordA); }
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen12Update) { return Load32(base, kSpriteWordB); }
// With either word set, kSpriteRecordWord is followed without a test, so it must hold a record's
// address by then.
TB_GUEST_SIGNED_FUNCTION(TimedSpriteWordPick) {
  if (Load32(base, kSpriteWordA) == 0 && Load32(base, kViewStateWord) == 0) {
    return 0;
  }
  return Load32(base, Load32(base, kSpriteRecordWord) + 128);
}
