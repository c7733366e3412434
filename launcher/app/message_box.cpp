/*
 * Puts a notice or question to the player through a zenity child process. ShowMessageBox asks
 * has_display first, then zenity_box, whose result (1 accepted, 0 declined, -1 no usable answer)
 * decides whether the terminal takes over. ShowMessageBoxOnDisplay ignores that result, so a
 * dialog that fails to appear stays silent there. Both wait until the dialog closes.
 */
#include "app/message_box.h"

#include "ui/dialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace tb::launcher {

namespace {

constexpr const char* kCaption = "Tamberlyn Q88";

bool has_display() {
  // Tests and scripts ask for the terminal, where no dialog can wait for a click.
  const char* off = std::getenv("TB_NO_DIALOGS");
  // Unset, empty and "0" leave dialogs on; "1" or "no" turns them off.
  if (off && *off && std::strcmp(off, "0") != 0) return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// A dialog through zenity; -1 when it could not be shown.
int zenity_box(const std::string& text, BoxKind kind, bool ok_cancel) {
  std::vector<std::string> args = {"zenity"};
  if (ok_cancel) {
    args.push_back("--question");
    args.push_back("--ok-label=OK");
    args.push_back("--cancel-label=Cancel");
    if (kind == BoxKind::Warning) args.push_back("--icon-name=dialog-warning");
  } else {
    args.push_back(kind == BoxKind::Error     ? "--error"
                   : kind == BoxKind::Warning ? "--warning"
                                              : "--info");
  }
  args.push_back(std::string("--title=") + kCaption);
  // Messages carry paths and error texts; without this option zenity would parse a "&" or "<" in
  // them as markup.
  args.push_back("--no-markup");
  args.push_back("--text=" + text);
  std::vector<char*> argv;
  // The pointers borrow from args, so args must not change between here and the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ui::ZenityDialogs::Environment(environ);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  if (code == 0) return 1;
  // Cancel or a closed window gives 1, a timeout 5. Other codes, such as 127 from a failed exec,
  // become -1.
  if (code == 1 || code == 5) return 0;
  return -1;
}

}  // namespace

void ShowMessageBoxOnDisplay(const std::string& text, BoxKind kind) {
  if (has_display()) zenity_box(text, kind, false);
}

bool ShowMessageBox(const std::string& text, BoxKind kind, bool ok_cancel) {
  if (has_display()) {
    int answer = zenity_box(text, kind, ok_cancel);
    // A notice closed without OK returns false here and is not repeated on the terminal.
    if (answer >= 0) return answer == 1;
  }
  std::fprintf(stderr, "%s: %s\n", kCaption, text.c_str());
  if (!ok_cancel) return true;
  // With stdin piped or closed nobody can answer, so the question counts as cancelled and no input
  // is consumed.
  if (!::isatty(STDIN_FILENO)) return false;
  std::fprintf(stderr, "Type OK to go on, anything else to cancel: ");
  std::string reply;
  if (!std::getline(std::cin, reply)) return false;
  return reply == "OK" || reply == "ok";
}

}  // namespace tb::launcher
