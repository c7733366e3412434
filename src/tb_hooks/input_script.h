#pragma once
// The test input script: a text file that an automated test appends lines to
// while the game runs (tb_debug_input_file; empty, the default, turns it
// off). Each complete line is read once and turned into queued pad presses
// for pad 1 and the extra pads, wheel steps, pointer moves and clicks,
// trigger pulses and setting changes. Lines are only ever parsed, never run
// as commands.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "tb_hooks/script_lines.h"

namespace tb::hooks {

// One pad's queue: above 0 frames of the current press left, below 0 frames
// of release left.
struct ScriptPad {
  std::deque<ScriptPress> queue;
  ScriptPress current;
  int32_t counter = 0;
};

struct ScriptState {
  uint64_t consumed = 0;  // bytes of the file already read
  int64_t last_look_ns = 0;
  bool looked = false;
  int32_t aim = 0;   // frames of left trigger
  int32_t fire = 0;  // frames of the fire pattern
  std::array<ScriptPad, 4> pads;
  bool click_pending = false;
  float click_x = 0, click_y = 0;
};
ScriptState& Script();

// What later parts of the port do for a few lines; empty ones are skipped.
struct ScriptServices {
  std::function<void()> toggle_ready;
  std::function<void(const std::string&)> commit_text;
  std::function<void(const std::string&)> apply_name;
  std::function<void(int32_t ms)> sleep;  // the game's thread stalls
  // Pad 1's running press (null: none, or cut short) onto a controller of
  // the program's own input; true when one holds it, and pad 0's state is
  // then left to the game's own poll.
  std::function<bool(const ScriptPress* press)> hold_pad1;
  // A key by its SDL name goes down or up as the desktop's keys do.
  std::function<bool(const std::string& name, bool down)> key;
  // A mouse button (SDL's number) goes down or up, and the mouse moves by
  // client pixels, as the desktop's mouse does.
  std::function<bool(uint8_t button, bool down)> button;
  std::function<bool(int32_t dx, int32_t dy)> motion;
  // A QUIT entry's turn came: the game's thread ends (it may not return).
  std::function<void()> quit;
};
ScriptServices& ScriptHooks();

// Reads the lines added since the last look (at most every 100 ms).
void InputScriptPlayer();
// Acts on one parsed line.
void ApplyScriptLine(const ScriptLine& line);
// The four pads' counters advance one frame (pads 2 to 4 only when not
// suspended); pad 1's running press goes to the controller of hold_pad1,
// else into pad 0. A key or mouse button entry of any pad goes down when it
// starts and up when its frames are over, a mouse move moves a share of its
// way on each of its frames, in its turn among the pad's presses; a QUIT
// entry, once this frame's presses are placed, calls the quit hook.
void AdvanceScriptPads(uint8_t* base);
// The aim and fire pulses into pad 0's triggers.
void ScriptTriggerPulses(uint8_t* base);
// The running pad-1 press is cut short (and let go on the controller).
void CutScriptPad1();

// Tests: the steady clock in nanoseconds.
void SetScriptClockForTesting(std::function<int64_t()> now);
void ResetInputScriptForTesting();

}  // namespace tb::hooks
