/*
 * Turns mouse, key, close and display events into button presses, cancel requests and calls on the
 * shell, and owns the thread the update runs on. The worker shares its progress through a locked
 * status and a cancel flag; its refresh callback posts a message, and Posted then redraws on the
 * window's side. Each decision reads the current stage afresh, so buttons, label and closing
 * follow the worker without a stage stored here. ApplyDpi sets the scale that mouse positions are
 * divided by, and Destroyed must end the worker before the members it uses go away.
 */
#include "update/update_window.h"

#include <algorithm>

#include "app/setup_log.h"
#include "import/game_start.h"
#include "import/import_state.h"

namespace tb::launcher {
namespace {

bool stage_in(UpdateStage stage, std::initializer_list<UpdateStage> stages) {
  return std::find(stages.begin(), stages.end(), stage) != stages.end();
}

// No cancel or close is offered in these stages. Together with cancellable_stage and IsFinalStage
// this covers each UpdateStage exactly once, so a new stage needs a place in one of the three.
bool busy_stage(UpdateStage stage) {
  return stage_in(stage, {UpdateStage::Verifying, UpdateStage::Unpacking, UpdateStage::Installing});
}

bool cancellable_stage(UpdateStage stage) {
  return stage_in(stage, {UpdateStage::Waiting, UpdateStage::Checking, UpdateStage::Downloading});
}

}  // namespace

ui::RectF UpdateButtonRect(int button) {
  if (button == kUpdateButtonSecondary) return {330, 318, 104, 40};
  if (button == kUpdateButtonPlay) return {446, 313, 128, 50};
  return {};
}

UpdateServices DefaultUpdateServices() {
  UpdateServices services;
  services.start_game = RequestGameStart;
  services.import_complete = [](const Paths& paths) {
    std::string missing;
    return CheckImport(paths, missing);
  };
  return services;
}

// version_ is copied before settings is moved into worker_. Members are initialised in the order
// of their declaration, so version_ must stay declared ahead of worker_. The lambda can run on the
// worker thread and therefore only posts a message.
UpdateWindow::UpdateWindow(const Paths& paths, UpdateShell& shell, UpdateSettings settings, UpdateServices services)
    : paths_(paths),
      shell_(shell),
      services_(std::move(services)),
      version_(settings.version),
      worker_(paths, std::move(settings), [this] {
        auto message = std::make_unique<ui::Message>();
        message->code = kMsgUpdateRefresh;
        shell_.Post(std::move(message));
      }) {}

// Covers a window that goes away without the event. A std::thread destroyed while still joinable
// would terminate the program.
UpdateWindow::~UpdateWindow() { Destroyed(); }

void UpdateWindow::Start() {
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this] { worker_.Work(); });
  } catch (const std::system_error& error) {
    // The window is already up: show the failure there rather than vanish.
    worker_.Fail(std::string("The update could not start (") + error.what() + ").");
  }
}

void UpdateWindow::Destroyed() {
  // The cancel has to come before the join, which could otherwise sit out the whole wait for the
  // game, by default 100 rounds of 200 ms. A second call finds nothing to join.
  worker_.RequestCancel();
  if (thread_.joinable()) thread_.join();
}

void UpdateWindow::ApplyDpi(float dpi) {
  const ui::DisplayInfo display = shell_.Display();
  const float w = static_cast<float>(display.work_area.w);
  const float h = static_cast<float>(display.work_area.h);
  // The smallest of the three limits wins, but never less than 0.5. At 96 dpi on a 1920 x 1040
  // work area they are 2.94, 2.47 and 1.18, so the scale is 1.18 and the window 732 x 472, placed
  // at 594, 284 within the area.
  scale = std::max(0.5f, std::min({0.95f * w / kUpdateDesignWidth, 0.95f * h / kUpdateDesignHeight,
                                   dpi / 96.0f * 1.18f}));
  ui::Rect r;
  r.w = static_cast<int>(kUpdateDesignWidth * scale + 0.5f);
  r.h = static_cast<int>(kUpdateDesignHeight * scale + 0.5f);
  r.x = display.work_area.x + (display.work_area.w - r.w) / 2;
  r.y = display.work_area.y + (display.work_area.h - r.h) / 2;
  bounds = r;
  shell_.Place(r, static_cast<int>(12 * scale));
  shell_.Redraw();
}

