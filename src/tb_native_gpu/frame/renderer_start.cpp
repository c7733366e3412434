// Device creation and the route frames take to the screen, on Vulkan: the
// only graphics API and the only renderer this build has.
#include "tb_native_gpu/frame/renderer_start.h"

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/device/layout_builder.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/diagnostics/watchdog.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/output/window_output.h"
#include "tb_native_gpu/textures/draw_textures.h"

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

// There is no other renderer to fall back on: the run goes on without a
// picture, and the line says what to look at. Creation is not tried again.
bool fail_creation(NativeRendererState& s, bool vulkan) {
  s.creation_failed = true;
  s.device.reset();
  s.render_interface.reset();
  if (vulkan)
    log()->error("TBNATIVE could not create a Vulkan device: the game runs without a picture (check the graphics "
                 "driver; gpu_native_adapter names another graphics card)");
  else
    log()->error("TBNATIVE gpu_native_api \"{}\" is not a graphics API of this build: the game runs without a "
                 "picture (auto and vulkan draw through Vulkan)",
                 cfg::api.Get());
  return false;
}

void create_white_texture(NativeRendererState& s) {
  TextureDesc d;
  d.format = Format::kR8G8B8A8Unorm;
  s.white_texture = s.device->CreateTexture(d);
  int64_t offset = ReserveUpload(s, 256, 512);
  if (offset >= 0 && s.upload->ring_mapped) std::memset(s.upload->ring_mapped + offset, 0xFF, 4);
  auto* list = s.frame.command_list;
  list->Begin();
  list->Barrier(s.white_texture.get(), TextureLayout::kCopyDest);
  if (offset >= 0) list->CopyBufferToTexture(s.white_texture.get(), {}, s.upload->ring.get(), {uint64_t(offset), 1, 1, 1, 64});
  list->Barrier(s.white_texture.get(), TextureLayout::kShaderRead);
  list->End();
  CommandList* lists[] = {list};
  s.queue->Execute(lists, {}, {}, s.frame.fence);
  s.queue->WaitForFence(s.frame.fence);
  s.upload->ring_cursor = 0;
  s.texture_set->SetFallbackTexture(s.white_texture.get());
  for (uint32_t i = 0; i < kTextureSlots; ++i) s.texture_set->SetTexture(i, s.white_texture.get(), TextureLayout::kShaderRead);
}

// A driver that draws on the CPU allocates, fills and frees its binning
// memory (blocks of tens of kilobytes, megabytes a frame) on its submission
// thread; with the C library's default thresholds each free at the top of its
// heap hands the pages back and the next frame faults them in again. Kept:
// freed memory up to 256 MB, blocks up to 32 MB from the heap, the heap grown
// 64 MB at a time. Set once per process, for every thread's heap.
void keep_driver_heap(const NativeRendererState& s) {
  static std::atomic<bool> done{false};
  if (!DrawsOnTheCpu(s) || done.exchange(true)) return;
  const bool set = mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1 && mallopt(M_TOP_PAD, 64 << 20) == 1 &&
                   mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
  log()->info("TBNATIVE CPU device: the C library keeps freed memory for the driver ({})",
              set ? "256 MB kept, 32 MB blocks from the heap" : "not taken");
}

constexpr rex::render::DescriptorRange kConstantRange{rex::render::DescriptorType::kStorageBuffer, 1};
constexpr rex::render::DescriptorSetDesc kConstantSetDesc{&kConstantRange, 1};

void create_descriptors(NativeRendererState& s) {
  DescriptorRange textures{DescriptorType::kTexture, kTextureSlots};
  DescriptorRange samplers{DescriptorType::kSampler, kSamplerSlots};
  DescriptorSetDesc texture_desc{&textures, 1};
  DescriptorSetDesc sampler_desc{&samplers, 1};
  s.texture_set = VersionedSet::Create(*s.device, texture_desc);
  s.sampler_set = VersionedSet::Create(*s.device, sampler_desc);
  LayoutDescBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddDescriptorSet(texture_desc);
  builder.AddDescriptorSet(sampler_desc);
  builder.AddDescriptorSet(kConstantSetDesc);
  // The byte offsets of the draw's three constant blocks in set 4's buffer.
  builder.AddPushConstantRange({0, 12, shader_stage::kVertex | shader_stage::kPixel});
  // The translated shaders size their heaps by these.
  builder.AddSpecialisation({1, s.device->DescriptorCount(textures)});
  builder.AddSpecialisation({2, s.device->DescriptorCount(samplers)});
  s.draw_layout = s.device->CreatePipelineLayout(builder.Finish());
  SamplerDesc linear;
  s.default_sampler = s.device->CreateSampler(linear);
  for (uint32_t i = 0; i < 16; ++i) s.sampler_set->SetSampler(i, s.default_sampler.get());
}

}  // namespace

