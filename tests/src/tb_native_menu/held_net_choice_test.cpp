// Host or join chosen while the last network game still ends: screen 28
// keeps the press through the leave's grace (network mode 5) and takes it
// once the game has ended, unless the player left its row or the screen.
#include <gtest/gtest.h>

#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_hooks.h"
#include "rex/function_table.h"
#include "support/later_screens_bench.h"
#include "tb_hooks/host_tick.h"
#include "tb_native_menu/held_net_choice.h"

namespace {

using namespace tb;

class HeldNetChoiceTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    rex::ClearDouble(slots::NetChoiceHeldHook);
    menu::ResetHeldNetChoiceForTesting();
    WriteU32(kHostJoinMenuTop, 0);
    WriteU32(0x8272B35C, 28);  // the current screen
  }
  void TearDown() override {
    menu::ResetHeldNetChoiceForTesting();
    LaterScreensBench::TearDown();
  }
  // One frame of screen 28 with the pointer on the host (y 100) or join
  // row (y 120), the select buttons pressed or not; the screen it asks for.
  int32_t Frame(float y, bool press, uint32_t mode) {
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    Cursor(100, y);
    Pad(0).pressed = press ? kSelectButtons : 0;
    net_mode_ = mode;
    Call(slots::FrontEndScreen28Update);
    return static_cast<int32_t>(ReadU32(kRequestedScreen));
  }
};

TEST_F(HeldNetChoiceTest, APressWhileTheLastGameEndsIsTakenOnceItHasEnded) {
  EXPECT_EQ(Frame(100, true, 5), -1);
  EXPECT_EQ(Frame(100, false, 5), -1);
  EXPECT_EQ(Frame(100, false, 0), 29);
  EXPECT_EQ(ReadU8(kHostingChosen), 1u);
  EXPECT_EQ(Frame(100, false, 0), -1);  // taken once
  EXPECT_EQ(Frame(120, true, 5), -1);
  EXPECT_EQ(Frame(120, false, 0), 30);
}

TEST_F(HeldNetChoiceTest, AKeptPressGoesWithItsRowTheScreenOrAnotherMode) {
  // The pointer moved onto the other row.
  EXPECT_EQ(Frame(100, true, 5), -1);
  EXPECT_EQ(Frame(120, false, 5), -1);
  EXPECT_EQ(Frame(100, false, 0), -1);
  // The screen was left meanwhile.
  EXPECT_EQ(Frame(100, true, 5), -1);
  WriteU32(0x8272B35C, 27);
  rex::PPCContext ctx{};
  hooks::TickSteps().lobby(ctx, base());
  WriteU32(0x8272B35C, 28);
  EXPECT_EQ(Frame(100, false, 0), -1);
  // A press while a game runs (not while one ends) is refused, not kept.
  EXPECT_EQ(Frame(100, true, 4), -1);
  EXPECT_EQ(Frame(100, false, 0), -1);
  // A later press of a kept row while the game still ends keeps it.
  EXPECT_EQ(Frame(100, true, 5), -1);
  EXPECT_EQ(Frame(100, true, 5), -1);
  EXPECT_EQ(Frame(100, false, 0), 29);
}

}  // namespace
