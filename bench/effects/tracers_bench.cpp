// One frame of busy shooting: 64 running tracers stepped and drawn, and 100
// sprite effects of ten live sprites each stepped, bounded and drawn.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/effect_drawing.h"
#include "effects/tracers.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/room_data.h"
#include "rex/thread.h"

namespace {

using namespace tb;

// These ranges don't overlap: the 100 things at 80 bytes take 8000 bytes from kThings, and the
// 64-byte matrix at kIdentity ends well below kViewer, 0x100 further on.
constexpr uint32_t kTracers = 0x3B000000, kEffects = 0x3B100000, kThings = 0x3B200000;
constexpr uint32_t kIdentity = 0x3C000000, kViewer = 0x3C000100, kOrigin = 0x3C000200, kTable = 0x3C100000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kTracerCount = 64, kEffectCount = 100, kTableWords = 4096;
// Both drawing doubles and the reserve in Open count in this size, so it has to equal the guest's
// vertex stride or the copies take the wrong bytes.
constexpr size_t kVertexBytes = 28;

// Global because the drawing doubles capture nothing and still have to reach it.
std::vector<uint8_t> g_emitted;

struct Frame {
  rex::GuestMemory memory;
  PPCContext ctx{};

  // Sets up what lasts across frames: constants, random table, doubles, position records and
  // stack. It returns false before the first guest write if the memory can't be reserved, and has
  // to succeed before Refill runs.
  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kConstB88, 20.0f);
    StoreF32(base, kConstC28, 0.5f);
    StoreF32(base, kConst368C, 0.05f);
    StoreF32(base, kConst36F0, 0.5f);
    StoreF32(base, kConst36CC, 1.0f / 4294967296.0f);
    StoreF32(base, kImageHalf, 0.5f);
    StoreF32(base, kConstB80, 10.0f);
    StoreF32(base, kConst3864, 15.0f);
    StoreF32(base, kFrameStepFactor, 1.0f);
    StoreF32(base, kStageScale, 1.0f);
    StoreF32(base, kStageInverseScale, 1.0f);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so those get 1 and the rest 0.
    for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kIdentity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    StoreF32(base, kViewer + 8, -50.0f);
    // The product wraps at 32 bits: word 2 is 5308871522 - 4294967296 = 1013904226. The odd
    // multiplier keeps the 4096 words distinct, and each run draws the same sequence.
    for (uint32_t i = 0; i < kTableWords; ++i) Store32(base, kTable + 4 * i, i * 2654435761u);
    // The cursor starts at the first word and the end word is one past the last, 0x3C100000 +
    // 16384 = 0x3C104000. The size below is in bytes, not words.
    Store32(base, kRandomCursor, kTable);
    Store32(base, kRandomEndWord, kTable + 4 * kTableWords);
    Store32(base, draw::kRandomTableSize, 4 * kTableWords);
    Store32(base, kFrameStep, 1);
    // The value is captured by copy because the double is called long after Open has returned.
    auto answer = [](uint32_t value) { return [value](PPCContext& c, uint8_t*) { c.r3.u64 = value; }; };
    rex::SetDouble(slots::PlayerViewPosition, answer(kViewer));
    rex::SetDouble(slots::CurrentPlayerWord4484, answer(kIdentity));
    rex::SetDouble(slots::CurrentPlayerWord4492, answer(kIdentity));
    rex::SetDouble(slots::CurrentPlayerWord4496, answer(kIdentity));
    rex::SetDouble(slots::RoomPositionAddress, answer(kOrigin));
    rex::SetDouble(slots::PickAlternateOrDefault, answer(0));
    rex::SetDouble(slots::D3DDevice_SetRenderState_ZEnable, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::PositionPlacementUpdate, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::ImmediateBatchBeginTextured, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::ImmediateBatchFinish, [](PPCContext&, uint8_t*) {});
    // Argument and result share f1, so the double replaces the angle in place with the host's
    // sine.
    rex::SetDouble(slots::CrtSin, [](PPCContext& c, uint8_t*) { c.f1.f64 = __builtin_sin(c.f1.f64); });
    rex::SetDouble(slots::CrtCos, [](PPCContext& c, uint8_t*) { c.f1.f64 = __builtin_cos(c.f1.f64); });
    // The batch takes the vertices' bytes.
    rex::SetDouble(slots::DrawIndexedTriangles, [](PPCContext& c, uint8_t* b) {
      // r6 carries the guest address of the vertices. Eight of them are copied, 224 bytes,
      // whatever count the caller passes.
      const uint8_t* v = rex::GuestToHost(b, c.r6.u32);
      g_emitted.insert(g_emitted.end(), v, v + 8 * kVertexBytes);
    });
    rex::SetDouble(slots::EmitIndexedTriangles, [](PPCContext& c, uint8_t* b) {
      // Here the vertices come in r3, and a call adds four of them, 112 bytes.
      const uint8_t* v = rex::GuestToHost(b, c.r3.u32);
      g_emitted.insert(g_emitted.end(), v, v + 4 * kVertexBytes);
    });
    // Gives each thing its link to its effect; Refill sets the link back from effect to thing.
    // Both sides use the same index and strides, which must stay in step.
    for (uint32_t i = 0; i < kEffectCount; ++i) {
      auto& p = View<PositionRecord>(base, kThings + 80 * i);
      p.owner = kEffects + kEmitterRecordSize * i;
      p.rooms[0] = 0;
    }
    ctx.r1.u64 = kStackTop;
    // Room for 64 * 8 + 100 * 10 * 4 = 4512 vertices, 126336 bytes, so a frame within that count
    // doesn't reallocate while it is timed.
    g_emitted.reserve((kTracerCount * 8 + kEffectCount * 10 * 4) * kVertexBytes);
    return true;
  }
  // Everything runs again each frame: tracers restart and sprites stay lit.
  void Refill() {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kTracerCount; ++i) {
      auto& t = View<TracerRecord>(base, kTracers + uint32_t{sizeof(TracerRecord)} * i);
      t.state = 1;
      // Indices 0, 3, ... 63 are capped, 22 of the 64, so both kinds of tracer are in the mix.
      t.kind = static_cast<int8_t>(i % 3 == 0 ? kTracerCapped : 0);
      t.direction[0] = 1.0f;
      t.origin[1] = static_cast<float>(i);
      t.end_distance = 1000.0f;
      t.speed = 4.0f;
      t.length = 8.0f;
      // Stepping works on the record in place, so the head goes back to 0 to give each frame the
      // same starting point.
      t.head = 0.0f;
    }
    for (uint32_t i = 0; i < kEffectCount; ++i) {
      auto& e = View<SpriteEffectRecord>(base, kEffects + kEmitterRecordSize * i);
      e.position = kThings + 80 * i;
      for (auto& s : e.sprites) {
        s.size = 1.0f;
        s.alpha = 200.0f;
        s.age = 10;
      }
    }
  }
};

