// File and folder choosers behind a small interface: the real one asks the
// desktop's chooser program, the scripted one answers from a list so window
// logic can be driven by tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tb::launcher::ui {

struct FileDialogRequest {
  std::string title;
  std::string start_folder;  // empty: the chooser's own choice
  bool folders = false;      // pick a folder instead of a file
  std::string filter_name;   // e.g. "Xbox 360 package (any file)"
  std::string filter_pattern = "*";
  std::string ok_label;      // empty: the chooser's own
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen path, or nothing when the player cancelled or no chooser runs.
  virtual std::optional<std::string> Choose(const FileDialogRequest& request) = 0;
};

// Runs the desktop's "zenity" chooser as a child process (argument vector,
// no shell) and reads the chosen path from its output.
class ZenityDialogs : public Dialogs {
 public:
  explicit ZenityDialogs(std::string program = "zenity") : program_(std::move(program)) {}
  std::optional<std::string> Choose(const FileDialogRequest& request) override;

  // The argument vector the chooser gets for `request` (without the program).
  static std::vector<std::string> Arguments(const FileDialogRequest& request);
  // The chooser's environment: this one, with settings kept in memory and no
  // accessibility bus, so a desktop without a session bus gets no warnings
  // on the player's terminal.
  static std::vector<std::string> Environment(char** from);

 private:
  std::string program_;
};

// Answers requests in order from `answers`; records what was asked.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<std::string> Choose(const FileDialogRequest& request) override;

  std::deque<std::optional<std::string>> answers;
  std::vector<FileDialogRequest> requests;
};

}  // namespace tb::launcher::ui
