/*
 * Copies the current settings into a cache by plain assignment: two steer the cache itself, four
 * go to the options that conversion reads. Textures already prepared are not touched here.
 */
#include "tb_native_gpu/textures/texture_settings.h"

#include "tb_native_gpu/core/native_settings.h"

namespace tb::native_gpu {

void ApplyNativeTextureSettings(TextureCache& cache) {
  namespace cfg = tb::native::cfg;
  cache.settings().async_textures = cfg::async_textures;
  cache.settings().stage_textures = cfg::stage_textures;
  TextureOptions& options = cache.conversion().options;
  options.bc_textures = cfg::bc_textures;
  options.all_mips = cfg::all_mips;
  options.dump_textures = cfg::dump_textures;
  options.log_creation = cfg::log_creation;
}

}  // namespace tb::native_gpu
