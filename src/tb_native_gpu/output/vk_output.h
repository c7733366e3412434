#pragma once
// Frames handed to a presenter that owns a Vulkan device of its own: three
// frame pictures whose memory the presenter's device exports and the
// renderer's device imports. The renderer copies each finished frame into the
// next one; a worker thread then asks the presenter to refresh its output,
// and the refresh runs the output pass on the presenter's device into the
// presenter's picture. When any of this cannot be set up the renderer keeps a
// swap chain of its own.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/output/output_constants.h"
#include "tb_native_gpu/output/output_pass.h"

namespace tb::native_vk {

inline constexpr uint32_t kSharedImages = 3;

// One refresh of the presenter's output.
struct RefreshContext {
  const rex::render::Texture* destination = nullptr;  // a kR10G10B10A2Unorm storage texture of the presenter
  bool destination_shader_read = false;               // it is in the shader-read layout already
  bool output_refreshed = false;                      // set by the refresher
};

// A presenter with a Vulkan device of its own.
class VulkanPresenter {
 public:
  virtual ~VulkanPresenter() = default;
  virtual rex::render::Device* device() = 0;  // null without one
  virtual rex::render::CommandQueue* queue() = 0;
  virtual std::mutex& queue_lock() = 0;  // held for each submission to queue()
  // Runs `refresher` on the calling thread before it returns, then shows the output.
  virtual void RefreshGuestOutput(uint32_t width, uint32_t height,
                                  const std::function<bool(RefreshContext&)>& refresher) = 0;
  // When the guest's vertical blank happened (steady clock, nanoseconds);
  // called on the output worker after each hand-over.
  virtual void OnGuestVblank(int64_t steady_ns) = 0;
};

// The name of the presenter's device; empty without one. The renderer is
// made on that device where the adapter setting names none.
std::string PresenterDeviceName(VulkanPresenter* presenter);

struct OutputJob {
  int32_t image = -1;
  native::OutputConstants constants;
  int32_t backdrop = -1;
  std::vector<uint16_t> ramp;  // the game's 768 entries; empty while it never set one
  uint32_t ramp_version = 0;
  std::function<void()> wait;   // until the renderer's work on the frame is done
  std::function<void()> after;  // after the hand-over; may be empty
};

class Output {
 public:
  // Null, with a warning, when the presenter's device and the renderer's
  // cannot share pictures or the pass cannot be made there.
  static std::unique_ptr<Output> Setup(rex::render::Device& renderer, VulkanPresenter* presenter, uint32_t width,
                                       uint32_t height, std::filesystem::path program_folder);
  // Finishes the queued jobs, joins the worker and waits for the presenter's work.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The next picture (0, 1, 2, ...), once the presenter's last read of it is done.
  uint32_t AcquireSharedImage();
  // Records on the renderer's list the copy of a finished frame (the frame's
  // size, 8-bit BGRA) into picture `image`, which then goes to the presenter.
  void CopyToSharedImage(rex::render::CommandList& list, const rex::render::Texture& frame, uint32_t image);
  // Returns the job's number (the first is 1); the worker starts with the first.
  uint64_t QueueOutputJob(OutputJob job);
  void WaitOutputJob(uint64_t number);
  // The picture source of the output constants.
  bool Backdrop(int index, uint32_t& width, uint32_t& height);

  VulkanPresenter& presenter() const { return presenter_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint64_t jobs_done() const;

 private:
  Output(VulkanPresenter& presenter, uint32_t width, uint32_t height);
  void present(const OutputJob& job);
  bool refresh(RefreshContext& context, const OutputJob& job);
  void worker();

  struct Slot {
    std::unique_ptr<rex::render::CommandList> list;
    std::unique_ptr<rex::render::Fence> fence;
    bool pending = false;
  };

  VulkanPresenter& presenter_;
  rex::render::Device& device_;  // the presenter's
  uint32_t width_, height_;
  std::array<std::unique_ptr<rex::render::Texture>, kSharedImages> presenter_images_, renderer_images_;
  std::array<int32_t, kSharedImages> owner_{-1, -1, -1};
  std::array<bool, kSharedImages> used_{};  // by the renderer, which alone touches it
  uint32_t next_image_ = 0;
  std::array<Slot, kSharedImages> slots_;
  uint32_t next_slot_ = 0;
  std::unique_ptr<native::OutputPass> pass_;
  std::mutex output_mutex_;  // images, owners, slots and the pass

  mutable std::mutex jobs_mutex_;
  std::condition_variable queued_, done_;
  std::deque<OutputJob> jobs_;
  uint64_t queued_count_ = 0, done_count_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace tb::native_vk
