/*
 * Plays input commands from a text file that may grow while the game runs. InputScriptPlayer takes
 * the new whole lines, and ApplyScriptLine either carries a command out at once or queues a press
 * on its pad. AdvanceScriptPads then moves each pad's queue on by one frame, and
 * ScriptTriggerPulses lays the aim and fire counts over pad 0. The frame tick calls them in that
 * order, so a press can start on the frame that reads it. They all share g_script, which has no
 * lock.
 */
#include "tb_hooks/input_script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "tb_hooks/character_select.h"
#include "tb_hooks/line_patterns.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::hooks {
namespace {

constexpr int64_t kLookIntervalNs = 100'000'000;
// Frames a pad rests after an entry, so two equal presses in a row reach the game as two and not
// as one long hold.
constexpr int32_t kReleaseFrames = 8;
constexpr int32_t kFireCycle = 12;

ScriptState g_script;
// A test's clock; while it is empty, the steady clock is used.
std::function<int64_t()> g_clock;

int64_t now_ns() {
  if (g_clock) return g_clock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Buttons are added to those already held, while a trigger or stick value replaces the pad's own
// only when it is not zero. A script therefore cannot force a stick to its centre.
void merge_into_pad0(uint8_t* base, const ScriptPress& p) {
  PadState& pad = Pad0(base);
  pad.buttons = static_cast<uint16_t>(pad.buttons | p.buttons);
  if (p.left_trigger != 0) pad.left_trigger = p.left_trigger;
  if (p.right_trigger != 0) pad.right_trigger = p.right_trigger;
  if (p.left_x != 0) pad.left_x = p.left_x;
  if (p.left_y != 0) pad.left_y = p.left_y;
  if (p.right_x != 0) pad.right_x = p.right_x;
  if (p.right_y != 0) pad.right_y = p.right_y;
}

}  // namespace

ScriptState& Script() { return g_script; }

// Filled by other parts at start-up, whatever the order of initialisation.
ScriptServices& ScriptHooks() {
  static ScriptServices services;
  return services;
}

namespace {
// A key or button entry whose frames are over (or cut short) goes up.
void key_up(const ScriptPad& pad) {
  if (!pad.current.key.empty() && ScriptHooks().key) ScriptHooks().key(pad.current.key, false);
  if (pad.current.mouse_button != 0 && ScriptHooks().button) ScriptHooks().button(pad.current.mouse_button, false);
}

// A move's share of its way for the frame that leaves `left` frames of it,
// so the shares add up to the whole way.
void move_step(const ScriptPress& p, int32_t left) {
  if ((p.move_x == 0 && p.move_y == 0) || !ScriptHooks().motion) return;
  const int64_t frames = p.frames, done = frames - left;
  // Each share is the difference of two running totals, so rounding loses nothing: 10 over 3
  // frames gives 3, 3 and 4. The 64-bit products keep a long way from overflowing. The frame count
  // is above zero here, since the caller's counter started from it and is still positive.
  auto share = [&](int32_t way) {
    return static_cast<int32_t>(int64_t{way} * (done + 1) / frames - int64_t{way} * done / frames);
  };
  const int32_t dx = share(p.move_x), dy = share(p.move_y);
  if (dx != 0 || dy != 0) ScriptHooks().motion(dx, dy);
}
// An UNTIL entry's turn: the pad waits, holding nothing, for a state line
// its expression matches (the parse checked that it compiles), and takes
// its next entry on the frame after it.
void start_until(const uint8_t* base, ScriptPad& pad) {
  auto log = rex::GetLogger("krnl");
  // Drops the frame count the caller has just set, so the wait ends without a release pause.
  pad.counter = 0;
  pad.until = CompileLinePattern(pad.current.until);
  // Without a compiled pattern the pad does not wait: it takes its next entry on the following
  // frame.
  if (!pad.until) return;
  log->info("TBSCRIPT until '{}' menu={}", pad.current.until, LoadS32(base, kCurrentScreen));
  if (Settings().debug_state_frames <= 0)
    log->warn("TBSCRIPT until '{}' waits for state lines, which tb_debug_state_frames 0 never logs",
              pad.current.until);
}

}  // namespace

// Only presses are queued. Any other command acts as its line is read, so a click written after a
// press can act before that press has played. A setting that refuses its value is logged and the
// script goes on.
void ApplyScriptLine(const ScriptLine& line) {
  using namespace script;
  auto log = rex::GetLogger("krnl");
  auto set = [&](const std::string& name, const std::string& value) {
    if (!rex::cvar::SetFlagByName(name, value)) log->warn("TBSCRIPT setting {} refused the value {}", name, value);
  };
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Trace>) {
          set("gpu_native_trace_frame", "-1");
        } else if constexpr (std::is_same_v<T, Ready>) {
          if (ScriptHooks().toggle_ready) ScriptHooks().toggle_ready();
        } else if constexpr (std::is_same_v<T, Stall>) {
          // The sleep blocks the calling thread, so the frame and the script lines after this one
          // wait for it.
          if (c.ms <= 0) return;
          if (ScriptHooks().sleep) {
            ScriptHooks().sleep(c.ms);
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.ms));
          }
        } else if constexpr (std::is_same_v<T, Text>) {
          if (ScriptHooks().commit_text) ScriptHooks().commit_text(c.text);
        } else if constexpr (std::is_same_v<T, Name>) {
          set("tb_username", c.name);
          if (ScriptHooks().apply_name) ScriptHooks().apply_name(c.name);
        } else if constexpr (std::is_same_v<T, Pointer>) {
          SetScriptPointer(c.x, c.y);
        } else if constexpr (std::is_same_v<T, Fire>) {
          // Widened before the multiplication and then clamped, because more than 178,956,970
          // shots of 12 frames would not fit in 32 bits. The result replaces a burst still
          // running.
          const int64_t frames = int64_t{c.shots} * kFireCycle;
          g_script.fire = static_cast<int32_t>(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX));
        } else if constexpr (std::is_same_v<T, Aim>) {
          g_script.aim = c.frames;
        } else if constexpr (std::is_same_v<T, Wheel>) {
          (c.up ? Shared().wheel_up : Shared().wheel_down).fetch_add(1);
        } else if constexpr (std::is_same_v<T, Setting>) {
          set(c.name, c.value);
        } else if constexpr (std::is_same_v<T, Click>) {
          // A click without a place leaves the stored position and its pending flag as they were.
          if (c.at) {
            g_script.click_pending = true;
            g_script.click_x = c.x;
            g_script.click_y = c.y;
          }
          CharacterSelectScriptClick();
        } else if constexpr (std::is_same_v<T, Press>) {
          // Pads count from 1 in the script, so the number must lie between 1 and the size of the
          // pad array.
          g_script.pads[static_cast<size_t>(line.pad - 1)].queue.push_back(c.press);
        }
      },
      line.command);
}

