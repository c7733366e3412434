// A throw-away installation for the setup window's tests and a scripted
// shell that records what the window logic asks of its window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "setup_window/setup_window.h"
#include "ui/dialogs.h"

namespace tb::launcher::test {

namespace fs = std::filesystem;

// root/"Tamberlyn Q88" (the launcher), resources/runtime with a fake game
// program that writes its arguments to resources/runtime/started.txt, and
// the game identity set for the fixture's own default.xex.
class TempInstall {
 public:
  TempInstall();
  ~TempInstall();

  // A previous installation's data in root/<name>/assets; its default.xex
  // holds `xex` (the fixture's build unless told otherwise).
  fs::path AddPreviousInstall(const std::string& name, const std::string& xex = kXex);
  // Game data as a finished import leaves it.
  void MarkInstalled();
  std::string ReadLog() const;
  // The launcher the build made, copied in as root/"Tamberlyn Q88", with the
  // private runtime folder base/run and the home base/home a run of it is
  // given; empty when the launcher is not built.
  fs::path InstallBuiltLauncher();
  // The game start a Play asked for (it follows the window's close): its
  // arguments, one a line; false when none was asked for.
  static bool TakeGameStart(std::string& arguments);

  static constexpr const char* kXex = "fixture default.xex build 1";
  fs::path base;  // private folder of this test
  fs::path root;  // base/install
  Paths paths;
};

class ScriptedShell : public SetupShell {
 public:
  void Redraw() override { ++redraws; }
  void PaintNow() override {
    ++paints;
    if (on_paint_now) on_paint_now();
  }
  void Destroy() override { destroyed = true; }
  void SetCursor(ui::Cursor c) override {
    cursor = c;
    cursors.push_back(c);
  }
  bool IsForeground() override { return foreground; }
  void Flash() override { ++flashes; }
  void BringForward() override { ++raised; }
  void Post(std::unique_ptr<ui::Message> message) override;
  ui::DisplayInfo Display(const ui::Rect*) override { return display; }
  void Place(ui::Rect bounds, int corner_radius) override {
    placed = bounds;
    corner = corner_radius;
  }
  std::optional<std::string> Choose(const ui::FileDialogRequest& request) override { return dialogs.Choose(request); }
  void ShowMessage(const std::string& text, ui::MessageIcon icon) override { boxes.push_back({text, icon}); }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answer_yes;
  }

  // Hands posted messages to the window until an import has ended (or the
  // time is up); true when it ended.
  bool PumpUntilImportEnds(SetupWindow& window, int timeout_ms = 20000);
  // Hands over what is queued now.
  void PumpPending(SetupWindow& window);

  int redraws = 0;
  int paints = 0;
  std::function<void()> on_paint_now;  // what a test looks at as the window is painted at once
  bool destroyed = false;
  ui::Cursor cursor = ui::Cursor::Arrow;
  std::vector<ui::Cursor> cursors;  // every one set, in order
  bool foreground = true;
  int flashes = 0;
  int raised = 0;
  ui::DisplayInfo display{{0, 0, 1920, 1080}, 96};
  ui::Rect placed;
  int corner = 0;
  ui::ScriptedDialogs dialogs;
  struct Box {
    std::string text;
    ui::MessageIcon icon;
  };
  std::vector<Box> boxes;
  std::vector<std::string> questions;
  bool answer_yes = false;
  std::vector<int> progress_seen;
  std::vector<std::string> stages_seen;
  std::vector<std::string> details_seen;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<ui::Message>> queue_;
};

// Clicks an item: press and release at its centre, in window pixels.
void ClickItem(SetupWindow& window, int item);
void HoverItem(SetupWindow& window, int item);

// The folder where tests leave the PNGs a person can look at.
fs::path ArtifactFolder();

}  // namespace tb::launcher::test
