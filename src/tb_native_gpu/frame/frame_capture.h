#pragma once
// A debug capture: the picture one frame puts on the screen (counted from
// the first frame, gpu_native_capture_frame, or the next frame after a
// request), read back after its submit and written as a PNG
// (gpu_native_capture_file, or the request's file).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "rex/render/render.h"

namespace tb::native {

struct NativeRendererState;

struct FrameCapture {
  std::unique_ptr<rex::render::Texture> picture;
  std::unique_ptr<rex::render::Buffer> texels;
  uint32_t width = 0, height = 0;
  uint64_t frame = 0;
  std::filesystem::path file;
  explicit operator bool() const { return texels != nullptr; }
};

// A capture of the next frame that ends with a scene, written to `file`.
// Any thread; several requests are taken one a frame, in their order.
void RequestFrameCapture(std::filesystem::path file);
// Requests not taken yet.
size_t PendingFrameCaptures();
// Drops the requests not taken yet (tests).
void ClearFrameCaptureRequests();

// In the frame's open command list: copies what the frame shows for reading
// back: `shown`, the swap-chain texture as it goes to the window, when given,
// else the picture handed to Swap when it fits the scene, else the scene.
// Nothing unless `frame` is the one the setting names or a request waits.
FrameCapture RecordFrameCapture(NativeRendererState& s, uint64_t frame, const rex::render::Texture* shown = nullptr);
// After the frame's submit: waits for its fence and writes the PNG (logged
// either way); false when the file could not be written.
bool WriteFrameCapture(NativeRendererState& s, FrameCapture& capture);

// BGRA texels (blue in the low byte) as an opaque RGBA PNG; false on failure.
bool WriteBgraPng(const std::filesystem::path& file, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& texels);

}  // namespace tb::native
