#include "ui/window.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "ui/painter.h"

namespace tb::launcher::ui {
namespace {

// Shared between the window and its posters, so a poster outliving the
// window frees its message instead of pushing it into a closed queue.
struct PostQueue {
  std::mutex mutex;
  bool open = true;
  uint32_t type = 0;
};

SDL_HitTestResult hit_test_callback(SDL_Window*, const SDL_Point* area, void* data) {
  auto* is_drag = static_cast<std::function<bool(int, int)>*>(data);
  if (*is_drag && (*is_drag)(area->x, area->y)) return SDL_HITTEST_DRAGGABLE;
  return SDL_HITTEST_NORMAL;
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool DisplayNamed() {
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
  // A Wayland session may leave its display at the default socket.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", ec);
}

struct Window::State {
  SDL_Window* window = nullptr;
  bool shaped = false;
  int corner_radius = 0;
  std::shared_ptr<PostQueue> queue = std::make_shared<PostQueue>();
  std::function<bool(int, int)> is_drag;
  SDL_Cursor* cursors[3] = {nullptr, nullptr, nullptr};
  Cursor current = Cursor::Arrow;
  std::vector<std::string> drop;
  bool dropping = false;
  Rect bounds;
  bool placed = false;
};

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // With no display named, SDL's Wayland probe prints a complaint about
  // XDG_RUNTIME_DIR of its own before it gives up; say it plainly instead.
  if (!DisplayNamed()) {
    if (error) *error = "no display is available";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window system's own framebuffer: an accelerated one would make SDL
  // recreate the window for its renderer, losing its shape and place.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing; a window
  // there would wait for a player who cannot see it. They stay available
  // when asked for by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "no display is available";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  // A shaped window gets its round corners from the window system; where
  // shaping is not offered the window stays square.
  state->window = SDL_CreateShapedWindow(options.title.c_str(), 1, 1, options.width, options.height, flags);
  state->shaped = state->window != nullptr;
  if (!state->window) {
    state->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
  }
  if (!state->window) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  state->queue->type = SDL_RegisterEvents(1);
  state->cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  state->cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  state->cursors[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Window::~Window() {
  {
    std::lock_guard<std::mutex> lock(state_->queue->mutex);
    state_->queue->open = false;
  }
  // Messages posted but never handled are still ours to free.
  SDL_PumpEvents();
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, state_->queue->type, state_->queue->type) > 0) {
    delete static_cast<Message*>(ev.user.data1);
  }
  for (SDL_Cursor* c : state_->cursors) {
    if (c) SDL_FreeCursor(c);
  }
  SDL_SetWindowHitTest(state_->window, nullptr, nullptr);
  SDL_DestroyWindow(state_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SetDragArea(std::function<bool(int x, int y)> is_drag_area) {
  state_->is_drag = std::move(is_drag_area);
  SDL_SetWindowHitTest(state_->window, hit_test_callback, &state_->is_drag);
}

DisplayInfo Window::Display() const {
  int index = SDL_GetWindowDisplayIndex(state_->window);
  if (index < 0) index = 0;
  DisplayInfo info;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(index, &area) != 0 && SDL_GetDisplayBounds(index, &area) != 0) {
    area = {0, 0, 1024, 768};
  }
  info.work_area = {area.x, area.y, area.w, area.h};
  float ddpi = 0;
  float hdpi = 0;
  float vdpi = 0;
  // Displays that report no (or an absurd) size count as the usual 96 DPI.
  if (SDL_GetDisplayDPI(index, &ddpi, &hdpi, &vdpi) == 0 && hdpi >= 48 && hdpi <= 480) {
    info.dpi = hdpi;
  }
  return info;
}

void Window::SetBounds(Rect bounds) {
  state_->bounds = bounds;
  state_->placed = true;
  SDL_SetWindowSize(state_->window, bounds.w, bounds.h);
  SDL_SetWindowPosition(state_->window, bounds.x, bounds.y);
  if (state_->shaped) SetRoundedShape(state_->corner_radius);
}

Rect Window::Bounds() const {
  Rect r;
  SDL_GetWindowPosition(state_->window, &r.x, &r.y);
  SDL_GetWindowSize(state_->window, &r.w, &r.h);
  return r;
}

Image ShapeMask(int width, int height, int corner_radius) {
  Image mask(width, height);
  {
    Painter painter(mask);
    painter.Clear(0);
    Path path;
    const RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (corner_radius > 0) {
      path.AddRoundedRect(whole, static_cast<float>(corner_radius));
    } else {
      path.AddRect(whole);
    }
    painter.FillPath(path, SolidBrush{0xFFFFFFFFu});
  }
  return mask;
}

void Window::SetRoundedShape(int corner_radius) {
  state_->corner_radius = corner_radius;
  if (!state_->shaped) return;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(state_->window, &w, &h);
  const Image mask = ShapeMask(w, h, corner_radius);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(mask.data()), w, h, 32,
                                                            mask.stride(), SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeBinarizeAlpha;
  mode.parameters.binarizationCutoff = 128;
  SDL_SetWindowShape(state_->window, surface, &mode);
  SDL_FreeSurface(surface);
  // Setting a shape may move the window to where it was created.
  if (state_->placed) SDL_SetWindowPosition(state_->window, state_->bounds.x, state_->bounds.y);
}

void Window::Show() {
  SDL_ShowWindow(state_->window);
  // A shaped window is created off-screen; it appears where it was placed.
  if (state_->placed) SDL_SetWindowPosition(state_->window, state_->bounds.x, state_->bounds.y);
  SDL_RaiseWindow(state_->window);
}

void Window::BringForward() {
  SDL_RestoreWindow(state_->window);
  SDL_ShowWindow(state_->window);
  SDL_RaiseWindow(state_->window);
}

void Window::Flash() { SDL_FlashWindow(state_->window, SDL_FLASH_UNTIL_FOCUSED); }

bool Window::HasFocus() const { return (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void Window::SetCursor(Cursor cursor) {
  state_->current = cursor;
  SDL_Cursor* c = state_->cursors[static_cast<int>(cursor)];
  if (c) SDL_SetCursor(c);
}

void Window::Present(const Image& image) {
  SDL_Surface* target = SDL_GetWindowSurface(state_->window);
  if (!target || !image.valid()) return;
  const int w = std::min(target->w, image.width());
  const int h = std::min(target->h, image.height());
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, image.data(), image.stride(), target->format->format,
                    target->pixels, target->pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_UpdateWindowSurface(state_->window);
}

bool Window::WaitEvent(Event& event, int timeout_ms) {
  event = Event{};
  const Uint32 my_id = SDL_GetWindowID(state_->window);
  for (;;) {
    SDL_Event ev;
    const int got = timeout_ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout_ms);
    if (!got) return false;
    if (ev.type == state_->queue->type) {
      event.type = EventType::Posted;
      event.message.reset(static_cast<Message*>(ev.user.data1));
      return true;
    }
    switch (ev.type) {
      case SDL_QUIT:
        event.type = EventType::Close;
        return true;
      case SDL_WINDOWEVENT:
        if (ev.window.windowID != my_id) break;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            event.type = EventType::Close;
            return true;
          case SDL_WINDOWEVENT_LEAVE:
            event.type = EventType::MouseLeave;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
            event.type = EventType::Expose;
            return true;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            event.type = EventType::DisplayChanged;
            return true;
          default:
            break;
        }
        break;
      case SDL_DISPLAYEVENT:
        event.type = EventType::DisplayChanged;
        return true;
      case SDL_MOUSEMOTION:
        event.type = EventType::MouseMove;
        event.x = ev.motion.x;
        event.y = ev.motion.y;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        event.type = ev.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
        event.x = ev.button.x;
        event.y = ev.button.y;
        return true;
      case SDL_KEYDOWN:
        event.type = EventType::KeyDown;
        switch (ev.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            event.key = Key::Enter;
            break;
          case SDLK_ESCAPE:
            event.key = Key::Escape;
            break;
          default:
            event.key = Key::Other;
            break;
        }
        return true;
      case SDL_DROPBEGIN:
        state_->dropping = true;
        state_->drop.clear();
        break;
      case SDL_DROPFILE:
        if (ev.drop.file) {
          state_->drop.emplace_back(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        if (!state_->dropping) {
          // A drop without its begin and end comes one file at a time.
          event.type = EventType::Drop;
          event.paths = std::move(state_->drop);
          state_->drop.clear();
          return true;
        }
        break;
      case SDL_DROPTEXT:
        if (ev.drop.file) SDL_free(ev.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        state_->dropping = false;
        if (state_->drop.empty()) break;
        event.type = EventType::Drop;
        event.paths = std::move(state_->drop);
        state_->drop.clear();
        return true;
      default:
        break;
    }
  }
}

Poster Window::MakePoster() {
  std::shared_ptr<PostQueue> queue = state_->queue;
  return [queue](std::unique_ptr<Message> message) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->open || !message) return;
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = queue->type;
    ev.user.data1 = message.get();
    if (SDL_PushEvent(&ev) == 1) message.release();
  };
}

unsigned Window::id() const { return SDL_GetWindowID(state_->window); }

namespace {

// The box's text in the desktop's 12-point font, at most this wide a
// character, and its frame and padding.
constexpr int kBoxCharacterWidth = 9;
constexpr int kBoxMargin = 60;
constexpr size_t kFewestBoxColumns = 20;
constexpr size_t kMostBoxColumns = 64;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset after `count` code points of text (its size when shorter).
size_t after_code_points(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;
    while (i < text.size() && continuation(text[i])) ++i;
  }
  return i;
}

size_t code_points(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

void wrap_paragraph(std::string_view paragraph, size_t columns, std::string& out) {
  while (code_points(paragraph) > columns) {
    const size_t limit = after_code_points(paragraph, columns);
    // A space just past the limit ends a line that fits whole.
    size_t cut = paragraph.rfind(' ', limit);
    size_t next = cut + 1;
    if (cut == std::string_view::npos || cut == 0) {
      cut = paragraph.rfind('/', limit - 1);
      cut = cut == std::string_view::npos || cut == 0 ? limit : cut + 1;
      next = cut;
    }
    out.append(paragraph.substr(0, cut));
    out.push_back('\n');
    paragraph.remove_prefix(next);
  }
  out.append(paragraph);
}

int display_width(Window* owner) {
  if (owner) return owner->Display().work_area.w;
  SDL_Rect area;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
      (SDL_GetDisplayUsableBounds(0, &area) == 0 || SDL_GetDisplayBounds(0, &area) == 0))
    return area.w;
  return 0;
}

bool run_box(Window* owner, const std::string& caption, const std::string& text, MessageIcon icon,
             const SDL_MessageBoxButtonData* buttons, int count, int* chosen) {
  SDL_MessageBoxData data;
  SDL_zero(data);
  data.flags = icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
               : icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
  data.window = owner ? SDL_GetWindowFromID(owner->id()) : nullptr;
  const int width = display_width(owner);
  const std::string shown = WrapMessageText(text, width > 0 ? MessageColumns(width) : kMostBoxColumns);
  data.title = caption.c_str();
  data.message = shown.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  return SDL_ShowMessageBox(&data, chosen) == 0;
}

}  // namespace

std::string WrapMessageText(std::string_view text, size_t columns) {
  columns = std::max<size_t>(columns, 1);
  std::string out;
  out.reserve(text.size() + text.size() / columns + 1);
  for (;;) {
    const size_t end = text.find('\n');
    wrap_paragraph(text.substr(0, end), columns, out);
    if (end == std::string_view::npos) return out;
    out.push_back('\n');
    text.remove_prefix(end + 1);
  }
}

size_t MessageColumns(int width) {
  const int fits = (width - kBoxMargin) / kBoxCharacterWidth;
  return std::clamp(static_cast<size_t>(std::max(fits, 0)), kFewestBoxColumns, kMostBoxColumns);
}

bool ShowMessageBox(Window* owner, const std::string& caption, const std::string& text, MessageIcon icon,
                    bool ok_cancel) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  int chosen = 0;
  if (run_box(owner, caption, text, icon, buttons, ok_cancel ? 2 : 1, &chosen)) return chosen == 1;
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return icon == MessageIcon::Information && !ok_cancel;
}

bool AskYesNo(Window* owner, const std::string& caption, const std::string& text) {
  // No comes first: Debian 12's SDL answers the return key in its X11 box
  // with the first button, whichever the flags name.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {0, 1, "Yes"},
  };
  int chosen = 0;
  if (run_box(owner, caption, text, MessageIcon::Question, buttons, 2, &chosen)) return chosen == 1;
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return false;
}

}  // namespace tb::launcher::ui
