/*
 * Prepares textures on one background thread, first in, first out. Queue hands over a shared job
 * under the mutex and starts the thread if needed; Main pops it, prepares it unlocked and
 * publishes it through its done flag. The mutex guards the queue and state flags.
 */
#include "tb_native_gpu/textures/texture_worker.h"

namespace tb::native_gpu {

std::shared_ptr<TextureJob> MakeTextureJob() { return std::make_shared<TextureJob>(); }

void PrepareTextureJob(TextureJob& job) {
  PrepareTexture(job.base, job.fetch, job.data_address, job.texture_object, job.conversion,
                 job.prepared);
}

TextureWorker& ProcessTextureWorker() {
  static TextureWorker* worker = new TextureWorker;
  return *worker;
}

TextureWorker::TextureWorker(PrepareFn prepare) : prepare_(std::move(prepare)) {}

TextureWorker::~TextureWorker() { Stop(); }

void TextureWorker::Stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Moved out so the join runs unlocked, since Main needs the mutex to drain the queue; started_
    // stays true meanwhile, so Queue starts no second thread.
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex_);
  // Jobs queued while it stopped still run: the next Queue restarts it.
  stopping_ = false;
  started_ = false;
  if (!queue_.empty()) {
    started_ = true;
    thread_ = std::thread([this] { Main(); });
  }
}

void TextureWorker::Queue(std::shared_ptr<TextureJob> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (!started_) {
      started_ = true;
      thread_ = std::thread([this] { Main(); });
    }
  }
  wake_.notify_one();
}

bool TextureWorker::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void TextureWorker::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void TextureWorker::Main() {
  for (;;) {
    std::shared_ptr<TextureJob> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      // A stop request ends the loop only once the queue is empty.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so WaitUntilIdle cannot take an emptied queue for
      // idle.
      running_ = true;
    }
    prepare_(*job);
    job->done.store(true, std::memory_order_release);
    // A job whose cache entry was flushed meanwhile is freed here.
    job.reset();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace tb::native_gpu
