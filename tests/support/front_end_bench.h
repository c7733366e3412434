#pragma once
// The bench of the front-end screens: the state words at their start values,
// the image's menu constants, 30 stage rows, a menu player's slot, the menu
// model's node table, scripted pads, texts by id, a recorder of the texts,
// boxes, quads, batches, models and sounds the screens draw and play, and a
// test dispatcher that runs screen handlers as the front end's would.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

// One recorded call: the argument registers, f1..f13, stack positions 9..14,
// and the text the call handed on (empty when it takes none).
struct FrontEndCall {
  std::string name;
  uint64_t r[8];
  double f[13];
  uint32_t stack[6];
  std::string text;
  int32_t x = 0, y = 0;  // the words a text block's first two arguments point at
  uint32_t u(unsigned reg) const { return static_cast<uint32_t>(r[reg - 3]); }
  int32_t s(unsigned reg) const { return static_cast<int32_t>(r[reg - 3]); }
};

struct StageRowSpec {
  int32_t stage = -1;
  int32_t cell = -1;  // the progress index and grid cell
  uint16_t name_id = 1;  // 0 ends the list
  uint32_t word16 = 0;
  uint32_t label = 0;
  uint32_t objectives = 0;
};

struct PadScript {
  uint32_t held = 0;
  uint32_t pressed = 0;  // for the next frame only
  float axes[4] = {0, 0, 0, 0};  // axis 0, 1, 4, 5
};

class FrontEndBench : public GuestBench {
 protected:
  static constexpr uint32_t kSlot = 0x42000000;      // the menu player's profile slot
  static constexpr uint32_t kModel = 0x42100000;     // the menu model record
  static constexpr uint32_t kFirstModel = 0x42110000;
  static constexpr uint32_t kModelHeader = 0x42120000;
  static constexpr uint32_t kNodes = 0x42130000;      // 20 switch nodes, 32 bytes apart
  static constexpr uint32_t kNodeStates = 0x42140000;  // one word per node
  static constexpr uint32_t kTexts = 0x42200000;       // texts by id
  static constexpr uint32_t kFontWordA = 0x42300000, kFontWordB = 0x42300100;
  static constexpr uint32_t kStyleWordA = 0x42300200, kStyleWordB = 0x42300300;
  static constexpr uint32_t kNodeCount = 20;

  void SetUp() override;
  void TearDown() override;

  // A recording double at a bare guest address (a routine no header declares
  // yet, such as one of the system library's); Install() after the last.
  void StubAddress(uint32_t address, const std::string& name, DoubleBody body = {});
  void Install();

  // The 30 rows: the list in use first, the rest empty. Default: rows 0..19,
  // row i stage 40 + i on grid cell i.
  void StageRows(const std::vector<StageRowSpec>& rows);
  // The node table's count (the nodes themselves stay).
  void NodeCount(int16_t count);
  uint32_t NodeState(uint32_t entry) const { return ReadU32(kNodeStates + 4 * entry); }
  void SetNodeStates(uint32_t value);

  // Texts: TextById answers "T<id>" (16-bit) unless given; the text at an
  // address read back as plain characters.
  void Text(uint32_t id, const std::string& text);
  uint32_t TextAddress(uint32_t id);
  std::string TextAt(uint32_t address) const;
  // The measure answered for a text (height, width); default 20 x 100.
  void Measures(const std::string& text, int32_t height, int32_t width) { measures_[text] = {height, width}; }

  PadScript& Pad(uint32_t pad) { return pads_[pad & 3]; }
  void Cursor(float x, float y) {
    WriteF32(0x8272B37C, x);
    WriteF32(0x8272B380, y);
  }

