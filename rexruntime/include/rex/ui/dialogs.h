/*
 * Builds the runtime's ImGui overlays on one base, which leaves their deletion to the app. The
 * drawer calls each dialog's OnDraw while it builds a frame, and the dialog reads its source
 * through what its constructor was given. The toast also takes events through Show, so it alone
 * holds a lock.
 */
#pragma once
// The runtime's own dialogs: developer overlays and the achievement toast.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "rex/ui/imgui_drawer.h"

namespace rex {
class LogCaptureSink;
class Runtime;
namespace system {
class AchievementManager;
struct AchievementEvent;
}  // namespace system
}  // namespace rex

namespace rex::ui {

struct FrameStatistics {
  double frame_time_ms = 0;
  double fps = 0;
  uint64_t frames = 0;
};
using FrameStatisticsProvider = std::function<FrameStatistics()>;

// Overlays are held by the app, which deletes them to close them.
class OverlayDialog : public ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  // With true here the drawer would delete the dialog after Close, and the app's own delete would
  // then free it twice.
  bool deleted_on_close() const override { return false; }
};

class DebugOverlayDialog : public OverlayDialog {
 public:
  DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatisticsProvider statistics);
  void OnDraw(ImGuiIO& io) override;

 private:
  FrameStatisticsProvider statistics_;
};

class ConsoleDialog : public OverlayDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);
  void OnDraw(ImGuiIO& io) override;

 private:
  // Shared ownership keeps the sink alive for as long as the console exists.
  std::shared_ptr<LogCaptureSink> sink_;
};

class SettingsDialog : public OverlayDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path);
  void OnDraw(ImGuiIO& io) override;

 private:
  std::filesystem::path config_path_;
  std::string filter_;
};

class AchievementsOverlayDialog : public OverlayDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate, Runtime* runtime,
                            system::AchievementManager* manager);
  void OnDraw(ImGuiIO& io) override;

 private:
  // Plain pointers: destroying the dialog leaves both objects alone.
  Runtime* runtime_;
  system::AchievementManager* manager_;
};

class AchievementToastDialog : public OverlayDialog {
 public:
  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate, Runtime* runtime);
  // Any thread: the next frames show the event for a few seconds.
  void Show(const system::AchievementEvent& event);
  void OnDraw(ImGuiIO& io) override;

 private:
  // Show may write the text and deadline while OnDraw reads them on the UI thread.
  std::mutex mutex_;
  std::string title_, description_;
  // A steady clock, so wall-clock changes cannot stretch or cut the display time.
  std::chrono::steady_clock::time_point until_{};
};

}  // namespace rex::ui
