#include "tb_native_gpu/frame/frame_present.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <string>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/device_creation.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/diagnostics/watchdog.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_capture.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_report.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_constants.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/output/window_output.h"
#include "tb_native_gpu/textures/draw_textures.h"
#include "tb_native_gpu/textures/texture_cache.h"

namespace tb::native {
namespace {

using namespace rex::render;

constexpr int64_t kVblankAfterQueueNs = 9'000'000;

// A request for "the next frame" (a negative value) becomes a frame number;
// the settings count frames from 1.
void turn_requests_into_frames(uint64_t frame) {
  if (cfg::trace_frame == -1) rex::cvar::SetFlagByName("gpu_native_trace_frame", std::to_string(frame + 2));
  if (cfg::profile_frame < 0)
    rex::cvar::SetFlagByName("gpu_native_profile_frame", std::to_string(frame + uint64_t(-int64_t(cfg::profile_frame)) + 1));
}

void debug_clear(NativeRendererState& s) {
  uint32_t c = uint32_t(cfg::debug_clear);
  if (c == 0 || s.counters.draws != 0 || s.counters.skipped != 0) return;
  if (!s.targets->bound_framebuffer) BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                 float(c & 0xFF) / 255.0f, 1.0f});
}

void wait_all_slots(NativeRendererState& s) {
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    if (!s.frame.fence_pending[i]) continue;
    s.queue->WaitForFence(s.frame.fences[i].get());
    s.frame.fence_pending[i] = false;
  }
}

// The swap chain remade at once, every frame in flight waited for first.
bool remake_swap_chain(NativeRendererState& s) {
  wait_all_slots(s);
  s.output->swap_framebuffers.clear();
  const bool made = s.output->swap_chain->Resize();
  if (made) CreateSwapChainFramebuffers(s);
  return made;
}

// The swap chain follows the window and the V-Sync setting: remade when it
// no longer has the window's size, once for each new size (the X server may
// not have the size yet when it is asked) or when a present found it stale,
// and when V-Sync changes.
void follow_window(NativeRendererState& s) {
  auto& o = *s.output;
  uint32_t width = 0, height = 0;
  if (!Host().window_size || !Host().window_size(width, height)) width = height = 0;
  const bool vsync = cfg::vsync.load();
  const bool off = width && height && (width != o.swap_chain->Width() || height != o.swap_chain->Height());
  const bool new_size = width != o.resized_for_width || height != o.resized_for_height;
  const bool remake = off && (new_size || o.swap_chain->Stale());
  if (remake) {
    o.resized_for_width = width;
    o.resized_for_height = height;
  }
  if (!remake && vsync == o.vsync) return;
  const bool mode_changed = vsync != o.vsync;
  o.vsync = vsync;
  o.swap_chain->SetVsync(vsync);
  if (remake_swap_chain(s) && mode_changed) LogPresentMode(*o.swap_chain, vsync);
}

// The picture handed to Swap when the game resolved one of the scene's size.
const Texture* shown_front_buffer(const NativeRendererState& s) {
  const Texture* front = FrontBufferTexture(s);
  if (!front || front->desc().width != s.targets->scene_width || front->desc().height != s.targets->scene_height ||
      front->desc().format != Format::kB8G8R8A8Unorm || front->desc().sample_count != 1)
    return nullptr;
  return front;
}

// What the frame shows as a texture to draw from: the front buffer, else the
// scene (resolved into a picture of its own when it is multisampled). Null
// when there is none.
const Texture* frame_picture(NativeRendererState& s) {
  if (const Texture* front = shown_front_buffer(s)) return front;
  if (!s.targets->scene_colour) return nullptr;
  if (s.targets->scene_samples <= 1) return s.targets->scene_colour.get();
  auto& picture = s.output->picture;
  if (!picture || picture->desc().width != s.targets->scene_width || picture->desc().height != s.targets->scene_height) {
    TextureDesc d;
    d.width = s.targets->scene_width;
    d.height = s.targets->scene_height;
    d.format = Format::kB8G8R8A8Unorm;
    d.usage = texture_usage::kRenderTarget;
    picture = s.device->CreateTexture(d);
    if (!picture) return nullptr;
  }
  CopySceneColour(s, picture.get());
  return picture.get();
}

