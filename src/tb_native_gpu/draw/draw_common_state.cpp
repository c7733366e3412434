#include "tb_native_gpu/draw/draw_common_state.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "rex/memory.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/texture_lookup.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace tb::native {
namespace {

float be_float(const uint8_t* base, uint32_t address) { return std::bit_cast<float>(rex::LoadBE<uint32_t>(base, address)); }

bool inside(uint32_t address, uint64_t bytes) {
  const uint64_t limit = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  return address != 0 && uint64_t(address) + bytes <= limit;
}

int64_t reserve_constants(NativeRendererState& s, uint64_t bytes) {
  const uint64_t at = (s.upload->constant_cursor + 255) / 256 * 256;
  if (at + bytes > kConstantRegionSize || !s.upload->constant_mapped) return -1;
  s.upload->constant_cursor = at + bytes;
  return int64_t(at);
}

uint8_t* ring(NativeRendererState& s, int64_t offset) {
  return s.upload->constant_mapped + uint64_t(s.frame.slot) * kConstantRegionSize + uint64_t(offset);
}

// Draws read the tables as they stand at the draw: a table written since the
// frame bound it is bound again as its fresh set.
void bind_changed_tables(NativeRendererState& s) {
  const uint64_t frame = s.frame_number.load();
  if (s.texture_set && s.texture_set->Changed()) {
    auto* set = s.texture_set->Bind(frame);
    for (uint32_t n = 1; n < 3; ++n) s.frame.command_list->SetGraphicsDescriptorSet(n, set);
  }
}

// Set 0: the textures of the block's texture slots (words 0..15) at fetch
// slots 0..15, the samplers of its sampler indices (words 48..63) at 16..31;
// an empty slot draws white, index 0 with the default sampler. A draw with
// the words of the draw before, while the table holds what it held then,
// keeps the pushed set: most runs of draws share their textures.
void push_draw_textures(NativeRendererState& s, const std::array<uint32_t, 128>& words) {
  if (!s.texture_set) return;
  auto& pushed = s.draw->pushed;
  static_assert(std::tuple_size_v<decltype(pushed.words)> == 2 * kDrawTextures);
  std::array<uint32_t, 2 * kDrawTextures> key;
  std::copy_n(words.begin(), kDrawTextures, key.begin());
  std::copy_n(words.begin() + 48, kDrawTextures, key.begin() + kDrawTextures);
  const uint64_t table_writes = s.texture_set->Writes();
  if (pushed.valid && pushed.table_writes == table_writes && pushed.words == key) return;
  pushed = {true, table_writes, key};
  const auto& samplers = s.draw->samplers;
  std::array<rex::render::DescriptorWrite, 2 * kDrawTextures> writes;
  for (uint32_t t = 0; t < kDrawTextures; ++t) {
    auto& texture = writes[t];
    texture = s.texture_set->Held(words[t]);
    texture.slot = t;
    if (!texture.texture) texture = {t, s.white_texture.get()};
    const uint32_t index = words[48 + t];
    auto& sampler = writes[kDrawTextures + t];
    sampler.slot = kDrawTextures + t;
    sampler.sampler = index - 1 < samplers.size() ? samplers[index - 1].get() : s.default_sampler.get();
  }
  s.frame.command_list->PushGraphicsDescriptors(0, writes);
}

}  // namespace

int64_t UploadConstants(NativeRendererState& s, const uint8_t* base, uint32_t address, uint32_t size) {
  const uint32_t n = (std::clamp<uint32_t>(size, 16, 4096) + 3) & ~3u;
  if (!inside(address, n)) return -1;
  // The guest's bytes identify the block as well as the swapped words do, so
  // a block staged before costs one hash and no swap.
  const uint8_t* guest = rex::GuestToHost(base, address);
  const uint64_t hash = XXH3_64bits_withSeed(guest, n, n);
  if (auto it = s.upload->constant_offsets.find(hash); it != s.upload->constant_offsets.end()) return int64_t(it->second);
  const int64_t at = reserve_constants(s, n);
  if (at < 0) return -1;
  uint8_t* out = ring(s, at);
  for (uint32_t i = 0; i < n; i += 4) {
    uint32_t w;
    std::memcpy(&w, guest + i, 4);
    w = __builtin_bswap32(w);
    std::memcpy(out + i, &w, 4);
  }
  s.upload->constant_offsets[hash] = uint64_t(at);
  return at;
}

