// The per-character handler tables of a block (an open-addressed hash of 256
// entries keyed by a 16-bit id) and the room left to the wrap limit.
#include "text_engine/text_engine.h"
#include "image_constants.h"

TB_GUEST_SIGNED_FUNCTION(HandlerTableDispatch, uint32_t table, uint32_t a, uint32_t b, uint32_t id) {
  const uint16_t key = static_cast<uint16_t>(id);
  const uint32_t home = id & 0xFF;
  auto entry = [&](uint32_t i) -> const HandlerEntry& {
    return View<HandlerEntry>(base, table + 12 * i);
  };
  uint32_t found = 256;
  if (entry(home).handler == 0) return 0;
  if (entry(home).id == key) {
    found = home;
  } else {
    // The probe stops at the first empty slot or after one full pass.
    for (uint32_t i = (home + 1) & 0xFF; i != home; i = (i + 1) & 0xFF) {
      if (entry(i).handler == 0) break;
      if (entry(i).id == key) {
        found = i;
        break;
      }
    }
  }
  if (found == 256) return 0;
  const HandlerEntry& e = entry(found);
  CallGuestAddress(ctx, base, e.handler, {id, a, b, e.argument});
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(TextAvailableWidth, uint32_t block, float x) {
  const auto& s = View<DrawStateBlock>(base, block).state;
  return s.wrap != 0 ? static_cast<float>(s.box_right - x) : ImageFloat(base, kConst6484);
}
