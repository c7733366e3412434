// The launcher's message boxes as SDL is asked to show them. This program's
// own SDL_ShowMessageBox takes the place of the library's: while a test has
// a box answer set, it records the box and answers with that button; at
// other times it hands the call on to SDL.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/environment_override.h"
#include "support/virtual_display.h"
#include "ui/window.h"

namespace {

struct RecordedButton {
  Uint32 flags;
  int id;
  std::string text;
};

struct RecordedBox {
  Uint32 flags = 0;
  std::string title, message;
  std::vector<RecordedButton> buttons;
  bool own_colours = false;  // a colour scheme handed over, not the desktop's
};

// Which button the recorder presses: the one the return or escape key
// would choose, as the box's flags name it; the keys as Debian 12's SDL
// answers them in its own X11 box (return: the first button, whatever its
// flags; escape: no button, -1); or a click on the button of `g_click`;
// or no box at all, as where none can be shown.
enum class Press { ReturnKey, EscapeKey, ReturnKeyOnX11, EscapeKeyOnX11, Click, NoBox };

std::optional<Press> g_press;
std::string g_click;
std::vector<RecordedBox> g_boxes;

}  // namespace

extern "C" int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* chosen) {
  if (!g_press) {
    using Show = int (*)(const SDL_MessageBoxData*, int*);
    static const auto library = reinterpret_cast<Show>(dlsym(RTLD_NEXT, "SDL_ShowMessageBox"));
    return library ? library(data, chosen) : -1;
  }
  if (*g_press == Press::NoBox) return -1;
  RecordedBox box;
  box.flags = data->flags;
  box.title = data->title ? data->title : "";
  box.message = data->message ? data->message : "";
  box.own_colours = data->colorScheme != nullptr;
  const Uint32 key = *g_press == Press::ReturnKey ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT
                                                 : SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  *chosen = -1;
  for (int i = 0; i < data->numbuttons && data->buttons; ++i) {
    const SDL_MessageBoxButtonData& b = data->buttons[i];
    box.buttons.push_back({b.flags, b.buttonid, b.text ? b.text : ""});
    bool pressed = false;
    switch (*g_press) {
      case Press::ReturnKey:
      case Press::EscapeKey: pressed = (b.flags & key) != 0; break;
      case Press::ReturnKeyOnX11: pressed = i == 0; break;
      case Press::EscapeKeyOnX11: break;
      case Press::Click: pressed = box.buttons.back().text == g_click; break;
      case Press::NoBox: break;
    }
    if (pressed && *chosen == -1) *chosen = b.buttonid;
  }
  g_boxes.push_back(box);
  return 0;
}

namespace tb::launcher::ui {
namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_press.reset();
    g_click.clear();
    g_boxes.clear();
  }
};

// Both keys answer No, whether the library goes by the flags or, as
// Debian 12's SDL does on X11, takes return for the first button.
TEST_F(MessageBoxTest, AQuestionsKeysBothAnswerNo) {
  for (Press press : {Press::ReturnKey, Press::EscapeKey, Press::ReturnKeyOnX11, Press::EscapeKeyOnX11}) {
    g_press = press;
    EXPECT_FALSE(AskYesNo(nullptr, "Remove", "Remove the package?")) << int(press);
  }
  ASSERT_EQ(g_boxes.size(), 4u);
  const RecordedBox& box = g_boxes.front();
  EXPECT_EQ(box.title, "Remove");
  EXPECT_EQ(box.message, "Remove the package?");
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].text, "No");
  EXPECT_EQ(box.buttons[1].text, "Yes");
  EXPECT_EQ(box.buttons[1].flags, 0u);
}

TEST_F(MessageBoxTest, AQuestionIsYesOnlyWhenItsYesIsClicked) {
  g_press = Press::Click;
  g_click = "Yes";
  EXPECT_TRUE(AskYesNo(nullptr, "Remove", "Remove the package?"));
  g_click = "No";
  EXPECT_FALSE(AskYesNo(nullptr, "Remove", "Remove the package?"));
}

TEST_F(MessageBoxTest, AMessageShowsOkAloneOrOkAndCancel) {
  const struct {
    bool ok_cancel;
    Press press;
    size_t buttons;
    bool answer;
  } cases[] = {
      {false, Press::ReturnKey, 1, true},     {true, Press::ReturnKey, 2, true},
      {true, Press::EscapeKey, 2, false},     {true, Press::ReturnKeyOnX11, 2, true},
      {true, Press::EscapeKeyOnX11, 2, false},
  };
  for (const auto& c : cases) {
    g_boxes.clear();
    g_press = c.press;
    EXPECT_EQ(ShowMessageBox(nullptr, "Import", "Done.", MessageIcon::Warning, c.ok_cancel), c.answer)
        << c.ok_cancel;
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].flags, static_cast<Uint32>(SDL_MESSAGEBOX_WARNING));
    ASSERT_EQ(g_boxes[0].buttons.size(), c.buttons) << c.ok_cancel;
    EXPECT_EQ(g_boxes[0].buttons[0].text, "OK");
    if (c.buttons == 2) {
      EXPECT_EQ(g_boxes[0].buttons[1].text, "Cancel");
    }
  }
}