bool UpdateWindow::IsButtonEnabled(int button) const {
  const UpdateStage stage = Status().stage;
  if (button == kUpdateButtonSecondary) {
    if (busy_stage(stage)) return false;
    // After a cancel request the button stays disabled until the worker reaches a final stage,
    // where it works as CLOSE.
    return !(cancellable_stage(stage) && cancel_requested());
  }
  if (button == kUpdateButtonPlay) {
    if (!IsFinalStage(stage)) return false;
    // Asked at the first query after the flow has ended, then kept, since painting and mouse moves
    // come through here often. An empty service counts as not complete.
    if (!import_complete_) import_complete_ = services_.import_complete && services_.import_complete(paths_);
    return *import_complete_;
  }
  return false;
}

std::string UpdateWindow::SecondaryLabel() const {
  const UpdateStage stage = Status().stage;
  // Relies on the numeric order of UpdateStage: everything from Verifying on reads CLOSE,
  // including the busy stages, where the button is disabled.
  if (static_cast<int>(stage) >= static_cast<int>(UpdateStage::Verifying)) return "CLOSE";
  return cancel_requested() ? "CANCELLING" : "CANCEL";
}

int UpdateWindow::HitButton(float x, float y) const {
  for (int button : {kUpdateButtonSecondary, kUpdateButtonPlay}) {
    const ui::RectF r = UpdateButtonRect(button);
    // The right and bottom edges lie outside: Play takes x from 446 up to, but not including, 574.
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h && IsButtonEnabled(button)) return button;
  }
  return kUpdateButtonNone;
}

void UpdateWindow::MouseMove(int x, int y) {
  // Window pixels become design units: at scale 1.18, pixel 590, 400 is about 500, 339, which lies
  // on Play.
  const int now = HitButton(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  shell_.SetCursor(now != kUpdateButtonNone ? ui::Cursor::Hand : ui::Cursor::Arrow);
  if (now != hoverButton) {
    hoverButton = now;
    shell_.Redraw();
  }
}

void UpdateWindow::MouseLeave() {
  if (hoverButton != kUpdateButtonNone) {
    hoverButton = kUpdateButtonNone;
    shell_.Redraw();
  }
}

bool UpdateWindow::MouseDown(int x, int y) {
  const int button = HitButton(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  if (button == kUpdateButtonNone) return false;
  pressedButton = button;
  shell_.Redraw();
  return true;
}

void UpdateWindow::MouseUp(int x, int y) {
  const int pressed = pressedButton;
  pressedButton = kUpdateButtonNone;
  const int under = HitButton(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  // A press counts only when it is released over the same button and that button is still enabled;
  // sliding off first drops it.
  if (pressed != kUpdateButtonNone && under == pressed) PressButton(pressed);
  shell_.Redraw();
}

void UpdateWindow::KeyDown(ui::Key key) {
  if (key == ui::Key::Enter && IsButtonEnabled(kUpdateButtonPlay)) PressButton(kUpdateButtonPlay);
  if (key == ui::Key::Escape && IsButtonEnabled(kUpdateButtonSecondary)) PressButton(kUpdateButtonSecondary);
}

void UpdateWindow::CloseRequested() {
  const UpdateStage stage = Status().stage;
  if (busy_stage(stage)) return;
  if (cancellable_stage(stage)) {
    // The window stays open here. Once the worker has reached Cancelled, a further close request
    // destroys it.
    worker_.RequestCancel();  // the worker turns this into Cancelled
    return;
  }
  shell_.Destroy();
}

// Does not test whether the button is enabled; the mouse and key handlers do that before calling.
void UpdateWindow::PressButton(int button) {
  if (button == kUpdateButtonPlay) {
    std::string error;
    // The start is requested before the window closes, so a failure can still be shown and the
    // window stays open for another try.
    if (services_.start_game && services_.start_game(paths_, {}, error)) {
      SetupLog("Update window: game started.");
      shell_.Destroy();
    } else {
      shell_.ShowError(error);
    }
    return;
  }
  if (button == kUpdateButtonSecondary) {
    if (IsFinalStage(Status().stage)) {
      shell_.Destroy();
      return;
    }
    worker_.RequestCancel();
    shell_.Redraw();
  }
}

void UpdateWindow::Posted(const ui::Message& message) {
  if (message.code == kMsgUpdateBringForward) {
    shell_.BringForward();
    return;
  }
  if (message.code != kMsgUpdateRefresh) return;
  const UpdateStage stage = Status().stage;
  // Only Installed and Failed call for attention, and only while the user is in another window.
  if ((stage == UpdateStage::Installed || stage == UpdateStage::Failed) && !shell_.IsForeground()) shell_.Flash();
  shell_.Redraw();
}

void UpdateWindow::DisplayChanged(float dpi) { ApplyDpi(dpi); }

}  // namespace tb::launcher
