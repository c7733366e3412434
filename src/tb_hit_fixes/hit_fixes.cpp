/*
 * Decides what a shot on a door window or camera lens hits and breaks the window at the third
 * counted hit. tb_obj_hit_part runs during the game's hit test: it classifies the hit point,
 * redirects the hit node, sets whether the bullet stops and keeps the window's matrix by door
 * address. tb_door_window_shatter relies on that matrix, so a door without a recorded hit doesn't
 * shatter. It marks the state broken and enters the instance in the table the drawing side reads;
 * from then on hits in that window are skipped.
 */
#include "core_view/view.h"
#include "tb_hit_fixes/hit_fixes.h"

#include <cmath>

#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "effects/glass.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "tb_app/settings_definition.h"

namespace tb::hits {
namespace {

constexpr uint32_t kDoorNoPassFlag = 0x20000;
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kMaxMatrixIndex = 63;

bool g_glass_hits = true;
bool g_hit_log = false;
bool g_heads_rigid = true;
// Keyed by the door's guest address, which can be reused; the instance stored in each state tells
// whether it still belongs to the same door.
std::unordered_map<uint32_t, DoorWindowState> g_states;
std::unordered_map<uint32_t, uint32_t> g_broken;

settings::SettingGroup register_hit_fix_settings() {
  settings::SettingGroup g;
  g.Add(settings::BoolEntry("tb_orrin_glass_hits", "Gameplay",
                            "Bullets pass through door windows (which break after 3 hits) and a shot on a camera's "
                            "lens destroys it, as on the Orrin",
                            g_glass_hits));
  g.Add(settings::BoolEntry("tb_hit_log", "Diagnostics",
                            "Test-only: log each shot that hits a door or camera (hit point in model space)",
                            g_hit_log));
  g.Add(settings::BoolEntry("tb_classic_heads_rigid", "Gameplay",
                            "Classic graphics: guard heads move rigidly with the neck as on the Orrin, so hats stay on",
                            g_heads_rigid));
  return g;
}
// A namespace-scope object, so the settings are registered during static initialisation.
settings::SettingGroup g_settings = register_hit_fix_settings();

using Row = std::array<float, 3>;
// p x M over the first three columns of a 4 x 4 guest matrix.
std::array<Row, 4> load_matrix(const uint8_t* base, uint32_t m) {
  // Rows are 16 bytes apart in the guest; the fourth column is dropped and taken as 0, 0, 0, 1 by
  // multiply.
  std::array<Row, 4> out{};
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 3; ++c) out[r][c] = LoadF32(base, m + 16 * r + 4 * c);
  return out;
}

// Row-vector order: a point goes through a first, then b. Row 3 is a's translation, so it alone
// also takes on b's translation.
std::array<Row, 4> multiply(const std::array<Row, 4>& a, const std::array<Row, 4>& b) {
  std::array<Row, 4> out{};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      float v = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
      if (r == 3) v += b[3][c];
      out[r][c] = v;
    }
  }
  return out;
}

}  // namespace

std::array<float, 3> WindowPoint(const std::array<float, 12>& m, float x, float y, float z) {
  std::array<float, 3> out{};
  for (uint32_t c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[3 + c] + z * m[6 + c] + m[9 + c];
  return out;
}

// Null for a model without a listed window; callers then treat a hit as one on the body or do
// nothing.
const WindowRect* DoorWindowRect(uint16_t model) {
  for (const auto& r : kDoorWindowRects)
    if (r.model == model) return &r;
  return nullptr;
}

bool InWindow(const WindowRect& r, float x, float y, float z) {
  return std::fabs(z - r.depth) <= 0.5f && x >= r.x_min - 0.5f && x <= r.x_max + 0.5f && y >= r.y_min - 0.5f &&
         y <= r.y_max + 0.5f;
}

bool OnLens(uint32_t matrix_index, float x, float y, float z) {
  if (matrix_index != 1 || y < -100.08f || y > -71.08f || std::fabs(x) > 18.0f) return false;
  return std::fabs(z - ((y + 99.58f) * 0.4375f + 4.33f)) <= 0.5f || std::fabs(z - 2.58f) <= 0.5f;
}

// Handed out by reference: the hit test, the shattering and the drawing side work on the same
// tables, and the drawing side erases stale entries from the second.
std::unordered_map<uint32_t, DoorWindowState>& DoorWindowStates() { return g_states; }
std::unordered_map<uint32_t, uint32_t>& BrokenGlassTable() { return g_broken; }
bool GlassHitsOn() { return g_glass_hits; }
bool HitLogOn() { return g_hit_log; }
bool ClassicHeadsRigidOn() { return g_heads_rigid; }

void ResetHitFixesForTesting() {
  g_states.clear();
  g_broken.clear();
}

}  // namespace tb::hits

