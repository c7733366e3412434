// The update window's logic: its buttons with their enabled rules, hover and
// press states, the scale, closing and cancelling, Play, and the worker
// thread it starts. It knows no toolkit: an UpdateShell carries out what it
// asks of the window, so tests drive it with scripted events.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/paths.h"
#include "ui/painter.h"
#include "ui/window.h"
#include "update/update_worker.h"

namespace tb::launcher {

inline constexpr float kUpdateDesignWidth = 620;
inline constexpr float kUpdateDesignHeight = 400;

enum UpdateButton : int { kUpdateButtonNone = -1, kUpdateButtonSecondary = 0, kUpdateButtonPlay = 1 };

// The fill rectangle of a button in design units (also its hit area).
ui::RectF UpdateButtonRect(int button);

// Messages of the window.
enum UpdateMessageCode : int { kMsgUpdateRefresh = 1, kMsgUpdateBringForward = 2 };

// What the window logic asks of its window.
class UpdateShell {
 public:
  virtual ~UpdateShell() = default;
  virtual void Redraw() = 0;
  virtual void Destroy() = 0;  // close the window; the loop ends
  virtual void SetCursor(ui::Cursor cursor) = 0;
  virtual bool IsForeground() = 0;
  virtual void Flash() = 0;
  virtual void BringForward() = 0;
  virtual void Post(std::unique_ptr<ui::Message> message) = 0;  // from any thread
  virtual ui::DisplayInfo Display() = 0;
  virtual void Place(ui::Rect bounds, int corner_radius) = 0;
  virtual void ShowError(const std::string& text) = 0;
};

// The game start (RequestGameStart: it follows the window's close) and the
// import check the window calls; tests replace them.
struct UpdateServices {
  std::function<bool(const Paths&, const std::vector<std::string>&, std::string&)> start_game;
  std::function<bool(const Paths&)> import_complete;
};
UpdateServices DefaultUpdateServices();

class UpdateWindow {
 public:
  UpdateWindow(const Paths& paths, UpdateShell& shell, UpdateSettings settings,
               UpdateServices services = DefaultUpdateServices());
  ~UpdateWindow();
  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  // Starts the worker (once, after the window is shown).
  void Start();

  // Events of the window; positions in window pixels.
  void MouseMove(int x, int y);
  void MouseLeave();
  // False when the press is on no enabled button: the window is dragged.
  bool MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void KeyDown(ui::Key key);
  void CloseRequested();
  void Posted(const ui::Message& message);
  void DisplayChanged(float dpi);
  // The window is going away: cancel and wait for the worker.
  void Destroyed();

  void ApplyDpi(float dpi);
  bool IsButtonEnabled(int button) const;
  void PressButton(int button);
  int HitButton(float x, float y) const;  // design units, enabled buttons only
  std::string SecondaryLabel() const;

  UpdateStatus Status() const { return worker_.Status(); }
  bool cancel_requested() const { return worker_.cancel_requested(); }
  const Paths& paths() const { return paths_; }
  const std::string& version() const { return version_; }

  float scale = 1;
  ui::Rect bounds;
  int hoverButton = kUpdateButtonNone;
  int pressedButton = kUpdateButtonNone;

 private:
  const Paths& paths_;
  UpdateShell& shell_;
  UpdateServices services_;
  std::string version_;
  UpdateWorker worker_;
  std::thread thread_;
  mutable std::optional<bool> import_complete_;  // asked once the flow has ended
};

// The update window on the launcher's UI layer, until it closes. 0 when it
// ends in Installed or UpToDate, else 1.
int RunUpdateWindow(const Paths& paths);

}  // namespace tb::launcher
