// Prepares one guest texture from a fuzzed fetch constant and texels; every
// read must stay inside guest memory and a ready record must be complete.
//
// Input: six big-endian fetch-constant words, an options byte (bit 0 BC
// copies, bit 1 full mips), then the texel bytes, placed at the physical
// address 0x00100000 (guest 0xA0100000). Sizes are held to 512 texels.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "tb_native_gpu/textures/texture_convert.h"

namespace {

constexpr uint32_t kTexels = 0xA0100000;
constexpr size_t kMaxTexels = 1 << 20;
size_t g_last_size = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tb::native_gpu;
  if (size < 25) return 0;
  uint8_t* base = tb::fuzz::GuestMemoryForRun();
  GuestTextureFetchConstant fetch;
  for (int i = 0; i < 6; ++i) {
    fetch.words[i] = (uint32_t(data[4 * i]) << 24) | (uint32_t(data[4 * i + 1]) << 16) |
                     (uint32_t(data[4 * i + 2]) << 8) | data[4 * i + 3];
  }
  fetch.words[2] &= 0x1FF | (0x1FFu << 13);
  const uint8_t flags = data[24];
  rex::FillBytes(base, kTexels, 0, g_last_size);
  g_last_size = std::min(size - 25, kMaxTexels);
  rex::WriteBytes(base, kTexels, data + 25, g_last_size);

  ConversionContext ctx;
  ctx.options.bc_textures = flags & 1;
  ctx.options.all_mips = flags & 2;
  ctx.program_folder = "/nonexistent";
  PreparedTexture out;
  if (TextureFormatInfo(fetch.format()).block_bytes == 0) return 0;
  PrepareTexture(base, fetch, TranslateTextureAddress(fetch.base_address()), 0x40000000, ctx, out);
  if (out.ready) {
    uint64_t end = 0;
    for (const PreparedLevel& level : out.levels) {
      if (level.offset != end || level.row_pitch % 256 != 0) std::abort();
      end += uint64_t(level.rows) * level.row_pitch;
    }
    if (out.levels.empty() || end != out.data.size()) std::abort();
  }
  return 0;
}