using namespace tb::hits;

// (addresses of the words holding r1, r9, r10, r25 and r29 of the hit test).
TB_GUEST_FUNCTION(tb_obj_hit_part) {
  // The arguments are addresses of saved registers, so storing through node_word changes what the
  // hit test goes on with. They are read before r3 is cleared, because r3 also carries the result:
  // 1 drops the hit, 0 keeps it.
  const uint32_t sp_word = ctx.r3.u32, index_word = ctx.r4.u32, node_word = ctx.r5.u32;
  const uint32_t object = Load32(base, ctx.r6.u32), matrices = Load32(base, ctx.r7.u32);
  ctx.r3.u64 = 0;
  const bool fix = GlassHitsOn(), log = HitLogOn();
  if (!fix && !log) return;
  if (object == 0) return;
  const uint32_t instance = Load32(base, object + kObjectInstance);
  const uint32_t header = instance != 0 ? Load32(base, instance + 8) : 0;
  const uint32_t nodes = header != 0 ? Load32(base, header + 8) : 0;
  if (nodes == 0) return;
  const uint32_t descriptor = Load32(base, header + 4);
  if (descriptor != kWindowDoorFamily && descriptor != kCameraModelType) return;
  const uint16_t model = Load16(base, object + 4);
  const uint32_t sp = Load32(base, sp_word), index = Load32(base, index_word);
  const float x = LoadF32(base, sp + 176), y = LoadF32(base, sp + 180), z = LoadF32(base, sp + 184);
  // A word in the hit test's own stack frame: nonzero stops the bullet, 0 lets it go on.
  const uint32_t stop_word = sp + 92;
  bool skip = false, glass = false;
  const bool door = descriptor == kWindowDoorFamily;
  if (door) {
    const uint32_t window = Load32(base, nodes + 12);
    const WindowRect* rect = DoorWindowRect(model);
    // Worked out even with the fix off, since the log reports it; with just the log on, no guest
    // memory is written.
    glass = rect != nullptr && window != 0 && InWindow(*rect, x, y, z);
    if (fix && glass) {
      auto found = DoorWindowStates().find(object);
      // All of these must hold before the hit is dropped; a new instance or a counter back at 2 or
      // less makes the pane solid again.
      if (found != DoorWindowStates().end() && found->second.broken && found->second.instance == instance &&
          Load8(base, object + kObjectHitCounter) > 2) {
        skip = true;
      } else {
        Store32(base, node_word, window);
        const uint32_t player = Load32(base, kCurrentPlayerWord);
        const uint32_t view = player != 0 ? Load32(base, player + kPlayerViewMatrixWord) : 0;
        // The matrix is kept now because the shatter call gets just the door and the shot. Without
        // a player view or with an index above 63 it isn't updated.
        if (view != 0 && index <= kMaxMatrixIndex) {
          auto& state = DoorWindowStates()[object];
          // Another instance at the same door address starts afresh, so the old matrix and broken
          // mark don't carry over.
          if (state.instance != instance) state = {};
          state.instance = instance;
          const auto window_matrix = multiply(load_matrix(base, matrices + kMatrixBytes * index), load_matrix(base, view));
          for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 3; ++c) state.matrix[3 * r + c] = window_matrix[r][c];
        }
        // The bullet passes the glass unless the door's own flag forbids it.
        Store32(base, stop_word, (Load32(base, object + 8) & kDoorNoPassFlag) != 0 ? 1 : 0);
      }
    } else if (fix) {
      Store32(base, stop_word, 1);
    }
  } else {
    glass = Load32(base, nodes + 4) != 0 && OnLens(index, x, y, z);
    if (fix && glass) Store32(base, node_word, Load32(base, nodes + 4));
  }
  if (log) {
    const char* kind = skip ? "broken window" : glass ? "glass" : "body";
    const char* bullet = skip ? "goes on" : Load32(base, stop_word) != 0 ? "stops" : "goes on";
    rex::GetLogger("krnl")->info("TBHITS {} {:08X} model {} matrix {} at {:.2f} {:.2f} {:.2f}: {} (bullet {})",
                                 door ? "door" : "camera", object, model, index, x, y, z, kind, bullet);
  }
  ctx.r3.u64 = skip ? 1 : 0;
}

