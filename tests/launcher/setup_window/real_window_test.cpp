// The launcher's real setup window on a virtual X display: screenshot of the
// screen, checked to be the painted window; a second launcher for the same
// folder brings it forward and ends with 0. Skipped only without Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "launcher/setup_window/setup_fixture.h"
#include "ui/painter.h"

extern char** environ;

namespace tb::launcher::test {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const fs::path candidate = fs::path(list.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process of this test, ended (by its id) when the handle goes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  bool Start(const fs::path& program, std::vector<std::string> args, const std::vector<std::string>& env,
             const posix_spawn_file_actions_t* actions = nullptr) {
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    return posix_spawn(&pid_, program.c_str(), actions, nullptr, argv.data(), envp.data()) == 0;
  }
  // The exit code once the child ended within the time, else nothing.
  std::optional<int> Wait(int timeout_ms) {
    for (int waited = 0; pid_ > 0; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (waited >= timeout_ms) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Wait(5000)) {
      kill(pid_, SIGKILL);
      Wait(5000);
    }
  }

 private:
  pid_t pid_ = -1;
};

std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& o : overrides) {
      if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

bool near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance) return false;
  }
  return true;
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

// The bounds of everything that is not the black screen.
Box painted_bounds(const ui::Image& shot) {
  Box box;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if ((shot.Pixel(x, y) & 0xFFFFFF) == 0) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

int count_near(const ui::Image& shot, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) n += near(shot.Pixel(x, y), colour, 2);
  }
  return n;
}

