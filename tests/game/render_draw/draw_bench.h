#pragma once
// Model fixtures in guest memory for the model drawing tests: matrices
// written and read row by row.
#include <array>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_main/game_main.h"
#include "players/local_players.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "world_geometry/world_geometry.h"
#include "support/call_log.h"
#include "support/guest_bench.h"

namespace tb::test {

using Rows = std::array<std::array<float, 4>, 4>;

inline Rows Diagonal(float d, float tx = 0, float ty = 0, float tz = 0) {
  return {{{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, d, 0}, {tx, ty, tz, 1}}};
}

class DrawBench : public GuestBench {
 protected:
  void WriteMatrix(uint32_t a, const Rows& m) {
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) WriteF32(a + 16 * i + 4 * j, m[i][j]);
  }
  Rows ReadMatrix(uint32_t a) const {
    Rows m{};
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) m[i][j] = ReadF32(a + 16 * i + 4 * j);
    return m;
  }
  // A double that answers r3 from a table of calls in order.
  DoubleBody Answers(std::vector<uint32_t> values) {
    auto next = std::make_shared<size_t>(0);
    return [values, next](PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = values[std::min(*next, values.size() - 1)];
      ++*next;
    };
  }
};

}  // namespace tb::test
