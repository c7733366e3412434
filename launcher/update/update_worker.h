// The whole update flow, run on the update window's worker thread: wait for
// the game to close, ask the release service, download, check the digest
// and the signature, unpack, check the release and install it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/paths.h"
#include "update/release_check.h"
#include "update/signature.h"

namespace tb::launcher {

enum class UpdateStage : int32_t {
  Waiting = 0,
  Checking = 1,
  Downloading = 2,
  Verifying = 3,
  Unpacking = 4,
  Installing = 5,
  Installed = 6,
  UpToDate = 7,
  Failed = 8,
  Cancelled = 9,
};

// Installed, UpToDate, Failed and Cancelled: the worker has ended.
bool IsFinalStage(UpdateStage stage);

// What the window reads (a copy taken under the lock).
struct UpdateStatus {
  UpdateStage stage = UpdateStage::Waiting;
  std::string latest_version;
  std::string error_text;
  uint64_t downloaded = 0;
  uint64_t total = 0;
};

struct UpdateSettings {
  std::string version;                  // this copy's version
  std::optional<UpdatePublicKey> key;   // the release signing key
  std::function<bool()> game_running;   // empty: the game program of these paths
  int wait_rounds = 100;
  std::chrono::milliseconds wait_step{200};
};

// This copy's version and key, the real game-running test.
UpdateSettings DefaultUpdateSettings();

class UpdateWorker {
 public:
  // refresh is called (from the worker thread) after every change the window
  // should show; it only posts a message.
  UpdateWorker(const Paths& paths, UpdateSettings settings, std::function<void()> refresh);

  void Work();
  void SetStage(UpdateStage stage);
  void Fail(const std::string& message);

  UpdateStatus Status() const;
  void RequestCancel() { cancel_requested_.store(true); }
  bool cancel_requested() const { return cancel_requested_.load(); }

 private:
  bool ProgressCallback(uint64_t done, uint64_t total);
  void Refresh() const;

  const Paths& paths_;
  UpdateSettings settings_;
  std::function<void()> refresh_;
  mutable std::mutex lock_;
  UpdateStatus status_;
  std::atomic<bool> cancel_requested_{false};
  bool posted_progress_ = false;
  std::chrono::steady_clock::time_point last_post_{};
};

}  // namespace tb::launcher
