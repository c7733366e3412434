/*
 * Passes finished frames from the renderer's device to the presenter's through shared images. Per
 * frame the renderer calls AcquireSharedImage, CopyToSharedImage and QueueOutputJob; the worker
 * thread then runs the job's wait, and present leads through the presenter into refresh, which
 * submits the output pass. jobs_mutex_ guards the queue and its counters, output_mutex_ the image
 * owners, the slots and the pass. No method here holds both at once, so jobs can be queued during
 * a refresh.
 */
#include "tb_native_gpu/output/vk_output.h"

#include <unistd.h>

#include "rex/logging.h"

namespace tb::native_vk {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

}  // namespace

std::string PresenterDeviceName(VulkanPresenter* presenter) {
  return presenter && presenter->device() ? presenter->device()->Description().name : std::string();
}

Output::Output(VulkanPresenter& presenter, uint32_t width, uint32_t height)
    : presenter_(presenter), device_(*presenter.device()), width_(width), height_(height) {}

std::unique_ptr<Output> Output::Setup(Device& renderer, VulkanPresenter* presenter, uint32_t width, uint32_t height,
                                      std::filesystem::path program_folder) {
  // The constructor dereferences the device, so these checks come first.
  if (!presenter || !presenter->device() || !presenter->queue() || !presenter->device()->CanShareTextures() ||
      !renderer.CanShareTextures()) {
    log()->warn("TBNATIVE Vulkan: the presenter's device cannot share images; using a swap chain of our own");
    return nullptr;
  }
  std::unique_ptr<Output> out(new Output(*presenter, width, height));
  TextureDesc d;
  d.width = width;
  d.height = height;
  d.format = Format::kB8G8R8A8Unorm;
  for (uint32_t i = 0; i < kSharedImages; ++i) {
    int fd = -1;
    uint64_t size = 0;
    out->presenter_images_[i] = out->device_.CreateExportedTexture(d, &fd, &size);
    if (out->presenter_images_[i]) out->renderer_images_[i] = renderer.ImportTexture(d, fd, size);
    // Also true after a failed export, which skips the import. The descriptor is closed on this
    // path alone; after a successful import it is left alone.
    if (!out->renderer_images_[i]) {
      if (fd >= 0) ::close(fd);
      log()->warn("TBNATIVE Vulkan: sharing frame images with the presenter failed; using a swap chain of our own");
      return nullptr;
    }
  }
  out->pass_ = native::OutputPass::Create(out->device_, std::move(program_folder));
  for (auto& slot : out->slots_) {
    slot.list = out->device_.CreateCommandList(presenter->queue());
    slot.fence = out->device_.CreateFence();
    // A slot that fails drops the pass, so the one check below covers slots and pass alike.
    if (!slot.list || !slot.fence) out->pass_.reset();
  }
  if (!out->pass_) {
    log()->warn("TBNATIVE Vulkan: the output pass could not be set up; using a swap chain of our own");
    return nullptr;
  }
  // Between hand-overs a picture rests in the general layout on both sides.
  auto& list = *out->slots_[0].list;
  list.Begin();
  for (auto& image : out->presenter_images_) list.Barrier(image.get(), TextureLayout::kGeneral);
  list.End();
  CommandList* lists[] = {&list};
  {
    std::lock_guard lock(presenter->queue_lock());
    presenter->queue()->Execute(lists, {}, {}, out->slots_[0].fence.get());
  }
  presenter->queue()->WaitForFence(out->slots_[0].fence.get());
  log()->info("TBNATIVE Vulkan frames go to the SDK presenter ({}x{})", width, height);
  return out;
}