void CreateSceneTargets(NativeRendererState& s) {
  s.targets->scene_framebuffer.reset();
  TextureDesc colour;
  colour.width = s.targets->scene_width;
  colour.height = s.targets->scene_height;
  colour.sample_count = s.targets->scene_samples;
  colour.format = Format::kB8G8R8A8Unorm;
  colour.usage = texture_usage::kRenderTarget;
  s.targets->scene_colour = s.device->CreateTexture(colour);
  TextureDesc depth = colour;
  depth.format = s.use_vulkan ? Format::kD32Float : Format::kR32Typeless;
  depth.usage = texture_usage::kDepthTarget;
  s.targets->scene_depth = s.device->CreateTexture(depth);
  s.targets->scene_framebuffer = s.device->CreateFramebuffer({{s.targets->scene_colour.get()}, s.targets->scene_depth.get()});
}

void CreateSwapChainFramebuffers(NativeRendererState& s) {
  s.output->swap_framebuffers.clear();
  if (!s.output->swap_chain) return;
  for (uint32_t i = 0; i < s.output->swap_chain->TextureCount(); ++i)
    s.output->swap_framebuffers.push_back(s.device->CreateFramebuffer({{s.output->swap_chain->GetTexture(i)}, nullptr}));
}

bool EnsureDevice(NativeRendererState& s) {
  if (s.device) return true;
  if (s.creation_failed) return false;
  auto& host = Host();
  if (!host.game_window || !host.game_window()) return false;

  if (!NativeApiIsVulkan(cfg::api.Get())) return fail_creation(s, false);

  if (auto& spirv = Translation().set_spirv_output) spirv(true);
  s.render_interface = host.create_vulkan ? host.create_vulkan() : nullptr;
  if (!s.render_interface) return fail_creation(s, true);
  // Without an adapter setting, a presenter's own Vulkan device names the adapter.
  std::string adapter = cfg::adapter.Get();
  if (adapter.empty() && cfg::presenter && host.vulkan_presenter)
    adapter = native_vk::PresenterDeviceName(host.vulkan_presenter());
  std::string wanted = MatchDeviceName(adapter, s.render_interface->DeviceNames());
  s.device = s.render_interface->CreateDevice(wanted);
  if (!s.device) return fail_creation(s, true);
  s.use_vulkan = true;
  log()->info("TBNATIVE Vulkan device up: {}", s.device->Description().name);
  keep_driver_heap(s);

  s.queue = s.device->CreateCommandQueue();
  SceneSize size = SceneSizeFor(host.render_scale ? host.render_scale() : 1.0);
  s.targets->scene_width = size.width;
  s.targets->scene_height = size.height;
  s.targets->render_scale = size.scale;
  log()->info("TBNATIVE scene {}x{} (render scale {}x)", size.width, size.height, size.scale);

  // The presenter route hands each frame to the runtime's presenter;
  // otherwise a swap chain of our own (none without a display: headless).
  native_vk::VulkanPresenter* vulkan_presenter =
      cfg::presenter && host.vulkan_presenter ? host.vulkan_presenter() : nullptr;
  rex::ui::Presenter* presenter = cfg::presenter && host.presenter ? host.presenter() : nullptr;
  if (vulkan_presenter) {
    s.output->vk_output = native_vk::Output::Setup(*s.device, vulkan_presenter, s.targets->scene_width, s.targets->scene_height,
                                           rex::filesystem::GetExecutableFolder());
  }
  if (s.output->vk_output) {
    // The shared pictures carry the frames.
  } else if (presenter && !vulkan_presenter) {
    s.output->presenter = presenter;
  } else {
    void* window = host.sdl_window ? host.sdl_window() : nullptr;
    s.output->swap_chain = s.device->CreateSwapChain(s.queue.get(), {window}, 3, Format::kB8G8R8A8Unorm, 2);
    if (!s.output->swap_chain) log()->info("TBNATIVE no swap chain for the window: drawing headless");
  }
  if (s.output->swap_chain) {
    // Made with V-Sync on; off, it is made again before any frame uses it.
    s.output->vsync = cfg::vsync.load();
    if (!s.output->vsync) {
      s.output->swap_chain->SetVsync(false);
      s.output->swap_chain->Resize();
    }
    LogPresentMode(*s.output->swap_chain, s.output->vsync);
    s.output->window = WindowOutput::Create(*s.device, Format::kB8G8R8A8Unorm);
  }

  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    s.frame.command_lists[i] = s.device->CreateCommandList(s.queue.get());
    s.frame.fences[i] = s.device->CreateFence();
  }
  s.frame.command_list = s.frame.command_lists[0].get();
  s.frame.fence = s.frame.fences[0].get();
  s.frame.slot = 0;
  s.frame.command_semaphore = s.device->CreateSemaphore();
  if (s.output->swap_chain) {
    for (uint32_t i = 0; i < kFrameSlots; ++i) {
      s.frame.acquire_semaphores[i] = s.device->CreateSemaphore();
    }
  }
  s.targets->depth_copy = ChooseDepthCopy(s.device->Description());
  if (s.output->swap_chain) CreateSwapChainFramebuffers(s);
  create_descriptors(s);

  // Reading a timestamp back from a device that draws on the CPU waits for
  // all its work, which would keep the next frame from being drawn while this
  // one is: such a device has no per-frame GPU timing.
  if (DrawsOnTheCpu(s)) {
    log()->info("TBNATIVE no GPU time per frame: reading it back on a device that draws on the CPU waits for all "
                "its work");
  } else {
    s.timing_queries = s.device->CreateQueryPool(9);
  }
  s.profile_queries = s.device->CreateQueryPool(4096);
  s.upload->vertex_pool.usage = 1;
  s.upload->index_pool.usage = 2;
  s.upload->index_pool.chunk_size = 0x400000;
  // Draws read vertices and indices straight out of the upload ring.
  const uint32_t ring_usage = rex::render::buffer_usage::kVertex | rex::render::buffer_usage::kIndex;
  s.upload->ring = s.device->CreateBuffer({kUploadRegionSize * kFrameSlots, ring_usage, HeapType::kUpload});
  s.upload->ring_mapped = s.upload->ring ? static_cast<uint8_t*>(s.upload->ring->Map()) : nullptr;
  // A device that draws on the CPU reads the frame's constants where the
  // host wrote them: its copy would need a barrier, and at a barrier such a
  // driver waits for all its work in flight, so one frame could not overlap
  // the next. Elsewhere they are copied into device memory once a frame.
  const bool in_place = DrawsOnTheCpu(s);
  const uint32_t staging_usage = in_place ? buffer_usage::kConstant | buffer_usage::kStorage : 0;
  s.upload->constant_staging = s.device->CreateBuffer({kConstantRegionSize * kFrameSlots, staging_usage, HeapType::kUpload});
  s.upload->constant_mapped = s.upload->constant_staging ? static_cast<uint8_t*>(s.upload->constant_staging->Map()) : nullptr;
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    s.upload->constant_sets[i] = s.device->CreateDescriptorSet(kConstantSetDesc);
    if (in_place) {
      if (s.upload->constant_sets[i] && s.upload->constant_staging)
        s.upload->constant_sets[i]->SetBuffer(0, s.upload->constant_staging.get(), uint64_t(i) * kConstantRegionSize, kConstantRegionSize);
      continue;
    }
    s.upload->constant_buffers[i] = s.device->CreateBuffer(
        {kConstantRegionSize, buffer_usage::kConstant | buffer_usage::kStorage, HeapType::kDefault});
    if (s.upload->constant_sets[i] && s.upload->constant_buffers[i])
      s.upload->constant_sets[i]->SetBuffer(0, s.upload->constant_buffers[i].get(), 0, kConstantRegionSize);
    s.upload->copy_lists[i] = s.device->CreateCommandList(s.queue.get());
  }
  s.targets->scene_samples = ChooseSampleCount(s);
  log()->info("TBNATIVE anti-aliasing: {}x MSAA ({})", s.targets->scene_samples,
              SampleCountReason(s, s.output->vk_output != nullptr));
  CreateSceneTargets(s);
  create_white_texture(s);
  CreateTextureCache(s, [&s](uint32_t texture_object, bool use, uint32_t& descriptor) {
    return ResolvedTextureSlot(s, texture_object, use, descriptor);
  });

  if (s.output->presenter) log()->info("TBNATIVE Vulkan device up, frames go to the SDK presenter");
  s.watchdog = std::make_unique<Watchdog>(s.end->presents, s.base, s.device.get());
  return true;
}

}  // namespace tb::native
