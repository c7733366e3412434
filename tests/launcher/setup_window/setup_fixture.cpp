/*
 * Lays out a private installation on disk and stands in for the window system around a
 * SetupWindow. Constructing a TempInstall writes the fake files first, then sets the process-wide
 * game identity and log folder from them. Messages posted by an import's worker enter a queue
 * guarded by a mutex, and a pump method hands them to the window on the thread that calls it. The
 * click and hover helpers turn an item's layout rectangle into window pixels and feed the window's
 * own mouse handlers.
 */
#include "launcher/setup_window/setup_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/setup_log.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import_state.h"
#include "import/progress.h"

namespace tb::launcher::test {
namespace {

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_game_data(const fs::path& assets, const std::string& xex) {
  for (const char* name : kRequiredGameFiles) write_file(assets / name, std::string("data of ") + name);
  write_file(assets / "default.xex", xex);
  write_file(assets / "files" / "extra" / "level1.bin", std::string(300000, 'L'));
}

}  // namespace

TempInstall::TempInstall() {
  // mkdtemp replaces the six X in place, so it needs a string it may write to.
  std::string pattern = (fs::temp_directory_path() / "tb-setupwin-XXXXXX").string();
  base = mkdtemp(pattern.data());
  root = base / "install";
  write_file(root / "Tamberlyn Q88", "launcher");
  const fs::path game = root / "resources" / "runtime" / "Tamberlyn Q88";
  // The arguments go to started.tmp, which is then renamed, so whoever sees started.txt sees the
  // whole list and not half of it.
  write_file(game,
             "#!/bin/sh\n"
             "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started.tmp\"\n"
             "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n");
  ::chmod(game.c_str(), 0755);
  paths = BuildPathsFor(root / "Tamberlyn Q88");

  write_file(base / "xex", kXex);
  GameIdentity identity;
  identity.titleId = 0x54510088;
  identity.packagePrefix = "54510088";
  // Taken from the file just written, so kXex counts as the right build and other text as a
  // different one.
  identity.expectedXexDigest = Sha256File(base / "xex");
  SetGameIdentity(identity);
  SetLogFolder(paths.logs);
}

fs::path TempInstall::InstallBuiltLauncher() {
  std::error_code ec;
  // Two folders up from the test program, then bin: /b/tests/t looks for /b/bin/Tamberlyn Q88.
  const fs::path built = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "Tamberlyn Q88";
  if (!fs::exists(built)) return {};
  const fs::path launcher = root / "Tamberlyn Q88";
  fs::copy_file(built, launcher, fs::copy_options::overwrite_existing);
  const fs::path run = base / "run";
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  fs::create_directories(base / "home");
  return launcher;
}

TempInstall::~TempInstall() {
  SetLogFolder({});
  // The request is held outside this object, so one left here could be taken by the next test.
  TakeGameStartRequest();
  std::error_code ec;
  fs::remove_all(base, ec);
}

fs::path TempInstall::AddPreviousInstall(const std::string& name, const std::string& xex) {
  const fs::path folder = root / name;
  write_game_data(folder / "assets", xex);
  return folder;
}

void TempInstall::MarkInstalled() {
  write_game_data(paths.assets, kXex);
  write_file(paths.assets / kImportMarker, "version = test\n");
}

std::string TempInstall::ReadLog() const { return read_file(paths.logs / "setup.log"); }

bool TempInstall::TakeGameStart(std::string& arguments) {
  const std::optional<std::vector<std::string>> request = TakeGameStartRequest();
  if (!request) return false;
  arguments.clear();
  for (const std::string& argument : *request) arguments += argument + "\n";
  return true;
}

void ScriptedShell::Post(std::unique_ptr<ui::Message> message) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(message));
  ready_.notify_all();
}

void ScriptedShell::PumpPending(SetupWindow& window) {
  for (;;) {
    std::unique_ptr<ui::Message> message;
    {
      // The lock ends before Posted is called: a handler that posts again would otherwise wait for
      // a mutex its own thread holds.
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    window.Posted(std::move(message));
  }
}

bool ScriptedShell::PumpUntilImportEnds(SetupWindow& window, int timeout_ms) {
  // One deadline for the whole loop, so a steady flow of progress messages does not extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::unique_ptr<ui::Message> message;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return false;
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    // Read before the move, which leaves message null.
    const int code = message->code;
    window.Posted(std::move(message));
    // Recorded after Posted, so the lists hold what the window shows and not the raw report.
    if (code == kMsgProgress) {
      progress_seen.push_back(window.percent);
      stages_seen.push_back(window.stamp);
      details_seen.push_back(window.progressDetail);
    }
    if (code == kMsgImportDone) return true;
  }
}

namespace {

void item_centre(const SetupWindow& window, int item, int& x, int& y) {
  const ui::RectF r = SetupItemRect(item);
  // Layout units times scale give pixels: an item from 516 to 666 has its centre at 591, which is
  // pixel 697 at scale 1.18.
  x = static_cast<int>((r.x + r.w / 2) * window.scale);
  y = static_cast<int>((r.y + r.h / 2) * window.scale);
}

}  // namespace

void ClickItem(SetupWindow& window, int item) {
  int x = 0;
  int y = 0;
  item_centre(window, item, x, y);
  window.MouseMove(x, y);
  window.MouseDown(x, y);
  window.MouseUp(x, y);
}

void HoverItem(SetupWindow& window, int item) {
  int x = 0;
  int y = 0;
  item_centre(window, item, x, y);
  window.MouseMove(x, y);
}

fs::path ArtifactFolder() {
  // Beside the test program, so the PNGs stay after the run.
  std::error_code ec;
  // If the link cannot be read, ec is set and the relative folder made here is replaced by one in
  // the temporary folder.
  fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path() / "setup_window_screens";
  if (ec) folder = fs::temp_directory_path() / "setup_window_screens";
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace tb::launcher::test
