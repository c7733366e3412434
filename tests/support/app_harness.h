#pragma once
// Pieces for tests that run the app's start-up steps in the test process:
// recorded message boxes, settings and the program's path set for one test,
// and a bounded pump of the UI thread's loop.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rex/message_box.h"

namespace rex::ui {
class SDLWindowedAppContext;
}

namespace tb::test {

// Boxes are recorded instead of shown while it lives.
class MessageBoxRecorder {
 public:
  struct Box {
    rex::SimpleMessageBoxType type;
    std::string text;
  };
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  std::vector<Box> boxes() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A setting's text for one test; the earlier text comes back after it.
class SettingOverride {
 public:
  SettingOverride(std::string name, std::string text);
  ~SettingOverride();
  SettingOverride(const SettingOverride&) = delete;
  SettingOverride& operator=(const SettingOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The program's path for one test: its folder decides the settings file,
// the saves folder and the log folder.
class ProgramPathOverride {
 public:
  explicit ProgramPathOverride(const std::filesystem::path& program);
  ~ProgramPathOverride();
  ProgramPathOverride(const ProgramPathOverride&) = delete;
  ProgramPathOverride& operator=(const ProgramPathOverride&) = delete;
};

// Runs the loop's events and queue until `done` holds or the time is up;
// true when it held.
bool PumpUntil(rex::ui::SDLWindowedAppContext& context, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a program (args[0]) without a shell, so no argument is read as a
// command, and waits for it: true when it exits with code 0.
bool RunProgram(std::vector<std::string> args);

}  // namespace tb::test
