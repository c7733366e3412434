// The test input script: lines read once as the file grows, presses played
// frame by frame into pad 0 and the extra pads.
#include <fstream>
#include <optional>
#include <string>

#include "input_hook_bench.h"
#include "support/scratch_folder.h"
#include "tb_hooks/extra_pads.h"
#include "tb_hooks/input_script.h"

namespace tb::test {
namespace {

using hooks::ParseScriptLine;
using hooks::ScriptPress;
namespace script = hooks::script;

// A line with a known target gives its pad, counted from 1, and one that is refused gives pad 1
// with no press, as P5:A and P2: show. Sticks are cut to 32767 either way, so 40000,-40000 reads
// as 32767,-32767, and frames to 1 through 6000, so 0 gives 1 and 9000 gives 6000.
TEST(ScriptLines, TargetsAndPresses) {
  struct Case {
    const char* line;
    int pad;
    // Empty when the line must yield no press.
    std::optional<ScriptPress> press;
  } cases[] = {
      {"A", 1, ScriptPress{.buttons = 0x1000}},
      {"P2:A", 2, ScriptPress{.buttons = 0x1000}},
      {"P4:SLEFT", 4, ScriptPress{.left_x = -32767}},
      {"P5:A", 1, std::nullopt},
      {"P2:", 1, std::nullopt},
      {"A  \r", 1, ScriptPress{.buttons = 0x1000}},
      {" A", 1, std::nullopt},  // leading spaces stay
      {"a", 1, std::nullopt},
      {"R=40000,-40000", 1, ScriptPress{.right_x = 32767, .right_y = -32767}},
      {"R=5,6,9000", 1, ScriptPress{.right_x = 5, .right_y = 6, .frames = 6000}},
      {"R=5,6,0", 1, ScriptPress{.right_x = 5, .right_y = 6, .frames = 1}},
      {"R=5", 1, std::nullopt},
      {"R=x,1", 1, std::nullopt},
      {"L=-40000,40000,30", 1, ScriptPress{.left_x = -32767, .left_y = 32767, .frames = 30}},
      {"P2:L=0,5", 2, ScriptPress{.left_y = 5}},
      {"L=1,2,3,4", 1, std::nullopt},
      {"WAIT", 1, ScriptPress{}},
      {"RT", 1, ScriptPress{.right_trigger = 255}},
      {"QUIT", 1, ScriptPress{.frames = 1, .quit = true}},
      {"P3:QUIT", 3, ScriptPress{.frames = 1, .quit = true}},
      {"QUIT=1", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto line = ParseScriptLine(c.line);
    EXPECT_EQ(line.pad, c.pad) << c.line;
    // The command is a variant, so get_if gives null for a line that was refused or that holds
    // some other command.
    const auto* press = std::get_if<script::Press>(&line.command);
    // This has to be an ASSERT: it leaves the test on a mismatch, so the dereference of c.press
    // below never meets an empty optional.
    ASSERT_EQ(press != nullptr, c.press.has_value()) << c.line;
    if (press) {
      // The whole struct is compared. Fields a case leaves out must therefore hold their defaults,
      // and a value that strays into another field fails too.
      EXPECT_EQ(press->press, *c.press) << c.line;
    }
  }
}

// UNTIL=: a wait on the state lines, its expression checked as it is read.
TEST(ScriptLines, UntilTakesAnExpressionThatCompiles) {
  // An UNTIL entry is an ordinary press that carries its expression and one frame, with no button,
  // stick or trigger set.
  const auto until = [](std::string expression) { return ScriptPress{.frames = 1, .until = expression}; };
  struct Case {
    std::string line;
    std::optional<ScriptPress> press;
  } cases[] = {
      {"UNTIL=stage 90 screen 8$", until("stage 90 screen 8$")},
      {"P2:UNTIL=held 0( |$)", until("held 0( |$)")},
      {"UNTIL=" + std::string(4096, 'x'), until(std::string(4096, 'x'))},
      {"UNTIL=" + std::string(4097, 'x'), std::nullopt},
      {"UNTIL=", std::nullopt},
      {"UNTIL=screen (8", std::nullopt},
      {"UNTIL=a(", std::nullopt},
      {"UNTIL=x{1000}", until("x{1000}")},
      {"UNTIL=x{99999999999999999999}", std::nullopt},
  };
  // The limit is 4096 characters of expression, with 4097 refused. An unclosed bracket or a repeat
  // count too large to compile gives no press, while x{1000} still passes.
  for (const auto& c : cases) {
    const auto line = ParseScriptLine(c.line);
    const auto* press = std::get_if<script::Press>(&line.command);
    // Some lines run past 4000 characters, so the message prints the first 40.
    ASSERT_EQ(press != nullptr, c.press.has_value()) << c.line.substr(0, 40);
    if (press) {
      EXPECT_EQ(press->press, *c.press) << c.line.substr(0, 40);
    }
  }
}

// std::get throws when the variant holds another command, so a line read as the wrong kind fails
// here without a check of its own.
TEST(ScriptLines, WordsWithValues) {
  EXPECT_EQ(std::get<script::Fire>(ParseScriptLine("FIRE=3").command).shots, 3);
  EXPECT_EQ(std::get<script::Stall>(ParseScriptLine("STALL=500ms").command).ms, 500);
  // A value that is no number does not refuse the line: it stays an Aim, with 0 frames.
  EXPECT_EQ(std::get<script::Aim>(ParseScriptLine("AIM=x").command).frames, 0);
  // A count beyond 32 bits stops at the largest int32_t, 2147483647, in place of wrapping round.
  EXPECT_EQ(std::get<script::Fire>(ParseScriptLine("FIRE=99999999999").command).shots, INT32_MAX);
  // The text after CVAR= is split again at an equals sign into name and value. Without that second
  // sign, as in CVAR=nothing below, there is no command.
  const auto cvar = std::get<script::Setting>(ParseScriptLine("CVAR=tb_mouselook_enable=false").command);
  EXPECT_EQ(cvar.name, "tb_mouselook_enable");
  EXPECT_EQ(cvar.value, "false");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ParseScriptLine("CVAR=nothing").command));
  const auto click = std::get<script::Click>(ParseScriptLine("CLICK=1,2.5").command);
  EXPECT_TRUE(click.at);
  // A position that is not a finite number leaves the click without a place, but it is still a
  // Click. POINTER=1, short of its second number, gives no command at all.
  EXPECT_FALSE(std::get<script::Click>(ParseScriptLine("CLICK=nan,2").command).at);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ParseScriptLine("POINTER=1").command));
  EXPECT_TRUE(std::holds_alternative<script::Wheel>(ParseScriptLine("WHEELDOWN").command));
}

