// Leaving for another title ends the game through the app's launcher.
#include <gtest/gtest.h>

#include "consolelib/user_services.h"
#include "rex/guest_exit.h"
#include "support/guest_bench.h"

namespace {

namespace us = tb::user_services;

class TitleLauncherTest : public tb::test::GuestBench {
 protected:
  void TearDown() override {
    us::SetTitleLauncher({});
    GuestBench::TearDown();
  }
};

// With a launcher the call does not come back: the calling thread ends.
TEST_F(TitleLauncherTest, TheLauncherRunsOnceWhenSetAndTheThreadEndsThere) {
  constexpr uint32_t kPath = 0x82F00000;
  WriteString(kPath, "game:\\other.xex");
  EXPECT_EQ(Call(tb::slots::__imp__XamLoaderLaunchTitle, {kPath, 0}).u32(), us::kSuccess);  // none set
  int runs = 0;
  uint8_t* memory = nullptr;
  us::SetTitleLauncher([&](tb::PPCContext&, uint8_t* b) {
    ++runs;
    memory = b;
  });
  EXPECT_THROW(Call(tb::slots::__imp__XamLoaderLaunchTitle, {kPath, 0}), rex::GuestThreadExit);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(memory, base());  // the game's memory, for a last save
}

}  // namespace
