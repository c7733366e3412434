// The chooser runs as a child with an argument vector; its output is the answer.
#include "ui/dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <fstream>

#include "launcher/support/child_run.h"

namespace tb::launcher::ui {
namespace {

namespace fs = std::filesystem;

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tb-chooser-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A stand-in chooser that records its arguments, prints `answer` (and a
  // line end unless told not to) and exits.
  std::string MakeChooser(const std::string& answer, int exit_code, bool line_end = true) {
    const fs::path script = folder_ / "chooser";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder_ / "args").string()
                          << "'\nprintf '" << (line_end ? "%s\\n" : "%s") << "' '" << answer << "'\nexit " << exit_code
                          << "\n";
    ::chmod(script.c_str(), 0755);
    return script.string();
  }
  std::string Args() {
    std::ifstream in(folder_ / "args");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

TEST_F(ChooserTest, ArgumentsOfFileAndFolderRequests) {
  FileDialogRequest file;
  file.title = "Select your package";
  file.start_folder = "/games/copy";
  file.filter_name = "Xbox 360 package (any file)";
  file.filter_pattern = "*";
  EXPECT_EQ(ZenityDialogs::Arguments(file),
            (std::vector<std::string>{"--file-selection", "--title=Select your package", "--filename=/games/copy/",
                                      "--file-filter=Xbox 360 package (any file) | *"}));
  FileDialogRequest folder;
  folder.folders = true;
  folder.title = "Saves";
  EXPECT_EQ(ZenityDialogs::Arguments(folder),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=Saves"}));
}

TEST_F(ChooserTest, AnswerOnOkNothingOnCancelAndNoShellInBetween) {
  // Text that a shell would run stays one literal argument.
  FileDialogRequest request;
  request.title = "$(touch " + (folder_ / "pwned").string() + ") ; 'quoted' \"too\"";
  ZenityDialogs ok(MakeChooser("/games/my package.bin", 0));
  EXPECT_EQ(ok.Choose(request), std::optional<std::string>("/games/my package.bin"));
  EXPECT_EQ(Args(), "--file-selection\n--title=" + request.title + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));

  ZenityDialogs cancelled(MakeChooser("/ignored", 1));
  EXPECT_EQ(cancelled.Choose(request), std::nullopt);
  ZenityDialogs nothing_chosen(MakeChooser("", 0));  // OK with no name is no answer
  EXPECT_EQ(nothing_chosen.Choose(request), std::nullopt);
  ZenityDialogs failed(MakeChooser("/ignored", 2));
  EXPECT_EQ(failed.Choose(request), std::nullopt);
  // An answer of one byte, read in one piece, is an answer all the same.
  ZenityDialogs root(MakeChooser("/", 0, false));
  EXPECT_EQ(root.Choose(request), std::optional<std::string>("/"));

  // A chooser that cannot be started is no answer, and waits for no child of
  // the launcher's own: one that has ended is still there to be reaped.
  std::fflush(nullptr);
  const pid_t other = ::fork();
  if (other == 0) ::_exit(7);
  ASSERT_GT(other, 0);
  ZenityDialogs missing((folder_ / "no-such-chooser").string());
  EXPECT_EQ(missing.Choose(request), std::nullopt);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other) << "reaped by the chooser's wait";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// With no descriptor left for its pipe the chooser is not started at all.
TEST_F(ChooserTest, NoPipeNoChooser) {
  const fs::path ran = folder_ / "ran";
  const fs::path script = folder_ / "touching-chooser";
  std::ofstream(script) << "#!/bin/sh\ntouch '" << ran.string() << "'\nprintf '/games/package.bin\\n'\n";
  ::chmod(script.c_str(), 0755);
  const test::ChildRun run = test::RunInChild([&]() -> std::string {
    struct rlimit limit = {64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit";
    // Every descriptor but one taken (closed in the chooser, should it start).
    int last = -1;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) last = fd;
    if (last < 0) return "no descriptors";
    ::close(last);
    return ZenityDialogs(script.string()).Choose({}) ? "answered" : "no answer";
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "no answer");
  EXPECT_FALSE(fs::exists(ran)) << "the chooser ran";
}

// Without a session bus the chooser's settings back end prints warnings on
// the player's terminal; it runs with settings in memory instead.
TEST_F(ChooserTest, ChooserNeedsNoSessionBus) {
  std::string a = "PATH=/bin", b = "GSETTINGS_BACKEND=dconf", c = "GSETTINGS_BACKENDS=x", d = "HOME=/h";
  char* from[] = {a.data(), b.data(), c.data(), d.data(), nullptr};
  EXPECT_EQ(ZenityDialogs::Environment(from),
            (std::vector<std::string>{"PATH=/bin", "GSETTINGS_BACKENDS=x", "HOME=/h", "GSETTINGS_BACKEND=memory",
                                      "NO_AT_BRIDGE=1"}));

  const fs::path script = folder_ / "env-chooser";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s %s\\n' \"$GSETTINGS_BACKEND\" \"$NO_AT_BRIDGE\"\n";
  ::chmod(script.c_str(), 0755);
  ZenityDialogs chooser(script.string());
  EXPECT_EQ(chooser.Choose({}), std::optional<std::string>("memory 1"));
}

int open_descriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The chooser's pipe goes with its answer: asking again and again leaves no
// descriptor open, whether the chooser answered or was cancelled.
TEST_F(ChooserTest, ChoosingLeavesNoDescriptorOpen) {
  const int before = open_descriptors();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ZenityDialogs(MakeChooser("/games/package.bin", 0)).Choose({}));
    EXPECT_FALSE(ZenityDialogs(MakeChooser("", 1)).Choose({}));
    EXPECT_FALSE(ZenityDialogs((folder_ / "no-such-chooser").string()).Choose({}));
  }
  EXPECT_EQ(open_descriptors(), before);
}

// Each start of the chooser gives back what it took to set up: asking again
// and again takes no more memory.
TEST_F(ChooserTest, ChoosingTakesNoMoreMemoryEachTime) {
  const auto taken = [] {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const std::string chooser = MakeChooser("/games/package.bin", 0);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(ZenityDialogs(chooser).Choose({}));
  const size_t before = taken();
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(ZenityDialogs(chooser).Choose({}));
  // The spawn's list of descriptor moves is some 256 bytes; 200 of them kept
  // are far above this margin for the allocator's own slack.
  EXPECT_LT(taken(), before + 16384) << "memory left taken by each start";
}

// A launcher started with child signals ignored (a parent may hand that down)
// cannot learn the chooser's exit status; the path it printed is the answer.
TEST_F(ChooserTest, AnswerStandsWhenChildSignalsAreIgnored) {
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);
  ZenityDialogs ok(MakeChooser("/games/package.bin", 0));
  const std::optional<std::string> answer = ok.Choose({});
  sigaction(SIGCHLD, &before, nullptr);
  EXPECT_EQ(answer, std::optional<std::string>("/games/package.bin"));
}

TEST_F(ChooserTest, ScriptedChooserAnswersInOrder) {
  ScriptedDialogs dialogs;
  dialogs.answers = {std::string("/a"), std::nullopt};
  FileDialogRequest request;
  request.title = "t";
  EXPECT_EQ(dialogs.Choose(request), std::optional<std::string>("/a"));
  EXPECT_EQ(dialogs.Choose(request), std::nullopt);
  EXPECT_EQ(dialogs.Choose(request), std::nullopt);
  EXPECT_EQ(dialogs.requests.size(), 3u);
}

}  // namespace
}  // namespace tb::launcher::ui
