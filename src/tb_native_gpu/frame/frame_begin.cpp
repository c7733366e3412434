/*
 * Opens a frame's command list, keeps the right framebuffer bound in it and copies the scene
 * colour out of it. The upkeep that may wait for the GPU or rebuild targets runs before the list
 * begins; query resets and the first binding follow, and the frame counters are cleared last. The
 * binding is tracked in the raw bound_* pointers of s.targets, where a null framebuffer forces the
 * next bind to be recorded. Copying the scene may replace s.frame.command_list, so a list pointer
 * held across that call has to be read again.
 */
#include "tb_native_gpu/frame/frame_begin.h"

#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/textures/draw_textures.h"
#include "tb_native_gpu/textures/texture_cache.h"

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

// Re-headered shader objects are submitted for translation once their blob
// holds microcode and stayed the same for a frame; objects that never settle
// are given up after 600 frames.
void warm_shaders(NativeRendererState& s) {
  if (!cfg::warm_shaders || s.shaders->reheaders.empty() || !s.base) return;
  uint64_t frame = s.frame_number.load();
  std::erase_if(s.shaders->reheaders, [&](auto& entry) {
    auto& [object, pending] = entry;
    // The age test comes first, so an object whose blob cannot be gathered is retried each frame
    // but still leaves the list.
    if (frame - pending.frame > 600) return true;
    std::vector<uint8_t> blob;
    if (!GatherShaderBlob(s, s.base, object, uint8_t(pending.kind), blob)) return false;
    // Bytes 4 to 7 are a big-endian offset at which the microcode scan starts: 00 00 01 20 gives
    // 288. One nonzero byte from there on counts as microcode.
    uint32_t header = uint32_t(blob[4]) << 24 | uint32_t(blob[5]) << 16 | uint32_t(blob[6]) << 8 | blob[7];
    bool microcode = false;
    for (size_t i = header; i < blob.size() && !microcode; ++i) microcode = blob[i] != 0;
    uint64_t hash = Fnv1a64(blob);
    // The hash stored by an earlier pass has to match, so the first successful gather normally
    // just records it and a later one submits.
    if (microcode && hash == pending.hash) {
      if (Translation().pool_submit) Translation().pool_submit(hash, std::move(blob));
      s.warm_submissions += 1;
      return true;
    }
    pending.hash = hash;
    return false;
  });
}

// Rebuilds the scene targets when the wanted sample count differs from the current one. Before the
// targets exist there is nothing to rebuild.
void apply_msaa_change(NativeRendererState& s) {
  if (!s.targets->scene_colour) return;
  uint32_t count = ChooseSampleCount(s);
  if (count == s.targets->scene_samples) return;
  // Frames in flight may still use the old targets, so every slot's fence is waited for before
  // they are replaced. Clearing the flag keeps turn_slot from waiting for the same submission
  // again.
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    if (!s.frame.fence_pending[i]) continue;
    s.queue->WaitForFence(s.frame.fences[i].get());
    s.frame.fence_pending[i] = false;
  }
  s.targets->scene_samples = count;
  // These are plain pointers into objects about to be destroyed. A new framebuffer could land at
  // the same address and pass for one already bound.
  s.targets->bound_framebuffer = nullptr;
  s.targets->bound_texture = nullptr;
  s.targets->scene_framebuffer.reset();
  CreateSceneTargets(s);
  s.targets->pending_resolves.clear();
  ResetDepthCopies(s);
  log()->info("TBNATIVE anti-aliasing: {}x MSAA ({})", count, SampleCountReason(s, s.output->vk_output != nullptr));
}

// Acts once per change of the game's stage word. With stage textures on, it flushes textures and
// releases geometry; otherwise it just counts and logs.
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
  // PresentFrame calls this as well, so a frame without draws still gets an open list; later calls
  // in the same frame return here.
  if (s.frame_open) return;
  warm_shaders(s);
  apply_msaa_change(s);
  check_stage(s);
  s.frame.command_list->Begin();
  BeginTextureFrame(s, [&s](uint64_t bytes) { FlushUploads(s, bytes); });
  // A list that has just begun carries no bindings from the previous one. Without this reset
  // BindRenderTarget could return early and leave the list without a framebuffer.
  s.layout_bound = false;
  s.targets->bound_framebuffer = nullptr;
  BindRenderTarget(s);
  if (s.timing_queries) {
    // Each slot owns two queries: slot 1 uses 2 and 3. The first is written here and the second by
    // submit_frame just before the list ends.
    s.frame.command_list->ResetQueries(s.timing_queries.get(), 2 * s.frame.slot, 2);
    s.frame.command_list->WriteTimestamp(s.timing_queries.get(), 2 * s.frame.slot);
  }
  uint64_t frame = s.frame_number.load();
  // The setting counts from 1 and frame_number from 0, so a setting of 100 profiles frame number
  // 99. The test for a positive value keeps a negative request from being cast to a huge number.
  s.profiled = s.profile_queries && cfg::profile_frame > 0 && uint64_t(cfg::profile_frame) == frame + 1;
  s.profile_labels.clear();
  if (s.profiled) {
    s.frame.command_list->ResetQueries(s.profile_queries.get(), 0, s.profile_queries->count());
    s.frame.command_list->WriteTimestamp(s.profile_queries.get(), 0);
    s.profile_labels.push_back("start");
  }
  s.frame_open = true;
  s.counters = {};
  s.frame.list_first_draw = 0;
}