// A box that cannot be shown goes to the error output, its caption first;
// only a plain message counts as read, and a question is answered No.
TEST_F(MessageBoxTest, ABoxThatCannotBeShownIsWrittenToTheErrorOutput) {
  g_press = Press::NoBox;
  const struct {
    MessageIcon icon;
    bool ok_cancel;
    bool answer;
  } cases[] = {
      {MessageIcon::Information, false, true},
      {MessageIcon::Information, true, false},
      {MessageIcon::Warning, false, false},
      {MessageIcon::Error, false, false},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(nullptr, "Import", "Done.", c.icon, c.ok_cancel), c.answer) << int(c.icon);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Import: Done.\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AskYesNo(nullptr, "Remove", "Remove the package?"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Remove: Remove the package?\n");
  EXPECT_TRUE(g_boxes.empty());
}

// A box is as wide as its longest line: lines are broken at spaces, a word
// too long at its last slash within the line, else at the limit, counting
// characters rather than bytes; the text's own line breaks stay.
TEST_F(MessageBoxTest, LongLinesAreBrokenToTheColumns) {
  const struct {
    const char* text;
    const char* wrapped;
  } cases[] = {
      {"aaaa bbbbb", "aaaa bbbbb"},
      {"aaaa bbbbbb", "aaaa\nbbbbbb"},
      {"aaaaaaaaaa bb", "aaaaaaaaaa\nbb"},
      {"/home/me/a-long-name", "/home/me/\na-long-nam\ne"},
      {"abcdefghijklm", "abcdefghij\nklm"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"one\n\ntwo three four", "one\n\ntwo three\nfour"},
      // A slash ending the limit's column stays; one just past it starts the next line.
      {"abcdefghi/klm", "abcdefghi/\nklm"},
      {"abcdefghij/kl", "abcdefghij\n/kl"},
      // A space or slash that begins the text is no place to break.
      {" abcdefghijkl", " abcdefghi\njkl"},
      {"/abcdefghijkl", "/abcdefghi\njkl"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapMessageText(c.text, 10), c.wrapped) << c.text;
  EXPECT_EQ(MessageColumns(640), 64u);
  EXPECT_EQ(MessageColumns(480), 46u);
  EXPECT_EQ(MessageColumns(240), 20u);
  EXPECT_EQ(MessageColumns(249), 21u);
  EXPECT_EQ(MessageColumns(231), 20u);
  EXPECT_EQ(MessageColumns(10), 20u) << "narrower than the frame";
  EXPECT_EQ(MessageColumns(3840), 64u);
}

// The box SDL is asked to show holds the whole text in lines that fit.
TEST_F(MessageBoxTest, ABoxsTextIsWrappedWhole) {
  const std::string text =
      "Tamberlyn Q88 could not copy all your saves and settings to /media/player/a-rather-long-folder-name/"
      "Tamberlyn Q88 saves: big.sav could not be copied (the disk is full).";
  g_press = Press::ReturnKey;
  ShowMessageBox(nullptr, "Tamberlyn Q88", text, MessageIcon::Warning);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_FALSE(g_boxes[0].own_colours);
  const std::string& shown = g_boxes[0].message;
  EXPECT_NE(shown.find('\n'), std::string::npos);
  std::string joined;
  size_t start = 0;
  for (size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 64u) << shown;
    joined += shown.substr(start, end - start);
    if (shown[end - 1] != '/') joined += ' ';
  }
  joined += shown.substr(start);
  EXPECT_EQ(joined, text);
}

// A box is as wide as its owner's display allows, or the first display's
// when it has none: on a screen 480 pixels wide and 640 high, 46 columns.
TEST_F(MessageBoxTest, ABoxFitsTheWidthOfItsOwnersDisplayOrTheFirst) {
  switch (tb::test::RunOnADisplay("480x640x24")) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "x11"};
  std::string error;
  auto owner = Window::Create({"owner", 96, 64}, &error);
  ASSERT_TRUE(owner) << error;
  const std::string text(200, 'a');
  g_press = Press::ReturnKey;
  ShowMessageBox(owner.get(), "Tamberlyn Q88", text, MessageIcon::Information);
  ASSERT_EQ(g_boxes.size(), 1u);
  ShowMessageBox(nullptr, "Tamberlyn Q88", text, MessageIcon::Information);
  ASSERT_EQ(g_boxes.size(), 2u);
  for (const RecordedBox& box : g_boxes) EXPECT_EQ(box.message.find('\n'), 46u) << box.message;
}

}  // namespace
}  // namespace tb::launcher::ui
