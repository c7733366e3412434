// The name hash of the resources' sorted indexes; bytes count as signed.
#include "scene/scene.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(HashStringElf, uint32_t arg1) {
  uint32_t h = 0;
  for (uint32_t at = arg1;; ++at) {
    const auto c = static_cast<int8_t>(Load8(base, at));
    if (c == 0) break;
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(c));
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h ^ g ^ (g >> 24);
  }
  return h;
}
