// Where no one can see a box (a headless video driver, running or only
// chosen), its text goes to the log and to standard error, each once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "rex/message_box.h"
#include "rex/ui/windowed_app_context.h"
#include "support/environment_override.h"
#include "support/guest_bench.h"

namespace {

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Case {
  const char* what;
  bool context_running;  // else the headless driver is only named in the environment
  bool notice;           // a start-up notice, already on the terminal before the box
};

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToTheLogAndTheTerminalOnce) {
  rex::SetMessageBoxHandler({});
  rex::SetMessageBoxTitle("Box title");
  // A display named as well: the headless driver still wins.
  tb::test::EnvironmentOverride display("DISPLAY", ":77");
  const Case cases[] = {
      {"a box, the driver running", true, false},
      {"a notice, the driver running", true, true},
      {"a box, the driver chosen", false, false},
      {"a notice, the driver chosen", false, true},
  };
  for (const Case& c : cases) {
    tb::test::EnvironmentOverride driver("SDL_VIDEODRIVER", c.context_running ? std::nullopt
                                                                                : std::optional<std::string>("dummy"));
    rex::ui::SDLWindowedAppContext context;
    if (c.context_running) {
      ::unsetenv("DISPLAY");  // the context starts the headless driver only without one
      ASSERT_TRUE(context.Initialize()) << c.what;
      ::setenv("DISPLAY", ":77", 1);
    } else {
      ASSERT_EQ(SDL_GetCurrentVideoDriver(), nullptr) << c.what;
    }
    tb::test::LogCapture log;
    ::testing::internal::CaptureStderr();
    if (c.notice) {
      rex::ShowStartUpNotice(rex::SimpleMessageBoxType::kWarning, "the text");
    } else {
      rex::ShowSimpleMessageBox(rex::SimpleMessageBoxType::kError, "the text");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "Box title: the text\n"), 1u) << c.what << ": " << err;
    EXPECT_TRUE(log.Contains("Message box (Box title): the text")) << c.what;
  }
  rex::SetMessageBoxTitle("Error");
}

}  // namespace
