/*
 * Checks the key layer from both ends: text names and lists turned into key numbers and back, and
 * key events, SDL keys and held-key state worked with those same numbers. Number 0 stands for no
 * key throughout, so an unreadable name, an SDL key without a number and the state look-up all
 * meet there. Binds and key state live outside the tests, so a test that registers a bind or
 * presses a key undoes it before it ends.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "rex/ui/keybinds.h"

namespace {

namespace vk = rex::ui::vk;

TEST(KeyNames, ParseAndGiveBack) {
  // Names match in any letter case. An F key is read as a number from 1 to 24, so F3 gives kF1 + 2
  // and F03 the same, while F0 and F25 give 0. F99999999999 is too big for a 32-bit int and must
  // give 0 too, not some wrapped key.
  struct Case {
    const char* name;
    int key;
  } cases[] = {
      {"W", 'W'},           {"w", 'W'},         {"7", '7'},          {"F3", vk::kF1 + 2},
      {"f24", vk::kF1 + 23}, {"F0", 0},          {"F25", 0},          {"F03", vk::kF1 + 2},
      {"F99999999999", 0},  {"Escape", vk::kEscape}, {"ESC", vk::kEscape}, {"Backtick", vk::kBacktick},
      {"`", vk::kBacktick}, {"Numpad5", vk::kNumpad0 + 5}, {"LMB", vk::kLButton}, {"", 0}, {"Nothing", 0},
      {"LBracket", vk::kLBracket}, {"Backslash", vk::kBackslash}, {"rbracket", vk::kRBracket},
      {"Quote", vk::kQuote},  // the table's last row
  };
  for (const auto& c : cases) EXPECT_EQ(rex::ui::ParseVirtualKey(c.name), c.key) << c.name;
  // The trip starts from the key, not the name, because several names can give one key, as Escape
  // and ESC do.
  for (int key : {int('A'), vk::kF1 + 11, vk::kNumpad0, vk::kEscape, vk::kLShift, vk::kQuote})
    EXPECT_EQ(rex::ui::ParseVirtualKey(rex::ui::VirtualKeyToString(key)), key) << key;
  EXPECT_EQ(rex::ui::VirtualKeyToString(0), "");
}

// A key setting's list: names between commas, trimmed; the wheel's names in
// any letter case, as the keys' are.
TEST(KeyNames, ListsSplitAndAreKnownInAnyCase) {
  using Names = std::vector<std::string_view>;
  // Blanks and tabs round a name go, and pieces left empty between commas are dropped, so five
  // commas still give three names.
  EXPECT_EQ(rex::ui::SplitKeyNames(" E ,\tQ\t, ,,F1"), (Names{"E", "Q", "F1"}));
  EXPECT_EQ(rex::ui::SplitKeyNames(""), Names{});
  EXPECT_EQ(rex::ui::SplitKeyNames(" , "), Names{});
  EXPECT_EQ(rex::ui::SplitKeyNames("Left Shift"), Names{"Left Shift"}) << "a blank inside stays";
  // The wheel's names must match whole: one trailing blank or one extra letter gives 0, since
  // trimming is left to the list splitter.
  const struct {
    const char* name;
    int wheel;
  } wheels[] = {{"WheelUp", 1}, {"wheelup", 1}, {"WHEELUP", 1}, {"WheelDown", -1}, {"wheeldown", -1},
                {"Wheel", 0},   {"WheelUp ", 0}, {"WheelUpp", 0}, {"", 0}};
  for (const auto& w : wheels) EXPECT_EQ(rex::ui::ParseWheelName(w.name), w.wheel) << w.name;
  // A list without names counts as known. In the next loop one unread name spoils the whole list,
  // and a semicolon does not separate, so E;Q is a single unknown name.
  for (const char* known : {"", " , ", "E", "e, q", "wheelup,WheelDown", "Numpad0, F24, lmb"})
    EXPECT_TRUE(rex::ui::KnownKeyNames(known)) << known;
  for (const char* unknown : {"Banana", "E,Banana", "F25", "E;Q", "Wheel"})
    EXPECT_FALSE(rex::ui::KnownKeyNames(unknown)) << unknown;
}

// What --help lists is what the names read: each listed name is known, and
// the ranges' ends are too.
TEST(KeyNames, TheListNamesOnlyNamesThatAreRead) {
  const std::string list = rex::ui::KeyNameList();
  size_t listed = 0;
  for (std::string_view rest = list; !rest.empty();) {
    const size_t comma = rest.find(", ");
    std::string_view item = rest.substr(0, comma);
    // The last item has no comma after it; npos + 2 would wrap round to 1 and the loop would go on
    // through the item's own tail.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
    ++listed;
    // A range is written as its two ends with " to " between them, four characters, so each end is
    // parsed by itself.
    if (const size_t to = item.find(" to "); to != std::string_view::npos) {
      EXPECT_NE(rex::ui::ParseVirtualKey(item.substr(0, to)), 0) << item;
      EXPECT_NE(rex::ui::ParseVirtualKey(item.substr(to + 4)), 0) << item;
      continue;
    }
    // An empty item would pass as known, so it must also split into at least one name.
    EXPECT_TRUE(rex::ui::KnownKeyNames(item) && !rex::ui::SplitKeyNames(item).empty()) << item;
  }
  EXPECT_GT(listed, 50u);
  // The two wheel names close the list; with their separators they are 9 + 11 = 20 characters.
  EXPECT_EQ(list.rfind(", WheelUp, WheelDown"), list.size() - 20);
}

TEST(KeyBinds, FireOnPressNotRepeatAndSidelessModifiersAnswerEitherSide) {
  int fired = 0;
  ASSERT_TRUE(rex::ui::RegisterBind("test_bind_shift", "Shift", "test", [&] { ++fired; }));
  // A name already taken is refused and the first bind stays: the Shift press below still fires
  // it.
  EXPECT_FALSE(rex::ui::RegisterBind("test_bind_shift", "F1", "test", [] {}));
  rex::ui::KeyEvent e;
  e.virtual_key = vk::kRShift;
  EXPECT_TRUE(rex::ui::ProcessKeyEvent(e));
  EXPECT_TRUE(e.handled);
  // A repeat neither fires the bind nor counts as consumed, so the count stays at 1.
  rex::ui::KeyEvent repeat;
  repeat.virtual_key = vk::kLShift;
  repeat.repeat = true;
  EXPECT_FALSE(rex::ui::ProcessKeyEvent(repeat));
  EXPECT_EQ(fired, 1);
  // The callback holds a reference to the local counter, so the bind must go before the test
  // returns.
  rex::ui::UnregisterBind("test_bind_shift");
  rex::ui::KeyEvent after;
  after.virtual_key = vk::kLShift;
  EXPECT_FALSE(rex::ui::ProcessKeyEvent(after));
  EXPECT_EQ(fired, 1);
}

// The window hands every key through this look-up; the numbers are the PC
// virtual-key ones the settings files store.
TEST(KeyNames, SdlKeysGiveThePcKeyNumbers) {
  // SDL's order differs from the PC's, so the rows stand at the edges of each run: Print Screen
  // follows F12 in SDL and must not become F13's 0x7C, and keypad 0 comes after 9 in SDL but
  // before 1 here.
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    int key;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0x41},          {SDLK_z, SDL_SCANCODE_Z, 0x5A},
      {SDLK_0, SDL_SCANCODE_0, 0x30},          {SDLK_9, SDL_SCANCODE_9, 0x39},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},  {SDLK_COLON, SDL_SCANCODE_UNKNOWN, 0},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},        {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0},
      {SDLK_F13, SDL_SCANCODE_F13, 0x7C},      {SDLK_F24, SDL_SCANCODE_F24, 0x87},
      {SDLK_EXECUTE, SDL_SCANCODE_EXECUTE, 0},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, 0x61},    {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0x6E},
      // The key left of 1 by its place, whatever the layout prints on it.
      {SDLK_CARET, SDL_SCANCODE_GRAVE, 0xC0},  {SDLK_BACKQUOTE, SDL_SCANCODE_UNKNOWN, 0},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08}, {SDLK_TAB, SDL_SCANCODE_TAB, 0x09},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D}, {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0x13},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0x14}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},  {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0x21},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x22}, {SDLK_END, SDL_SCANCODE_END, 0x23},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0x24},    {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
      {SDLK_UP, SDL_SCANCODE_UP, 0x26},        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},    {SDLK_INSERT, SDL_SCANCODE_INSERT, 0x2D},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E}, {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0x6A},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0xA0},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0xA1}, {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0xA2},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0xA3},  {SDLK_LALT, SDL_SCANCODE_LALT, 0xA4},
      {SDLK_RALT, SDL_SCANCODE_RALT, 0xA5},    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB}, {SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},  {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0xBE},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0xDB},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0xDC},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
      {SDLK_MUTE, SDL_SCANCODE_MUTE, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rex::ui::VirtualKeyFromSDL(c.keycode, c.scancode), c.key) << SDL_GetKeyName(c.keycode);
}

TEST(KeyState, SidelessModifiersAnswerForEitherSideAndKeysOutsideTheTableAreNeverDown) {
  // The sideless answer works one way: a held left Shift answers for Shift, but a held Shift does
  // not answer for the left one. 255 is the highest key held.
  struct Case {
    int held, asked;
    bool down;
  } cases[] = {
      {vk::kLShift, vk::kShift, true},      {vk::kRShift, vk::kShift, true},
      {vk::kLControl, vk::kControl, true},  {vk::kRControl, vk::kControl, true},
      {vk::kLAlt, vk::kAlt, true},          {vk::kRAlt, vk::kAlt, true},
      {vk::kLShift, vk::kControl, false},   {vk::kLControl, vk::kAlt, false},
      {vk::kLAlt, vk::kShift, false},       {vk::kShift, vk::kLShift, false},
      {vk::kLButton, vk::kLButton, true},   {255, 255, true},
      {'W', 'W', true},
  };
  for (const auto& c : cases) {
    rex::ui::SetKeyDown(c.held, true);
    EXPECT_EQ(rex::ui::IsKeyDown(c.asked), c.down) << c.held << " held, " << c.asked << " asked";
    // Released before the next row, or a key still down would answer for it.
    rex::ui::SetKeyDown(c.held, false);
    EXPECT_FALSE(rex::ui::IsKeyDown(c.asked));
  }
  // 256 is one past the last key and 0 means no key; setting either must leave no trace, and
  // asking for -1 must simply give false.
  rex::ui::SetKeyDown(256, true);
  rex::ui::SetKeyDown(0, true);
  EXPECT_FALSE(rex::ui::IsKeyDown(256));
  EXPECT_FALSE(rex::ui::IsKeyDown(0));
  EXPECT_FALSE(rex::ui::IsKeyDown(-1));
}

}  // namespace
