/*
 * Runs renderer tests against replaced global hooks: set-up saves the host, translation and
 * setting globals, clears the renderer state and installs lambdas that read the fixture's members
 * when called. A test can therefore steer the renderer by changing a member midway, and read back
 * what it did from the recorded events, keys and null back end calls. Tear-down clears the state
 * before it puts the saved globals back, so the doubles are still installed while the renderer
 * lets go of its objects.
 */
#pragma once
// A fresh renderer state on the null back end (or, for a few tests, on the
// installed Vulkan driver with validation), a game window that exists, the
// renderer active, and doubles for the neighbours it calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/render/null.h"
#include "support/guest_bench.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/entry_points/entry_points.h"

namespace tb::test {

class NativeFixture : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    saved_host_ = native::Host();
    saved_translation_ = native::Translation();
    saved_msaa_ = native::cfg::msaa;
    saved_profile_ = native::cfg::profile_frame;
    saved_stage_textures_ = native::cfg::stage_textures;
    native::State().Reset();
    auto& h = native::Host();
    h.renderer_active = [this] { return active_; };
    // The fixture's own address stands in for a window, so the result is good only for a null
    // check and must not be dereferenced.
    h.game_window = [this] { return window_exists_ ? reinterpret_cast<rex::ui::Window*>(this) : nullptr; };
    // Null by default, which makes frames headless; a test that expects presents sets a non-null
    // value before the device is made.
    h.sdl_window = [this] { return native_window_; };
    h.presenter = [] { return nullptr; };
    h.render_scale = [this] { return render_scale_; };
    h.save_settings = [this] { events_.push_back("save"); };
    h.restart_self = [this](std::vector<std::string> args) {
      std::string text = "restart";
      for (auto& a : args) text += " " + a;
      events_.push_back(text);
    };
    h.fix_texture = {};
    // The back end is chosen when this is called, so UseVulkan() has to come before the device is
    // created.
    h.create_vulkan = [this]() -> std::unique_ptr<rex::render::RenderInterface> {
      if (use_vulkan_) return rex::render::CreateVulkanInterface(vulkan_options());
      return rex::render::CreateNullInterface(recorder_, null_options_);
    };
    auto& t = native::Translation();
    t.pool_submit = [this](uint64_t key, std::vector<uint8_t> blob) {
      submitted_.push_back(key);
      if (on_submit_) on_submit_(key, blob);
    };
    // Reports failure unless a test sets translation_succeeds_; the key is recorded either way.
    t.pool_wait_for = [this](uint64_t key) {
      waited_.push_back(key);
      return translation_succeeds_;
    };
    t.cache_folder = [this] { return cache_folder_; };
    t.output_extension = [] { return std::string("final.spv"); };
    t.set_spirv_output = [](bool) {};
    t.translate_enabled = [this] { return translate_; };
  }
  void TearDown() override {
    native::State().Reset();
    native::Host() = saved_host_;
    native::Translation() = saved_translation_;
    native::cfg::msaa = saved_msaa_;
    native::cfg::profile_frame = saved_profile_;
    native::cfg::stage_textures = saved_stage_textures_;
    native::testing::SetOriginal({});
    native::SetNativeDraw({});
    if (validation_) {
      validation_->Reset();
      validation_->ExpectNoMessages();
    }
    GuestBench::TearDown();
  }
  rex::render::VulkanOptions vulkan_options() {
    rex::render::VulkanOptions o;
    o.validation = true;
    o.surfaces = false;
    o.on_validation_message = [this](const std::string& m) { vulkan_messages_.push_back(m); };
    return o;
  }
  // Uses the installed Vulkan driver; false (skip) when there is none.
  bool UseVulkan() {
    // Stays set even when the probe fails, so a test that gets false has to skip. The probe's
    // interface and device are dropped on return.
    use_vulkan_ = true;
    auto probe = rex::render::CreateVulkanInterface(vulkan_options());
    return probe && probe->CreateDevice("");
  }
  // Tear-down does not check this list, so a test calls this itself, after resetting the state if
  // messages from destruction should count.
  void ExpectNoVulkanMessages() {
    for (auto& m : vulkan_messages_) ADD_FAILURE() << "Vulkan validation: " << m;
    vulkan_messages_.clear();
  }
  native::NativeRendererState& state() { return native::State(); }

  bool active_ = true;
  bool window_exists_ = true;
  bool use_vulkan_ = false;
  void* native_window_ = nullptr;
  double render_scale_ = 1.0;
  bool translate_ = true;
  bool translation_succeeds_ = false;
  std::filesystem::path cache_folder_;
  std::function<void(uint64_t, const std::vector<uint8_t>&)> on_submit_;
  std::vector<std::string> events_;
  std::vector<uint64_t> submitted_, waited_;
  std::vector<std::string> vulkan_messages_;
  rex::render::NullRecorder recorder_;
  rex::render::NullOptions null_options_;
  std::unique_ptr<VulkanValidation> validation_;

 private:
  native::NativeHost saved_host_;
  native::ShaderTranslation saved_translation_;
  int32_t saved_msaa_ = 4, saved_profile_ = 0;
  bool saved_stage_textures_ = true;
};

}  // namespace tb::test
