/*
 * Holds the state of the setup window and moves it between choosing a package, importing and
 * installed. Input events are hit-tested in design units and turned into actions; the first look,
 * a drop or Browse leads to StartImport. The import runs on a worker thread that shares the cancel
 * flag and reports only through posted messages, so the fields that are painted change on the
 * window's thread alone. Choices about extras and the saves folder stay in memory until Play
 * applies them and starts the game.
 */
#include "setup_window/setup_window.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import_state.h"
#include "import/progress.h"
#include "import/saves_folder.h"
#include "ui/window_loop.h"

namespace tb::launcher {
namespace {

constexpr const char* kCheck = "\xE2\x9C\x93";      // U+2713
constexpr const char* kDot = "\xC2\xB7";            // U+00B7
constexpr const char* kEllipsis = "\xE2\x80\xA6";   // U+2026

constexpr uint32_t kGreen = 0x3F6B2A;
constexpr uint32_t kGrey = 0x8A7A58;
constexpr uint32_t kRed = 0xAC1C22;
constexpr uint32_t kStampBrown = 0x6B5A38;

constexpr const char* kSelectTitle = "Select your Xbox 360 Tamberlyn Q88 package";
constexpr const char* kInstalledTitle = "Tamberlyn Q88 is installed in this folder";

// The right and bottom edges are excluded, so rectangles that touch never both claim a point and
// an empty rectangle contains nothing.
bool contains(const ui::RectF& r, float x, float y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

// The one source of item positions for hit-testing, in unscaled design units.
ui::RectF SetupItemRect(int item) {
  switch (item) {
    case kItemBrowse: return {516, 238, 150, 36};
    case kItemClose: return {412, 613, 96, 40};
    case kItemPlay: return {520, 608, 146, 50};
    case kItemFullscreen: return {54, 428, 612, 40};
    case kItemShortcut: return {54, 470, 612, 40};
    case kItemCompletion: return {54, 512, 612, 40};
    case kItemSavesRow: return {54, 554, 612, 40};
    case kItemChooseFolder: return {516, 559, 150, 32};
    default: break;
  }
  if (item >= kItemPackageRow && item < kItemPackageRow + kMaxCandidates) {
    // Rows are 28 high and 30 apart: the third candidate, index 2, starts at 242 + 60 = 302 and
    // ends at 330, leaving a gap of 2 before the next.
    return {54, 242.0f + 30.0f * static_cast<float>(item - kItemPackageRow), 448, 28};
  }
  // An unknown item gets an empty rectangle and so can never be hit.
  return {};
}

SetupWindow::SetupWindow(const Paths& paths_in, const LaunchOptions& options_in, SetupShell& shell,
                         SetupServices services)
    : paths(paths_in), options(options_in), shell_(shell), services_(std::move(services)) {}

SetupWindow::~SetupWindow() { Destroyed(); }

// Returns the enabled item under a point in design units. A disabled item counts as absent, so it
// neither shows the hand cursor nor takes a press.
int SetupWindow::HitTest(float x, float y) const {
  // Order matters: the folder button lies inside the saves row (x 516 to 666 within 54 to 666), so
  // it has to be tested first or the row would take its clicks.
  static constexpr int kOrder[] = {kItemBrowse,     kItemClose,     kItemPlay,         kItemFullscreen,
                                   kItemShortcut,   kItemCompletion, kItemChooseFolder, kItemSavesRow};
  const bool importing = screen == SetupScreen::Importing;
  for (int item : kOrder) {
    if (!contains(SetupItemRect(item), x, y)) continue;
    bool enabled = true;
    switch (item) {
      // After an import has succeeded in this window no further source is accepted; ChooseSource
      // applies the same rule to drops.
      case kItemBrowse: enabled = !importing && !importedNow; break;
      // Goes dead once a cancel is pending, until the worker has reported back.
      case kItemClose: enabled = !(importing && cancel.load()); break;
      case kItemPlay: enabled = screen == SetupScreen::Installed && installed; break;
      case kItemSavesRow:
      case kItemChooseFolder: enabled = !importing; break;
      default: break;
    }
    if (enabled) return item;
  }
  if (screen == SetupScreen::PickOne) {
    // Limited to the rows that SetupItemRect can place.
    const int count = std::min<int>(static_cast<int>(candidates.size()), kMaxCandidates);
    for (int i = 0; i < count; ++i) {
      if (contains(SetupItemRect(kItemPackageRow + i), x, y)) return kItemPackageRow + i;
    }
  }
  return kItemNone;
}

// Picks the scale, then sizes and places the window. A null suggestion centres it in the work
// area; otherwise the suggested top left corner is kept and its size ignored.
void SetupWindow::ApplyScale(float dpi, const ui::Rect* suggested) {
  const ui::DisplayInfo display = shell_.Display(suggested);
  const float w = static_cast<float>(display.work_area.w);
  const float h = static_cast<float>(display.work_area.h);
  // The smallest of three limits wins: 95% of the work area's width, 95% of its height, and the
  // dpi scale enlarged by 1.18. With 1920 x 1080 at 96 dpi and the 730 x 692 design these are
  // about 2.50, 1.48 and 1.18, so the scale is 1.18 and the window 861 x 817. The floor of 0.5
  // outranks the limits, so on a very small display the window may exceed the work area.
  scale = std::max(0.5f, std::min({0.95f * w / kDesignWidth, 0.95f * h / kDesignHeight, dpi / 96.0f * 1.18f}));
  ui::Rect r;
  r.w = static_cast<int>(kDesignWidth * scale + 0.5f);
  r.h = static_cast<int>(kDesignHeight * scale + 0.5f);
  if (suggested) {
    r.x = suggested->x;
    r.y = suggested->y;
  } else {
    r.x = display.work_area.x + (display.work_area.w - r.w) / 2;
    r.y = display.work_area.y + (display.work_area.h - r.h) / 2;
  }
  bounds = r;
  shell_.Place(r, static_cast<int>(12 * scale));
  shell_.Redraw();
}

// ---- events ----

void SetupWindow::MouseMove(int x, int y) {
  const int now = HitTest(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  shell_.SetCursor(now != kItemNone ? ui::Cursor::Hand : ui::Cursor::Arrow);
  // Repaints only when the hovered item changes, not on each movement.
  if (now != hot) {
    hot = now;
    shell_.Redraw();
  }
}

void SetupWindow::MouseLeave() {
  if (hot != kItemNone) {
    hot = kItemNone;
    shell_.Redraw();
  }
}

// Only remembers the item; the action waits for the release. False tells the caller that no item
// was pressed.
bool SetupWindow::MouseDown(int x, int y) {
  const int item = HitTest(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  if (item == kItemNone) return false;
  pressed = item;
  shell_.Redraw();
  return true;
}

void SetupWindow::MouseUp(int x, int y) {
  const int taken = pressed;
  // Cleared before Act, which may open a dialog, so the item is no longer held down while that
  // runs.
  pressed = kItemNone;
  // The release must hit the same item and the item must still be enabled. Sliding off before
  // releasing cancels the click.
  if (taken != kItemNone && HitTest(static_cast<float>(x) / scale, static_cast<float>(y) / scale) == taken) {
    Act(taken);
  }
  // Also shows the new state of the extras, whose cases in Act do not ask for a repaint.
  shell_.Redraw();
}

void SetupWindow::KeyDown(ui::Key key) {
  if (key == ui::Key::Enter) {
    if (screen == SetupScreen::Installed && installed) Play();
  } else if (key == ui::Key::Escape) {
    CloseRequested();
  }
}

// During an import the window cannot go at once: this asks the worker to stop, and ImportDone
// closes the window when the result arrives.
void SetupWindow::CloseRequested() {
  if (screen != SetupScreen::Importing) {
    shell_.Destroy();
    return;
  }
  closeWhenDone = true;
  cancel = true;
  shell_.Redraw();
}

void SetupWindow::Dropped(const std::vector<std::string>& dropped) {
  // Only the first dropped path is used.
  if (!dropped.empty()) ChooseSource(dropped.front());
}

// False leaves the event to the caller.
bool SetupWindow::Dispatch(ui::Event& event) {
  if (ui::DispatchInputEvent(*this, event)) return true;
  switch (event.type) {
    case ui::EventType::Drop:
      Dropped(event.paths);
      return true;
    case ui::EventType::Posted:
      Posted(std::move(event.message));
      return true;
    default:
      return false;
  }
}

// Uses the same hit test as the mouse, so the window can be dragged by whatever is not an enabled
// item, a disabled button included.
bool SetupWindow::IsDragArea(int x, int y) const {
  return HitTest(static_cast<float>(x) / scale, static_cast<float>(y) / scale) == kItemNone;
}

void SetupWindow::DisplayChanged(float dpi, const ui::Rect* suggested) { ApplyScale(dpi, suggested); }

void SetupWindow::Posted(std::unique_ptr<ui::Message> message) {
  if (!message) return;
  switch (message->code) {
    case kMsgFirstLook:
      FirstLook();
      break;
    case kMsgProgress:
      // The cast guards against a message whose code and type disagree; such a message is dropped.
      if (auto* p = dynamic_cast<ImportProgressMessage*>(message.get())) Progress(*p);
      break;
    case kMsgImportDone:
      if (auto* d = dynamic_cast<ImportDoneMessage*>(message.get())) ImportDone(d->result);
      break;
    case kMsgBringForward:
      shell_.BringForward();
      break;
    default:
      break;
  }
}

// Runs both from the window's closing and from the destructor; the second call finds nothing to
// join. The flag is set before the join, because the join would otherwise wait for the whole
// import.
void SetupWindow::Destroyed() {
  if (worker_.joinable()) {
    cancel = true;
    worker_.join();
  }
}

void SetupWindow::Act(int item) {
  switch (item) {
    case kItemBrowse:
      Browse();
      break;
    case kItemClose:
      // Here Close only cancels and the window stays open to show the outcome, whereas Escape goes
      // through CloseRequested and also closes it afterwards.
      if (screen == SetupScreen::Importing) {
        cancel = true;
        shell_.Redraw();
      } else {
        shell_.Destroy();
      }
      break;
    case kItemPlay:
      Play();
      break;
    // The three extras only flip here; Play hands them to ApplyExtras.
    case kItemFullscreen:
      extras.fullscreen = !extras.fullscreen;
      break;
    case kItemShortcut:
      extras.desktopShortcut = !extras.desktopShortcut;
      break;
    case kItemCompletion:
      extras.fullCompletion = !extras.fullCompletion;
      break;
    case kItemSavesRow:
      // The row works as a toggle: with a custom folder set it returns to the default, with none
      // it opens the picker.
      if (!chosenSaves.empty()) {
        chosenSaves.clear();
      } else {
        ChooseSavesFolder();
      }
      break;
    case kItemChooseFolder:
      ChooseSavesFolder();
      break;
    default:
      if (item >= kItemPackageRow && item - kItemPackageRow < static_cast<int>(candidates.size())) {
        // A copy is needed, since StartImport clears the candidates while it still uses its
        // argument.
        const Source chosen = candidates[static_cast<size_t>(item - kItemPackageRow)];
        StartImport(chosen);
      }
      break;
  }
}

void SetupWindow::Browse() {
  ui::FileDialogRequest request;
  request.title = "Select your Tamberlyn Q88 Xbox 360 package";
  request.filter_name = "Xbox 360 package (any file)";
  request.filter_pattern = "*";
  request.start_folder = paths.root.string();
  if (auto chosen = shell_.Choose(request)) ChooseSource(*chosen);
}

// ---- first look and sources ----

std::string SetupWindow::DropHint() const {
  // Without the identity there is no file name to name, and no package
  // would pass: the player is told so before choosing one.
  if (!Game().configured()) {
    return "This launcher was built without the game's identity and refuses every import.";
  }
  // At most the first eight characters of the prefix are shown; substr accepts a shorter one.
  return "Drop the package (the " + Game().packagePrefix.substr(0, 8) +
         "... file) or its folder onto this window, or browse for it.";
}

// Loads what the folder already holds, then settles the first screen. A package given in the
// options comes first, even over an existing install; an installed folder is shown as such without
// a search; otherwise one find is imported at once and several are offered for choice.
void SetupWindow::FirstLook() {
  std::string missing;
  installed = CheckImport(paths, missing);
  extras = installed ? ReadExtrasState(paths, options.shortcutFolder) : Extras{};
  // Keeps the starting state beside the editable one, so that Play can pass both to ApplyExtras.
  extrasApplied = extras;
  if (paths.customSaves) {
    // An empty chosenSaves stands for the default folder throughout, and recordedSaves remembers
    // the value last put into effect.
    chosenSaves = paths.saves.string();
  } else {
    chosenSaves.clear();
  }
  recordedSaves = chosenSaves;

  if (!options.package.empty()) {
    ChooseSource(options.package);
    return;
  }
  if (installed) {
    screen = SetupScreen::Installed;
    title = kInstalledTitle;
    subtitle = "Press Play, change your extras, or import your package again to repair the game data.";
    sourceLine = "resources/assets";
    sourceStrong = true;
    status = std::string(kCheck) + (paths.customSaves
                                        ? "  Game data imported. Saves and settings are in the folder shown below."
                                        : "  Game data imported. Saves and settings are in resources/userdata.");
    statusColour = kGreen;
    stamp.clear();
    shell_.Redraw();
    return;
  }
  title = kSelectTitle;
  subtitle = std::string("Looking beside Tamberlyn Q88") + kEllipsis;
  sourceLine = "No package selected";
  sourceStrong = false;
  shell_.Redraw();
  // The search below blocks this thread, so a mere Redraw would not show the "Looking" text until
  // it was over.
  shell_.PaintNow();

  std::vector<Source> found = FindPackages(paths.root);
  SetupLog("Detected " + std::to_string(found.size()) + " package(s) or previous install(s).");
  subtitle = DropHint();
  if (found.size() == 1) {
    StartImport(found.front());
    return;
  }
  if (found.empty()) {
    status = "No package was found beside Tamberlyn Q88 or in a \"Game Package\" folder.";
    statusColour = kGrey;
  } else {
    // Rows beyond the limit have no rectangle and could not be clicked.
    if (found.size() > kMaxCandidates) found.resize(kMaxCandidates);
    candidates = std::move(found);
    screen = SetupScreen::PickOne;
    title = "More than one was found. Choose the one to import:";
  }
  shell_.Redraw();
}

void SetupWindow::ChooseSource(const std::string& path) {
  // Drops and the package option reach this without a hit test, so the rule that disables Browse
  // is repeated here.
  if (screen == SetupScreen::Importing || importedNow) return;
  sourceLine = path;
  sourceStrong = true;
  stamp.clear();
  progressDetail.clear();
  resultDetail.clear();
  showProgress = false;
  // Classification runs on this thread; afterwards the cursor is restored to match the hovered
  // item.
  shell_.SetCursor(ui::Cursor::Wait);

  std::string error;
  std::vector<Source> found = ClassifySource(path, paths.resources, error);
  shell_.SetCursor(hot != kItemNone ? ui::Cursor::Hand : ui::Cursor::Arrow);
  if (found.empty()) {
    SetupLog("Rejected " + path + ": " + error);
    // A rejected source does not undo an install: the installed screen, and with it Play, stays
    // available.
    screen = installed ? SetupScreen::Installed : SetupScreen::SelectPackage;
    candidates.clear();
    status = error;
    statusColour = kRed;
    shell_.Redraw();
    return;
  }
  if (found.size() == 1) {
    StartImport(found.front());
    return;
  }
  if (found.size() > kMaxCandidates) found.resize(kMaxCandidates);
  candidates = std::move(found);
  screen = SetupScreen::PickOne;
  title = "That folder holds more than one. Choose the one to import:";
  shell_.Redraw();
}

// ---- the import worker ----

void SetupWindow::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void SetupWindow::StartImport(const Source& source) {
  // Assigning to a thread object that is still joinable would terminate the program.
  JoinWorker();
  screen = SetupScreen::Importing;
  candidates.clear();
  sourceLine = SourceLabel(source);
  sourceStrong = true;
  title = "Importing your game data";
  subtitle = "Your package is only read, never changed. Nothing is installed outside this folder.";
  status = std::string(kCheck) + "  Tamberlyn Q88  " + kDot + "  " +
           (source.kind == SourceKind::PreviousInstall ? "previous install" : "Xbox LIVE Arcade package") + "  " +
           kDot + "  " + FormatMegabytes(source.size);
  statusColour = kGreen;
  stamp = "PREPARING";
  stampColour = kStampBrown;
  progressDetail.clear();
  resultDetail.clear();
  percent = 0;
  showProgress = true;
  // Cleared before the new thread starts, or a leftover cancel could stop the import straight
  // away.
  cancel = false;
  shell_.Redraw();

  // A previous install is its own carry source. For a package, an earlier install is looked up
  // here, before the worker starts.
  const fs::path carry = source.kind == SourceKind::PreviousInstall ? source.path : FindPreviousInstall(paths.root);
  SetupShell* shell = &shell_;
  // Runs on the worker, so it captures only the shell and sends copies of the texts.
  auto progress = [shell](int p, const std::string& stage, const std::string& detail) {
    auto message = std::make_unique<ImportProgressMessage>();
    message->code = kMsgProgress;
    message->percent = p;
    message->stage = stage;
    message->detail = detail;
    shell->Post(std::move(message));
  };
  try {
    // Source, carry and the import function are captured by value, since they must outlive this
    // call. The paths and the cancel flag are reached through this, which is why the worker has to
    // be joined before the window is destroyed.
    worker_ = std::thread([this, shell, source, carry, progress, import = services_.import] {
      auto done = std::make_unique<ImportDoneMessage>();
      done->code = kMsgImportDone;
      try {
        done->result = import(paths, source, carry, cancel, progress);
      } catch (const std::exception& e) {
        done->result = ImportResult{};
        done->result.message = std::string("The import stopped unexpectedly: ") + e.what();
        SetupLog("FAILED: " + done->result.message);
      }
      shell->Post(std::move(done));
    });
  } catch (const std::system_error& e) {
    // No worker: the import never ran, so it ends here as a failure.
    SetupLog(std::string("FAILED: the import could not be started: ") + e.what());
    ImportResult result;
    result.message = "The import could not be started. Close other programs and try again.";
    // Called directly, as there is no worker to post the message; the join inside then does
    // nothing.
    ImportDone(result);
  }
}

void SetupWindow::Progress(const ImportProgressMessage& message) {
  // Drops progress that arrives when no import is showing, so it cannot overwrite the final stamp.
  if (screen != SetupScreen::Importing) return;
  // Keeps the bar in range: a reported 120 becomes 100 and -5 becomes 0.
  percent = std::clamp(message.percent, 0, 100);
  stamp = message.stage;
  progressDetail = message.detail;
  shell_.Redraw();
}

// The single end of an import, whether it succeeded, failed, was cancelled or never started.
void SetupWindow::ImportDone(const ImportResult& result) {
  // The worker posts its result as its last step, so this wait is short.
  JoinWorker();
  progressDetail.clear();
  if (result.ok) {
    screen = SetupScreen::Installed;
    installed = true;
    importedNow = true;
    title = "Tamberlyn Q88 is ready";
    subtitle = "Your package is no longer needed. Next time Tamberlyn Q88 starts the game straight away.";
    percent = 100;
    stamp = "READY FOR DUTY";
    stampColour = kGreen;
    resultDetail = result.note.empty() ? "Game data imported into resources/assets." : result.note;
    status = std::string(kCheck) + "  Imported and verified. Press Play when you are ready.";
    statusColour = kGreen;
    if (!shell_.IsForeground()) shell_.Flash();
  } else {
    // A failed or cancelled repair of an existing install returns to the installed screen, because
    // installed is left as it was.
    screen = installed ? SetupScreen::Installed : SetupScreen::SelectPackage;
    showProgress = false;
    stamp = result.cancelled ? "IMPORT CANCELLED" : "IMPORT DID NOT COMPLETE";
    stampColour = kRed;
    status = result.message;
    statusColour = result.cancelled ? kGrey : kRed;
    resultDetail =
        result.cancelled ? "" : "Your package was not changed. Details: resources/runtime/logs/setup.log";
    title = installed ? kInstalledTitle : kSelectTitle;
    subtitle = DropHint();
  }
  cancel = false;
  shell_.Redraw();
  // Last, once the state is settled. It applies to success as well: if the import finished despite
  // the cancel, the window still closes, with installed set.
  if (closeWhenDone) shell_.Destroy();
}

// ---- Play and the saves folder ----

void SetupWindow::Play() {
  if (!EqualsIgnoreCase(chosenSaves, recordedSaves)) {
    std::string message;
    const bool ok = SetSavesFolder(paths, chosenSaves, message);
    if (!message.empty()) shell_.ShowMessage(message, ok ? ui::MessageIcon::Information : ui::MessageIcon::Warning);
    if (!ok) return;
    // Recorded so that pressing Play again after a failed start does not set the same folder
    // twice.
    recordedSaves = chosenSaves;
  }
  SetupShell* shell = &shell_;
  const ReplacePrompt ask = [shell](const fs::path& shortcut) {
    return shell->AskYesNo("There is already a Tamberlyn Q88 shortcut on your desktop that opens a different copy:\n\n" +
                           shortcut.string() + "\n\nReplace it with one for this folder?");
  };
  const std::string extras_message = ApplyExtras(paths, extras, extrasApplied, options.shortcutFolder, ask);
  // From here on the applied state is the baseline, so another Play compares against it.
  extrasApplied = extras;
  if (!extras_message.empty()) shell_.ShowMessage(extras_message, ui::MessageIcon::Information);

  std::string error;
  if (services_.start_game(paths, options.passThrough, error)) {
    SetupLog("Play: game started.");
    // The window closes only when the game has started; on failure it stays, so the player can try
    // again.
    shell_.Destroy();
    return;
  }
  SetupLog("FAILED to start the game: " + error);
  shell_.ShowMessage(error, ui::MessageIcon::Error);
}

// Changes only the choice in memory. A dismissed dialog leaves it as it was.
void SetupWindow::ChooseSavesFolder() {
  ui::FileDialogRequest request;
  request.folders = true;
  request.title = "Choose a folder for your Tamberlyn Q88 saves and settings";
  request.ok_label = "Use this folder";
  request.start_folder = chosenSaves.empty() ? paths.root.string() : chosenSaves;
  if (auto picked = shell_.Choose(request)) {
    // Picking the default folder by hand is stored as empty, the same as never having chosen one,
    // so it is not treated as a custom folder.
    if (SamePath(*picked, paths.resources / "userdata")) {
      chosenSaves.clear();
    } else {
      chosenSaves = *picked;
    }
  }
  shell_.Redraw();
}

}  // namespace tb::launcher
