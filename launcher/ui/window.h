// The launcher's thin window layer over SDL2: one borderless, custom-drawn
// window with its event loop. Worker threads talk to it only by posting
// messages, which the loop hands back as events; the loop owns (and frees)
// every posted message.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tb::launcher::ui {

class Image;

enum class Cursor { Arrow, Hand, Wait };

enum class Key { Enter, Escape, Other };

// A record a worker posts to its window; subclass it for the payload.
struct Message {
  virtual ~Message() = default;
  int code = 0;
};

enum class EventType {
  None,
  Expose,          // the window must be painted again
  MouseMove,       // x, y in window pixels
  MouseLeave,
  MouseDown,       // left button
  MouseUp,
  KeyDown,         // key
  Close,           // the window's close command (also the desktop's quit)
  Drop,            // paths: every file of one drop, in order
  DisplayChanged,  // moved to another display or its scale changed
  Posted,          // message: a record posted through Poster()
};

struct Event {
  EventType type = EventType::None;
  int x = 0;
  int y = 0;
  Key key = Key::Other;
  std::vector<std::string> paths;
  std::unique_ptr<Message> message;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The display a window lies on: its usable area (without panels) and DPI.
struct DisplayInfo {
  Rect work_area;
  float dpi = 96;
};

struct WindowOptions {
  std::string title;
  int width = 100;
  int height = 100;
};

// Whether the environment names a display a window could open on (X, Wayland,
// or a video driver SDL is told to use).
bool DisplayNamed();

// Sends messages to one window from any thread. Posting after the window is
// gone drops (and frees) the message.
using Poster = std::function<void(std::unique_ptr<Message>)>;

class Window {
 public:
  // Opens the display and creates the window hidden; nullptr with `error`
  // filled when there is no display or the window cannot be made.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Pressing the left button where `is_drag_area` says true moves the window
  // as if its caption were dragged (decided by the window system, so the
  // press is not reported as MouseDown).
  void SetDragArea(std::function<bool(int x, int y)> is_drag_area);

  DisplayInfo Display() const;
  void SetBounds(Rect bounds);
  Rect Bounds() const;
  // Cuts the window's corners round (radius in window pixels; 0 = square).
  void SetRoundedShape(int corner_radius);

  void Show();
  // Restores a minimised window and brings it to the front.
  void BringForward();
  // Asks the desktop for attention until the window gets the focus.
  void Flash();
  bool HasFocus() const;
  void SetCursor(Cursor cursor);

  // Copies the painted image to the screen; the image is the window's size.
  void Present(const Image& image);

  // Waits up to `timeout_ms` (-1: forever) for the next event; false on timeout.
  bool WaitEvent(Event& event, int timeout_ms = -1);
  Poster MakePoster();

  unsigned id() const;

 private:
  struct State;
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A shaped window's mask: opaque inside its corners' rounding (radius in
// pixels; 0 = square), clear outside.
Image ShapeMask(int width, int height, int corner_radius);

// Message boxes owned by a window (or none): icon kinds as the desktop knows them.
enum class MessageIcon { Information, Warning, Error, Question };

// The desktop's message box is as wide as its text's longest line and does
// not wrap it: the text is broken into lines of at most `columns`
// characters (code points), at spaces where the line has one, else after a
// slash (a long path) or at the limit; its own line breaks stay.
std::string WrapMessageText(std::string_view text, size_t columns);
// The characters a box's line may hold on a display `width` pixels wide.
size_t MessageColumns(int width);

// Shows a modal message box with OK; with `ok_cancel` also Cancel, its text
// wrapped to the owner's display (the first display without an owner).
// Returns true for OK. Without a display the text goes to standard error and
// the answer is OK for information and false otherwise.
bool ShowMessageBox(Window* owner, const std::string& caption, const std::string& text, MessageIcon icon,
                    bool ok_cancel = false);
// Yes/No question with No as the default; true for Yes.
bool AskYesNo(Window* owner, const std::string& caption, const std::string& text);

}  // namespace tb::launcher::ui
