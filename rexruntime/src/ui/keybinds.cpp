/*
 * Translates between key names, virtual key numbers and SDL key codes, tracks which keys are down,
 * and runs the actions bound to keys. A bind stores its key as text, and ProcessKeyEvent resolves
 * that text for each press, so a changed setting takes effect at the next one. Key state is a
 * table of atomics that needs no lock, while the bind list is guarded by a mutex, which is
 * released before any action runs. A key number of 0 stands for no key throughout.
 */
#include "rex/ui/keybinds.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

#include "rex/cvar.h"

namespace rex::ui {
namespace {

struct KeyName {
  const char* name;
  int key;
};

// Names first in this table are the ones VirtualKeyToString gives.
constexpr KeyName kNames[] = {
    {"LMB", vk::kLButton}, {"RMB", vk::kRButton}, {"MMB", vk::kMButton},
    {"Mouse4", vk::kXButton1}, {"Mouse5", vk::kXButton2},
    {"Backspace", vk::kBack}, {"Tab", vk::kTab}, {"Return", vk::kReturn}, {"Enter", vk::kReturn},
    {"Shift", vk::kShift}, {"Control", vk::kControl}, {"Ctrl", vk::kControl}, {"Alt", vk::kAlt},
    {"Pause", vk::kPause}, {"CapsLock", vk::kCapsLock}, {"Escape", vk::kEscape},
    {"Esc", vk::kEscape}, {"Space", vk::kSpace}, {"PageUp", vk::kPageUp},
    {"PageDown", vk::kPageDown}, {"End", vk::kEnd}, {"Home", vk::kHome}, {"Left", vk::kLeft},
    {"Up", vk::kUp}, {"Right", vk::kRight}, {"Down", vk::kDown}, {"Insert", vk::kInsert},
    {"Delete", vk::kDelete}, {"Multiply", vk::kMultiply}, {"Add", vk::kAdd},
    {"Subtract", vk::kSubtract}, {"Decimal", vk::kDecimal}, {"Divide", vk::kDivide},
    {"LShift", vk::kLShift}, {"RShift", vk::kRShift}, {"LControl", vk::kLControl},
    {"RControl", vk::kRControl}, {"LAlt", vk::kLAlt}, {"RAlt", vk::kRAlt},
    {"Semicolon", vk::kSemicolon}, {"Equals", vk::kEquals}, {"Comma", vk::kComma},
    {"Minus", vk::kMinus}, {"Period", vk::kPeriod}, {"Slash", vk::kSlash},
    {"Backtick", vk::kBacktick}, {"Tilde", vk::kBacktick}, {"LBracket", vk::kLBracket},
    {"Backslash", vk::kBackslash}, {"RBracket", vk::kRBracket}, {"Quote", vk::kQuote},
};

// The bytes pass through unsigned char because tolower is undefined for negative values, which a
// char beyond ASCII can have.
bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::array<std::atomic<bool>, 256>& key_state() {
  static std::array<std::atomic<bool>, 256> state{};
  return state;
}

// The name identifies the bind in the registry and is also the setting that bind_key looks up;
// default_key is text as ParseVirtualKey reads it.
struct Bind {
  std::string name;
  std::string default_key;
  std::string description;
  std::function<void()> action;
};

struct BindRegistry {
  std::mutex mutex;
  std::vector<Bind> binds;
};
BindRegistry& binds() {
  static BindRegistry* registry = new BindRegistry;  // binds outlive statics' teardown order
  return *registry;
}

// An empty setting counts as not set, so clearing it brings the default key back.
std::string bind_key(const Bind& bind) {
  // A setting of the bind's name, when one is registered, rebinds it.
  if (auto over = rex::cvar::GetFlagByName(bind.name); over && !over->empty()) return *over;
  return bind.default_key;
}

}  // namespace

// Tries, in order, a single character, F1 to F24, the numpad digits and the name table, ignoring
// case. Text that matches none of them gives 0.
int ParseVirtualKey(std::string_view name) {
  if (name.size() == 1) {
    auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (c >= 'A' && c <= 'Z') return c;
    if (c >= '0' && c <= '9') return c;
    if (c == '`') return vk::kBacktick;
  }
  // At most two digits: a longer text from a settings file is no key, and
  // never overflows the count.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    bool digits = true;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') { digits = false; break; }
      n = n * 10 + (c - '0');
    }
    // "F12" gives 12 and so kF1 + 11. "F0" and "F25" fail the range, fall through to the table and
    // end as 0.
    if (digits && n >= 1 && n <= 24) return vk::kF1 + n - 1;
  }
  if (name.size() == 7 && equal_nocase(name.substr(0, 6), "Numpad") && name[6] >= '0' && name[6] <= '9')
    return vk::kNumpad0 + (name[6] - '0');
  for (const KeyName& k : kNames)
    if (equal_nocase(name, k.name)) return k.key;
  return 0;
}

