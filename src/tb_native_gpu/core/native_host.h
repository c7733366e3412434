#pragma once
// What the native renderer asks of its neighbours: the app (window, restart,
// settings file), the PC menus (renderer active, render scale), the runtime
// (presenter) and shader translation. Each member is filled at start-up by
// the part that owns it; tests put doubles in.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rex/render/render.h"
#include "rex/ui/ui_frame.h"

namespace rex::ui {
class Presenter;
class Window;
}  // namespace rex::ui

namespace tb::native_vk {
class VulkanPresenter;
}

namespace tb::native {

struct NativeHost {
  std::function<bool()> renderer_active;            // the native renderer draws this run
  std::function<void(uint32_t& texture)> fix_texture;  // the texture fix of SetTexture, run first
  std::function<rex::ui::Window*()> game_window;    // null while it does not exist
  std::function<void*()> sdl_window;                // the game window's SDL window
  // The game window's client size in pixels; false while it has none.
  std::function<bool(uint32_t& width, uint32_t& height)> window_size;
  // Starts the program anew with the given extra arguments and ends this one.
  std::function<void(std::vector<std::string> arguments)> restart_self;
  std::function<double()> render_scale;             // 2.0 for a value of 0 or below
  std::function<void()> save_settings;
  std::function<rex::ui::Presenter*()> presenter;   // the runtime's presenter, or null
  // A presenter with a Vulkan device of its own, or null (the runtime has none yet).
  std::function<native_vk::VulkanPresenter*()> vulkan_presenter;
  std::function<bool()> front_end_screen;           // the front end shows on a screen with the backdrop
  std::function<std::unique_ptr<rex::render::RenderInterface>()> create_vulkan;
  // The app's UI layer, drawn over each frame in the window: the newest
  // frame built since the last call (false: none, the last one stays) and
  // the font atlas it samples (false until there is one).
  std::function<bool(rex::ui::UiFrame&)> ui_frame;
  std::function<bool(rex::ui::UiFont&)> ui_font;
};

// Shader translation as the renderer uses it.
struct ShaderTranslation {
  std::function<void(uint64_t key, std::vector<uint8_t> blob)> pool_submit;
  std::function<bool(uint64_t key)> pool_wait_for;
  std::function<std::filesystem::path()> cache_folder;
  std::function<std::string()> output_extension;  // "final.spv" or "final.dxil"
  std::function<void(bool)> set_spirv_output;
  std::function<bool()> translate_enabled;        // gpu_native_translate
  // One compute shader of the renderer's own, HLSL to the current output
  // kind; false with the compiler's message.
  std::function<bool(std::string_view hlsl, std::vector<uint8_t>& code, std::string& message)> compile_compute;
};

NativeHost& Host();
ShaderTranslation& Translation();

}  // namespace tb::native
