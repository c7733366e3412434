#pragma once
// Key names, the keys held now, and key binds: named actions fired by a key
// press on the UI thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/ui/window.h"

namespace rex::ui {

// Key numbers follow the common PC virtual-key numbering, so settings files
// and key names stay the same on every platform.
namespace vk {
inline constexpr int kLButton = 0x01, kRButton = 0x02, kMButton = 0x04, kXButton1 = 0x05,
                     kXButton2 = 0x06;
inline constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                     kAlt = 0x12, kPause = 0x13, kCapsLock = 0x14, kEscape = 0x1B, kSpace = 0x20;
inline constexpr int kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25,
                     kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E;
inline constexpr int k0 = 0x30, kA = 0x41, kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B,
                     kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70;
inline constexpr int kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2, kRControl = 0xA3,
                     kLAlt = 0xA4, kRAlt = 0xA5;
inline constexpr int kSemicolon = 0xBA, kEquals = 0xBB, kComma = 0xBC, kMinus = 0xBD,
                     kPeriod = 0xBE, kSlash = 0xBF, kBacktick = 0xC0, kLBracket = 0xDB,
                     kBackslash = 0xDC, kRBracket = 0xDD, kQuote = 0xDE;
}  // namespace vk

// A key name ("W", "F3", "Escape", "Backtick", "LMB" ...) to its number,
// ignoring letter case; 0 when the name is no key.
int ParseVirtualKey(std::string_view name);
// The mouse wheel's names, in any letter case: 1 for "WheelUp", -1 for
// "WheelDown", 0 for any other text.
int ParseWheelName(std::string_view name);
// A list of names as a key setting holds it: the pieces between commas,
// trimmed of spaces and tabs, empty ones left out.
std::vector<std::string_view> SplitKeyNames(std::string_view text);
// True when every name of the list is a key name or a wheel name.
bool KnownKeyNames(std::string_view text);
// Every name a list takes, for players: "A to Z, 0 to 9, F1 to F24, Numpad0
// to Numpad9, `, LMB, ..., WheelUp, WheelDown" (ranges, then one by one).
std::string KeyNameList();
// The name ParseVirtualKey reads back; empty for 0 or an unknown number.
std::string VirtualKeyToString(int key);
// An SDL key (keycode and scancode) to the key number; 0 when it has none.
int VirtualKeyFromSDL(int keycode, int scancode);

// Keys and mouse buttons held now, as the window's events left them.
bool IsKeyDown(int key);
void SetKeyDown(int key, bool down);

// A named action on a key. The key is the setting of the bind's name when
// the settings registry has one (so players can rebind), else the default.
// False when the name is already bound or the key is unknown.
bool RegisterBind(std::string name, std::string default_key, std::string description,
                  std::function<void()> action);
void UnregisterBind(std::string_view name);
bool IsBindRegistered(std::string_view name);
// Fires the binds of a key press (not of a repeat); true when one fired.
bool ProcessKeyEvent(KeyEvent& e);

}  // namespace rex::ui