  // Doubles of the drawing and sound routines, each call recorded in order.
  void RecordDrawing();
  // The recorded drawing and sound calls in order, one line each of what
  // they draw, so that a screen's whole picture compares with the values
  // it must have: "block <text> <x>,<y> <colour>", "lines <text> <x>,<y>
  // <colour>/<second colour>", "bar <x0>,<y0> <x1>,<y1> <colour>", "text
  // <text>", "at <x>,<y>", "colour <c>", "scale <s>", "image <texture>
  // <f1> .. <f11>", "caption <text> <x>
  // <y> <row height> <value x> <column step> <style>", "panel <text>
  // <selected> <enabled> <style>", "value <text>", "preset <f1> .. <f4>",
  // "backdrop", "stage panel", "objectives <y> <status>", "prompt 1",
  // "prompt 2 <r3>", "prompt 3", "cursor", "cards", "modifier list <hovered> <editable>", "model <model> pass
  // <pass>", "sound <id> line <line>", "music <slot> <cue>". Colours and
  // addresses are hexadecimal. Calls of other routines are left out.
  std::vector<std::string> Drawn() const;
  // Drawn() with the lines `more` gives for the calls Describe leaves out
  // (an empty line still leaves the call out).
  std::vector<std::string> Drawn(const std::function<std::string(const FrontEndCall&)>& more) const;
  static std::string Describe(const FrontEndCall& call);
  std::vector<std::string> Names() const;
  Recorded<FrontEndCall> Calls(const std::string& name) const;
  size_t Count(const std::string& name) const { return Calls(name).size(); }
  void ClearCalls() { calls_.clear(); }
  // A recording double that may answer through `body`.
  CallRecorder& Record(rex::GuestFunctionSlot& slot, DoubleBody body = {});

  // The test dispatcher: per screen its handlers; a screen without an
  // update handler stays until its next change.
  struct Screen {
    std::function<void()> enter, update, leave, draw;
  };
  std::map<int32_t, Screen> screens_;
  // Handlers of a routine slot, for the screens' tables.
  std::function<void()> Handler(const rex::GuestFunctionSlot& slot) {
    return [this, &slot] { Call(slot); };
  }
  // One frame: the screen change asked for (leave, history, enter), the
  // screen-12 step, then the current screen's update and draw; the pads'
  // presses are used up.
  void DispatchFrame();
  int32_t CurrentScreen() const { return static_cast<int32_t>(ReadU32(0x8272B35C)); }

  // The game's own dispatchers over the handler slots, with doubles of the
  // viewport, overlay, network and rumble routines they call (the rumble is
  // recorded). GameFrame runs a frame as the game program does: the port's
  // tick that ends screen 2, the update dispatch, the draw dispatch; the
  // pads' presses are used up.
  void UseGameDispatcher();
  void GameFrame();
  // Frames until the screen is current (at most `limit`); the screens each
  // frame ended on are kept in Seen().
  bool RunUntil(int32_t screen, int limit = 2000);
  const std::vector<int32_t>& Seen() const { return seen_; }
  // A double of a screen handler that notes `tag` in HandlerLog() and then acts.
  void LogHandler(rex::GuestFunctionSlot& slot, const std::string& tag, std::function<void()> act = {});
  std::vector<std::string> HandlerLog() const { return handler_log_; }
  void ClearHandlerLog() { handler_log_.clear(); }
  // The history words, oldest first, and the current screen.
  void SetHistory(const std::vector<uint32_t>& screens, int32_t current);
  float SavedCursorX(int32_t screen) const;
  float SavedCursorY(int32_t screen) const;
  void SaveCursor(int32_t screen, float x, float y);
  bool overlay_active_ = false;
  uint32_t network_flag_ = 0;    // what NetMultiplayerFlagGet answers
  uint32_t mission_result_ = 0;  // what the mission run's update answers
  std::vector<int32_t> Visited() const { return visited_; }
  std::vector<uint32_t> History() const;

 private:
  void ChangeScreen();
  std::vector<FrontEndCall> calls_;
  std::map<std::string, std::pair<int32_t, int32_t>> measures_;
  std::map<uint32_t, uint32_t> texts_;
  uint32_t next_text_ = kTexts;
  PadScript pads_[4];
  std::vector<int32_t> visited_, seen_;
  std::vector<std::string> handler_log_;
  std::vector<rex::GuestFunctionPair> extras_, table_;
};

}  // namespace tb::test