void log_picture_place(NativeRendererState& s, const Texture& target, PictureRect rect) {
  if (rect == s.output->shown) return;
  s.output->shown = rect;
  rex::GetLogger("krnl")->info("TBNATIVE window {}x{}: the picture {}x{} at {},{}", target.desc().width,
                               target.desc().height, rect.width, rect.height, rect.x, rect.y);
}

// The app's UI layer over the window's picture: the newest frame it built,
// asked for every frame so that the next one is built meanwhile.
void draw_ui(NativeRendererState& s, const Texture& target, const Framebuffer& framebuffer) {
  auto& o = *s.output;
  if (Host().ui_frame) Host().ui_frame(o.ui);
  if (o.ui.empty() || !o.window) return;
  if (!o.window->has_font() && Host().ui_font) {
    rex::ui::UiFont font;
    if (Host().ui_font(font)) o.window->SetFont(font);
  }
  o.window->DrawUi(*s.frame.command_list, s.frame.slot, target, framebuffer, o.ui);
}

// Puts the frame's picture onto the next swap-chain texture: copied when it
// fills the window at its own size, else scaled into its place (the aspect
// kept between black bars unless present_letterbox is off), the UI layer
// over it. Answers that texture, left in a layout for writing, or null when
// none could be taken (the frame is still submitted and its slot still turns).
const Texture* to_swap_chain(NativeRendererState& s, uint32_t* index) {
  if (!s.output->swap_chain || !s.frame.acquire_semaphores[s.frame.slot]) return nullptr;
  follow_window(s);
  Semaphore* acquire = s.frame.acquire_semaphores[s.frame.slot].get();
  if (!s.output->swap_chain->AcquireTexture(acquire, index)) {
    // A resize must not pull images out from under frames still in flight.
    if (!remake_swap_chain(s)) return nullptr;
    if (!s.output->swap_chain->AcquireTexture(acquire, index)) return nullptr;
  }
  const Texture* target = s.output->swap_chain->GetTexture(*index);
  const Framebuffer* framebuffer = s.output->swap_framebuffers[*index].get();
  const uint32_t width = target->desc().width, height = target->desc().height;
  const auto setting = [&s](const std::string& name) { return OutputSetting(s, name); };
  const PictureRect rect = FitPicture(width, height, PictureAspect(setting, s.targets->scene_width, s.targets->scene_height),
                                      KeepsAspect(setting));
  log_picture_place(s, *target, rect);
  const bool as_it_is = rect == PictureRect{0, 0, width, height} && width == s.targets->scene_width &&
                        height == s.targets->scene_height;
  if (const Texture* front = as_it_is ? shown_front_buffer(s) : nullptr) {
    s.frame.command_list->Barriers(std::array{TextureBarrier{front, TextureLayout::kCopySource},
                                              TextureBarrier{target, TextureLayout::kCopyDest}});
    s.frame.command_list->CopyTexture(target, front);
    s.frame.command_list->Barrier(front, TextureLayout::kShaderRead);
  } else if (as_it_is) {
    CopySceneColour(s, target);
  } else if (const Texture* picture = s.output->window ? frame_picture(s) : nullptr) {
    s.output->window->DrawPicture(*s.frame.command_list, s.frame.slot, *picture, *target, *framebuffer, rect);
  } else {
    s.frame.command_list->Barrier(target, TextureLayout::kColorWrite);
    s.frame.command_list->SetFramebuffer(framebuffer);
    s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  ProfileMark(s, "present copy");
  draw_ui(s, *target, *framebuffer);
  return target;
}

double mb(uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

std::string pool_text(const BufferPool& pool) {
  uint64_t listed = 0;
  for (uint32_t i = 0; i < pool.free_lists.size(); ++i) listed += SizeClassBytes(i) * pool.free_lists[i].size();
  uint64_t left = pool.bump >= 0 && !pool.chunks.empty() && uint64_t(pool.bump) < pool.chunk_size
                      ? pool.chunk_size - uint64_t(pool.bump)
                      : 0;
  return fmt::format("{} chunks, {:.1f} MB free-listed, {:.1f} MB bump left", pool.chunks.size(), mb(listed), mb(left));
}

// A cumulative counter's part since the last frame end (a counter that was
// reset counts from 0).
template <typename T>
T since(T now, T& mark) {
  T d = now >= mark ? now - mark : now;
  mark = now;
  return d;
}

FrameTotals roll_totals(NativeRendererState& s) {
  FrameTotals t;
  auto& m = s.end->totals_mark;
  t.pipelines = since(s.draw->stats.pipelines_created, m.pipelines);
  t.vertex_hits = since(s.draw->stats.geometry_hits, m.vertex_hits);
  t.vertex_misses = since(s.draw->stats.geometry_decodes, m.vertex_misses);
  t.flushes = since(s.upload->flush_count, m.flushes);
  t.flush_ms = since(s.upload->flush_ms, m.flush_ms);
  t.pool_ms = since(s.upload->pool_ms, m.pool_ms);
  if (s.texture_cache) {
    t.textures = s.texture_cache->frame_new_textures();
    t.texture_ms = s.texture_cache->frame_sync_prepare_ms();
  }
  t.constant_bytes = s.upload->constant_cursor;
  return t;
}

// The picture handed to Swap into the next shared picture; -1 when nothing
// is handed over (warm-up frames stay hidden, or the game resolved nothing).
int32_t to_shared_image(NativeRendererState& s, int32_t hidden) {
  if (hidden >= 1) return -1;
  const Texture* front = FrontBufferTexture(s);
  if (!front || front->desc().width != s.output->vk_output->width() || front->desc().height != s.output->vk_output->height() ||
      front->desc().format != Format::kB8G8R8A8Unorm || front->desc().sample_count != 1)
    return -1;
  uint32_t image = s.output->vk_output->AcquireSharedImage();
  s.output->vk_output->CopyToSharedImage(*s.frame.command_list, *front, image);
  return int32_t(image);
}

void hand_to_presenter(NativeRendererState& s, int32_t image) {
  native_vk::OutputJob job;
  job.image = image;
  auto& host = Host();
  bool front_end = host.front_end_screen && host.front_end_screen();
  job.backdrop = FillOutputConstants(
      job.constants, s.output->vk_output->width(), s.output->vk_output->height(), front_end,
      [&s](int index, uint32_t& w, uint32_t& h) { return s.output->vk_output->Backdrop(index, w, h); },
      [&s](const std::string& name) { return OutputSetting(s, name); });
  // A change counter of 0: the game never set a ramp.
  if (s.device_state->gamma_changes != 0) {
    job.ramp.assign(s.device_state->gamma_ramp.begin(), s.device_state->gamma_ramp.end());
    job.ramp_version = s.device_state->gamma_changes;
  }
  CommandQueue* queue = s.queue.get();
  Fence* fence = s.frame.fence;
  job.wait = [queue, fence] { queue->WaitForFence(fence); };
  // The presenter learns of a vertical blank 9 ms after the job was queued,
  // moved earlier by the pacing offset.
  if (!s.output->pacing_offset_us) s.output->pacing_offset_us = PacingOffsetUs();
  const int64_t queued_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const int64_t vblank_ns = queued_ns - *s.output->pacing_offset_us * 1000 + kVblankAfterQueueNs;
  job.after = [&presenter = s.output->vk_output->presenter(), vblank_ns] { presenter.OnGuestVblank(vblank_ns); };
  s.output->output_jobs[s.frame.slot] = s.output->vk_output->QueueOutputJob(std::move(job));
}

uint32_t read_frame_counter(const NativeRendererState& s) { return ReadGameWord(s.base, Words().frame_counter); }

// Where a submitted frame goes: a swap-chain texture, a shared image of the
// presenter, or nowhere.
struct FrameTarget {
  bool present = false;
  uint32_t index = 0;
  int32_t shared_image = -1;
  Semaphore* signal = nullptr;  // the swap chain's render-done semaphore
  double submitted_ms = 0.0;
};

// The frame's list closed (with its capture copy) and submitted.
FrameTarget submit_frame(NativeRendererState& s, uint64_t frame, PresentTimings& timings) {
  FrameTarget target;
  double started = MonotonicMs();
  const int32_t hidden = s.end->hidden_frames;
  target.shared_image = s.output->vk_output ? to_shared_image(s, hidden) : -1;
  const Texture* shown = s.output->vk_output ? nullptr : to_swap_chain(s, &target.index);
  target.present = s.output->vk_output ? target.shared_image >= 0 : shown != nullptr;
  // The capture reads what the window shows where the swap chain lets it.
  FrameCapture capture = RecordFrameCapture(s, frame + 1, shown && s.output->swap_chain->CopySource() ? shown : nullptr);
  if (shown) s.frame.command_list->Barrier(shown, TextureLayout::kPresent);
  if (s.timing_queries) s.frame.command_list->WriteTimestamp(s.timing_queries.get(), 2 * s.frame.slot + 1);
  s.frame.command_list->End();
  s.frame_open = false;
  s.targets->bound_framebuffer = nullptr;
  double ended = MonotonicMs();
  timings.acquire = ended - started;
  Semaphore* waits[] = {s.frame.acquire_semaphores[s.frame.slot].get()};
  const bool to_chain = target.present && !s.output->vk_output;
  // One render-done semaphore per swap-chain texture: a slot's own could
  // still be waited on by an earlier frame's present.
  if (to_chain) {
    if (s.frame.present_semaphores.size() < s.output->swap_chain->TextureCount()) s.frame.present_semaphores.resize(s.output->swap_chain->TextureCount());
    if (!s.frame.present_semaphores[target.index]) s.frame.present_semaphores[target.index] = s.device->CreateSemaphore();
    target.signal = s.frame.present_semaphores[target.index].get();
  }
  Semaphore* signals[] = {target.signal};
  if (to_chain) {
    ExecuteCommandLists(s, waits, signals);
  } else {
    ExecuteCommandLists(s, {}, {});
  }
  s.frame.fence_pending[s.frame.slot] = true;
  if (capture) WriteFrameCapture(s, capture);
  ReportProfiledFrame(s);
  target.submitted_ms = MonotonicMs();
  timings.submit = target.submitted_ms - ended;
  return target;
}

// The submitted frame shown at its paced time.
void show_frame(NativeRendererState& s, const FrameTarget& target) {
  if (!target.present) return;
  double now = MonotonicMs();
  double pace_target = PaceTarget(s.end->pacing, now, cfg::pace, cfg::pace_margin_us);
  if (now < pace_target) WaitUntilMs(pace_target);
  if (s.output->vk_output) {
    hand_to_presenter(s, target.shared_image);
  } else {
    Semaphore* signals[] = {target.signal};
    s.output->swap_chain->Present(target.index, signals);
  }
  CountPresent(s.end->presents, MonotonicMs(), s.end->pacing.wait_ms, read_frame_counter(s), cfg::frame_stats > 0);
}

// The turn to the next frame slot, whose previous frame must be done before
// its list and regions are reused, and the release of what it retired.
void turn_slot(NativeRendererState& s, PresentTimings& timings, double submitted) {
  s.frame.slot = (s.frame.slot + 1) % kFrameSlots;
  s.frame.command_list = s.frame.command_lists[s.frame.slot].get();
  s.frame.fence = s.frame.fences[s.frame.slot].get();
  // The slot's output job waits on its fence: it is done before the fence is used again.
  if (s.output->vk_output && s.output->output_jobs[s.frame.slot]) s.output->vk_output->WaitOutputJob(s.output->output_jobs[s.frame.slot]);
  double handed = MonotonicMs();
  timings.present = handed - submitted;
  if (s.frame.fence_pending[s.frame.slot]) {
    s.queue->WaitForFence(s.frame.fence);
    s.frame.fence_pending[s.frame.slot] = false;
    ReadFrameTimestamps(s, s.frame.slot);
  }
  // The slot's split lists are done with too.
  s.frame.split_used = 0;
  timings.fence = MonotonicMs() - handed;
  s.end->stats.last_present = timings;
  s.end->stats.last_frame = roll_totals(s);
  s.upload->constant_cursor = 0;
  s.upload->constant_offsets.clear();
  DrainDebugMessages("frame");
  s.upload->ring_cursor = 0;
  // What frames three back retired can no longer be read by the GPU.
  RecycleRetiredAllocations(s);
  ReleaseRetiredResolves(s);
  EndTextureFrame(s);
}

// The frame number moved on, with the periodic budget check and lines.
void count_frame(NativeRendererState& s, uint64_t frame) {
  if (frame % 600 == 0) CheckGeometryBudget(s, cfg::frame_stats > 0);
  auto log = rex::GetLogger("krnl");
  if (frame % 600 == 599) log->info("{}", PoolsLine(s, s.end->stats.last_frame.constant_bytes));
  uint64_t presented = s.frame_number.fetch_add(1) + 1;
  if (frame == 0 || presented % 600 == 0) {
    log->info("{}", FrameCountsLine(s, presented));
    log->info("TBNATIVE frames on screen: {}{}", presented, s.output->swap_chain || s.output->vk_output ? "" : " (headless)");
  }
}

}  // namespace

void PresentFrame(NativeRendererState& s) {
  if (!EnsureDevice(s)) return;
  uint64_t frame = s.frame_number.load();
  turn_requests_into_frames(frame);
  BeginFrame(s);
  debug_clear(s);

  PresentTimings timings;
  const FrameTarget target = submit_frame(s, frame, timings);
  show_frame(s, target);
  turn_slot(s, timings, target.submitted_ms);
  count_frame(s, frame);
}

std::optional<std::string> OutputSetting(const NativeRendererState& s, const std::string& name) {
  auto text = rex::cvar::GetFlagByName(name);
  if (name == "gpu_native_fxaa" && text && *text == "none" && FxaaInPlaceOfSamples(s)) return "fxaa";
  return text;
}

const Texture* FrontBufferTexture(const NativeRendererState& s) {
  auto it = s.draw->resolved.find(s.end->front_buffer);
  if (s.end->front_buffer == 0 || it == s.draw->resolved.end() || it->second.constant) return nullptr;
  return it->second.texture.get();
}

std::string FrameCountsLine(const NativeRendererState& s, uint64_t frame) {
  const auto& c = s.counters;
  return fmt::format(
      "TBNATIVE frame {}: {} draws, {} skipped (shader {} decl {} prim {} range {} stream {} pipeline {} texture {}), {} depth "
      "copies in all",
      frame, c.draws, c.skipped, c.skip_shader, c.skip_decl, c.skip_prim, c.skip_range, c.skip_stream,
      c.skip_pipeline, c.skip_texture, s.end->depth_copies);
}

std::string PoolsLine(const NativeRendererState& s, uint64_t constant_bytes) {
  return fmt::format("TBNATIVE pools: vertex {} ({} entries); index {} ({} entries); constants {:.1f} MB last frame",
                     pool_text(s.upload->vertex_pool), s.draw->vertex.geometry.size(), pool_text(s.upload->index_pool), s.draw->index.entries.size(),
                     mb(constant_bytes));
}

}  // namespace tb::native

namespace tb::native {

void RunWarmUpRule(NativeRendererState& s, uint32_t stage) {
  if (stage == s.end->warm_stage) {
    if (s.end->hidden_frames > 0) {
      --s.end->hidden_frames;
      return;
    }
  } else {
    s.end->warm_stage = stage;
    s.end->warm_done = stage == Words().front_end_stage || !cfg::warm_modes;
    s.end->hidden_frames = 0;
  }
  if (s.end->warm_done || s.counters.draws < kWarmUpDraws) return;
  s.end->warm_done = true;
  s.end->hidden_frames = kWarmUpFrames;
  rex::GetLogger("krnl")->info("TBNATIVE stage {}: drawing {} hidden frames in the other graphics mode", stage,
                               kWarmUpFrames);
}

}  // namespace tb::native