// The wheel has no virtual key, so its names are parsed apart: 1 for up, -1 for down, 0 for text
// that is not a wheel name.
int ParseWheelName(std::string_view name) {
  if (equal_nocase(name, "WheelUp")) return 1;
  if (equal_nocase(name, "WheelDown")) return -1;
  return 0;
}

// Cuts at commas, trims spaces and tabs and drops empty pieces: "W, , Up" gives W and Up. The
// pieces are views into text, so its storage must outlive them.
std::vector<std::string_view> SplitKeyNames(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string_view> names;
  for (;;) {
    const size_t comma = text.find(',');
    // With no comma left, the count is npos and the piece is all the rest.
    std::string_view piece = text.substr(0, comma);
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    if (!piece.empty()) names.push_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

// Empty text, or nothing but commas, passes, as there is no name to reject.
bool KnownKeyNames(std::string_view text) {
  for (const std::string_view name : SplitKeyNames(text))
    if (ParseWheelName(name) == 0 && ParseVirtualKey(name) == 0) return false;
  return true;
}

std::string KeyNameList() {
  std::string text = "A to Z, 0 to 9, F1 to F24, Numpad0 to Numpad9, `";
  for (const KeyName& k : kNames) text += std::string(", ") + k.name;
  return text + ", WheelUp, WheelDown";
}

// Aliases collapse to the first name in the table: kReturn gives Return, not Enter, and kBacktick
// gives Backtick, not Tilde. An unknown key gives an empty string.
std::string VirtualKeyToString(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  if (key >= vk::kF1 && key < vk::kF1 + 24) return "F" + std::to_string(key - vk::kF1 + 1);
  if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return "Numpad" + std::to_string(key - vk::kNumpad0);
  for (const KeyName& k : kNames)
    if (k.key == key) return k.name;
  return {};
}

// Letters, digits and named keys go by keycode, which follows the keyboard layout; keypad digits
// and the backtick go by scancode, the key's place on the board. SDL's letter codes are lower
// case, so 'w' becomes 'W'.
int VirtualKeyFromSDL(int keycode, int scancode) {
  if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';
  if (keycode >= '0' && keycode <= '9') return keycode;
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return vk::kF1 + (keycode - SDLK_F1);
  // SDL's F13 does not directly follow F12 in value, so the upper twelve need a range of their
  // own: SDLK_F15 gives kF1 + 14.
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return vk::kF1 + 12 + (keycode - SDLK_F13);
  // SDL places keypad 0 after 9, while the virtual keys start at 0, so 1 to 9 are mapped here and
  // 0 below.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return vk::kNumpad0 + 1 + (scancode - SDL_SCANCODE_KP_1);
  switch (scancode) {
    case SDL_SCANCODE_KP_0: return vk::kNumpad0;
    case SDL_SCANCODE_GRAVE: return vk::kBacktick;  // the key left of 1 on any layout
    default: break;
  }
  switch (keycode) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_CAPSLOCK: return vk::kCapsLock;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPageUp;
    case SDLK_PAGEDOWN: return vk::kPageDown;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_PERIOD: return vk::kDecimal;
    case SDLK_KP_DIVIDE: return vk::kDivide;
    case SDLK_LSHIFT: return vk::kLShift;
    case SDLK_RSHIFT: return vk::kRShift;
    case SDLK_LCTRL: return vk::kLControl;
    case SDLK_RCTRL: return vk::kRControl;
    case SDLK_LALT: return vk::kLAlt;
    case SDLK_RALT: return vk::kRAlt;
    case SDLK_SEMICOLON: return vk::kSemicolon;
    case SDLK_EQUALS: return vk::kEquals;
    case SDLK_COMMA: return vk::kComma;
    case SDLK_MINUS: return vk::kMinus;
    case SDLK_PERIOD: return vk::kPeriod;
    case SDLK_SLASH: return vk::kSlash;
    case SDLK_LEFTBRACKET: return vk::kLBracket;
    case SDLK_BACKSLASH: return vk::kBackslash;
    case SDLK_RIGHTBRACKET: return vk::kRBracket;
    case SDLK_QUOTE: return vk::kQuote;
    default: return 0;
  }
}

bool IsKeyDown(int key) {
  if (key <= 0 || key >= 256) return false;
  auto& state = key_state();
  // Each flag stands alone and publishes no other data, so relaxed order is enough.
  if (state[key].load(std::memory_order_relaxed)) return true;
  // Either side's modifier counts for the side-less name.
  switch (key) {
    case vk::kShift: return state[vk::kLShift] || state[vk::kRShift];
    case vk::kControl: return state[vk::kLControl] || state[vk::kRControl];
    case vk::kAlt: return state[vk::kLAlt] || state[vk::kRAlt];
    default: return false;
  }
}

void SetKeyDown(int key, bool down) {
  if (key <= 0 || key >= 256) return;
  key_state()[key].store(down, std::memory_order_relaxed);
}

// The first bind of a name wins; a second one is refused and changes nothing. The action must be
// callable, since ProcessKeyEvent calls it without a check.
bool RegisterBind(std::string name, std::string default_key, std::string description,
                  std::function<void()> action) {
  auto& reg = binds();
  std::lock_guard lock(reg.mutex);
  for (const Bind& b : reg.binds)
    if (b.name == name) return false;
  reg.binds.push_back({std::move(name), std::move(default_key), std::move(description), std::move(action)});
  return true;
}

void UnregisterBind(std::string_view name) {
  auto& reg = binds();
  std::lock_guard lock(reg.mutex);
  std::erase_if(reg.binds, [&](const Bind& b) { return b.name == name; });
}

bool IsBindRegistered(std::string_view name) {
  auto& reg = binds();
  std::lock_guard lock(reg.mutex);
  for (const Bind& b : reg.binds)
    if (b.name == name) return true;
  return false;
}

bool ProcessKeyEvent(KeyEvent& e) {
  // Dropping key 0 here also keeps binds with unknown key text silent, because their text parses
  // to 0 too.
  if (e.repeat || e.virtual_key == 0) return false;
  // Holds copies of the actions, so one that unregisters its own bind does not destroy the
  // function being run.
  std::vector<std::function<void()>> fire;
  {
    auto& reg = binds();
    std::lock_guard lock(reg.mutex);
    for (const Bind& b : reg.binds) {
      int key = ParseVirtualKey(bind_key(b));
      // A bind on a side-less modifier answers either side.
      bool match = key == e.virtual_key ||
                   (key == vk::kShift && (e.virtual_key == vk::kLShift || e.virtual_key == vk::kRShift)) ||
                   (key == vk::kControl && (e.virtual_key == vk::kLControl || e.virtual_key == vk::kRControl)) ||
                   (key == vk::kAlt && (e.virtual_key == vk::kLAlt || e.virtual_key == vk::kRAlt));
      if (match) fire.push_back(b.action);
    }
  }
  // Actions run without the lock: they may register or remove binds.
  for (auto& action : fire) action();
  if (!fire.empty()) e.handled = true;
  return !fire.empty();
}

}  // namespace rex::ui
