// Reshaping of a stick pair by the ratio of its axes: positions on the
// circle move out towards the square, so a diagonal push can reach the
// corner. Double precision throughout, as the game computes it.
#include <optional>

#include "game_pads/pads.h"
#include "image_constants.h"

namespace {

using namespace tb;

struct Shaped {
  double x, y;
};

double sign_of(double v, double reference) {
  if (v > reference) return 1.0;
  if (v < reference) return -1.0;
  return 0.0;
}

bool in_band(double v, double low, double high) { return low < v && v < high; }

// Empty when either axis lies inside the pass-through band (which also
// keeps the division by y away from zero).
std::optional<Shaped> shape_to_square(const uint8_t* base, double x, double y) {
  const double reference = ImageDouble(base, kConstAC0);
  const double sx = sign_of(x, reference);
  const double sy = sign_of(y, reference);
  const double low = ImageDouble(base, kSquareBandLow);
  const double high = ImageDouble(base, kSquareBandHigh);
  if (in_band(x, low, high) || in_band(y, low, high)) return std::nullopt;
  const double ratio = std::fabs(x / y);
  const double length = std::sqrt(std::fma(y, y, x * x));
  if (ratio > ImageDouble(base, kConstAA8))
    return Shaped{length * sx, (length / ratio) * sy};
  return Shaped{ratio * length * sx, length * sy};
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StickToSquare, uint32_t xa, uint32_t ya) {
  auto shaped = shape_to_square(base, LoadF32(base, xa), LoadF32(base, ya));
  if (!shaped) return;
  StoreF32(base, xa, static_cast<float>(shaped->x));
  StoreF32(base, ya, static_cast<float>(shaped->y));
}

TB_GUEST_SIGNED_FUNCTION(StickSquareBlend, uint32_t xa, uint32_t ya) {
  const double x = LoadF32(base, xa);
  const double y = LoadF32(base, ya);
  auto shaped = shape_to_square(base, x, y);
  if (!shaped) return;
  const float sx = static_cast<float>(shaped->x);
  const float sy = static_cast<float>(shaped->y);
  const float k = ImageFloat(base, kConstAA0);
  const double w = ImageDouble(base, kSquareBlendInput);
  // The input's share is added to the rounded shaped share in one fused step.
  StoreF32(base, xa, static_cast<float>(std::fma(x, w, static_cast<float>(sx * k))));
  StoreF32(base, ya, static_cast<float>(std::fma(y, w, static_cast<float>(k * sy))));
}