void BindRenderTarget(NativeRendererState& s) {
  auto* list = s.frame.command_list;
  // A colour surface without a depth surface is drawn offscreen; every other combination goes to
  // the scene targets.
  if (s.targets->depth_surface == 0 && s.targets->colour_surface != 0) {
    // Each colour surface address gets its own texture, made at the scene's size on first use and
    // reused afterwards.
    auto& target = s.targets->offscreen_targets[s.targets->colour_surface];
    if (!target.texture) {
      TextureDesc d;
      d.width = s.targets->scene_width;
      d.height = s.targets->scene_height;
      d.format = Format::kB8G8R8A8Unorm;
      d.usage = texture_usage::kRenderTarget;
      target.texture = s.device->CreateTexture(d);
      target.framebuffer = s.device->CreateFramebuffer({{target.texture.get()}, nullptr});
    }
    if (s.targets->bound_framebuffer == target.framebuffer.get()) return;
    // A surface that shares the scene's memory starts with the scene's picture.
    if (s.targets->last_scene_colour_surface && s.targets->bound_is_scene && s.base &&
        (rex::Load32(s.base, s.targets->colour_surface + 24) & 0xFFF) ==
            (rex::Load32(s.base, s.targets->last_scene_colour_surface + 24) & 0xFFF)) {
      CopySceneColour(s, target.texture.get());
      list = s.frame.command_list;  // the copy may have gone on in a list of its own
      list->Barriers(std::array{TextureBarrier{s.targets->scene_colour.get(), TextureLayout::kColorWrite},
                                TextureBarrier{s.targets->scene_depth.get(), TextureLayout::kDepthWrite}});
    }
    list->Barrier(target.texture.get(), TextureLayout::kColorWrite);
    list->SetFramebuffer(target.framebuffer.get());
    s.targets->bound_is_scene = false;
    s.targets->bound_framebuffer = target.framebuffer.get();
    s.targets->bound_texture = target.texture.get();
    return;
  }
  // Recorded before the early return, because the game may change its surface address while the
  // scene framebuffer stays bound.
  if (s.targets->colour_surface) s.targets->last_scene_colour_surface = s.targets->colour_surface;
  if (s.targets->bound_framebuffer == s.targets->scene_framebuffer.get()) return;
  list->Barriers(std::array{TextureBarrier{s.targets->scene_colour.get(), TextureLayout::kColorWrite},
                            TextureBarrier{s.targets->scene_depth.get(), TextureLayout::kDepthWrite}});
  list->SetFramebuffer(s.targets->scene_framebuffer.get());
  s.targets->bound_is_scene = true;
  s.targets->bound_framebuffer = s.targets->scene_framebuffer.get();
  s.targets->bound_texture = s.targets->scene_colour.get();
}

void CopySceneColour(NativeRendererState& s, const Texture* texture) {
  // The software driver faults reading a multisampled picture by transfer in
  // the list that drew it: the recording goes on in a list of its own,
  // submitted after the drawing one in the same submission, without a wait.
  // The caller binds its target again.
  if (DrawsOnTheCpu(s) && s.targets->scene_samples > 1 && s.counters.draws > s.frame.list_first_draw && s.frame.command_list->IsOpen()) {
    auto& spares = s.frame.split_lists[s.frame.slot];
    // Spare lists belong to the slot and are reused once turn_slot resets split_used. A new one is
    // made when all are taken; if that fails, the null entry is removed below and the copy stays
    // in the current list.
    if (s.frame.split_used == spares.size()) spares.push_back(s.device->CreateCommandList(s.queue.get()));
    if (auto* next = spares[s.frame.split_used].get()) {
      s.frame.split_used += 1;
      s.frame.command_list->End();
      s.frame.ended_lists.push_back(s.frame.command_list);
      s.frame.command_list = next;
      next->Begin();
      // The new list starts without layout or framebuffer, so both are marked unbound.
      s.frame.list_first_draw = s.counters.draws;
      s.layout_bound = false;
      s.targets->bound_framebuffer = nullptr;
      s.frame.scene_splits += 1;
    } else {
      spares.pop_back();
    }
  }
  auto* list = s.frame.command_list;
  // A resolve needs a multisampled source, so a single-sample scene is copied instead. Both paths
  // leave the two textures in transfer layouts, and the caller moves them on.
  if (s.targets->scene_samples <= 1) {
    list->Barriers(std::array{TextureBarrier{s.targets->scene_colour.get(), TextureLayout::kCopySource},
                              TextureBarrier{texture, TextureLayout::kCopyDest}});
    list->CopyTexture(texture, s.targets->scene_colour.get());
  } else {
    list->Barriers(std::array{TextureBarrier{s.targets->scene_colour.get(), TextureLayout::kResolveSource},
                              TextureBarrier{texture, TextureLayout::kResolveDest}});
    list->ResolveTexture(texture, s.targets->scene_colour.get());
  }
}

void ProfileMark(NativeRendererState& s, std::string label) {
  if (!s.profiled || s.profile_labels.size() >= 4096) return;
  // The label count is also the query index, so label i names timestamp i. "start" holds 0 and the
  // first mark gets 1; marks past 4096 labels are dropped.
  s.frame.command_list->WriteTimestamp(s.profile_queries.get(), uint32_t(s.profile_labels.size()));
  s.profile_labels.push_back(std::move(label));
}


}  // namespace tb::native