// (door object, shot hit entry), after the game counted the hit.
TB_GUEST_FUNCTION(tb_door_window_shatter) {
  const uint32_t object = ctx.r3.u32, shot = ctx.r4.u32;
  if (!GlassHitsOn() || object == 0) return;
  const uint32_t instance = Load32(base, object + kObjectInstance);
  const uint32_t header = instance != 0 ? Load32(base, instance + 8) : 0;
  if (header == 0 || Load32(base, header + 4) != kWindowDoorFamily || Load32(base, shot + 60) != 0) return;
  // The game has counted this hit already, so the third one gets past here.
  if (Load8(base, object + kObjectHitCounter) < 3) return;
  auto found = DoorWindowStates().find(object);
  // The broken mark makes this happen once per state; a fourth hit returns here.
  if (found == DoorWindowStates().end() || found->second.instance != instance || found->second.broken) return;
  const uint16_t model = Load16(base, object + 4);
  const WindowRect* rect = DoorWindowRect(model);
  if (rect == nullptr) return;
  DoorWindowState& state = found->second;
  state.broken = true;
  BrokenGlassTable()[instance] = object;

  // The call works on a copy of the registers, so the caller's are kept. The matrix goes below the
  // 16-byte aligned stack pointer, and r1 is moved down to s - 1024 so that the callee's frame,
  // growing downwards, stays clear of it.
  rex::PPCContext call = ctx;
  const uint32_t s = call.r1.u32 & ~0xFu;
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 3; ++c) StoreF32(base, s - 512 + 16 * r + 4 * c, state.matrix[3 * r + c]);
  call.r1.u64 = s - 1024;
  // r3 points at the translation row (s - 512 + 48), r4 to r6 at the three axes.
  call.r3.u64 = s - 464;
  call.r4.u64 = s - 512;
  call.r5.u64 = s - 496;
  call.r6.u64 = s - 480;
  call.f1.f64 = rect->x_min;
  call.f2.f64 = rect->x_max;
  call.f3.f64 = rect->y_min;
  call.f4.f64 = rect->y_max;
  // The pane has no thickness in the table, so it gets one unit each way: -9.33 to -7.33 for model
  // 138.
  call.f5.f64 = rect->depth - 1.0f;
  call.f6.f64 = rect->depth + 1.0f;
  tb::slots::GlassPaneShatter.Call(call, base);
  const uint32_t position = Load32(base, object + 16);
  if (position != 0) {
    tb::slots::ClearImpactMarks.Call(call, base, position, 1u);
  }
  const float cx = (rect->x_min + rect->x_max) / 2, cy = (rect->y_min + rect->y_max) / 2;
  const auto centre = WindowPoint(state.matrix, cx, cy, rect->depth);
  rex::GetLogger("krnl")->info("TBHITS door {:08X} model {} window broken, glass at {:.0f} {:.0f} {:.0f}", object,
                               model, centre[0], centre[1], centre[2]);
}
