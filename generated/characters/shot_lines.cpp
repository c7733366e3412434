// Ground-plane geometry the character, player and shot code share: how far a
// line runs before a wall, where a ray crosses a line or the last blocking
// edge; and the reactions to noise and hits: characters hearing the player,
// the cry of a hit character, turning toward a point.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/collision_calls.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "player_control/player_control.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"

using namespace tb;

namespace tb {
namespace {

float zero_of(const uint8_t* base) { return ImageFloat(base, kConstA80); }

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(IntersectLineWithRayXZ) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, c = ctx.r5.u32, d = ctx.r6.u32, out = ctx.r7.u32;
  const float ax = LoadF32(base, a), az = LoadF32(base, a + 8);
  const float cx = LoadF32(base, c), cz = LoadF32(base, c + 8);
  const float dx = LoadF32(base, d), dz = LoadF32(base, d + 8);
  const float ex = LoadF32(base, b) - ax, ez = LoadF32(base, b + 8) - az;
  const float den = dz * ex - ez * dx;
  const float zero = zero_of(base);
  if (den != zero) {  // NaN takes this branch too
    const float t = (ez * (cx - ax) + (az - cz) * ex) / den;
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, LoadF32(base, c + 4 * k) + t * LoadF32(base, d + 4 * k));
    return;
  }
  // Parallel: a zero direction stays at its origin, any other lands on A.
  const uint32_t from = dx == zero && dz == zero ? c : a;
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, LoadF32(base, from + 4 * k));
}