// Starts Xvfb on a free display of 1280 x 1024 at 96 DPI; the display's
// name once it is ready, else empty.
std::string start_virtual_display(const fs::path& xvfb, Child& server) {
  // Xvfb picks a free display and writes its number once it is ready.
  int ready[2];
  if (pipe(ready) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  const bool started = server.Start(xvfb,
                                    {"-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24", "-dpi",
                                     "96", "-nolisten", "tcp"},
                                    environment_with({}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  // Until the number comes or the server ends (its end closes the pipe).
  std::string number;
  while (started && number.find('\n') == std::string::npos) {
    char buffer[16];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) return {};
  return ":" + number.substr(0, number.find('\n'));
}

TEST(RealSetupWindowTest, LauncherOpensThePaintedWindowAndASecondOneBringsItForward) {
  const std::optional<fs::path> xvfb = find_program("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  const std::optional<fs::path> import = find_program("import");
  ASSERT_TRUE(import) << "ImageMagick's import is needed for the screenshot";

  TempInstall install;
  const fs::path launcher = install.InstallBuiltLauncher();
  ASSERT_FALSE(launcher.empty()) << "build the launcher first";
  const fs::path run = install.base / "run";

  Child server;
  const std::string display = start_virtual_display(*xvfb, server);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  const std::vector<std::string> env = environment_with(
      {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + run.string(), "HOME=" + (install.base / "home").string()});
  Child first;
  ASSERT_TRUE(first.Start(launcher, {"--setup"}, env));

  // Screenshots until the window has painted (or the time is up).
  const fs::path shot_file = ArtifactFolder() / "real_window_xvfb.png";
  ui::Image shot(1, 1);
  bool painted = false;
  for (int attempt = 0; attempt < 60 && !painted; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(first.Running()) << "the launcher ended early";
    Child grab;
    ASSERT_TRUE(grab.Start(*import, {"-display", display, "-window", "root", shot_file.string()}, env));
    if (grab.Wait(15000) != 0) continue;
    shot = ui::Image::ReadPng(shot_file.string());
    painted = shot.valid() && count_near(shot, 0xF2EAD2) > 100000;
  }
  ASSERT_TRUE(painted) << "no painted window on the screen; see " << shot_file;
  EXPECT_EQ(shot.width(), 1280);
  EXPECT_EQ(shot.height(), 1024);

  // At 96 DPI on this screen the window is 861 x 817, centred.
  const Box box = painted_bounds(shot);
  EXPECT_EQ(box.w(), 861);
  EXPECT_EQ(box.h(), 817);
  EXPECT_EQ(box.x0, (1280 - 861) / 2);
  EXPECT_EQ(box.y0, (1024 - 817) / 2);
  auto at = [&](float x, float y) {
    return shot.Pixel(box.x0 + static_cast<int>(x * 1.18f), box.y0 + static_cast<int>(y * 1.18f));
  };
  EXPECT_TRUE(near(at(40, 60), 0xF2EAD2)) << std::hex << at(40, 60);    // paper
  EXPECT_TRUE(near(at(690, 76), 0xE8D6A0)) << std::hex << at(690, 76);  // current step tab
  EXPECT_TRUE(near(at(530, 616), 0xE4DAC0)) << std::hex << at(530, 616);  // PLAY, disabled
  EXPECT_EQ(shot.Pixel(box.x0, box.y0) & 0xFFFFFF, 0u) << "corners are cut round";

  // The first look, a message the window posts itself, reaches the window
  // through its event loop and searches beside the program.
  const std::string looked = "Detected 0 package(s)";
  for (int attempt = 0; attempt < 300 && install.ReadLog().find(looked) == std::string::npos; ++attempt) {
    ASSERT_TRUE(first.Running()) << "the launcher ended early";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(install.ReadLog().find(looked), std::string::npos) << install.ReadLog();

  // A second launcher for the same folder knocks and ends with 0; the first
  // window answers by coming forward, so the second has nothing to say.
  const fs::path second_err = install.base / "second_stderr.txt";
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addopen(&to_file, STDERR_FILENO, second_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child second;
  ASSERT_TRUE(second.Start(launcher, {"--setup"}, env, &to_file));
  posix_spawn_file_actions_destroy(&to_file);
  EXPECT_EQ(second.Wait(10000), std::optional<int>(0));
  EXPECT_TRUE(first.Running());
  std::ifstream second_in(second_err);
  const std::string second_said((std::istreambuf_iterator<char>(second_in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(second_said.find("already open"), std::string::npos) << second_said;

  first.Stop();
  const std::string log = install.ReadLog();
  EXPECT_NE(log.find("Setup opened"), std::string::npos) << log;
}

// What a program printed on its standard output; empty when it failed.
std::string output_of(const fs::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const fs::path& file) {
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addopen(&to_file, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child child;
  const bool started = child.Start(program, args, env, &to_file);
  posix_spawn_file_actions_destroy(&to_file);
  if (!started || child.Wait(15000) != 0) return {};
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Play with the shortcut ticked where another copy's shortcut is, and a game
// program that cannot be started: the question, the note and the failure
// come under the launcher's name, each its own text: in a box, or on
// standard error where the display has no box to show (this virtual one has
// no fonts for it).
TEST(RealSetupWindowTest, PlayAsksAndTellsUnderTheLaunchersName) {
  const std::optional<fs::path> xvfb = find_program("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  const std::optional<fs::path> xdotool = find_program("xdotool");
  const std::optional<fs::path> xwininfo = find_program("xwininfo");
  ASSERT_TRUE(xdotool && xwininfo) << "xdotool and xwininfo are needed to click and to read the windows";
  const std::optional<fs::path> import = find_program("import");
  ASSERT_TRUE(import) << "ImageMagick's import is needed for the screenshot";

  TempInstall install;
  const fs::path launcher = install.InstallBuiltLauncher();
  ASSERT_FALSE(launcher.empty()) << "build the launcher first";
  install.MarkInstalled();
  // There, but not a program anyone may run.
  ASSERT_EQ(::chmod(install.paths.gameExe.c_str(), 0644), 0);
  const fs::path desktop = install.base / "desktop";
  fs::create_directories(desktop);
  const fs::path shortcut = desktop / "Tamberlyn Q88.desktop";
  const std::string other_copy = "[Desktop Entry]\nType=Application\nName=Tamberlyn Q88\nExec=/elsewhere/launcher\n";
  std::ofstream(shortcut) << other_copy;
  Child server;
  const std::string display = start_virtual_display(*xvfb, server);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const std::vector<std::string> env = environment_with({"DISPLAY=" + display,
                                                         "XDG_RUNTIME_DIR=" + (install.base / "run").string(),
                                                         "HOME=" + (install.base / "home").string()});
  const fs::path err = install.base / "stderr.txt";
  posix_spawn_file_actions_t to_file;
  posix_spawn_file_actions_init(&to_file);
  posix_spawn_file_actions_addopen(&to_file, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child first;
  ASSERT_TRUE(first.Start(launcher, {"--setup", "--shortcut-folder", desktop.string()}, env, &to_file));
  posix_spawn_file_actions_destroy(&to_file);
  const fs::path listing = install.base / "windows.txt";
  auto windows = [&] { return output_of(*xwininfo, {"-root", "-tree"}, env, listing); };
  auto said = [&] {
    std::ifstream in(err);
    return "\n" + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Until the window is mapped on the screen (centred, 861 x 817 at 96 DPI).
  bool shown = false;
  for (int attempt = 0; attempt < 200 && !shown; ++attempt) {
    ASSERT_TRUE(first.Running()) << "the launcher ended early";
    shown = windows().find("\"Tamberlyn Q88 Setup\": (") != std::string::npos &&
            install.ReadLog().find("Setup opened") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(shown) << windows();
  auto click = [&](float x, float y) {
    Child clicker;
    ASSERT_TRUE(clicker.Start(*xdotool,
                              {"mousemove", std::to_string((1280 - 861) / 2 + static_cast<int>(x * 1.18f)),
                               std::to_string((1024 - 817) / 2 + static_cast<int>(y * 1.18f)), "click", "1"},
                              env));
    EXPECT_EQ(clicker.Wait(15000), std::optional<int>(0));
  };
  // The shortcut's row ticked: its box shows the red cross.
  const ui::RectF row = SetupItemRect(kItemShortcut);
  const fs::path shot_file = install.base / "shortcut_ticked.png";
  bool ticked = false;
  for (int attempt = 0; attempt < 10 && !ticked; ++attempt) {
    ASSERT_TRUE(first.Running()) << "the launcher ended early";
    click(row.x + row.w / 2, row.y + row.h / 2);
    for (int look = 0; look < 10 && !ticked; ++look) {
      Child grab;
      ASSERT_TRUE(grab.Start(*import, {"-display", display, "-window", "root", shot_file.string()}, env));
      if (grab.Wait(15000) != 0) continue;
      const ui::Image shot = ui::Image::ReadPng(shot_file.string());
      // The cross's middle in the box at 58, 477.
      ticked = shot.valid() && near(shot.Pixel((1280 - 861) / 2 + static_cast<int>(68.7f * 1.18f),
                                               (1024 - 817) / 2 + static_cast<int>(487.6f * 1.18f)),
                                    0xAC1C22, 40);
    }
  }
  ASSERT_TRUE(ticked) << "the shortcut's row did not take the click; see " << shot_file;
  const ui::RectF play = SetupItemRect(kItemPlay);
  // A point of PLAY whose mirror (x for y) is bare paper, the window's drag
  // area: a click there is PLAY's only when the drag area is asked about the
  // point itself.
  const int x = (1280 - 861) / 2 + static_cast<int>(600 * 1.18f);
  ASSERT_TRUE(play.x < 600 && 600 < play.x + play.w);
  const int y = (1024 - 817) / 2 + static_cast<int>((play.y + play.h / 2) * 1.18f);
  const std::string reason = "Tamberlyn Q88 could not be started (you may not run resources/runtime/Tamberlyn Q88).";
  const std::string box = "\"Tamberlyn Q88\": (";
  const std::string line = "\nTamberlyn Q88: " + reason + "\n";
  bool told = false;
  std::string seen;
  for (int attempt = 0; attempt < 100 && !told; ++attempt) {
    ASSERT_TRUE(first.Running()) << "the launcher ended early";
    if (attempt % 20 == 0) {
      Child click;
      ASSERT_TRUE(click.Start(*xdotool, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}, env));
      EXPECT_EQ(click.Wait(15000), std::optional<int>(0));
    }
    seen = windows();
    told = seen.find(box) != std::string::npos || said().find(line) != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(told) << seen << said();
  EXPECT_EQ(seen.find(reason), std::string::npos) << "the reason is the box's text, not its name";
  if (seen.find(box) == std::string::npos) {
    EXPECT_NE(said().find("\nTamberlyn Q88: There is already a Tamberlyn Q88 shortcut on your desktop that opens a "
                          "different copy:\n\n" + shortcut.string() + "\n\nReplace it with one for this folder?\n"),
              std::string::npos)
        << said();
    EXPECT_NE(said().find("\nTamberlyn Q88: A different Tamberlyn Q88 shortcut is already on your desktop, so it was "
                          "left as it is.\n"),
              std::string::npos)
        << said();
  }
  first.Stop();
  std::ifstream kept(shortcut);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), other_copy)
      << "no box to say yes, so the other copy's shortcut stays";
  EXPECT_NE(install.ReadLog().find("FAILED to start the game: " + reason), std::string::npos) << install.ReadLog();
}

// Without a display the launcher says so in its own words, and nothing of
// the window system's probing comes before them.
TEST(RealSetupWindowTest, WithoutADisplayTheLauncherSaysSoInItsOwnWords) {
  TempInstall install;
  const fs::path launcher = install.InstallBuiltLauncher();
  ASSERT_FALSE(launcher.empty()) << "build the launcher first";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "SDL_VIDEODRIVER")
      env.push_back(entry);
  }
  const fs::path err = install.base / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child run;
  ASSERT_TRUE(run.Start(launcher, {"--setup"}, env, &actions));
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(run.Wait(60000), std::optional<int>(1));
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "Tamberlyn Q88: the setup window could not be opened: no display is available. To import without a "
            "window, run with --unattended --package FILE.\n");
  EXPECT_NE(install.ReadLog().find("FAILED: the setup window could not be opened: no display is available"),
            std::string::npos)
      << install.ReadLog();
}

}  // namespace
}  // namespace tb::launcher::test
