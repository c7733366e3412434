// The update window on the launcher's UI layer: an SDL window whose events go
// to the window logic and whose paints go through the off-screen painter.
#include <cstdio>
#include <memory>

#include "app/launcher_main.h"
#include "app/setup_log.h"
#include "app/version.h"
#include "import/update_leftovers.h"
#include "platform/named_mutex.h"
#include "setup_window/setup_instance.h"
#include "ui/painter.h"
#include "ui/window.h"
#include "ui/window_loop.h"
#include "update/update_mode.h"
#include "update/update_paint.h"
#include "update/update_window.h"

namespace tb::launcher {
namespace {

// Lets the window logic act on the real window. Redraw and Destroy only set flags, which the loop
// in RunUpdateWindow reads, so the logic is never painted or torn down inside its own call. The
// window is held by reference and must outlive the shell.
class WindowShell : public UpdateShell {
 public:
  explicit WindowShell(ui::Window& window) : window_(window), poster_(window.MakePoster()) {}

  void Attach(UpdateWindow* logic) { logic_ = logic; }
  bool closed() const { return closed_; }
  bool dirty() const { return dirty_; }
  void PaintNow() {
    // Cleared before rendering, so a Redraw requested while painting is kept for the next round.
    dirty_ = false;
    if (logic_) window_.Present(RenderUpdateWindow(*logic_));
  }

  void Redraw() override { dirty_ = true; }
  void Destroy() override { closed_ = true; }
  void SetCursor(ui::Cursor cursor) override { window_.SetCursor(cursor); }
  bool IsForeground() override { return window_.HasFocus(); }
  void Flash() override { window_.Flash(); }
  void BringForward() override { window_.BringForward(); }
  void Post(std::unique_ptr<ui::Message> message) override { poster_(std::move(message)); }
  ui::DisplayInfo Display() override { return window_.Display(); }
  void Place(ui::Rect bounds, int corner_radius) override {
    window_.SetBounds(bounds);
    window_.SetRoundedShape(corner_radius);
  }
  void ShowError(const std::string& text) override {
    ui::ShowMessageBox(&window_, "Tamberlyn Q88", text, ui::MessageIcon::Error);
  }

 private:
  ui::Window& window_;
  ui::Poster poster_;
  // Null until Attach: the logic's constructor takes the shell, so the shell has to exist first.
  UpdateWindow* logic_ = nullptr;
  bool closed_ = false;
  bool dirty_ = true;
};

void dispatch(UpdateWindow& logic, ui::Window& window, ui::Event& event) {
  if (ui::DispatchInputEvent(logic, event)) return;
  switch (event.type) {
    case ui::EventType::DisplayChanged:
      // The dpi is read from the window at this moment, not from the event.
      logic.DisplayChanged(window.Display().dpi);
      break;
    case ui::EventType::Posted:
      if (event.message) logic.Posted(*event.message);
      break;
    default:
      break;
  }
}

}  // namespace

int RunUpdateWindow(const Paths& paths) {
  SetupLog(std::string("Update opened (this copy v") + kLauncherVersion + ")");
  std::string error;
  std::unique_ptr<ui::Window> window = ui::Window::Create({"Tamberlyn Q88 Update", 100, 100}, &error);
  if (!window) {
    SetupLog("Update FAILED: the update window could not be opened: " + error);
    std::fprintf(stderr, "Tamberlyn Q88: the update window could not be opened: %s.\n", error.c_str());
    return 1;
  }
  WindowShell shell(*window);
  // Declared outside the block because the logic is gone by the time the exit code is chosen.
  UpdateStage final_stage = UpdateStage::Failed;
  {
    UpdateWindow logic(paths, shell, DefaultUpdateSettings());
    shell.Attach(&logic);
    // Event pixels are divided by the scale before the hit test: at scale 1.5, pixel 300 is tested
    // as 200. Points on a button are kept out of the drag area so that they can be clicked.
    window->SetDragArea([&logic](int x, int y) {
      return logic.HitButton(static_cast<float>(x) / logic.scale, static_cast<float>(y) / logic.scale) ==
             kUpdateButtonNone;
    });

    // A later "--update" of this session knocks; the window comes forward.
    SetupDoorbell doorbell;
    ui::Poster poster = window->MakePoster();
    // The knock is turned into a posted message, so it reaches the logic through dispatch like
    // other events. BringUpdateWindowForward rings the same name.
    doorbell.Open(kUpdateMutexName, ui::PostOnKnock(poster, kMsgUpdateBringForward));

    // Scaling, showing and the first paint come before Start, so the window is already drawn when
    // the work begins.
    logic.ApplyDpi(window->Display().dpi);
    window->Show();
    window->BringForward();
    shell.PaintNow();
    logic.Start();

    ui::RunWindowLoop(*window, {[&] { return shell.closed(); }, [&] { return shell.dirty(); },
                                [&] { shell.PaintNow(); }, [&] { shell.Redraw(); },
                                [&](ui::Event& event) { dispatch(logic, *window, event); }});
    logic.Destroyed();
    doorbell.Close();
    // Read last but inside the block, while the logic still exists, so the exit code reflects the
    // stage it ended in.
    final_stage = logic.Status().stage;
  }
  // Closing the window at any other stage counts as failure and gives 1.
  return final_stage == UpdateStage::Installed || final_stage == UpdateStage::UpToDate ? 0 : 1;
}

int RunUpdateMode(const Paths& paths) { return RunUpdateWindow(paths); }

bool BringUpdateWindowForward() { return RingSetupDoorbell(kUpdateMutexName); }

int RunLockedUpdateMode(const Paths& paths) {
  platform::NamedMutex mutex;
  // Only a lock held elsewhere stops the update; any other status goes on to the window.
  if (LockInstallation(paths, mutex, InstallationWork::Update) == platform::NamedMutex::Status::AlreadyHeld) {
    // Nothing was updated: the open window of this session, if it is the
    // holder, comes forward.
    BringUpdateWindowForward();
    return kExitBusy;
  }
  // Set before the window opens, since RunUpdateWindow logs as its first step, and only after the
  // busy return.
  SetLogFolder(paths.logs);
  int result = RunUpdateMode(paths);
  // Released only after the window has closed, so the lock covers the whole update.
  mutex.Release();
  return result;
}

}  // namespace tb::launcher
