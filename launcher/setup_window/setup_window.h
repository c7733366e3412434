// The setup window's logic: screens, items and their hit tests, hot and
// pressed states, the import worker with its progress and done messages,
// the scale, the first look and Play. It knows no toolkit: a SetupShell
// carries out what it asks of the window, so tests drive it with scripted
// events and a scripted shell.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/launch_options.h"
#include "app/paths.h"
#include "import/game_start.h"
#include "import/import.h"
#include "import/settings_file.h"
#include "import/source.h"
#include "ui/dialogs.h"
#include "ui/painter.h"
#include "ui/window.h"

namespace tb::launcher {

enum class SetupScreen { SelectPackage = 0, PickOne = 1, Importing = 2, Installed = 3 };

// Hit-test items.
enum SetupItem : int {
  kItemNone = -1,
  kItemBrowse = 0,
  kItemClose = 1,
  kItemPlay = 2,
  kItemFullscreen = 3,
  kItemShortcut = 4,
  kItemCompletion = 5,
  kItemSavesRow = 6,
  kItemChooseFolder = 7,
  kItemPackageRow = 8,  // 8 + i for candidate i
};

inline constexpr int kMaxCandidates = 4;
inline constexpr float kDesignWidth = 730;
inline constexpr float kDesignHeight = 692;

// The item's rectangle in design units (the package rows are 8 + i).
ui::RectF SetupItemRect(int item);

// Messages of the window (posted to it, freed by it).
enum SetupMessageCode : int { kMsgFirstLook = 1, kMsgProgress = 2, kMsgImportDone = 3, kMsgBringForward = 4 };

struct ImportProgressMessage : ui::Message {
  int percent = 0;
  std::string stage;
  std::string detail;
};

struct ImportDoneMessage : ui::Message {
  ImportResult result;
};

// What the window logic asks of its window.
class SetupShell {
 public:
  virtual ~SetupShell() = default;
  virtual void Redraw() = 0;    // paint when the events are handled
  virtual void PaintNow() = 0;  // paint before returning
  virtual void Destroy() = 0;   // close the window; the loop ends
  virtual void SetCursor(ui::Cursor cursor) = 0;
  virtual bool IsForeground() = 0;
  virtual void Flash() = 0;
  // Restore when minimised and come to the front.
  virtual void BringForward() = 0;
  // From any thread.
  virtual void Post(std::unique_ptr<ui::Message> message) = 0;
  // Display of the window, or of `suggested` when given.
  virtual ui::DisplayInfo Display(const ui::Rect* suggested) = 0;
  // Moves and sizes without activating; corners cut round by the radius.
  virtual void Place(ui::Rect bounds, int corner_radius) = 0;
  virtual std::optional<std::string> Choose(const ui::FileDialogRequest& request) = 0;
  virtual void ShowMessage(const std::string& text, ui::MessageIcon icon) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
};

// The import and the game start the window calls (the start waits for the
// window to close: RequestGameStart); tests may replace them.
struct SetupServices {
  std::function<ImportResult(const Paths&, const Source&, const fs::path&, const std::atomic<bool>&,
                             const ImportProgressFn&)>
      import = Import;
  std::function<bool(const Paths&, const std::vector<std::string>&, std::string&)> start_game = RequestGameStart;
};

class SetupWindow {
 public:
  SetupWindow(const Paths& paths, const LaunchOptions& options, SetupShell& shell,
              SetupServices services = {});
  ~SetupWindow();
  SetupWindow(const SetupWindow&) = delete;
  SetupWindow& operator=(const SetupWindow&) = delete;

  // Events of the window. Positions are window pixels.
  void FirstLook();
  void MouseMove(int x, int y);
  void MouseLeave();
  // False when the press is outside every item: the window is dragged.
  bool MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void KeyDown(ui::Key key);
  void CloseRequested();
  void Dropped(const std::vector<std::string>& paths);
  void DisplayChanged(float dpi, const ui::Rect* suggested);
  void Posted(std::unique_ptr<ui::Message> message);
  // The pointer, key, close, drop and posted events; false for the others,
  // which the window itself handles.
  bool Dispatch(ui::Event& event);
  // Whether a press here drags the window: no item is under it.
  bool IsDragArea(int x, int y) const;
  // The window is going away: cancel and wait for a running import.
  void Destroyed();

  // Operations of the window.
  int HitTest(float x, float y) const;  // design units
  void ApplyScale(float dpi, const ui::Rect* suggested);
  void ChooseSource(const std::string& path);
  void StartImport(const Source& source);
  void Play();
  void ChooseSavesFolder();
  bool WorkerRunning() const { return worker_.joinable(); }

  // The state that painting reads.
  Paths paths;
  LaunchOptions options;
  float scale = 1;
  ui::Rect bounds;
  SetupScreen screen = SetupScreen::SelectPackage;
  bool installed = false;
  bool importedNow = false;
  bool closeWhenDone = false;
  std::vector<Source> candidates;
  std::string title, subtitle, sourceLine, status, stamp, progressDetail, resultDetail;
  uint32_t statusColour = 0x8A7A58;
  uint32_t stampColour = 0x6B5A38;
  bool sourceStrong = false;
  int percent = 0;
  bool showProgress = false;
  Extras extras;
  Extras extrasApplied;
  std::string chosenSaves;
  std::string recordedSaves;
  int hot = kItemNone;
  int pressed = kItemNone;
  std::atomic<bool> cancel{false};

 private:
  void Act(int item);
  void Browse();
  void Progress(const ImportProgressMessage& message);
  void ImportDone(const ImportResult& result);
  void JoinWorker();
  std::string DropHint() const;

  SetupShell& shell_;
  SetupServices services_;
  std::thread worker_;
};

// The shell of the real window, on the UI layer; runs until the window
// closes. Result 0 when the game data is installed at the end, else 1.
int RunSetupWindow(const Paths& paths, const LaunchOptions& options);

}  // namespace tb::launcher