void InputScriptPlayer() {
  const std::string& path = Settings().debug_input_file;
  if (path.empty()) return;
  const int64_t now = now_ns();
  // The looked flag lets the first look through whatever the clock shows, even a test clock that
  // starts at 0.
  if (g_script.looked && now - g_script.last_look_ns < kLookIntervalNs) return;
  g_script.looked = true;
  g_script.last_look_ns = now;
  // Opened at its end so that tellg gives the size; binary mode keeps that size and the consumed
  // offset in plain bytes.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return;
  const auto end = file.tellg();
  // The file is treated as append-only: nothing is read until it grows beyond the bytes already
  // consumed.
  if (end < 0 || static_cast<uint64_t>(end) <= g_script.consumed) return;
  std::string text(static_cast<size_t>(static_cast<uint64_t>(end) - g_script.consumed), '\0');
  file.seekg(static_cast<std::streamoff>(g_script.consumed));
  // A failed read leaves the consumed offset alone, so a later look tries the same bytes again.
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) return;
  // An unfinished last line waits for its line feed.
  const size_t last = text.rfind('\n');
  if (last == std::string::npos) return;
  text.resize(last + 1);
  // Counts whole lines only. If the new text is "A", a line feed and "B", this adds 2, and "B" is
  // read again once its own line feed is there.
  g_script.consumed += text.size();
  std::string_view rest(text);
  while (!rest.empty()) {
    // The text was cut just after a line feed, so one is always found and the step past it stays
    // in range.
    const size_t lf = rest.find('\n');
    ApplyScriptLine(ParseScriptLine(rest.substr(0, lf)));
    rest.remove_prefix(lf + 1);
  }
}