Output::~Output() {
  {
    // The flag is set under the lock so that the worker cannot miss it between testing its
    // condition and going to sleep.
    std::lock_guard lock(jobs_mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  if (worker_.joinable()) worker_.join();
  // With the worker joined no slot can become pending; the wait keeps lists and images alive until
  // the presenter's queue is done with them.
  for (auto& slot : slots_)
    if (slot.pending) presenter_.queue()->WaitForFence(slot.fence.get());
}

uint32_t Output::AcquireSharedImage() {
  std::lock_guard lock(output_mutex_);
  uint32_t image = next_image_;
  next_image_ = (next_image_ + 1) % kSharedImages;
  // owner_ names the slot whose submission last read the image. A job still in the queue has set
  // no owner yet, so the caller has to wait for the image's earlier job first (WaitOutputJob).
  int32_t owner = owner_[image];
  if (owner >= 0 && slots_[size_t(owner)].pending) {
    presenter_.queue()->WaitForFence(slots_[size_t(owner)].fence.get());
    slots_[size_t(owner)].pending = false;
  }
  owner_[image] = -1;
  return image;
}

void Output::CopyToSharedImage(CommandList& list, const Texture& frame, uint32_t image) {
  const Texture* shared = renderer_images_[image % kSharedImages].get();
  // The first use has nothing to take over; later ones take it back from the presenter.
  bool& used = used_[image % kSharedImages];
  TextureBarrier in[] = {{&frame, TextureLayout::kCopySource},
                         {shared, TextureLayout::kCopyDest, used ? ExternalTransfer::kAcquire : ExternalTransfer::kNone}};
  list.Barriers(in);
  used = true;
  list.CopyTexture(shared, &frame);
  // This release pairs with the acquire in refresh, and the release there with the acquire above.
  TextureBarrier out[] = {{shared, TextureLayout::kGeneral, ExternalTransfer::kRelease},
                          {&frame, TextureLayout::kShaderRead}};
  list.Barriers(out);
}

uint64_t Output::QueueOutputJob(OutputJob job) {
  uint64_t number;
  {
    std::lock_guard lock(jobs_mutex_);
    // Number and queue place are given under one lock, so numbers follow queue order and a single
    // finished count is enough for WaitOutputJob.
    jobs_.push_back(std::move(job));
    number = ++queued_count_;
    if (!worker_.joinable()) worker_ = std::thread([this] { worker(); });
  }
  queued_.notify_one();
  return number;
}

void Output::WaitOutputJob(uint64_t number) {
  std::unique_lock lock(jobs_mutex_);
  done_.wait(lock, [&] { return done_count_ >= number; });
}

uint64_t Output::jobs_done() const {
  std::lock_guard lock(jobs_mutex_);
  return done_count_;
}

void Output::worker() {
  for (;;) {
    OutputJob job;
    {
      std::unique_lock lock(jobs_mutex_);
      queued_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      // Queued jobs are finished before the worker stops: the renderer waits for them.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job.wait) job.wait();
    present(job);
    if (job.after) job.after();
    {
      std::lock_guard lock(jobs_mutex_);
      // Counted even when present did nothing, as for an image out of range, so a waiter is not
      // left hanging.
      ++done_count_;
    }
    done_.notify_all();
  }
}

bool Output::Backdrop(int index, uint32_t& width, uint32_t& height) {
  // The first use of a picture reads and decodes its file under this lock, which holds up a
  // refresh for that long.
  std::lock_guard lock(output_mutex_);
  return pass_->Backdrop(index, width, height);
}

void Output::present(const OutputJob& job) {
  if (job.image < 0 || job.image >= int32_t(kSharedImages)) return;
  std::lock_guard lock(output_mutex_);
  // The presenter runs the refresher before this returns.
  presenter_.RefreshGuestOutput(width_, height_, [&](RefreshContext& context) { return refresh(context, job); });
}

// Runs inside present with output_mutex_ held. Slots turn on their own, apart from image numbers,
// so owner_ records which slot read which image.
bool Output::refresh(RefreshContext& context, const OutputJob& job) {
  context.output_refreshed = true;
  if (!context.destination) return false;
  uint32_t s = next_slot_;
  next_slot_ = (next_slot_ + 1) % kSharedImages;
  Slot& slot = slots_[s];
  if (slot.pending) {
    presenter_.queue()->WaitForFence(slot.fence.get());
    slot.pending = false;
  }
  const Texture* shared = presenter_images_[size_t(job.image)].get();
  auto& list = *slot.list;
  list.Begin();
  list.Barriers(std::array{TextureBarrier{shared, TextureLayout::kShaderRead, ExternalTransfer::kAcquire}});
  std::array<uint16_t, 768> ramp{};
  // A ramp of another length counts as none.
  bool has_ramp = job.ramp.size() == ramp.size();
  if (has_ramp) std::copy(job.ramp.begin(), job.ramp.end(), ramp.begin());
  // The pass has three slots as well, so the fence wait above also frees its set and ramp buffer
  // for s.
  pass_->Record(list, s, *shared, *context.destination, job.constants, job.backdrop, has_ramp ? &ramp : nullptr,
                job.ramp_version);
  list.Barriers(std::array{TextureBarrier{shared, TextureLayout::kGeneral, ExternalTransfer::kRelease},
                           TextureBarrier{context.destination, TextureLayout::kShaderRead}});
  list.End();
  CommandList* lists[] = {&list};
  {
    std::lock_guard lock(presenter_.queue_lock());
    presenter_.queue()->Execute(lists, {}, {}, slot.fence.get());
  }
  slot.pending = true;
  owner_[size_t(job.image)] = int32_t(s);
  return true;
}

}  // namespace tb::native_vk
