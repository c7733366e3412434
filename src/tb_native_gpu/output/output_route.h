#pragma once
// Where the renderer's frames go: the runtime's presenter, a presenter's
// Vulkan device through shared pictures, or a swap chain of the renderer's
// own (none without a display: headless).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rex/render/render.h"
#include "rex/ui/ui_frame.h"
#include "tb_native_gpu/core/frame_slots.h"
#include "tb_native_gpu/output/vk_output.h"
#include "tb_native_gpu/output/window_output.h"

namespace tb::native {

struct OutputRoute {
  rex::ui::Presenter* presenter = nullptr;  // frames go to the runtime's presenter
  // Frames go to a presenter's Vulkan device through shared pictures; per
  // slot the number of its frame's output job.
  std::unique_ptr<native_vk::Output> vk_output;
  std::array<uint64_t, kFrameSlots> output_jobs{};
  // present_pacing_offset_us as first read, for the presenter's vblank times.
  std::optional<int64_t> pacing_offset_us;
  std::unique_ptr<rex::render::SwapChain> swap_chain;
  std::vector<std::unique_ptr<rex::render::Framebuffer>> swap_framebuffers;
  // The swap chain follows the window: the window size it was last remade
  // for, and the V-Sync choice its present mode was made with.
  uint32_t resized_for_width = 0, resized_for_height = 0;
  bool vsync = true;
  // The frame scaled into a swap-chain texture of another size, with the UI
  // layer over it; a multisampled scene is resolved into `picture` first.
  std::unique_ptr<WindowOutput> window;
  std::unique_ptr<rex::render::Texture> picture;
  PictureRect shown;  // where the picture was last put, as logged
  rex::ui::UiFrame ui;
};

}  // namespace tb::native
