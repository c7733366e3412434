/*
 * Saves a frame's picture as a PNG in two steps around the submit. RecordFrameCapture picks the
 * output file and records a copy into a readback buffer while the command list is open;
 * WriteFrameCapture runs after the submit, waits for the GPU and encodes the texels. Between them
 * the FrameCapture owns the buffer and any intermediate texture, which must outlive the GPU's
 * work. The request queue is shared between threads under a mutex.
 */
#include "tb_native_gpu/frame/frame_capture.h"

#include <png.h>

#include <array>
#include <cstring>
#include <deque>
#include <mutex>

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace tb::native {

using namespace rex::render;

namespace {

std::mutex g_request_lock;
std::deque<std::filesystem::path> g_requests;

}  // namespace

void RequestFrameCapture(std::filesystem::path file) {
  std::lock_guard lock(g_request_lock);
  g_requests.push_back(std::move(file));
}

// The count is a snapshot: another thread may add or take a request as soon as the lock is
// released.
size_t PendingFrameCaptures() {
  std::lock_guard lock(g_request_lock);
  return g_requests.size();
}

void ClearFrameCaptureRequests() {
  std::lock_guard lock(g_request_lock);
  g_requests.clear();
}

FrameCapture RecordFrameCapture(NativeRendererState& s, uint64_t frame, const Texture* shown) {
  FrameCapture c;
  // Leaving before the queue is touched keeps a request waiting until a frame has a scene.
  if (!s.targets->scene_colour) return c;
  // The setting's frame first; a request then waits for the next frame.
  if (cfg::capture_frame > 0 && uint64_t(cfg::capture_frame) == frame) {
    c.file = cfg::capture_file.Get();
  } else {
    std::lock_guard lock(g_request_lock);
    if (g_requests.empty()) return c;
    // The request is used up here, so a failed allocation below logs an error and does not try it
    // again.
    c.file = std::move(g_requests.front());
    g_requests.pop_front();
  }
  c.frame = frame;
  c.width = shown ? shown->desc().width : s.targets->scene_width;
  c.height = shown ? shown->desc().height : s.targets->scene_height;
  // Four bytes per texel, widened to 64 bits before multiplying: 1280x720 needs 3,686,400 bytes.
  c.texels = s.device->CreateBuffer({uint64_t(c.width) * c.height * 4, 0, HeapType::kReadback});
  if (!c.texels) {
    rex::GetLogger("krnl")->error("TBCAPTURE frame {}: no room for the picture {}", frame, c.file.string());
    return {};
  }
  if (shown) {
    // The window's picture as it is put on the screen, the UI layer included.
    auto* list = s.frame.command_list;
    // The texture stays a copy source; submit_frame moves it to the present layout afterwards.
    list->Barrier(shown, TextureLayout::kCopySource);
    list->CopyTextureToBuffer(c.texels.get(), {0, c.width, c.height, 1, 0}, shown, {});
    return c;
  }
  TextureDesc desc;
  desc.width = c.width;
  desc.height = c.height;
  desc.format = Format::kB8G8R8A8Unorm;
  c.picture = s.device->CreateTexture(desc);
  if (!c.picture) {
    rex::GetLogger("krnl")->error("TBCAPTURE frame {}: no room for the picture {}", frame, c.file.string());
    return {};
  }
  const Texture* front = FrontBufferTexture(s);
  // A plain copy needs matching size, format and a single sample. A front buffer that differs in
  // any of these is passed over for the scene colour.
  if (front && front->desc().width == c.width && front->desc().height == c.height &&
      front->desc().format == desc.format && front->desc().sample_count == 1) {
    auto* list = s.frame.command_list;
    list->Barriers(std::array{TextureBarrier{front, TextureLayout::kCopySource},
                              TextureBarrier{c.picture.get(), TextureLayout::kCopyDest}});
    list->CopyTexture(c.picture.get(), front);
    // Returned to the shader-read layout, since the front buffer is a resolved texture that draws
    // may sample.
    list->Barrier(front, TextureLayout::kShaderRead);
  } else {
    CopySceneColour(s, c.picture.get());
  }
  // The copy may have gone on in a list of its own.
  auto* list = s.frame.command_list;
  list->Barrier(c.picture.get(), TextureLayout::kCopySource);
  list->CopyTextureToBuffer(c.texels.get(), {0, c.width, c.height, 1, 0}, c.picture.get(), {});
  return c;
}

bool WriteFrameCapture(NativeRendererState& s, FrameCapture& c) {
  // s.frame.fence must still be the one this frame was submitted with, so this has to run before
  // turn_slot moves to the next slot.
  s.queue->WaitForFence(s.frame.fence);
  std::vector<uint32_t> texels(size_t(c.width) * c.height);
  std::memcpy(texels.data(), c.texels->Map(), texels.size() * 4);
  const bool written = WriteBgraPng(c.file, c.width, c.height, texels);
  auto log = rex::GetLogger("krnl");
  if (written)
    log->info("TBCAPTURE frame {} written to {} ({}x{})", c.frame, c.file.string(), c.width, c.height);
  else
    log->error("TBCAPTURE frame {} not written: {} cannot be made", c.frame, c.file.string());
  // Frees the buffer and texture, which the GPU has finished with, and clears the path, hence
  // after the log lines.
  c = {};
  return written;
}

bool WriteBgraPng(const std::filesystem::path& file, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& texels) {
  if (texels.size() != size_t(width) * height || file.empty()) return false;
  std::vector<uint32_t> rgba(texels.size());
  for (size_t i = 0; i < texels.size(); ++i) {
    // Red and blue trade places: 0x80112233 becomes 0xFF332211, which lies in little-endian memory
    // as 11 22 33 FF, the byte order PNG_FORMAT_RGBA expects.
    const uint32_t p = texels[i];
    // Opaque, as the screen shows it whatever the scene's alpha.
    rgba[i] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | 0xFF000000u;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are tightly packed.
  return png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace tb::native
