#include "app/launcher_main.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "app/message_box.h"
#include "app/setup_log.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import.h"
#include "import/import_state.h"
#include "import/saves_folder.h"
#include "import/settings_file.h"
#include "import/shortcut.h"
#include "import/source.h"
#include "import/update_leftovers.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/stop_signals.h"
#include "update/install.h"

namespace tb::launcher {

namespace {

constexpr size_t kMutexNameLimit = 250;

// The import's progress on the terminal, one line per report.
void print_progress(int percent, const std::string& stage, const std::string& detail) {
  std::fprintf(stdout, "%3d%%  %s%s%s\n", percent, stage.c_str(), detail.empty() ? "" : "  ", detail.c_str());
  std::fflush(stdout);
}

std::mutex g_wait_mutex;
std::chrono::milliseconds g_installation_wait{2000};

std::chrono::milliseconds installation_wait() {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  return g_installation_wait;
}

// The launcher's last act: its process becomes the game's. Returns only when
// the game could not be started.
int play_game(const Paths& paths, const std::vector<std::string>& args) {
  std::string error;
  bool busy = false;
  if (StartGame(paths, args, error, &busy)) return 0;
  SetLogFolder(paths.logs);
  SetupLog("FAILED to start the game: " + error);
  ShowMessageBox(error, BoxKind::Error, false);
  return busy ? kExitBusy : 1;
}

// settings_to_come: the carry-over could not copy the previous install's
// tb.toml; defaults in its place would keep it out for good.
int play_mode(const Paths& paths, const CommandLine& line, bool settings_to_come) {
  if (!platform::Exists(paths.settingsFile)) {
    SetLogFolder(paths.logs);
    CreateSavesFolder(paths, paths.saves);
    if (!settings_to_come) WriteDefaultSettings(paths);
  }
  FixMovedShortcut(paths, line.options.shortcutFolder);
  return play_game(paths, line.options.passThrough);
}

// A window's mode has ended: the game start its Play asked for, if any.
int after_window(const Paths& paths, int code) {
  if (std::optional<std::vector<std::string>> args = TakeGameStartRequest()) return play_game(paths, *args);
  return code;
}

// The terminal's line, and the box where a display can show one.
void say(const std::string& text, BoxKind kind, bool box) {
  std::fprintf(stderr, "Tamberlyn Q88: %s\n", text.c_str());
  if (box) ShowMessageBoxOnDisplay(text, kind);
}

void say_busy(const Paths& paths, bool box) { say(InstallationBusyText(paths), BoxKind::Information, box); }

void say_waiting(const Paths& paths) {
  const std::string text = "Waiting for " + InstallationHolderName(paths) + " in this folder to finish...";
  std::fprintf(stderr, "Tamberlyn Q88: %s\n", text.c_str());
  SetLogFolder(paths.logs);
  SetupLog(text);
}

// The update window, holding the installation's lock for its whole run.
int update_mode(const Paths& paths, const CommandLine& line, const WindowModes& modes) {
  int code = 1;
  {
    platform::NamedMutex installation;
    const auto status = LockAndRepair(paths, installation, InstallationWork::Update, {}, {});
    const int lock_error = errno;
    if (status == platform::NamedMutex::Status::AlreadyHeld) {
      // This session's open update window answers the knock by coming forward.
      const bool forward = modes.bringUpdateForward && modes.bringUpdateForward();
      say_busy(paths, !forward && !line.unattended);
      return kExitBusy;
    }
    SetLogFolder(paths.logs);
    if (status == platform::NamedMutex::Status::Failed) {
      const std::string text = LockFileProblem(kInstallationLockName, lock_error) + "; nothing was updated.";
      SetupLog("Update FAILED: " + text);
      std::fprintf(stderr, "Tamberlyn Q88: %s\n", text.c_str());
      return 1;
    }
    if (!modes.update) {
      std::fprintf(stderr, "Tamberlyn Q88: the update window is not built into this launcher yet.\n");
      return 1;
    }
    code = modes.update(paths);
  }
  return after_window(paths, code);
}

}  // namespace

std::string SetupMutexName(const fs::path& root) {
  std::string key = root.string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  for (char& c : key) {
    if (c == ':' || c == '/' || c == '\\') {
      c = '_';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string name = "TamberlynQ88Setup-" + key;
  if (name.size() > kMutexNameLimit) name.resize(kMutexNameLimit);
  return name;
}

void SetInstallationWait(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  g_installation_wait = wait;
}

int RunUnattendedImport(Paths& paths, const CommandLine& line) {
  SetupLog("Unattended setup");
  if (!Game().configured()) {
    SetupLog(std::string("Unattended: ") + kNoIdentityText);
    std::fprintf(stderr, "Tamberlyn Q88: %s\n", kNoIdentityText);
    return kExitNoIdentity;
  }
  // From here a stop signal cancels the import instead of killing it
  // halfway, which would leave the staging folder or a half-done swap.
  platform::StopSignals stop;
  std::vector<Source> candidates;
  std::string error;
  if (!line.options.package.empty()) {
    candidates = ClassifySource(line.options.package, paths.resources, error);
  } else {
    candidates = FindPackages(paths.root);
    error = "no package found";
  }
  if (candidates.empty()) {
    SetupLog("Unattended: " + error);
    std::fprintf(stderr, "Tamberlyn Q88: %s\n", error.c_str());
    return 3;
  }
  if (candidates.size() > 1) {
    std::string text = std::to_string(candidates.size()) + " candidates, pass --package";
    SetupLog("Unattended: " + text);
    std::fprintf(stderr, "Tamberlyn Q88: %s\n", text.c_str());
    for (const auto& c : candidates) std::fprintf(stderr, "  %s\n", SourceLabel(c).c_str());
    return 2;
  }
  const Source& source = candidates.front();
  fs::path carry = source.kind == SourceKind::PreviousInstall ? source.path : FindPreviousInstall(paths.root);
  ImportResult result = Import(paths, source, carry, stop.flag(), print_progress);
  if (stop.signal() != 0) SetupLog("Unattended: stopped by signal " + std::to_string(stop.signal()));
  if (!result.ok) {
    std::fprintf(stderr, "Tamberlyn Q88: %s\n", result.message.c_str());
    return result.busy ? kExitBusy : 1;
  }
  if (stop.signal() != 0) {
    // The signal came after the last cancel point: the new game data is in
    // place, and the steps after the import are left out as asked.
    const char* text = "Stopped after the game data was put in place; the other options were not applied.";
    SetupLog(std::string("Unattended: ") + text);
    std::fprintf(stderr, "Tamberlyn Q88: %s\n", text);
    return 1;
  }
  if (!result.note.empty()) std::fprintf(result.incomplete ? stderr : stdout, "%s\n", result.note.c_str());
  if (!line.savesFolderRequest.empty()) {
    std::string message;
    bool ok = SetSavesFolder(paths, line.savesFolderRequest, message);
    SetupLog("Unattended: " + message);
    std::fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    if (!ok) return 1;
  }
  Extras wanted;
  wanted.fullscreen = line.extrasText.find("fullscreen") != std::string::npos;
  wanted.desktopShortcut = line.extrasText.find("shortcut") != std::string::npos;
  wanted.fullCompletion = line.extrasText.find("complete") != std::string::npos;
  std::string not_written;
  std::string message = ApplyExtras(paths, wanted, Extras{}, line.options.shortcutFolder, nullptr, &not_written);
  if (!message.empty()) {
    SetupLog("Unattended: " + message);
    if (not_written.empty())
      std::fprintf(stdout, "%s\n", message.c_str());
    else
      std::fprintf(stderr, "Tamberlyn Q88: %s\n", message.c_str());
  }
  // The game data is in place, but what was asked for is not all done.
  return not_written.empty() && !result.incomplete ? 0 : 1;
}

int LauncherMain(const Paths& start_paths, const std::vector<std::string>& args, const WindowModes& modes) {
  CommandLine line = ParseCommandLine(args);
  if (line.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (!line.unknownOption.empty()) {
    std::fprintf(stderr, "Tamberlyn Q88: unknown option %s\n\n%s", line.unknownOption.c_str(), UsageText());
    return kExitWrongOption;
  }
  Paths paths = start_paths;
  if (line.updateRequested) return update_mode(paths, line, modes);
  RepairState repair;
  bool settings_to_come = false;
  {
    // Every start settles what a cut-off update left before anything reads
    // the installation; another launcher's hold (a repair, an import, an
    // update) is waited out for a while, then reported.
    platform::NamedMutex installation;
    const auto status = LockAndRepair(paths, installation, InstallationWork::Repair, installation_wait(),
                                      [&paths] { say_waiting(paths); }, &repair);
    if (status == platform::NamedMutex::Status::AlreadyHeld) {
      say_busy(paths, !line.unattended);
      return kExitBusy;
    }
    // An import cut off in its swap is put back under the lock too, never
    // under another's import or a running game.
    std::string missing;
    if (!repair.gameRunning && !CheckImport(paths, missing)) RestoreInterruptedImport(paths);
    // A carry-over of saves that was cut off (or left files out) is
    // finished before the game reads the saves folder; an import does it
    // itself.
    if (!repair.gameRunning && line.options.package.empty() && (!paths.customSaves || platform::IsFolder(paths.saves)) &&
        CheckImport(paths, missing)) {
      if (std::optional<CarryOver> carried = FinishCarryOver(paths)) {
        settings_to_come = carried->settingsLeft;
        if (!carried->message.empty())
          say(carried->message, carried->whole ? BoxKind::Information : BoxKind::Warning,
              !carried->whole && !line.unattended);
      }
    }
  }

  std::string missing;
  bool complete = CheckImport(paths, missing);

  if (complete && !line.setupRequested && line.options.package.empty() && paths.customSaves &&
      !platform::Exists(paths.saves)) {
    SetLogFolder(paths.logs);
    SetupLog("The saves folder is missing: " + paths.saves.string());
    std::string text = "Tamberlyn Q88 can't find your saves and settings folder:\n\n" + paths.saves.string() +
                       "\n\nConnect the drive it is on and try again, or press OK to open setup and choose "
                       "another folder.";
    if (!ShowMessageBox(text, BoxKind::Warning, true)) return 1;
    line.setupRequested = true;
  }

  if (complete && !line.setupRequested && line.options.package.empty()) {
    // The game does not start on a mix of two releases' files.
    if (!repair.whole) {
      SetLogFolder(paths.logs);
      SetupLog("FAILED to start the game: " + repair.problem);
      say("Tamberlyn Q88 cannot start. " + repair.problem, BoxKind::Error, !line.unattended);
      return repair.gameRunning ? kExitBusy : 1;
    }
    return play_mode(paths, line, settings_to_come);
  }

  int code = 1;
  {
    platform::NamedMutex mutex;
    if (mutex.Create(SetupMutexName(paths.root)) == platform::NamedMutex::Status::AlreadyHeld) {
      // An unattended import that imported nothing must not look like one
      // that finished.
      if (line.unattended) {
        std::fprintf(stderr, "Tamberlyn Q88: setup is already open for this folder; nothing was imported.\n");
        return kExitBusy;
      }
      if (!modes.bringSetupForward || !modes.bringSetupForward(paths)) {
        std::fprintf(stderr, "Tamberlyn Q88: setup is already open for this folder.\n");
      }
      return 0;
    }
    SetLogFolder(paths.logs);
    line.options.importComplete = complete;
    line.options.setupReason = complete ? "--setup" : "missing " + missing;
    if (line.unattended) return RunUnattendedImport(paths, line);
    if (!modes.setup) {
      std::fprintf(stderr,
                   "Tamberlyn Q88: the setup window is not built into this launcher yet; "
                   "run it with --unattended --package FILE to import.\n");
      return 1;
    }
    code = modes.setup(paths, line.options);
  }
  return after_window(paths, code);
}

}  // namespace tb::launcher