void BM_TracerAndSpriteFrame(benchmark::State& state) {
  Frame f;
  if (!f.Open()) {
    // Open fails before it installs a double, so this exit has none to clear.
    state.SkipWithError("no guest memory");
    return;
  }
  uint8_t* base = f.memory.base();
  for (auto _ : state) {
    // Refill is inside the timed loop, so its writes are part of the measured frame.
    f.Refill();
    // Clearing keeps the capacity reserved in Open.
    g_emitted.clear();
    for (uint32_t i = 0; i < kTracerCount; ++i) {
      const uint32_t t = kTracers + uint32_t{sizeof(TracerRecord)} * i;
      CallGuest(f.ctx, base, slots::TracerStep, {t});
      CallGuest(f.ctx, base, slots::DrawTracer, {t, 1});
    }
    for (uint32_t i = 0; i < kEffectCount; ++i) {
      const uint32_t thing = kThings + 80 * i;
      // The step comes first so that the bounds and the drawing work on this frame's sprites.
      slots::SpriteEffectStep.Call(f.ctx, base, thing);
      slots::SpriteEffectBounds.Call(f.ctx, base, thing);
      slots::DrawSpriteEffect.Call(f.ctx, base, thing, 1u);
    }
    benchmark::DoNotOptimize(g_emitted.data());
  }
  // An item is one tracer or one sprite: 64 + 100 * 10 = 1064 per frame.
  state.SetItemsProcessed(state.iterations() * (kTracerCount + kEffectCount * 10));
  // The doubles are registered with rex, not held by Frame, so they would outlast it and answer in
  // whatever runs next in this process.
  rex::ClearAllDoubles();
}
BENCHMARK(BM_TracerAndSpriteFrame);

}  // namespace
