#pragma once
// The texture worker: one thread that prepares textures in queue order once
// a frame has spent its inline texture budget. It only converts; uploads
// stay on the renderer's thread, which collects a job once it is done.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tb_native_gpu/textures/texture_convert.h"

namespace tb::native_gpu {

struct TextureJob {
  GuestTextureFetchConstant fetch;
  uint32_t data_address = 0;
  uint32_t texture_object = 0;
  const uint8_t* base = nullptr;  // guest memory
  ConversionContext conversion;   // the settings at the time of queueing
  PreparedTexture prepared;
  // Set by the worker with release order once `prepared` is final; the
  // renderer reads `prepared` only after seeing it with acquire order.
  std::atomic<bool> done{false};

  bool Done() const { return done.load(std::memory_order_acquire); }
};

std::shared_ptr<TextureJob> MakeTextureJob();

// Prepares the job's texture with its own settings.
void PrepareTextureJob(TextureJob& job);

class TextureWorker {
 public:
  using PrepareFn = std::function<void(TextureJob&)>;
  explicit TextureWorker(PrepareFn prepare = PrepareTextureJob);
  // The process's worker lives until the process ends; workers made by
  // tests stop and join here.
  ~TextureWorker();
  TextureWorker(const TextureWorker&) = delete;
  TextureWorker& operator=(const TextureWorker&) = delete;

  // Appends the job and wakes the worker, starting its thread on first use.
  void Queue(std::shared_ptr<TextureJob> job);
  bool started() const;
  // Returns once every queued job is done (for teardown and tests).
  void WaitUntilIdle();
  // Finishes the queued jobs and joins the thread; a later Queue starts it
  // again. The renderer's teardown calls it before guest memory goes.
  void Stop();

 private:
  void Main();

  PrepareFn prepare_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool running_ = false;
  std::deque<std::shared_ptr<TextureJob>> queue_;
  bool started_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The one worker of the process; the renderer's teardown stops it.
TextureWorker& ProcessTextureWorker();

}  // namespace tb::native_gpu
