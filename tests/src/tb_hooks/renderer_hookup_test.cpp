/*
 * Checks that the renderer is already linked to the game and the menus when the tests start: the
 * words it reads, the callback that tells whether it draws, and the other callbacks. Neither test
 * installs a link itself, so both depend on that having happened earlier in the process.
 */
#include <gtest/gtest.h>

#include "game_main/game_main.h"
#include "tb_app/app_services.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_menu/host_callbacks.h"

namespace {

// The program's start-up hands the renderer the game's own words.
TEST(RendererHookupTest, HandsTheRendererTheGamesWords) {
  EXPECT_EQ(tb::native::Words().frame_counter, tb::game_main::kFrameCounter);
  EXPECT_EQ(tb::native::Words().current_stage, tb::game_main::kCurrentStage);
  EXPECT_EQ(tb::native::Words().front_end_stage, uint32_t(tb::game_main::kFrontEndStage));
}

// The renderer draws exactly when the menus' start-up decision says so.
TEST(RendererHookupTest, RendererActiveAsksTheMenus) {
  auto& active = tb::native::Host().renderer_active;
  ASSERT_TRUE(active);
  // The decision outlives this test, so the value found here is put back once both answers are
  // checked.
  const bool before = tb::menu::NativeRendererActive();
  tb::menu::SetNativeRendererActive(true);
  EXPECT_TRUE(active());
  tb::menu::SetNativeRendererActive(false);
  EXPECT_FALSE(active());
  tb::menu::SetNativeRendererActive(before);
  // These are checked only for being set; none is called.
  EXPECT_TRUE(tb::native::Host().game_window);
  EXPECT_TRUE(tb::native::Host().save_settings);
  EXPECT_TRUE(tb::native::Translation().translate_enabled);
  EXPECT_TRUE(tb::Services().native_device_removed);
  EXPECT_TRUE(tb::Services().native_report_device_lost);
}

}  // namespace
