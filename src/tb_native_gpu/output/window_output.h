#pragma once
// The picture put in the window on the renderer's own swap chain: the frame
// scaled into the swap chain's texture (filtered, its aspect kept between
// black bars unless the player turned that off) and the app's UI layer drawn
// over it. Two small pipelines of the port's own (shaders/window_picture.*,
// shaders/ui_layer.*, compiled at build time), a descriptor set per frame
// slot each, the font atlas and the UI's vertices in upload memory.
#include <array>
#include <cstdint>
#include <memory>

#include "rex/render/render.h"
#include "rex/ui/ui_frame.h"
#include "tb_native_gpu/core/frame_slots.h"
#include "tb_native_gpu/output/output_constants.h"

namespace tb::native {

// Where the picture sits in the window, in window pixels.
struct PictureRect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The place of a picture of aspect `aspect` (width / height) in a window of
// width x height: with `keep_aspect` as large as fits, centred (bars on two
// sides), else the whole window. A side is never 0 in a window that has area.
PictureRect FitPicture(uint32_t width, uint32_t height, double aspect, bool keep_aspect);

// The aspect the picture is shown at: present_aspect_x / present_aspect_y
// when both are positive numbers (the screen ratio the game draws for),
// else the scene's own, `scene_width` / `scene_height`.
double PictureAspect(const SettingText& setting, uint32_t scene_width, uint32_t scene_height);

// Whether the bars are kept (present_letterbox, on unless "false").
bool KeepsAspect(const SettingText& setting);

// The swap chain's size and present mode in the log, saying when V-Sync off
// could not be had.
void LogPresentMode(const rex::render::SwapChain& chain, bool vsync);

class WindowOutput {
 public:
  // Null when the device cannot make the pipelines (logged).
  static std::unique_ptr<WindowOutput> Create(rex::render::Device& device, rex::render::Format format);
  ~WindowOutput();
  WindowOutput(const WindowOutput&) = delete;
  WindowOutput& operator=(const WindowOutput&) = delete;

  // Records `picture` (any size, in the shader-read layout on return) drawn
  // into `rect` of `target`, which is cleared black around it; `target` is
  // left bound for writing. Slot `slot`'s earlier frame must be done.
  void DrawPicture(rex::render::CommandList& list, uint32_t slot, const rex::render::Texture& picture,
                   const rex::render::Texture& target, const rex::render::Framebuffer& framebuffer, PictureRect rect);

  // The font atlas the UI layer samples, uploaded by the next DrawUi.
  void SetFont(const rex::ui::UiFont& font);
  bool has_font() const { return font_ != nullptr; }
  // Records `ui` over what `target` holds, scaled from the window size it
  // was laid out for to the target's. Nothing without draws or a font.
  void DrawUi(rex::render::CommandList& list, uint32_t slot, const rex::render::Texture& target,
              const rex::render::Framebuffer& framebuffer, const rex::ui::UiFrame& ui);

 private:
  WindowOutput(rex::render::Device& device, rex::render::Format format);
  bool init();

  struct UiBuffers {
    std::unique_ptr<rex::render::Buffer> vertices, indices;
  };

  rex::render::Device& device_;
  rex::render::Format format_;
  std::unique_ptr<rex::render::Sampler> sampler_;
  std::unique_ptr<rex::render::Shader> picture_vs_, picture_ps_, ui_vs_, ui_ps_;
  std::unique_ptr<rex::render::PipelineLayout> picture_layout_, ui_layout_;
  std::unique_ptr<rex::render::Pipeline> picture_pipeline_, ui_pipeline_;
  std::array<std::unique_ptr<rex::render::DescriptorSet>, kFrameSlots> picture_sets_, ui_sets_;
  std::array<UiBuffers, kFrameSlots> ui_buffers_;
  std::unique_ptr<rex::render::Texture> font_;
  std::unique_ptr<rex::render::Buffer> font_staging_;
  uint32_t font_width_ = 0, font_height_ = 0;
  bool font_uploaded_ = false;
};

}  // namespace tb::native
