/*
 * Asks the texture cache for the descriptor slots of a draw's sixteen samplers and keeps them in
 * the scratch. LookUpDrawTextures marks them known only when no texture is pending; until then
 * DrawTextureSlot asks the cache itself.
 */
#include "tb_native_gpu/draw/texture_lookup.h"

#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/textures/texture_cache.h"

namespace tb::native {

bool LookUpDrawTextures(NativeRendererState& s, const uint8_t* base) {
  auto& slots = s.draw->scratch.texture_slots;
  s.draw->scratch.texture_slots_known = false;
  slots.fill(0);
  if (!s.texture_cache) return true;
  auto& cache = *s.texture_cache;
  for (uint32_t t = 0; t < 16; ++t)
    if (s.device_state->textures[t] != 0) slots[t] = cache.TextureSlot(base, s.device_state->textures[t], true);
  // A second pass, so that each bound texture has been requested before a pending one makes the
  // draw wait.
  for (uint32_t t = 0; t < 16; ++t)
    if (s.device_state->textures[t] != 0 && cache.Pending(base, s.device_state->textures[t])) return false;
  s.draw->scratch.texture_slots_known = true;
  return true;
}

uint32_t DrawTextureSlot(NativeRendererState& s, const uint8_t* base, uint32_t sampler) {
  if (!s.texture_cache || sampler >= 16) return 0;
  // The draw's own look-up answered a moment ago (the draw changes no texture).
  const DrawScratch& scratch = s.draw->scratch;
  if (scratch.texture_slots_known) return scratch.texture_slots[sampler];
  return s.texture_cache->TextureSlot(base, s.device_state->textures[sampler], false);
}

}  // namespace tb::native
