// The launcher's boxes go to a dialog where a display is, unless
// TB_NO_DIALOGS asks for the terminal.
#include "app/message_box.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "launcher/support/dialog_program.h"
#include "support/environment_override.h"

namespace tb::launcher {
namespace {

using tb::test::EnvironmentOverride;

// A stand-in dialog program on the path notes that it was asked.
TEST(MessageBox, TheTerminalIsUsedWhenDialogsAreSwitchedOffEvenWithADisplay) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "message_box_dialogs";
  std::filesystem::remove_all(folder);
  const auto asked = folder / "asked";
  const test::DialogProgram dialog(folder / "bin", "echo asked >> '" + asked.string() + "'\nexit 0\n");
  struct Case {
    const char* value;
    bool dialog;
  } cases[] = {{"1", false}, {"yes", false}, {"0", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::filesystem::remove(asked);
    EnvironmentOverride off("TB_NO_DIALOGS", std::string(c.value));
    EXPECT_TRUE(ShowMessageBox("Nothing to do.", BoxKind::Information, false));
    EXPECT_EQ(std::filesystem::exists(asked), c.dialog);
  }
  std::filesystem::remove_all(folder);
}

// Without a dialog an OK/Cancel box reads its answer from a terminal only:
// piped input, which no one typed in answer to the box, cancels it.
TEST(MessageBox, TheTerminalAnswerIsReadOnlyFromATerminal) {
  EnvironmentOverride off("TB_NO_DIALOGS", std::string("1"));
  struct Case {
    bool terminal;
    const char* typed;
    bool answer;
  } cases[] = {{false, "OK\n", false}, {true, "OK\n", true}, {true, "ok\n", true}, {true, "yes\n", false}};
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal " : "pipe ") + c.typed);
    int in = -1, writer = -1;
    if (c.terminal) {
      writer = ::posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::grantpt(writer), 0);
      ASSERT_EQ(::unlockpt(writer), 0);
      in = ::open(::ptsname(writer), O_RDWR | O_NOCTTY);
    } else {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      in = ends[0];
      writer = ends[1];
    }
    ASSERT_GE(in, 0);
    const size_t length = std::strlen(c.typed);
    ASSERT_EQ(::write(writer, c.typed, length), ssize_t(length));
    ASSERT_EQ(::dup2(in, STDIN_FILENO), STDIN_FILENO);
    std::cin.clear();
    std::clearerr(stdin);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Go on?", BoxKind::Warning, true), c.answer);
    // The question is asked only of someone who can type the answer.
    const std::string asked = c.terminal ? "Type OK to go on, anything else to cancel: " : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tamberlyn Q88: Go on?\n" + asked);
    ::dup2(saved, STDIN_FILENO);
    std::cin.clear();
    std::clearerr(stdin);
    ::close(in);
    ::close(writer);
  }
  ::close(saved);
}

// The dialog's answer is its exit code: 0 is OK; 1 (cancel) and 5 (its
// time ran out) are no; any other code is no answer, and the terminal asks
// instead (a box without a choice there is taken as read).
TEST(MessageBox, TheDialogsExitCodeIsItsAnswer) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "message_box_codes";
  std::filesystem::remove_all(folder);
  const test::DialogProgram dialog(folder / "bin", "exit 0\n");
  const struct {
    int code;
    bool answer;
  } cases[] = {{0, true}, {1, false}, {5, false}, {4, true}, {6, true}, {2, true}};
  for (const auto& c : cases) {
    dialog.Write("exit " + std::to_string(c.code) + "\n");
    EXPECT_EQ(ShowMessageBox("Nothing to do.", BoxKind::Information, false), c.answer) << c.code;
  }
  std::filesystem::remove_all(folder);
}

// The dialog asks with the box's kind and buttons, under the launcher's
// caption, and shows the text as it is (no markup).
TEST(MessageBox, TheDialogIsAskedForTheKindAndButtons) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "message_box_args";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "bin");
  const auto asked = folder / "asked";
  const test::DialogProgram dialog(folder / "bin",
                                   "for a in \"$@\"; do echo \"$a\"; done > '" + asked.string() + "'\nexit 0\n");
  const std::string tail = "--title=Tamberlyn Q88\n--no-markup\n--text=<b>A</b> & b\n";
  const struct {
    BoxKind kind;
    bool ok_cancel;
    const char* options;
  } cases[] = {
      {BoxKind::Error, false, "--error\n"},
      {BoxKind::Warning, false, "--warning\n"},
      {BoxKind::Information, false, "--info\n"},
      {BoxKind::Warning, true, "--question\n--ok-label=OK\n--cancel-label=Cancel\n--icon-name=dialog-warning\n"},
      {BoxKind::Error, true, "--question\n--ok-label=OK\n--cancel-label=Cancel\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove(asked);
    EXPECT_TRUE(ShowMessageBox("<b>A</b> & b", c.kind, c.ok_cancel));
    std::ifstream in(asked);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, std::string(c.options) + tail);
  }
  // The box for a text already on the terminal asks the same way.
  std::filesystem::remove(asked);
  ShowMessageBoxOnDisplay("<b>A</b> & b", BoxKind::Warning);
  std::ifstream in(asked);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "--warning\n" + tail);
  // No dialog program to start: the terminal has the text.
  {
    EnvironmentOverride none("PATH", (folder / "bin").string());
    std::filesystem::remove(dialog.path());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShowMessageBox("Nothing to do.", BoxKind::Information, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tamberlyn Q88: Nothing to do.\n");
  }
  std::filesystem::remove_all(folder);
}

// A dialog that dies of a signal gave no answer: the box falls back to the
// terminal (here a pipe, which cancels) and is not taken as OK.
TEST(MessageBox, ADialogKilledBySignalIsNoAnswer) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "message_box_killed";
  std::filesystem::remove_all(folder);
  const test::DialogProgram dialog(folder / "bin", "kill -9 $$\n");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "OK\n", 3), 3);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  EXPECT_FALSE(ShowMessageBox("Go on?", BoxKind::Warning, true));
  ::dup2(saved, STDIN_FILENO);
  std::cin.clear();
  std::clearerr(stdin);
  ::close(saved);
  ::close(ends[0]);
  ::close(ends[1]);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tb::launcher
