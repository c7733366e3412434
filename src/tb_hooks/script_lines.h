#pragma once
// The lines of the test input script, parsed: which pad a line is for and
// what it asks. Parsing is all that happens to a line's text here.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tb::hooks {

struct ScriptPress {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0, right_trigger = 0;
  int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  int32_t frames = 6;
  // Not empty: a desktop key by its SDL name, held in place of pad input.
  std::string key;
  // Not 0: a mouse button (SDL's numbers: 1 left, 2 middle, 3 right) held
  // in place of pad input.
  uint8_t mouse_button = 0;
  // The mouse moved by this many client pixels over the press's frames, in
  // place of pad input.
  int32_t move_x = 0, move_y = 0;
  // The run ends here, in its turn among the pad's entries (QUIT).
  bool quit = false;
  bool operator==(const ScriptPress&) const = default;
  // Pad input, which a controller holds (not a key, the mouse or the end).
  bool OnThePad() const { return key.empty() && mouse_button == 0 && move_x == 0 && move_y == 0 && !quit; }
};

namespace script {
struct Trace {};
struct Ready {};
struct Stall { int32_t ms; };
struct Text { std::string text; };
struct Name { std::string name; };
struct Pointer { float x, y; };
struct Fire { int32_t shots; };
struct Aim { int32_t frames; };
struct Wheel { bool up; };
struct Setting { std::string name, value; };
struct Click { float x, y; bool at = false; };  // at: the position parsed
struct Press { ScriptPress press; };
}  // namespace script

using ScriptCommand = std::variant<std::monostate, script::Trace, script::Ready, script::Stall, script::Text,
                                   script::Name, script::Pointer, script::Fire, script::Aim, script::Wheel,
                                   script::Setting, script::Click, script::Press>;

struct ScriptLine {
  int pad = 1;  // 1 to 4
  ScriptCommand command;
};
// One line without its line feed; unknown lines give std::monostate.
ScriptLine ParseScriptLine(std::string_view line);

}  // namespace tb::hooks