int64_t StageDrawBlock(NativeRendererState& s, const std::array<uint32_t, 128>& words) {
  // Draws of one texture run share a block, so their push constants repeat
  // and the driver keeps its shader state. The seed sets the blocks apart
  // from the guest's (hashed unswapped, whose sizes stop at 4096).
  const uint64_t hash = XXH3_64bits_withSeed(words.data(), kDrawBlockBytes, kDrawBlockSeed);
  if (auto it = s.upload->constant_offsets.find(hash); it != s.upload->constant_offsets.end()) return int64_t(it->second);
  const int64_t at = reserve_constants(s, kDrawBlockBytes);
  if (at < 0) return -1;
  std::memcpy(ring(s, at), words.data(), kDrawBlockBytes);
  s.upload->constant_offsets[hash] = uint64_t(at);
  return at;
}

SamplerChoice SamplerFor(uint32_t w0, uint32_t w3, uint32_t w4, uint32_t w5, int32_t anisotropy_override,
                         double lod_bias) {
  using rex::render::AddressMode;
  using rex::render::Filter;
  const uint32_t clamp_x = (w0 >> 10) & 7, clamp_y = (w0 >> 13) & 7;
  const uint32_t mag = (w3 >> 19) & 3, min = (w3 >> 21) & 3, mip = (w3 >> 23) & 3;
  uint32_t aniso = (w3 >> 25) & 7;
  const uint32_t min_level = (w4 >> 2) & 0xF, max_level = (w4 >> 6) & 0xF;
  const uint32_t bias_field = (w4 >> 12) & 0x3FF;
  const int32_t bias = int32_t(bias_field << 22) >> 22;
  const uint32_t top = max_level > min_level ? max_level : min_level;
  if (min_level < max_level && anisotropy_override >= 0 && anisotropy_override <= 5 && mip != 2 && min == 1 &&
      mag == 1 && w5 >= 0x1000)
    aniso = std::min<uint32_t>(uint32_t(anisotropy_override), 5);
  SamplerChoice c;
  c.key = uint64_t(clamp_x) | uint64_t(clamp_y) << 3 | uint64_t(mag) << 6 | uint64_t(min) << 8 |
          uint64_t(mip) << 10 | uint64_t(aniso) << 12 | uint64_t(min_level) << 15 | uint64_t(top) << 19 |
          uint64_t(bias_field) << 23;
  auto address = [](uint32_t m) {
    switch (m) {
      case 0: return AddressMode::kWrap;
      case 1: return AddressMode::kMirror;
      case 2: case 3: case 5: return AddressMode::kClamp;
      default: return AddressMode::kBorder;
    }
  };
  auto& d = c.desc;
  d.min = min ? Filter::kLinear : Filter::kNearest;
  d.mag = mag ? Filter::kLinear : Filter::kNearest;
  d.mip = mip ? Filter::kLinear : Filter::kNearest;
  d.max_anisotropy = aniso ? 1u << (aniso - 1) : 0;
  d.mip_lod_bias = float(lod_bias + bias / 32.0);
  d.min_lod = float(min_level);
  d.max_lod = float(mip == 2 ? min_level : top);
  d.u = address(clamp_x);
  d.v = address(clamp_y);
  d.w = AddressMode::kClamp;
  return c;
}

uint32_t SamplerIndex(NativeRendererState& s, const uint8_t* base, uint32_t fetch) {
  if (!inside(fetch, 24)) return 0;
  auto w = [&](uint32_t n) { return rex::LoadBE<uint32_t>(base, fetch + 4 * n); };
  const SamplerChoice c = SamplerFor(w(0), w(3), w(4), w(5), s.draw->anisotropy_override, cfg::lod_bias);
  auto& d = *s.draw;
  if (auto it = d.sampler_slots.find(c.key); it != d.sampler_slots.end()) return it->second;
  if (d.samplers.size() >= kSamplerSlots - 1 || !s.device) return 0;
  auto sampler = s.device->CreateSampler(c.desc);
  if (!sampler) return 0;
  d.samplers.push_back(std::move(sampler));
  const uint32_t index = uint32_t(d.samplers.size());
  d.sampler_slots[c.key] = index;
  return index;
}

