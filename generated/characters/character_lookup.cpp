// The slot lookup by character id.
#include "characters/characters.h"

using namespace tb;

// Returns the first slot with a non-zero model and the wanted id, or 0. The id is read before r3
// is cleared, since r3 also carries the result.
TB_GUEST_FUNCTION(FindCharacterSlotById) {
  const int32_t id = static_cast<int32_t>(ctx.r3.u32);
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  ctx.r3.u64 = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    const auto& rec = View<CharacterRecord>(base, slot);
    if (rec.model.get() != 0 && rec.id.get() == id) {
      ctx.r3.u64 = slot;
      return;
    }
  }
}
