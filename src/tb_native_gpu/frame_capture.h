#pragma once
// A debug capture: the picture one frame puts on the screen (counted from
// the first frame, gpu_native_capture_frame), read back after its submit
// and written as a PNG (gpu_native_capture_file).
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
  explicit operator bool() const { return texels != nullptr; }
};

// In the frame's open command list: copies what the frame shows (the
// picture handed to Swap when it fits the scene, else the scene) for
// reading back; nothing unless `frame` is the one the setting names.
FrameCapture RecordFrameCapture(NativeRendererState& s, uint64_t frame);
// After the frame's submit: waits for its fence and writes the PNG (logged
// either way); false when the file could not be written.
bool WriteFrameCapture(NativeRendererState& s, FrameCapture& capture);

// BGRA texels (blue in the low byte) as an opaque RGBA PNG; false on failure.
bool WriteBgraPng(const std::filesystem::path& file, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& texels);

}  // namespace tb::native
