// The setup window on the launcher's UI layer: an SDL window whose events go
// to the window logic and whose paints go through the off-screen painter.
#include <cstdio>
#include <memory>

#include "app/launcher_main.h"
#include "app/setup_log.h"
#include "setup_window/paint.h"
#include "setup_window/setup_mode.h"
#include "setup_window/setup_window.h"
#include "ui/dialogs.h"
#include "ui/painter.h"
#include "ui/window.h"
#include "ui/window_loop.h"

namespace tb::launcher {
namespace {

constexpr const char* kCaption = "Tamberlyn Q88";

class WindowShell : public SetupShell {
 public:
  // The window is held by reference, so it must outlive the shell. The logic is attached later
  // because SetupWindow needs a shell to be constructed.
  explicit WindowShell(ui::Window& window) : window_(window), poster_(window.MakePoster()) {}

  void Attach(SetupWindow* logic) { logic_ = logic; }
  bool closed() const { return closed_; }
  bool dirty() const { return dirty_; }

  // Requests only mark the window dirty, so several changes in one event cost a single paint.
  void Redraw() override { dirty_ = true; }
  void PaintNow() override {
    // Cleared before rendering, so that a Redraw raised during the paint still leads to another
    // one.
    dirty_ = false;
    if (!logic_) return;
    const ui::Image image = RenderSetupWindow(*logic_);
    window_.Present(image);
  }
  // Only raises a flag that the window loop reads through closed(). The logic can therefore call
  // this and still finish its own method, as ImportDone and Play do.
  void Destroy() override { closed_ = true; }
  void SetCursor(ui::Cursor cursor) override { window_.SetCursor(cursor); }
  bool IsForeground() override { return window_.HasFocus(); }
  void Flash() override { window_.Flash(); }
  void BringForward() override { window_.BringForward(); }
  // The import thread calls this too. It hands the message to the poster and touches no window
  // state.
  void Post(std::unique_ptr<ui::Message> message) override { poster_(std::move(message)); }
  // The suggested rectangle is ignored: the answer is the display the window is on.
  ui::DisplayInfo Display(const ui::Rect*) override { return window_.Display(); }
  void Place(ui::Rect bounds, int corner_radius) override {
    window_.SetBounds(bounds);
    window_.SetRoundedShape(corner_radius);
  }
  std::optional<std::string> Choose(const ui::FileDialogRequest& request) override {
    return dialogs_.Choose(request);
  }
  void ShowMessage(const std::string& text, ui::MessageIcon icon) override {
    ui::ShowMessageBox(&window_, kCaption, text, icon);
  }
  bool AskYesNo(const std::string& text) override { return ui::AskYesNo(&window_, kCaption, text); }

 private:
  ui::Window& window_;
  ui::Poster poster_;
  ui::ZenityDialogs dialogs_;
  SetupWindow* logic_ = nullptr;
  bool closed_ = false;
  bool dirty_ = true;
};

void dispatch(SetupWindow& logic, ui::Window& window, ui::Event& event) {
  if (logic.Dispatch(event)) return;
  // Refit to the new display where the player left the window; the window
  // loop repaints for an expose.
  if (event.type == ui::EventType::DisplayChanged) {
    // Passing the current bounds makes ApplyScale keep the top left corner and recompute the size;
    // a null rectangle would centre the window again.
    const ui::Rect here = window.Bounds();
    logic.DisplayChanged(window.Display().dpi, &here);
  }
}

}  // namespace

// Runs the window until it closes and returns the exit code: 0 when the folder holds an installed
// game at that point, 1 when it does not or the window could not be opened.
int RunSetupWindow(const Paths& paths, const LaunchOptions& options) {
  SetupLog(options.setupReason.empty() ? std::string("Setup opened")
                                       : "Setup opened (" + options.setupReason + ")");
  std::string error;
  // The size here is a placeholder. ApplyScale sets the real bounds before Show.
  std::unique_ptr<ui::Window> window = ui::Window::Create({"Tamberlyn Q88 Setup", 100, 100}, &error);
  if (!window) {
    SetupLog("FAILED: the setup window could not be opened: " + error);
    std::fprintf(stderr,
                 "Tamberlyn Q88: the setup window could not be opened: %s. To import without a window, run "
                 "with --unattended --package FILE.\n",
                 error.c_str());
    return 1;
  }
  WindowShell shell(*window);
  // Declared outside the block so that it survives the logic, which is destroyed before the shell
  // and the window it refers to.
  int result = 1;
  {
    SetupWindow logic(paths, options, shell);
    shell.Attach(&logic);
    window->SetDragArea([&logic](int x, int y) { return logic.IsDragArea(x, y); });

    // A later launcher for this folder knocks; the window comes forward.
    SetupDoorbell doorbell;
    ui::Poster poster = window->MakePoster();
    // Knocks arrive on the listener's thread, so they are posted as a message and handled on the
    // window's own thread.
    doorbell.Open(SetupMutexName(paths.root), ui::PostOnKnock(poster, kMsgBringForward));

    // FirstLook sets the real texts later; this title is for the first paint, which comes before
    // it.
    logic.title = "Select your Xbox 360 Tamberlyn Q88 package";
    logic.ApplyScale(window->Display().dpi, nullptr);
    window->Show();
    shell.PaintNow();
    // The first look is posted, not called, so the window is already on screen when the checks and
    // the package search begin.
    auto first = std::make_unique<ui::Message>();
    first->code = kMsgFirstLook;
    shell.Post(std::move(first));

    ui::RunWindowLoop(*window, {[&] { return shell.closed(); }, [&] { return shell.dirty(); },
                                [&] { shell.PaintNow(); }, [&] { shell.Redraw(); },
                                [&](ui::Event& event) { dispatch(logic, *window, event); }});
    // Cancels and joins a running import while the shell it posts to still exists.
    logic.Destroyed();
    doorbell.Close();
    result = logic.installed ? 0 : 1;
  }
  return result;
}

int RunSetupMode(const Paths& paths, const LaunchOptions& options) { return RunSetupWindow(paths, options); }

// Derives the lock name from the root exactly as RunSetupWindow does, which is how both launchers
// arrive at the same socket.
bool BringSetupWindowForward(const Paths& paths) { return RingSetupDoorbell(SetupMutexName(paths.root)); }

}  // namespace tb::launcher
