// The scene range words the view set-up writes before each player's view.
#include <cmath>
#include <cstdint>
#include <limits>

#include "core_matrix/matrix.h"

using namespace tb;

namespace {

// The console's truncation: saturating, NaN to the lowest value.
int32_t scene_whole_part(float v) {
  if (std::isnan(v) || v <= static_cast<float>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetSceneRangeWord, double range) {
  const float value = static_cast<float>(range), limit = LoadF32(base, kSceneRangeLimit);
  Store32(base, kSceneRangeWord, static_cast<uint32_t>(scene_whole_part(value > limit ? limit : value)));
  Store32(base, kSceneRangeWordB, static_cast<uint32_t>(kSceneRangeWordBValue));
}
