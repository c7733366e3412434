#pragma once
// The gpu_native settings the texture path reads, taken over by a cache at
// the start of each frame (read without locks: a frame sees one settled value).
#include "tb_native_gpu/textures/texture_cache.h"

namespace tb::native_gpu {

void ApplyNativeTextureSettings(TextureCache& cache);

}  // namespace tb::native_gpu
