/*
 * Sets the state that draws have in common and hands the shaders their constants. SetCommonState
 * binds the layout, sets viewport and scissor, places two constant ranges through UploadConstants
 * and one block from DrawBlock, and pushes the three GPU addresses. The three share one cursor,
 * constant_cursor, inside the current frame slot's region, and constant_offsets lets equal
 * constants share one place. Cursor and map belong together: when the cursor is rewound or the
 * slot changes, the map must be emptied, or a hash would lead to bytes that are no longer there.
 */
#include "tb_native_gpu/draw_common_state.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "rex/memory.h"
#include "tb_native_gpu/native_settings.h"

namespace tb::native {
namespace {

float be_float(const uint8_t* base, uint32_t address) { return std::bit_cast<float>(rex::LoadBE<uint32_t>(base, address)); }

// A range that starts below kHighRangeStart must also end there, so it cannot run across the
// boundary. Address 0 counts as unset. The sum is made in 64 bits, so it cannot wrap.
bool inside(uint32_t address, uint64_t bytes) {
  const uint64_t limit = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  return address != 0 && uint64_t(address) + bytes <= limit;
}

int64_t reserve_constants(NativeRendererState& s, uint64_t bytes) {
  // Rounds up to the next multiple of 256: 300 becomes 512, while 256 stays. On failure the cursor
  // is not moved, so a smaller request may still fit.
  const uint64_t at = (s.constant_cursor + 255) / 256 * 256;
  if (at + bytes > kConstantRegionSize || !s.constant_mapped) return -1;
  s.constant_cursor = at + bytes;
  return int64_t(at);
}

// Offsets stay relative to the slot's region, because SetCommonState adds the same offset to the
// device address of that slot's buffer.
uint8_t* ring(NativeRendererState& s, int64_t offset) {
  return s.constant_mapped + uint64_t(s.frame_slot) * kConstantRegionSize + uint64_t(offset);
}

}  // namespace

int64_t UploadConstants(NativeRendererState& s, const uint8_t* base, uint32_t address, uint32_t size) {
  // Keeps the size between 16 and 4096 bytes and rounds it up to whole words: 10 becomes 16, 18
  // becomes 20, 5000 becomes 4096.
  const uint32_t n = (std::clamp<uint32_t>(size, 16, 4096) + 3) & ~3u;
  if (!inside(address, n)) return -1;
  std::vector<uint32_t> words(n / 4);
  for (uint32_t i = 0; i < n / 4; ++i) words[i] = rex::LoadBE<uint32_t>(base, address + 4 * i);
  // The hash covers the words after the byte swap. The length is the seed, so it takes part in the
  // key too.
  const uint64_t hash = XXH3_64bits_withSeed(words.data(), n, n);
  if (auto it = s.constant_offsets.find(hash); it != s.constant_offsets.end()) return int64_t(it->second);
  const int64_t at = reserve_constants(s, n);
  if (at < 0) return -1;
  std::memcpy(ring(s, at), words.data(), n);
  s.constant_offsets[hash] = uint64_t(at);
  return at;
}

std::array<uint32_t, 128> DrawBlock(NativeRendererState& s, const uint8_t* base, uint32_t device) {
  std::array<uint32_t, 128> w{};
  // Words 0..15 and 48..63 (texture and sampler slots) come from the texture
  // cache and the sampler cache; until those answer, every sampler reads
  // slot 0.
  w[64] = (rex::LoadBE<uint32_t>(base, device + 10128) & 0xFFFF) << 16 |
          (rex::LoadBE<uint32_t>(base, device + 10112) & 0xFFFF);
  const RenderStateRecord& r = s.draw.render_state;
  float threshold = 0.0f;
  // The threshold stays 0 unless the test is on with function 4 or 6. A reference above 1 is taken
  // as 0..255: 128 gives 128 / 255 = 0.50196, and function 4 adds 1/512 to make 0.50391.
  if (r.alpha_test() && (r.alpha_function() == 4 || r.alpha_function() == 6)) {
    threshold = r.alpha_reference();
    if (threshold > 1.0f) threshold /= 255.0f;
    if (r.alpha_function() == 4) threshold += 0.001953125f;
  }
  w[68] = std::bit_cast<uint32_t>(threshold);
  w[69] = (s.draw.packed_normals ? 1u : 0u) | 2u;
  const bool transform = rex::LoadBE<uint32_t>(base, device + 10572) & 0x3F;
  const bool half = cfg::half_pixel && !(rex::LoadBE<uint32_t>(base, device + 10688) & 1);
  float sx = 1, sy = 1, ox = 0, oy = 0;
  if (transform) {
    if (half) ox = 1.0f / 1280, oy = -1.0f / 720;
  } else {
    // Maps 1280x720 pixel positions to clip space as position * scale + offset: x 0 gives -1 and x
    // 1280 gives 1, while y is turned over, so 0 gives 1 and 720 gives -1. The half-pixel shift is
    // 1/1280, half of the 2/1280 step.
    sx = 2.0f / 1280, sy = -2.0f / 720, ox = -1, oy = 1;
    if (half) ox += 1.0f / 1280, oy -= 1.0f / 720;
  }
  w[72] = std::bit_cast<uint32_t>(sx);
  w[73] = std::bit_cast<uint32_t>(sy);
  w[74] = std::bit_cast<uint32_t>(ox);
  w[75] = std::bit_cast<uint32_t>(oy);
  return w;
}

void SetCommonState(NativeRendererState& s, const uint8_t* base, uint32_t device, uint32_t vs_constant_bytes,
                    uint32_t ps_constant_bytes) {
  auto* list = s.command_list;
  // Done once until layout_bound is cleared again. A new command list starts without bindings, so
  // the flag has to be cleared along with it.
  if (!s.layout_bound && s.draw_layout) {
    list->SetGraphicsPipelineLayout(s.draw_layout.get());
    for (uint32_t set = 0; set < 3; ++set) list->SetGraphicsDescriptorSet(set, s.texture_set.get());
    list->SetGraphicsDescriptorSet(3, s.sampler_set.get());
    s.layout_bound = true;
  }
  float x = 0, y = 0, width = 1280, height = 720, min_depth = 0, max_depth = 1;
  const float gx = be_float(base, device + 12640), gy = be_float(base, device + 12644);
  const float gw = be_float(base, device + 12648), gh = be_float(base, device + 12652);
  const float gmin = be_float(base, device + 12656), gmax = be_float(base, device + 12660);
  // The record's viewport counts only with a positive size and one of the low six bits set;
  // otherwise the full 1280x720 stands. A maximum depth not above the minimum becomes 1.
  if (gw > 0 && gh > 0 && (rex::LoadBE<uint32_t>(base, device + 10572) & 0x3F)) {
    x = gx, y = gy, width = gw, height = gh, min_depth = gmin;
    max_depth = gmax > gmin ? gmax : 1.0f;
  }
  // The viewport is in 1280x720 units and is scaled here: at scale 2 the full one is 2560x1440.
  // The scissor uses the scene size as it is, without the scale.
  const float scale = float(s.render_scale);
  rex::render::Viewport viewport{x * scale, y * scale, width * scale, height * scale, min_depth, max_depth};
  list->SetViewports(std::span(&viewport, 1));
  rex::render::Rect scissor{0, 0, int32_t(s.scene_width), int32_t(s.scene_height)};
  list->SetScissors(std::span(&scissor, 1));

  const int64_t vs = UploadConstants(s, base, device + kDeviceVertexConstants, vs_constant_bytes);
  const int64_t ps = UploadConstants(s, base, device + kDevicePixelConstants, ps_constant_bytes);
  if (vs < 0 || ps < 0) return;
  const int64_t block = reserve_constants(s, kDrawBlockBytes);
  if (block < 0) return;
  const auto words = DrawBlock(s, base, device);
  std::memcpy(ring(s, block), words.data(), kDrawBlockBytes);
  const auto* buffer = s.constant_buffers[s.frame_slot].get();
  const uint64_t address = buffer ? buffer->DeviceAddress() : 0;
  const uint64_t push[3] = {address + uint64_t(vs), address + uint64_t(ps), address + uint64_t(block)};
  list->SetGraphicsPushConstants(0, std::span(reinterpret_cast<const uint8_t*>(push), sizeof(push)));
}

}  // namespace tb::native
