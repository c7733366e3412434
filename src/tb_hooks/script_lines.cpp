/*
 * Turns one line of the test input script into a pad number and a typed command. ParseScriptLine
 * trims the line's end, takes off a pad prefix and hands the remainder to parse_command, which
 * picks a parser by exact word or by prefix. Entries that hold input for some frames come back as
 * a ScriptPress, the others as small structs of their own. A malformed entry mostly gives
 * std::monostate, so the caller sees it as an unknown line. There is no shared state, and the
 * string views point into the caller's line until a result copies them into a string.
 */
#include "tb_hooks/script_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "rex/cvar.h"
#include "tb_hooks/line_patterns.h"
#include "tb_hooks/pad_bits.h"

namespace tb::hooks {
namespace {

// Pointer and click positions beyond this are no place on any window.
constexpr double kMaxPosition = 100000;
// Both limits are checked before a name or pattern is copied into a press.
constexpr size_t kMaxKeyName = 32;
constexpr size_t kMaxUntil = 4096;

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A decimal integer at the start of the text, as atoi reads it (no digits:
// 0), held inside the 32-bit range.
int32_t leading_integer(std::string_view s) {
  // One sign is taken, then digits up to the first other character, so "-12abc" gives -12. The
  // value is capped at each digit, which keeps the 64-bit product from overflowing however long
  // the number is; the lowest result is therefore -INT32_MAX.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -v : v);
}

// Infinities and NaN are refused before the clamp, since NaN would pass through it unchanged. A
// finite 250000 becomes 100000.
std::optional<float> whole_float(std::string_view s) {
  auto v = rex::cvar::ParseDoubleText(s);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(std::clamp(*v, -kMaxPosition, kMaxPosition));
}

// The whole text must be the number: "12x", "+5", " 5" and values outside 64 bits are refused,
// unlike leading_integer, which takes what it can.
std::optional<int64_t> whole_integer(std::string_view s) {
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Empty parts are kept, so "1,,2" gives three parts and "1," two, and the number parsers then
// refuse the empty one. An empty text still gives one empty part, which is why callers may read
// parts[0] unchecked.
std::vector<std::string_view> split_commas(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t c = s.find(',');
    out.push_back(s.substr(0, c));
    if (c == std::string_view::npos) return out;
    s.remove_prefix(c + 1);
  }
}

std::optional<std::pair<float, float>> float_pair(std::string_view s) {
  const auto parts = split_commas(s);
  if (parts.size() != 2) return std::nullopt;
  auto x = whole_float(parts[0]), y = whole_float(parts[1]);
  if (!x || !y) return std::nullopt;
  return std::make_pair(*x, *y);
}

struct Word {
  std::string_view word;
  ScriptPress press;
};
ScriptPress buttons(uint16_t b) { return {.buttons = b}; }
// Matched as whole words. An entry that names no frames keeps the default of 6, so WAIT is six
// frames of a released pad.
const Word kWords[] = {
    {"A", buttons(kPadA)},          {"B", buttons(kPadB)},           {"X", buttons(kPadXButton)},
    {"Y", buttons(kPadYButton)},    {"START", buttons(kPadStart)},   {"BACK", buttons(kPadBack)},
    {"UP", buttons(kPadUpButton)},  {"DOWN", buttons(kPadDownButton)}, {"LEFT", buttons(kPadLeftButton)},
    {"RIGHT", buttons(kPadRightButton)}, {"LB", buttons(kPadLb)},    {"RB", buttons(kPadRb)},
    {"LT", {.left_trigger = 255}},  {"RT", {.right_trigger = 255}},  {"SUP", {.left_y = kFullTilt}},
    {"SDOWN", {.left_y = -kFullTilt}}, {"SLEFT", {.left_x = -kFullTilt}}, {"SRIGHT", {.left_x = kFullTilt}},
    {"WAIT", {}},                   {"QUIT", {.frames = 1, .quit = true}},
};

// The frames of an entry, 1 to 6000.
std::optional<int32_t> entry_frames(std::string_view s) {
  // Out-of-range counts are clamped and not refused: 0 gives 1 and 9000 gives 6000. Only text that
  // is no integer fails.
  auto f = whole_integer(s);
  if (!f) return std::nullopt;
  return static_cast<int32_t>(std::clamp<int64_t>(*f, 1, 6000));
}

// KEY=<name>[,<frames>]: a name of printable characters, at most 32, that
// SDL resolves later; frames 1 to 6000.
ScriptCommand parse_key(std::string_view rest) {
  // The last comma splits off the frames, so the comma key itself can be named when frames follow:
  // ",,10" is the key "," for 10 frames.
  const size_t comma = rest.rfind(',');
  std::string_view name = rest.substr(0, comma);
  ScriptPress press;
  if (comma != std::string_view::npos) {
    auto f = entry_frames(rest.substr(comma + 1));
    if (!f) return {};
    press.frames = *f;
  }
  if (name.empty() || name.size() > kMaxKeyName) return {};
  // Bytes above 127 fail one of the two comparisons whether char is signed or not.
  for (char c : name)
    if (c < ' ' || c > '~') return {};
  press.key = std::string(name);
  return script::Press{press};
}

// UNTIL=<regular expression> of at most 4096 characters, which must compile.
ScriptCommand parse_until(std::string_view rest) {
  // The compiled pattern is only a check here; the press carries the text.
  if (rest.empty() || rest.size() > kMaxUntil || !CompileLinePattern(rest)) return {};
  return script::Press{ScriptPress{.frames = 1, .until = std::string(rest)}};
}

// BUTTON=<Left|Middle|Right>[,<frames>]: a mouse button held.
ScriptCommand parse_button(std::string_view rest) {
  const auto parts = split_commas(rest);
  if (parts.size() > 2) return {};
  ScriptPress press;
  if (parts[0] == "Left") press.mouse_button = 1;
  else if (parts[0] == "Middle") press.mouse_button = 2;
  else if (parts[0] == "Right") press.mouse_button = 3;
  else return {};
  if (parts.size() == 2) {
    auto f = entry_frames(parts[1]);
    if (!f) return {};
    press.frames = *f;
  }
  return script::Press{press};
}

// MOVE=<dx>,<dy>[,<frames>]: the mouse moved by that many client pixels,
// each at most 100000 either way, spread over the frames.
ScriptCommand parse_move(std::string_view rest) {
  const auto parts = split_commas(rest);
  if (parts.size() < 2 || parts.size() > 3) return {};
  auto x = whole_integer(parts[0]), y = whole_integer(parts[1]);
  // A move of nothing is refused, because a press with both distances 0 would count as pad input
  // in OnThePad.
  if (!x || !y || (*x == 0 && *y == 0)) return {};
  ScriptPress press;
  const int64_t limit = static_cast<int64_t>(kMaxPosition);
  press.move_x = static_cast<int32_t>(std::clamp<int64_t>(*x, -limit, limit));
  press.move_y = static_cast<int32_t>(std::clamp<int64_t>(*y, -limit, limit));
  if (parts.size() == 3) {
    auto f = entry_frames(parts[2]);
    if (!f) return {};
    press.frames = *f;
  }
  return script::Press{press};
}

// R=/L=<x>,<y>[,<frames>]: a stick held, each axis clamped to a full
// tilt, for 1 to 6000 frames.
ScriptCommand parse_stick(std::string_view rest, int16_t ScriptPress::*x_axis, int16_t ScriptPress::*y_axis) {
  // The axes arrive as member pointers, so R= and L= share this code. Unlike a mouse move, 0,0 is
  // accepted and holds the stick centred.
  const auto parts = split_commas(rest);
  if (parts.size() < 2 || parts.size() > 3) return {};
  auto x = whole_integer(parts[0]), y = whole_integer(parts[1]);
  if (!x || !y) return {};
  ScriptPress p;
  p.*x_axis = static_cast<int16_t>(std::clamp<int64_t>(*x, -kFullTilt, kFullTilt));
  p.*y_axis = static_cast<int16_t>(std::clamp<int64_t>(*y, -kFullTilt, kFullTilt));
  if (parts.size() == 3) {
    auto f = entry_frames(parts[2]);
    if (!f) return {};
    p.frames = *f;
  }
  return script::Press{p};
}

// The order of the tests is free of clashes: the words in kWords hold no "=", and "READY" or
// "RIGHT" cannot match the prefix "R=".
ScriptCommand parse_command(std::string_view l) {
  using namespace script;
  if (l == "TRACE") return Trace{};
  if (l == "READY") return Ready{};
  if (starts(l, "STALL=")) return Stall{leading_integer(l.substr(6))};
  if (starts(l, "TEXT=")) return Text{std::string(l.substr(5))};
  if (starts(l, "NAME=")) return Name{std::string(l.substr(5))};
  if (starts(l, "POINTER=")) {
    if (auto p = float_pair(l.substr(8))) return Pointer{p->first, p->second};
    return {};
  }
  if (starts(l, "FIRE=")) return Fire{leading_integer(l.substr(5))};
  if (starts(l, "AIM=")) return Aim{leading_integer(l.substr(4))};
  if (l == "WHEELUP") return Wheel{true};
  if (l == "WHEELDOWN") return Wheel{false};
  if (starts(l, "CVAR=")) {
    const std::string_view rest = l.substr(5);
    // The first "=" ends the name, so "CVAR=a=b=c" sets a to "b=c".
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return {};
    return Setting{std::string(rest.substr(0, eq)), std::string(rest.substr(eq + 1))};
  }
  if (starts(l, "CLICK=")) {
    if (auto p = float_pair(l.substr(6))) return Click{p->first, p->second, true};
    // A bad position still gives a click, with at left false, where POINTER= gives no command.
    return Click{};
  }
  if (starts(l, "KEY=")) return parse_key(l.substr(4));
  if (starts(l, "UNTIL=")) return parse_until(l.substr(6));
  if (starts(l, "BUTTON=")) return parse_button(l.substr(7));
  if (starts(l, "MOVE=")) return parse_move(l.substr(5));
  for (const auto& w : kWords)
    if (l == w.word) return Press{w.press};
  if (starts(l, "R=")) return parse_stick(l.substr(2), &ScriptPress::right_x, &ScriptPress::right_y);
  if (starts(l, "L=")) return parse_stick(l.substr(2), &ScriptPress::left_x, &ScriptPress::left_y);
  return {};
}

}  // namespace

ScriptLine ParseScriptLine(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  ScriptLine out;
  // Only P2: to P4: are prefixes. "P3:LT" gives pad 3 and the command LT, while "P1:A" stays whole
  // and is unknown. Four characters are needed, so a bare "P2:" is not split.
  if (line.size() >= 4 && line[0] == 'P' && line[1] >= '2' && line[1] <= '4' && line[2] == ':') {
    out.pad = line[1] - '0';
    line.remove_prefix(3);
  }
  out.command = parse_command(line);
  return out;
}

}  // namespace tb::hooks