std::array<uint32_t, 128> DrawBlock(NativeRendererState& s, const uint8_t* base, uint32_t device) {
  std::array<uint32_t, 128> w{};
  // Words 0..15: the slots the texture cache answers (the draw made them);
  // 48..63 their samplers' slots. The draw pushes what they hold.
  for (uint32_t t = 0; t < kDrawTextures; ++t) {
    w[t] = DrawTextureSlot(s, base, t);
    if (s.device_state->textures[t] != 0) w[48 + t] = SamplerIndex(s, base, device + d3d::kFetchConstants + 24 * t);
  }
  w[64] = (rex::LoadBE<uint32_t>(base, device + d3d::kPixelBoolConstants) & 0xFFFF) << 16 |
          (rex::LoadBE<uint32_t>(base, device + d3d::kVertexBoolConstants) & 0xFFFF);
  const RenderStateRecord& r = s.draw->pipeline.render_state;
  float threshold = 0.0f;
  if (r.alpha_test() && (r.alpha_function() == 4 || r.alpha_function() == 6)) {
    threshold = r.alpha_reference();
    if (threshold > 1.0f) threshold /= 255.0f;
    if (r.alpha_function() == 4) threshold += 0.001953125f;
  }
  w[68] = std::bit_cast<uint32_t>(threshold);
  w[69] = (s.draw->pipeline.packed_normals ? 1u : 0u) | 2u;
  const bool transform = rex::LoadBE<uint32_t>(base, device + d3d::kViewportControl) & 0x3F;
  const bool half = cfg::half_pixel && !(rex::LoadBE<uint32_t>(base, device + d3d::kVertexControl) & 1);
  float sx = 1, sy = 1, ox = 0, oy = 0;
  if (transform) {
    if (half) ox = 1.0f / 1280, oy = -1.0f / 720;
  } else {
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
  auto* list = s.frame.command_list;
  if (!s.layout_bound && s.draw_layout) {
    list->SetGraphicsPipelineLayout(s.draw_layout.get());
    const uint64_t frame = s.frame_number.load();
    if (s.texture_set) {
      auto* textures = s.texture_set->Bind(frame);
      for (uint32_t set = 1; set < 3; ++set) list->SetGraphicsDescriptorSet(set, textures);
    }
    if (auto& constants = s.upload->constant_sets[s.frame.slot]) list->SetGraphicsDescriptorSet(3, constants.get());
    s.layout_bound = true;
    s.draw->pushed.valid = false;
  }
  constexpr float kFrameWidth = 1280, kFrameHeight = 720;
  float x = 0, y = 0, width = kFrameWidth, height = kFrameHeight, min_depth = 0, max_depth = 1;
  const float gx = be_float(base, device + d3d::kViewport), gy = be_float(base, device + d3d::kViewport + 4);
  const float gw = be_float(base, device + d3d::kViewport + 8), gh = be_float(base, device + d3d::kViewport + 12);
  const float gmin = be_float(base, device + d3d::kViewport + 16), gmax = be_float(base, device + d3d::kViewport + 20);
  // A view wholly off the frame draws nothing: the game puts the views of a
  // network game's other players there. One larger than the frame fills it,
  // as an empty one does: the front end's menu plane is wider and taller
  // than a player's full view, which the frame is.
  bool off_frame = false;
  if (gw > 0 && gh > 0 && (rex::LoadBE<uint32_t>(base, device + d3d::kViewportControl) & 0x3F)) {
    off_frame = gx >= kFrameWidth || gy >= kFrameHeight || gx + gw <= 0 || gy + gh <= 0;
    if (!off_frame && gw <= kFrameWidth && gh <= kFrameHeight) x = gx, y = gy, width = gw, height = gh;
    min_depth = gmin;
    max_depth = gmax > gmin ? gmax : 1.0f;
  }
  const float scale = float(s.targets->render_scale);
  rex::render::Viewport viewport{x * scale, y * scale, width * scale, height * scale, min_depth, max_depth};
  list->SetViewports(std::span(&viewport, 1));
  rex::render::Rect scissor{0, 0, off_frame ? 0 : int32_t(s.targets->scene_width),
                            off_frame ? 0 : int32_t(s.targets->scene_height)};
  list->SetScissors(std::span(&scissor, 1));

  const int64_t vs = UploadConstants(s, base, device + d3d::kVertexConstants, vs_constant_bytes);
  const int64_t ps = UploadConstants(s, base, device + d3d::kPixelConstants, ps_constant_bytes);
  if (vs < 0 || ps < 0) return;
  const auto words = DrawBlock(s, base, device);
  const int64_t block = StageDrawBlock(s, words);
  if (block < 0) return;
  if (s.layout_bound) {
    bind_changed_tables(s);
    push_draw_textures(s, words);
  }
  // Offsets into the frame slot's constant buffer, which set 3 holds.
  const uint32_t push[3] = {uint32_t(vs), uint32_t(ps), uint32_t(block)};
  list->SetGraphicsPushConstants(0, std::span(reinterpret_cast<const uint8_t*>(push), sizeof(push)));
}

}  // namespace tb::native