// The frames follow the last comma, which lets the comma be a key itself: KEY=,,3 is the key ","
// for 3 frames. Without a number a key gets 6 frames, and numbers are cut to 1 through 6000. Names
// may have up to 32 characters, and a control character refuses the line.
TEST(ScriptLines, KeysByNameWithTheirFrames) {
  const auto key = [](std::string name, int32_t frames) { return ScriptPress{.frames = frames, .key = name}; };
  struct Case {
    std::string line;
    std::optional<ScriptPress> press;
  } cases[] = {
      {"KEY=Return", key("Return", 6)},
      {"KEY=Left Shift,20", key("Left Shift", 20)},
      {"KEY=W,0", key("W", 1)},
      {"KEY=W,9000", key("W", 6000)},
      {"KEY=,,3", key(",", 3)},
      {"KEY=" + std::string(32, 'k'), key(std::string(32, 'k'), 6)},
      {"KEY=" + std::string(33, 'k'), std::nullopt},
      {"KEY=", std::nullopt},
      {"KEY=W,x", std::nullopt},
      {"KEY=W\x01", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto line = ParseScriptLine(c.line);
    const auto* press = std::get_if<script::Press>(&line.command);
    ASSERT_EQ(press != nullptr, c.press.has_value()) << c.line;
    if (press) {
      EXPECT_EQ(press->press, *c.press) << c.line;
    }
  }
}

// Button names must match in case, so "left" is refused. Each way of a move is cut to 100000, so
// 300000,-300000 becomes 100000,-100000. A move of 0,0 or with a fraction is refused.
TEST(ScriptLines, MouseButtonsAndMoves) {
  // The numbers are 1 for Left, 2 for Middle and 3 for Right, the same ones the button hook is
  // given.
  const auto button = [](uint8_t b, int32_t frames) { return ScriptPress{.frames = frames, .mouse_button = b}; };
  const auto move = [](int32_t x, int32_t y, int32_t frames) {
    return ScriptPress{.frames = frames, .move_x = x, .move_y = y};
  };
  struct Case {
    std::string line;
    std::optional<ScriptPress> press;
  } cases[] = {
      {"BUTTON=Left", button(1, 6)},
      {"BUTTON=Middle,2", button(2, 2)},
      {"BUTTON=Right,0", button(3, 1)},
      {"BUTTON=Right,9000", button(3, 6000)},
      {"BUTTON=left", std::nullopt},
      {"BUTTON=Left,2,3", std::nullopt},
      {"BUTTON=", std::nullopt},
      {"MOVE=-40,25", move(-40, 25, 6)},
      {"MOVE=300000,-300000,20", move(100000, -100000, 20)},
      {"MOVE=0,1,0", move(0, 1, 1)},
      {"MOVE=0,0,5", std::nullopt},  // no move at all
      {"MOVE=5", std::nullopt},
      {"MOVE=1,2,3,4", std::nullopt},
      {"MOVE=1.5,2", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto line = ParseScriptLine(c.line);
    const auto* press = std::get_if<script::Press>(&line.command);
    ASSERT_EQ(press != nullptr, c.press.has_value()) << c.line;
    if (press) {
      EXPECT_EQ(press->press, *c.press) << c.line;
      EXPECT_FALSE(press->press.OnThePad()) << c.line;
    }
  }
  // The index is tested first so that && stops before std::get could throw. WAIT presses nothing
  // yet counts as an entry of the pad, unlike keys, mouse entries and QUIT.
  EXPECT_TRUE(ParseScriptLine("WAIT").command.index() != 0 &&
              std::get<script::Press>(ParseScriptLine("WAIT").command).press.OnThePad());
  EXPECT_FALSE(std::get<script::Press>(ParseScriptLine("KEY=E").command).press.OnThePad());
  EXPECT_FALSE(std::get<script::Press>(ParseScriptLine("QUIT").command).press.OnThePad());
}

// Plays a real script file from a scratch folder under a clock that stands still unless a test
// moves it.
class InputScript : public InputHookBench {
 protected:
  // The base runs first because it resets the hook state, and the path must be set before it goes
  // into the setting.
  void SetUp() override {
    InputHookBench::SetUp();
    path_ = folder_ / "script.txt";
    Set("tb_debug_input_file", path_.string());
    // The lambda reads now_ at each call, so a test moves the clock by changing the member.
    hooks::SetScriptClockForTesting([this] { return now_; });
  }
  void Append(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the clock moves. Binary mode keeps a line feed as one byte on every platform.
    std::ofstream(path_, std::ios::app | std::ios::binary) << text;
    // Far enough for the next look at the file to be due. Half of this step is too soon, as the
    // first test below shows.
    now_ += 100'000'000;
  }
  ScratchFolder folder_;
  std::filesystem::path path_;
  int64_t now_ = 1'000'000'000;
};

// Of "A\nB" just A is queued. B has to be kept or read again until its line feed comes, and then
// counts once, which makes two entries.
TEST_F(InputScript, AnUnfinishedLineWaitsForItsLineFeed) {
  Append("A\nB");
  hooks::InputScriptPlayer();
  EXPECT_EQ(hooks::Script().pads[0].queue.size(), 1u);
  Append("\n");
  now_ -= 50'000'000;  // looked too soon: nothing read
  hooks::InputScriptPlayer();
  EXPECT_EQ(hooks::Script().pads[0].queue.size(), 1u);
  now_ += 50'000'000;
  hooks::InputScriptPlayer();
  EXPECT_EQ(hooks::Script().pads[0].queue.size(), 2u);
}

// With the default 6 frames, A covers frames 0 to 5, the pause 6 to 14, B 15 to 20, and the last
// three frames belong to B's pause.
TEST_F(InputScript, APressIsHeldItsFramesThenNineFramesPass) {
  Append("A\nB\n");
  std::string seen;
  for (int frame = 0; frame < 24; ++frame) {
    Tick();
    // The whole button word is compared, so a second button held along with A or B would show as a
    // dot.
    seen += Pad0().buttons == hooks::kPadA ? 'A' : Pad0().buttons == hooks::kPadB ? 'B' : '.';
  }
  EXPECT_EQ(seen, "AAAAAA.........BBBBBB...");
}

// Pulls start at frames 0, 12 and 24, each 4 frames down and 8 up, which makes 36. The two frames
// beyond show that no fourth pull follows.
TEST_F(InputScript, FireGivesThreeFourFramePullsOverThirtySixFrames) {
  Append("FIRE=3\n");
  std::string seen;
  for (int frame = 0; frame < 38; ++frame) {
    Tick();
    seen += Pad0().right_trigger == 255 ? 'F' : '.';
  }
  EXPECT_EQ(seen, "FFFF........FFFF........FFFF..........");
}

TEST_F(InputScript, AimHoldsTheLeftTriggerItsFrames) {
  Append("AIM=3\n");
  std::string seen;
  for (int frame = 0; frame < 5; ++frame) {
    Tick();
    seen += Pad0().left_trigger == 255 ? 'L' : '.';
  }
  EXPECT_EQ(seen, "LLL..");
}

// The settings line and the refused line after it use up no frame: the stick press is already on
// the pad in the first tick.
TEST_F(InputScript, SettingsChangeByNameAndSuspensionCutsThePress) {
  // The script changes the setting without going through Set, so the old value has to be saved
  // here for TearDown to restore it.
  Set("tb_mouselook_enable", "true");  // put back after the test
  Append("CVAR=tb_mouselook_enable=false\nCVAR=nothing\nR=100,200,50\n");
  Tick();
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_mouselook_enable"), "false");
  EXPECT_EQ(Pad0().right_x.get(), 100);
  hooks::SuspendKeyMapping(true);
  Tick();
  EXPECT_EQ(Pad0().right_x.get(), 0);
  // The press is dropped after one of its 50 frames, not paused. The counter is already in the
  // pause of nine frames, with the first one spent.
  EXPECT_EQ(hooks::Script().pads[0].counter, -8);
}

TEST_F(InputScript, AControllerThatHoldsPad1TakesItsPressesInPlaceOfPad0) {
  std::string held;
  bool takes = true;
  // The hook is called on idle frames too, with null, and its result says whether the controller
  // took the press. The captures are by reference, so changing takes later changes the answer.
  hooks::ScriptHooks().hold_pad1 = [&](const ScriptPress* press) {
    held += !press ? '.' : press->buttons == hooks::kPadA ? 'A' : press->buttons == hooks::kPadB ? 'B' : '?';
    return takes;
  };
  Append("A\nB\n");
  std::string pad0;
  for (int frame = 0; frame < 24; ++frame) {
    Tick();
    pad0 += Pad0().buttons == 0 ? '.' : 'x';
  }
  EXPECT_EQ(held, "AAAAAA.........BBBBBB...");
  EXPECT_EQ(pad0, std::string(24, '.'));
  // Without a controller the press goes into pad 0 as before.
  takes = false;
  Append("A\n");
  bool merged = false;
  // B's pause has six frames left here (24 to 29), so A is due on the seventh tick, inside the
  // limit of ten.
  for (int frame = 0; frame < 10 && !merged; ++frame) {
    Tick();
    merged = Pad0().buttons == hooks::kPadA;
  }
  EXPECT_TRUE(merged);
  // Suspension lets go of the controller's press.
  takes = true;
  // Emptied so that back() below can come from the suspended tick alone, which shows that the hook
  // is still called then, with null.
  held.clear();
  hooks::SuspendKeyMapping(true);
  Tick();
  EXPECT_EQ(held.back(), '.');
  hooks::SuspendKeyMapping(false);
}

// Return goes down at frame 0 and up at frame 3, A runs from 12 to 17, and W goes down at 27 and
// up at 28.
TEST_F(InputScript, KeysGoDownForTheirFramesInTheirTurn) {
  std::string seen;
  hooks::ScriptHooks().key = [&](const std::string& name, bool down) {
    seen += (down ? "+" : "-") + name;
    return true;
  };
  Append("KEY=Return,3\nA\nKEY=W,1\n");
  std::string frames;
  for (int frame = 0; frame < 30; ++frame) {
    const size_t before = seen.size();
    Tick();
    // A frame in which the hook ran shows the hook's text, any other the state of pad 0.
    frames += seen.size() == before ? (Pad0().buttons == hooks::kPadA ? "A" : ".") : seen.substr(before);
  }
  // Down at once, up after 3 frames, 8 frames up; the press and the next key
  // in their turn. A key holds nothing on the pad.
  EXPECT_EQ(frames, "+Return..-Return........AAAAAA.........+W-W.");
}

// Buttons go down and up as keys do; a move is spread over its frames and
// adds up to its whole way. Neither reaches the pad or its controller.
TEST_F(InputScript, TheMouseMovesAndClicksInItsTurn) {
  // Neither 10 nor 7 divides by 3, so the three whole-number steps cannot be equal. The sums catch
  // a remainder that gets lost.
  std::string seen, held;
  int32_t moved_x = 0, moved_y = 0;
  hooks::ScriptHooks().button = [&](uint8_t b, bool down) {
    seen += (down ? "+" : "-") + std::to_string(b);
    return true;
  };
  hooks::ScriptHooks().motion = [&](int32_t dx, int32_t dy) {
    seen += "m";
    moved_x += dx;
    moved_y += dy;
    return true;
  };
  hooks::ScriptHooks().hold_pad1 = [&](const ScriptPress* press) {
    held += press ? 'x' : '.';
    return true;
  };
  Append("BUTTON=Left,2\nMOVE=10,-7,3\n");
  std::string frames;
  for (int frame = 0; frame < 24; ++frame) {
    const size_t before = seen.size();
    Tick();
    frames += seen.size() == before ? "." : seen.substr(before);
  }
  EXPECT_EQ(frames, "+1.-1.........mmm.........");
  EXPECT_EQ(moved_x, 10);
  EXPECT_EQ(moved_y, -7);
  EXPECT_EQ(held, std::string(24, '.'));
  // Cut short, a held button goes up.
  Append("BUTTON=Right,50\n");
  // The pause after the move may still be running, so this ticks until the button is down.
  // Suspending earlier would leave nothing to cut short.
  for (int frame = 0; frame < 12 && seen.find("+3") == std::string::npos; ++frame) Tick();
  hooks::SuspendKeyMapping(true);
  Tick();
  EXPECT_EQ(seen.substr(seen.size() - 2), "-3");
  hooks::SuspendKeyMapping(false);
}

TEST_F(InputScript, QuitEndsTheRunInItsTurnAfterTheFramesPresses) {
  int quits = 0;
  std::string frames;
  // The hook runs inside Tick, before the loop adds its letter for that frame, which is why the
  // expected text has Q and then a dot for one frame.
  hooks::ScriptHooks().quit = [&] {
    ++quits;
    frames += 'Q';  // the frame's pad 0 is already placed
  };
  Append("A\nQUIT\nB\n");
  for (int frame = 0; frame < 40 && quits == 0; ++frame) {
    Tick();
    frames += Pad0().buttons == hooks::kPadA ? 'A' : Pad0().buttons == hooks::kPadB ? 'B' : '.';
  }
  // The press and its release first; the quit before B is ever pressed.
  EXPECT_EQ(frames, "AAAAAA.........Q.");
  EXPECT_EQ(quits, 1);
  // Without a hook a quit entry passes as an idle frame.
  hooks::ScriptHooks().quit = nullptr;
  // B is still queued from before, so its 6 frames and pause of nine come first, then the quit
  // entry, then A. The limit of 40 frames leaves room for that.
  Append("QUIT\nA\n");
  bool pressed = false;
  for (int frame = 0; frame < 40 && !pressed; ++frame) {
    Tick();
    pressed = Pad0().buttons == hooks::kPadA;
  }
  EXPECT_TRUE(pressed);
}

// An UNTIL entry holds its pad's queue, pressing nothing, until a state line
// its expression finds; the next entry plays on the frame after that line.
TEST_F(InputScript, UntilWaitsForAStateLineThatMatches) {
  // The expression is searched for anywhere in the line, and $ ties it to the end.
  Append("A\nUNTIL=stage 90 screen 8$\nB\n");
  const auto frames = [&](int n) {
    std::string seen;
    for (int frame = 0; frame < n; ++frame) {
      Tick();
      seen += Pad0().buttons == hooks::kPadA ? 'A' : Pad0().buttons == hooks::kPadB ? 'B' : '.';
    }
    return seen;
  };
  // Without the wait B would start at frame 15, so 34 idle frames show that the queue is really
  // held.
  EXPECT_EQ(frames(40), "AAAAAA" + std::string(34, '.')) << "the press, then the wait";
  // "stage 90 screen 8" occurs in this line, but a 0 follows it, so $ fails. The next line has
  // another stage and a space at its end.
  hooks::ScriptStateLine("TBSTATE frame 60 stage 90 screen 80");
  hooks::ScriptStateLine("TBSTATE frame 70 stage 9 player 100.0 200.0 screen 8 ");
  EXPECT_EQ(frames(10), std::string(10, '.')) << "no line that matches";
  hooks::ScriptStateLine("TBSTATE frame 80 stage 90 screen 8");
  EXPECT_EQ(frames(8), "BBBBBB..");
}

// Calls the pad read as the guest does, for users counted from 0, so P3 in a script is user 2.
class ExtraPads : public InputScript {
 protected:
  static constexpr uint32_t kState = 0x40500000;
  hooks::PadState& State() { return View<hooks::PadState>(base(), kState); }
  // The user goes in r3 and the guest address of the state in r4. The result comes back in r3,
  // overwriting the user.
  uint32_t Read(uint32_t user) {
    PPCContext& c = ctx();
    c.r3.u64 = user;
    c.r4.u64 = kState;
    hooks::ScriptedXamInputGetState(c, base());
    return c.r3.u32;
  }
};

TEST_F(ExtraPads, NeedMoreThanOneDebugPad) {
  rex::PPCFunc* real = hooks::SetPadStatePassThrough([](PPCContext& c, uint8_t*) { c.r3.u64 = 0x77; });
  EXPECT_EQ(Read(1), 0x77u);  // the default: every user is the console's
  Set("tb_debug_pads", "3");
  EXPECT_EQ(Read(1), 0u);
  EXPECT_EQ(Read(2), 0u);
  // Users 1 and 2 were read once each, so the count is shared between the extra pads.
  EXPECT_EQ(State().packet.get(), 2u);  // counted per extra-pad read
  EXPECT_EQ(Read(3), 0x77u);  // only users below tb_debug_pads
  EXPECT_EQ(Read(0), 0x77u);  // user 0 never
  Set("tb_debug_input_file", "");
  EXPECT_EQ(Read(1), 0x77u);
  // The checks above are EXPECTs, so a failed one still lets the test reach this line.
  hooks::SetPadStatePassThrough(real);  // the real pads of the tests that follow
}

TEST_F(ExtraPads, ReadTheirScriptedPressesAndIdleBetween) {
  Set("tb_debug_pads", "4");
  Append("P3:X\n");
  Tick();
  EXPECT_EQ(Read(2), 0u);
  EXPECT_EQ(State().buttons.get(), hooks::kPadXButton);
  EXPECT_EQ(Pad0().buttons.get(), 0);  // not pad 1's
  // One tick has already played, so six more reach the seventh frame, the first after the 6 of the
  // press.
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(Read(2), 0u);
  EXPECT_EQ(State().buttons.get(), 0);
}

}  // namespace
}  // namespace tb::test