void AdvanceScriptPads(uint8_t* base) {
  bool quit = false;
  for (size_t i = 0; i < g_script.pads.size(); ++i) {
    ScriptPad& pad = g_script.pads[i];
    if (pad.until) continue;  // holds nothing until its state line comes
    // The counter's sign is the pad's state: above zero an entry is held, below zero the pad
    // rests, and at zero it may take the next one. An entry of 3 frames taken on frame 1 is held
    // on frames 1 to 3 and let go on frame 4. The rest runs out on frame 12, and the next entry
    // starts on frame 13.
    if (pad.counter > 0) {
      move_step(pad.current, pad.counter);
      if (--pad.counter == 0) {
        pad.counter = -kReleaseFrames;
        key_up(pad);
      }
    } else if (pad.counter < 0) {
      ++pad.counter;
    } else if (!pad.queue.empty()) {
      pad.current = pad.queue.front();
      pad.queue.pop_front();
      pad.counter = pad.current.frames;
      if (!pad.current.until.empty()) {
        start_until(base, pad);
      } else if (pad.current.quit) {
        rex::GetLogger("krnl")->info("TBSCRIPT quit menu={}", LoadS32(base, kCurrentScreen));
        // Only noted here, so the other pads still get their step and pad 1 is settled before the
        // quit service runs.
        quit = true;
      } else if (!pad.current.key.empty()) {
        rex::GetLogger("krnl")->info("TBSCRIPT key {} for {} frames menu={}", pad.current.key, pad.current.frames,
                                     LoadS32(base, kCurrentScreen));
        if (ScriptHooks().key) ScriptHooks().key(pad.current.key, true);
      } else if (pad.current.mouse_button != 0) {
        rex::GetLogger("krnl")->info("TBSCRIPT mouse button {} for {} frames menu={}", pad.current.mouse_button,
                                     pad.current.frames, LoadS32(base, kCurrentScreen));
        if (ScriptHooks().button) ScriptHooks().button(pad.current.mouse_button, true);
      } else if (pad.current.move_x != 0 || pad.current.move_y != 0) {
        rex::GetLogger("krnl")->info("TBSCRIPT mouse move {},{} over {} frames menu={}", pad.current.move_x,
                                     pad.current.move_y, pad.current.frames, LoadS32(base, kCurrentScreen));
      } else if (i == 0)
        rex::GetLogger("krnl")->info("TBSCRIPT press buttons={:04X} lt={} rt={} menu={}", pad.current.buttons,
                                     pad.current.left_trigger, pad.current.right_trigger,
                                     LoadS32(base, kCurrentScreen));
    }
  }
  const ScriptPad& pad1 = g_script.pads[0];
  const ScriptPress* running = pad1.counter > 0 && pad1.current.OnThePad() ? &pad1.current : nullptr;
  // The service is called every frame, with null when nothing is held, so it also learns of the
  // release. When it returns true, it has taken the press and pad 0 is left alone.
  if (!ScriptHooks().hold_pad1 || !ScriptHooks().hold_pad1(running)) {
    if (running) merge_into_pad0(base, *running);
  }
  if (quit && ScriptHooks().quit) ScriptHooks().quit();
}

void ScriptStateLine(const std::string& line) {
  for (ScriptPad& pad : g_script.pads) {
    // The pattern may match anywhere in the line, and one line can release several pads.
    if (!pad.until || !std::regex_search(line, *pad.until)) continue;
    pad.until.reset();
    rex::GetLogger("krnl")->info("TBSCRIPT until '{}' met", pad.current.until);
  }
}

void ScriptTriggerPulses(uint8_t* base) {
  PadState& pad = Pad0(base);
  if (g_script.aim > 0) {
    --g_script.aim;
    pad.left_trigger = 255;
  }
  if (g_script.fire > 0) {
    // Each shot is 4 frames pulled and then 8 let go: a single shot starts at 12, so m runs 11 to
    // 8 with the trigger down and 7 to 0 without.
    const int32_t m = --g_script.fire;
    if (m % kFireCycle >= 8) pad.right_trigger = 255;
  }
}

// Ends only the entry being held: the rest of its frames are lost, but the queue and a pending
// UNTIL wait stay for when the pads advance again.
void CutScriptPad1() {
  ScriptPad& pad = g_script.pads[0];
  if (pad.counter > 0) {
    pad.counter = -kReleaseFrames;
    key_up(pad);
  }
  if (ScriptHooks().hold_pad1) ScriptHooks().hold_pad1(nullptr);
}

void SetScriptClockForTesting(std::function<int64_t()> now) { g_clock = std::move(now); }

// Clears the services as well, so a test has to fill in those it needs afterwards. The consumed
// offset goes too, and the script file is read from its start again.
void ResetInputScriptForTesting() {
  g_script = {};
  ScriptHooks() = {};
  g_clock = {};
}

}  // namespace tb::hooks
