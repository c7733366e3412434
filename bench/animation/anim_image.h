#pragma once
// The image's floats and arc cosine tables the animated model passes read,
// written alike by the animation and character model benchmarks.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "image_constants.h"

namespace tb::bench {

inline void WriteAnimationImage(uint8_t* base) {
  const float pi = std::numbers::pi_v<float>;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kImageHalf, 0.5f);
  StoreF32(base, kConstAD8, 1.0f);
  StoreF32(base, kImageTwo, 2.0f);
  StoreF32(base, kHalfTurn, pi);
  StoreF32(base, kFullTurnRadians, 2 * pi);
  StoreF32(base, kImageBendLimit, 1.2f);
  StoreF32(base, kImageOneAndHalf, 1.5f);
  StoreF32(base, kConst414C, 2 * pi / 65536.0f);
  // Entry k of a table is the arc cosine of its sample point, 0xFFFF being pi.
  StoreF32(base, kConstA88, 32767.0f);
  StoreF32(base, kImageAcosUnit, static_cast<float>(std::numbers::pi / 65535.0));
  auto fill = [&](uint32_t table, int entries, int first, int step) {
    for (int k = 0; k < entries; ++k) {
      const double c = std::fmin(1.0, (first + step * k) / 32767.0);
      Store16(base, table + 2 * k, uint16_t(std::lround(std::acos(c) / std::numbers::pi * 65535.0)));
    }
  };
  fill(kAcosCoarseTable, 61, 0, 512);
  fill(kAcosMiddleTable, 64, 0x7800, 32);
  fill(kAcosFineTable, 5, 0x7FE0, 8);
}

}  // namespace tb::bench
