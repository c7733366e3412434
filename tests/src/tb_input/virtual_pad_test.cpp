// The script's virtual controller read back through the pad interface's own
// source of host controllers, as the game program reads it.
#include "tb_input/virtual_pad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "consolelib/pads.h"
#include "support/guest_bench.h"

namespace tb::input {
namespace {

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pad.Attach()); }

  std::optional<pads::PadState> Through(const pads::PadState& state) {
    pad.Hold(state);
    return host->Read(0);
  }

  VirtualPad pad;
  std::shared_ptr<pads::PadSource> host = pads::MakeHostPadSource();
};

TEST_F(VirtualPadTest, EveryButtonReachesItsOwnBit) {
  ASSERT_TRUE(Through({}).has_value()) << "the host source does not see the controller";
  EXPECT_EQ(Through({}), pads::PadState{});
  for (uint16_t bit : {pads::kDpadUp, pads::kDpadDown, pads::kDpadLeft, pads::kDpadRight, pads::kStart, pads::kBack,
                       pads::kLeftThumb, pads::kRightThumb, pads::kLeftShoulder, pads::kRightShoulder, pads::kGuide,
                       pads::kButtonA, pads::kButtonB, pads::kButtonX, pads::kButtonY}) {
    const auto read = Through({.buttons = bit});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->buttons, bit) << std::hex << bit;
  }
  const uint16_t chord = pads::kStart | pads::kButtonA;
  EXPECT_EQ(Through({.buttons = chord})->buttons, chord);
  EXPECT_EQ(Through({})->buttons, 0);
}

TEST_F(VirtualPadTest, SticksAndTriggersKeepTheirSignsAndEnds) {
  struct Case {
    pads::PadState held, read;
  };
  const Case cases[] = {
      // Released triggers read 0, not the middle of their axis.
      {{}, {}},
      {{.left_trigger = 255, .right_trigger = 255}, {.left_trigger = 255, .right_trigger = 255}},
      {{.left_trigger = 1}, {.left_trigger = 1}},
      {{.right_trigger = 128}, {.right_trigger = 128}},
      // Up and right are positive on both sides.
      {{.left_x = 32767, .left_y = 32767}, {.left_x = 32767, .left_y = 32767}},
      {{.left_x = -32767, .left_y = -32767}, {.left_x = -32767, .left_y = -32767}},
      // Full down has no opposite on SDL's side: it reads one step short.
      {{.left_x = -32768, .left_y = -32768, .right_y = -32768}, {.left_x = -32768, .left_y = -32767, .right_y = -32767}},
      {{.right_x = 1000, .right_y = -2000}, {.right_x = 1000, .right_y = -2000}},
  };
  for (const Case& c : cases) {
    const auto read = Through(c.held);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->left_trigger, c.read.left_trigger);
    EXPECT_EQ(read->right_trigger, c.read.right_trigger);
    EXPECT_EQ(read->left_x, c.read.left_x);
    EXPECT_EQ(read->left_y, c.read.left_y);
    EXPECT_EQ(read->right_x, c.read.right_x);
    EXPECT_EQ(read->right_y, c.read.right_y);
  }
}

// Attaching an attached controller keeps the one it has: no second
// controller appears beside it.
TEST_F(VirtualPadTest, ASecondAttachKeepsTheOneController) {
  const int before = SDL_NumJoysticks();
  ASSERT_TRUE(pad.Attach());
  EXPECT_EQ(SDL_NumJoysticks(), before);
  const auto read = Through({.buttons = pads::kButtonA});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->buttons, pads::kButtonA);
}

// SDL's allocations fail while this is alive; the old allocator serves the rest.
class FailingSdlAllocations {
 public:
  FailingSdlAllocations() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    SDL_SetMemoryFunctions(malloc_, [](size_t, size_t) -> void* { return nullptr; }, realloc_, free_);
  }
  ~FailingSdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }

 private:
  SDL_malloc_func malloc_ = nullptr;
  SDL_calloc_func calloc_ = nullptr;
  SDL_realloc_func realloc_ = nullptr;
  SDL_free_func free_ = nullptr;
};

// A controller SDL cannot attach is told once and attaches nothing: no
// open is tried on the device that is not there.
TEST_F(VirtualPadTest, AnAttachSdlRefusesIsToldOnceAndFails) {
  const int before = SDL_NumJoysticks();
  tb::test::LogCapture log;
  VirtualPad second;
  {
    FailingSdlAllocations failing;
    EXPECT_FALSE(second.Attach());
  }
  EXPECT_EQ(SDL_NumJoysticks(), before);
  EXPECT_TRUE(log.Contains("The script's controller cannot be attached"));
  EXPECT_FALSE(log.Contains("cannot be opened"));
}

// Controller support SDL cannot start is told and fails the attach, leaving
// nothing running; the next attach starts it. Run in a fresh process, where
// no pad has started it yet.
TEST(VirtualPadLifetime, ControllerSupportSdlCannotStartIsToldAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) std::_Exit(2);
        tb::test::LogCapture log;
        VirtualPad pad;
        {
          FailingSdlAllocations failing;
          if (pad.Attach()) std::_Exit(3);
        }
        if (!log.Contains("The script's controller cannot be attached")) std::_Exit(4);
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) std::_Exit(5);
        std::_Exit(pad.Attach() ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: running before the pad; 3: attached; 4: not told; 5: left running; 6: the next attach failed";
}

