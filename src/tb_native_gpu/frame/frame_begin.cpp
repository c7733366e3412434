#include "tb_native_gpu/frame/frame_begin.h"

#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/textures/draw_textures.h"

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

// Re-headered shader objects are submitted for translation once their blob
// holds microcode and stayed the same for a frame; objects that never settle
// are given up after 600 frames.
void warm_shaders(NativeRendererState& s) {
  if (!cfg::warm_shaders || s.shaders.reheaders.empty() || !s.base) return;
  uint64_t frame = s.frame_number.load();
  std::erase_if(s.shaders.reheaders, [&](auto& entry) {
    auto& [object, pending] = entry;
    if (frame - pending.frame > 600) return true;
    std::vector<uint8_t> blob;
    if (!GatherShaderBlob(s, s.base, object, uint8_t(pending.kind), blob)) return false;
    uint32_t header = uint32_t(blob[4]) << 24 | uint32_t(blob[5]) << 16 | uint32_t(blob[6]) << 8 | blob[7];
    bool microcode = false;
    for (size_t i = header; i < blob.size() && !microcode; ++i) microcode = blob[i] != 0;
    uint64_t hash = Fnv1a64(blob);
    if (microcode && hash == pending.hash) {
      if (Translation().pool_submit) Translation().pool_submit(hash, std::move(blob));
      s.warm_submissions += 1;
      return true;
    }
    pending.hash = hash;
    return false;
  });
}

void apply_msaa_change(NativeRendererState& s) {
  if (!s.scene_colour) return;
  uint32_t count = ChooseSampleCount(s);
  if (count == s.scene_samples) return;
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    if (!s.fence_pending[i]) continue;
    s.queue->WaitForFence(s.fences[i].get());
    s.fence_pending[i] = false;
  }
  s.scene_samples = count;
  s.bound_framebuffer = nullptr;
  s.bound_texture = nullptr;
  s.scene_framebuffer.reset();
  CreateSceneTargets(s);
  s.pending_resolves.clear();
  ResetDepthCopies(s);
  log()->info("TBNATIVE anti-aliasing: {}x MSAA ({})", count, SampleCountReason(s));
}

void check_stage(NativeRendererState& s) {
  if (!s.base) return;
  int32_t stage = int32_t(ReadGameWord(s.base, Words().current_stage));
  if (stage == s.last_stage) return;
  s.last_stage = stage;
  if (cfg::stage_textures) {
    FlushStageTextures(s, stage);
    if (const size_t released = ReleaseGeometryCaches(s))
      log()->info("TBNATIVE stage {}: {} cached geometry buffers released", stage, released);
    return;
  }
  // Without stage textures everything stays cached across the change; the
  // log tells how many level textures the new stage drew over.
  native_gpu::TextureCache::LevelTextureCount count;
  if (s.texture_cache) count = s.texture_cache->CountLevelTextures(s.base);
  log()->info("TBNATIVE stage {}: {} cached level textures, {} now hold a different picture", stage,
              count.level, count.changed);
}

}  // namespace

void BeginFrame(NativeRendererState& s) {
  if (s.frame_open) return;
  warm_shaders(s);
  apply_msaa_change(s);
  check_stage(s);
  s.command_list->Begin();
  BeginTextureFrame(s);
  s.layout_bound = false;
  s.bound_framebuffer = nullptr;
  BindRenderTarget(s);
  if (s.timing_queries) {
    s.command_list->ResetQueries(s.timing_queries.get(), 2 * s.frame_slot, 2);
    s.command_list->WriteTimestamp(s.timing_queries.get(), 2 * s.frame_slot);
  }
  uint64_t frame = s.frame_number.load();
  s.profiled = s.profile_queries && cfg::profile_frame > 0 && uint64_t(cfg::profile_frame) == frame + 1;
  s.profile_labels.clear();
  if (s.profiled) {
    s.command_list->ResetQueries(s.profile_queries.get(), 0, s.profile_queries->count());
    s.command_list->WriteTimestamp(s.profile_queries.get(), 0);
    s.profile_labels.push_back("start");
  }
  s.frame_open = true;
  s.counters = {};
  s.list_first_draw = 0;
}

