/*
 * Runs a refresh at once on the calling thread, against a picture made in the constructor at one
 * fixed size. Tests read the picture and the refresh count straight from the public members, while
 * vblank stamps go through a lock so another thread may deliver them.
 */
#pragma once
// A presenter with a Vulkan device of its own, for tests: each refresh runs
// the renderer's refresher into one 10:10:10:2 picture that tests read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/output/vk_output.h"

namespace tb::test {

class TestPresenter final : public native_vk::VulkanPresenter {
 public:
  TestPresenter(rex::render::Device* device, uint32_t width, uint32_t height) : width_(width), height_(height), device_(device) {
    // With a null device, queue_ and destination stay null, so a later refresh hands the refresher
    // a null picture.
    if (!device_) return;
    queue_ = device_->CreateCommandQueue();
    rex::render::TextureDesc d;
    d.width = width;
    d.height = height;
    d.format = rex::render::Format::kR10G10B10A2Unorm;
    d.usage = rex::render::texture_usage::kStorage | rex::render::texture_usage::kSampled;
    destination = device_->CreateTexture(d);
  }
  rex::render::Device* device() override { return device_; }
  rex::render::CommandQueue* queue() override { return queue_.get(); }
  std::mutex& queue_lock() override { return lock_; }
  void RefreshGuestOutput(uint32_t width, uint32_t height,
                          const std::function<bool(native_vk::RefreshContext&)>& refresher) override {
    EXPECT_EQ(width, width_);
    EXPECT_EQ(height, height_);
    native_vk::RefreshContext context;
    context.destination = without_destination ? nullptr : destination.get();
    // The refresher's bool result is dropped: what counts is output_refreshed, which adds 1 when
    // set and 0 when not.
    refresher(context);
    refreshes += context.output_refreshed;
  }
  void OnGuestVblank(int64_t steady_ns) override {
    std::lock_guard lock(vblank_lock_);
    vblanks.push_back(steady_ns);
  }
  std::vector<int64_t> Vblanks() {
    // The copy is taken under the lock, so the caller can walk it while further stamps arrive.
    std::lock_guard lock(vblank_lock_);
    return vblanks;
  }
  std::unique_ptr<rex::render::Texture> destination;
  bool without_destination = false;  // a refresh with no picture to draw into
  int refreshes = 0;

 private:
  uint32_t width_, height_;
  // Borrowed: it has to outlive the presenter.
  rex::render::Device* device_;
  std::unique_ptr<rex::render::CommandQueue> queue_;
  std::mutex lock_, vblank_lock_;
  std::vector<int64_t> vblanks;
};

}  // namespace tb::test