// SDL's zeroed allocations fail once a joystick more than `g_joysticks_before`
// is attached: the attach goes through and the open after it fails.
int g_joysticks_before = 0;
class FailingSdlOpens {
 public:
  FailingSdlOpens() {
    SDL_GetMemoryFunctions(&malloc_, &g_calloc, &realloc_, &free_);
    SDL_SetMemoryFunctions(
        malloc_,
        [](size_t n, size_t size) -> void* { return SDL_NumJoysticks() > g_joysticks_before ? nullptr : g_calloc(n, size); },
        realloc_, free_);
  }
  ~FailingSdlOpens() { SDL_SetMemoryFunctions(malloc_, g_calloc, realloc_, free_); }

 private:
  static inline SDL_calloc_func g_calloc = nullptr;
  SDL_malloc_func malloc_ = nullptr;
  SDL_realloc_func realloc_ = nullptr;
  SDL_free_func free_ = nullptr;
};

// A controller SDL attaches but cannot open is told, fails the attach, and
// is taken away again with the pad.
TEST_F(VirtualPadTest, AControllerSdlCannotOpenIsToldAndTakenAway) {
  g_joysticks_before = SDL_NumJoysticks();
  tb::test::LogCapture log;
  {
    VirtualPad second;
    {
      FailingSdlOpens failing;
      EXPECT_FALSE(second.Attach());
    }
    EXPECT_EQ(SDL_NumJoysticks(), g_joysticks_before + 1);
    EXPECT_TRUE(log.Contains("The script's controller cannot be opened"));
    EXPECT_FALSE(log.Contains("is attached"));
  }
  EXPECT_EQ(SDL_NumJoysticks(), g_joysticks_before);
}

// Every trigger byte reads back as itself, the last one included.
TEST_F(VirtualPadTest, EveryTriggerByteReadsBackAsItself) {
  ASSERT_TRUE(Through({}).has_value()) << "the host source does not see the controller";
  for (int v = 0; v <= 255; ++v) {
    const auto read = Through({.left_trigger = uint8_t(v), .right_trigger = uint8_t(255 - v)});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->left_trigger, v) << v;
    EXPECT_EQ(read->right_trigger, 255 - v) << v;
  }
}

// A controller held before the host source first sees it reads as held on
// that first look: triggers are not taken as released until the next one.
TEST(VirtualPadLifetime, TheFirstLookAtAControllerReadsWhatItHolds) {
  auto host = pads::MakeHostPadSource();
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach());
  const pads::PadState held{.buttons = pads::kButtonA, .left_trigger = 64, .right_trigger = 200, .left_x = 1000,
                            .right_y = -2000};
  pad.Hold(held);
  EXPECT_EQ(host->Read(0), held);
  EXPECT_EQ(host->Read(0), held);
}

// A pad not attached holds nothing: SDL is not asked, so it leaves no error
// of its own for the next reader of SDL's error.
TEST(VirtualPadLifetime, HoldingAPadNotAttachedLeavesSdlAlone) {
  VirtualPad pad;
  SDL_ClearError();
  pad.Hold({.buttons = pads::kButtonA, .left_x = 1000});
  EXPECT_STREQ(SDL_GetError(), "");
  EXPECT_FALSE(pad.attached());
}

TEST(VirtualPadLifetime, ADetachedControllerIsNoLongerAUser) {
  auto host = pads::MakeHostPadSource();
  SDL_JoystickID instance = -1;
  {
    VirtualPad pad;
    ASSERT_TRUE(pad.Attach());
    instance = pad.instance();
    EXPECT_TRUE(host->Read(0).has_value());
  }
  EXPECT_FALSE(host->Read(0).has_value());
  EXPECT_EQ(SDL_JoystickFromInstanceID(instance), nullptr) << "the pad's own handle was left open";
}

// Each pad quits the controller subsystem it started, so once the last pad
// is gone nothing holds it. Run in a fresh process: the input script's own
// controller, which other suites of this program attach, stays for the
// process's life.
TEST(VirtualPadLifetime, PadsGoneLeaveTheControllerSubsystemStopped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) std::_Exit(2);
        {
          VirtualPad first;
          VirtualPad second;
          if (!first.Attach() || !second.Attach()) std::_Exit(3);
          if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::_Exit(4);
        }
        std::_Exit(SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: running before any pad; 3: a pad did not attach; 4: not running with pads; 5: left running";
}

// Five controllers for four users: the fifth waits, and takes the place of
// the first once that one is unplugged; one plugged again later is taken
// again.
TEST(VirtualPadLifetime, AControllerWithoutAUserIsTakenOnceOneIsFree) {
  auto host = pads::MakeHostPadSource();
  std::vector<std::unique_ptr<VirtualPad>> plugged;
  for (int i = 0; i < 5; ++i) {
    plugged.push_back(std::make_unique<VirtualPad>());
    ASSERT_TRUE(plugged.back()->Attach());
  }
  for (uint32_t user = 0; user < 4; ++user) EXPECT_TRUE(host->Read(user).has_value()) << user;
  plugged.back()->Hold({.buttons = pads::kButtonY});
  EXPECT_NE(host->Read(0)->buttons, pads::kButtonY) << "the fifth has no user";
  plugged.erase(plugged.begin());
  const auto read = host->Read(0);
  ASSERT_TRUE(read.has_value()) << "the fifth took the first one's user";
  EXPECT_EQ(read->buttons, pads::kButtonY);
  plugged.clear();
  EXPECT_FALSE(host->Read(0).has_value());
  VirtualPad again;
  ASSERT_TRUE(again.Attach());
  EXPECT_TRUE(host->Read(0).has_value()) << "plugged again";
}

}  // namespace
}  // namespace tb::input