void BindRenderTarget(NativeRendererState& s) {
  auto* list = s.command_list;
  if (s.depth_surface == 0 && s.colour_surface != 0) {
    auto& target = s.offscreen_targets[s.colour_surface];
    if (!target.texture) {
      TextureDesc d;
      d.width = s.scene_width;
      d.height = s.scene_height;
      d.format = Format::kB8G8R8A8Unorm;
      d.usage = texture_usage::kRenderTarget;
      target.texture = s.device->CreateTexture(d);
      target.framebuffer = s.device->CreateFramebuffer({{target.texture.get()}, nullptr});
    }
    if (s.bound_framebuffer == target.framebuffer.get()) return;
    // A surface that shares the scene's memory starts with the scene's picture.
    if (s.last_scene_colour_surface && s.bound_is_scene && s.base &&
        (rex::Load32(s.base, s.colour_surface + 24) & 0xFFF) ==
            (rex::Load32(s.base, s.last_scene_colour_surface + 24) & 0xFFF)) {
      CopySceneColour(s, target.texture.get());
      list = s.command_list;  // the copy may have gone on in a list of its own
      list->Barriers(std::array{TextureBarrier{s.scene_colour.get(), TextureLayout::kColorWrite},
                                TextureBarrier{s.scene_depth.get(), TextureLayout::kDepthWrite}});
    }
    list->Barrier(target.texture.get(), TextureLayout::kColorWrite);
    list->SetFramebuffer(target.framebuffer.get());
    s.bound_is_scene = false;
    s.bound_framebuffer = target.framebuffer.get();
    s.bound_texture = target.texture.get();
    return;
  }
  if (s.colour_surface) s.last_scene_colour_surface = s.colour_surface;
  if (s.bound_framebuffer == s.scene_framebuffer.get()) return;
  list->Barriers(std::array{TextureBarrier{s.scene_colour.get(), TextureLayout::kColorWrite},
                            TextureBarrier{s.scene_depth.get(), TextureLayout::kDepthWrite}});
  list->SetFramebuffer(s.scene_framebuffer.get());
  s.bound_is_scene = true;
  s.bound_framebuffer = s.scene_framebuffer.get();
  s.bound_texture = s.scene_colour.get();
}

void CopySceneColour(NativeRendererState& s, const Texture* texture) {
  // The software driver faults reading a multisampled picture by transfer in
  // the list that drew it: the recording goes on in a list of its own,
  // submitted after the drawing one in the same submission, without a wait.
  // The caller binds its target again.
  const bool software = s.device != nullptr && s.device->Description().type == DeviceType::kCpu;
  if (software && s.scene_samples > 1 && s.counters.draws > s.list_first_draw && s.command_list->IsOpen()) {
    auto& spares = s.split_lists[s.frame_slot];
    if (s.split_used == spares.size()) spares.push_back(s.device->CreateCommandList(s.queue.get()));
    if (auto* next = spares[s.split_used].get()) {
      s.split_used += 1;
      s.command_list->End();
      s.ended_lists.push_back(s.command_list);
      s.command_list = next;
      next->Begin();
      s.list_first_draw = s.counters.draws;
      s.layout_bound = false;
      s.bound_framebuffer = nullptr;
      s.scene_splits += 1;
    } else {
      spares.pop_back();
    }
  }
  auto* list = s.command_list;
  if (s.scene_samples <= 1) {
    list->Barriers(std::array{TextureBarrier{s.scene_colour.get(), TextureLayout::kCopySource},
                              TextureBarrier{texture, TextureLayout::kCopyDest}});
    list->CopyTexture(texture, s.scene_colour.get());
  } else {
    list->Barriers(std::array{TextureBarrier{s.scene_colour.get(), TextureLayout::kResolveSource},
                              TextureBarrier{texture, TextureLayout::kResolveDest}});
    list->ResolveTexture(texture, s.scene_colour.get());
  }
}

void ProfileMark(NativeRendererState& s, std::string label) {
  if (!s.profiled || s.profile_labels.size() >= 4096) return;
  s.command_list->WriteTimestamp(s.profile_queries.get(), uint32_t(s.profile_labels.size()));
  s.profile_labels.push_back(std::move(label));
}


}  // namespace tb::native
