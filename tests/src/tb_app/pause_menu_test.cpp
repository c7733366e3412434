// The PC menu's toggle, the callbacks handed to the menu and the hooks, and
// what the dialog set-up queues, on a headless window of the game's app.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/scratch_folder.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/crash_handlers.h"
#include "tb_app/pause_menu_callbacks.h"
#include "tb_app/ui_layer.h"
#include "game_menus/menu_hooks.h"
#include "tb_native_menu/pause_menu.h"

namespace {

using tb::test::SettingOverride;

// Stands in for the PC menu: keeps its callbacks, and tells the app it has
// closed as the real menu's close handler does.
struct FakeMenu : rex::ui::ImGuiDialog {
  FakeMenu(rex::ui::ImGuiDrawer* drawer, tb::MenuCallbacks callbacks)
      : ImGuiDialog(drawer), callbacks(std::move(callbacks)) {
    ++made;
  }
  ~FakeMenu() override { ++deleted; }
  void OnDraw(ImGuiIO&) override {}
  void OnClose() override { callbacks.on_closed(); }
  tb::MenuCallbacks callbacks;
  static inline int made = 0, deleted = 0;
};

// Stands in for the overlays the app draws beside the menu.
struct FakeOverlay : rex::ui::ImGuiDialog {
  explicit FakeOverlay(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
  ~FakeOverlay() override { ++deleted; }
  void OnDraw(ImGuiIO&) override {}
  static inline int deleted = 0;
};

// The game's app without its pre-setup (the crash handlers and the journal
// reader stay out of the test process), with an ImGui drawer on a headless
// window so that the game's dialog set-up runs.
class MenuApp : public tb::TbApp {
 public:
  explicit MenuApp(rex::ui::WindowedAppContext& context) : TbApp(context, rex::PPCImageInfo{}) {}
  void OnPreSetup(rex::RuntimeConfig&) override {}
  std::unique_ptr<rex::ui::ImmediateDrawer> CreateImmediateDrawer() override {
    return std::make_unique<rex::ui::ImmediateDrawer>();
  }
};

class PauseMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    saved_ = tb::Services();
    auto& s = tb::Services();
    s.set_menu_open = [this](bool open) { menu_open_.push_back(open); };
    s.create_menu_dialog = [this](rex::ui::ImGuiDrawer* drawer, tb::MenuCallbacks callbacks) {
      auto menu = std::make_unique<FakeMenu>(drawer, std::move(callbacks));
      last_menu_ = menu.get();
      return std::unique_ptr<rex::ui::ImGuiDialog>(std::move(menu));
    };
    s.set_menu_host_callbacks = [this](auto fullscreen, auto save, auto restart) {
      host_fullscreen_ = std::move(fullscreen);
      host_save_ = std::move(save);
      host_restart_ = std::move(restart);
    };
    s.set_window_resize_callback = [this](auto resize) { resize_ = std::move(resize); };
    s.set_presenter_reload_callback = [this](auto reload) { reload_ = std::move(reload); };
    // The menu alone: no key map migration, mouse look or window input.
    s.migrate_keymap = {};
    s.init_mouse_look = {};
    s.attach_input = {};
    s.detach_input = {};
    FakeMenu::made = FakeMenu::deleted = 0;
    std::filesystem::create_directories(resources_ / "runtime");
    std::filesystem::create_directories(resources_ / "assets");
    std::filesystem::create_directories(resources_ / "userdata");
    ASSERT_TRUE(context_.Initialize());
  }
  void TearDown() override {
    if (app_) app_->OnDestroy();
    app_.reset();
    tb::Services() = saved_;
    rex::ShutdownLogging();
  }

  // The path step and the presentation step, as the start-up runs them.
  MenuApp& Start() {
    app_ = std::make_unique<MenuApp>(context_);
    EXPECT_TRUE(app_->SetupEnvironment());
    EXPECT_TRUE(app_->SetupPresentation());
    return *app_;
  }
  void Pump() {
    while (context_.HasPendingFunctions()) context_.PumpOnce(0);
  }
  // The dialog system ends closed dialogs after a frame.
  void Frame() { app_->imgui_drawer()->BuildFrame(); }
  int cursor() const { return app_->window()->cursor_visibility(); }
  std::filesystem::path settings_file() const { return resources_ / "userdata" / "tb.toml"; }

  tb::test::ScratchFolder scratch_;
  std::filesystem::path resources_ = scratch_ / "resources";
  tb::test::ProgramPathOverride program_{resources_ / "runtime" / "Tamberlyn Q88"};
  SettingOverride fullscreen_{"fullscreen", "false"},
      tb_width_{"tb_window_width", "1280"}, tb_height_{"tb_window_height", "720"},
      backdrop_aspect_{"tb_backdrop_window_aspect", "0"};  // the backdrop bars write it each frame
  rex::ui::SDLWindowedAppContext context_;
  tb::AppServices saved_;
  std::vector<bool> menu_open_;
  FakeMenu* last_menu_ = nullptr;
  std::function<void(bool)> host_fullscreen_;
  std::function<void()> host_save_, host_restart_;
  std::function<void(int, int)> resize_;
  std::function<void()> reload_;
  std::unique_ptr<MenuApp> app_;
};

TEST_F(PauseMenuTest, ToggleOpensTheMenuAndClosingGoesThroughTheDialogSystem) {
  MenuApp& app = Start();
  EXPECT_EQ(app.window()->title(), "Tamberlyn Q88");
  EXPECT_EQ(cursor(), rex::ui::kCursorHidden);

  app.TogglePauseMenu();
  ASSERT_NE(app.menu_dialog(), nullptr);
  EXPECT_EQ(app.menu_dialog(), last_menu_);
  EXPECT_EQ(last_menu_->imgui_drawer(), app.imgui_drawer());
  EXPECT_EQ(menu_open_, std::vector<bool>{true});
  EXPECT_EQ(cursor(), rex::ui::kCursorShown);

  app.TogglePauseMenu();  // closes; the slot empties when the dialog has gone
  EXPECT_TRUE(last_menu_->closing());
  EXPECT_EQ(app.menu_dialog(), last_menu_);
  Frame();
  EXPECT_EQ(app.menu_dialog(), nullptr);
  EXPECT_EQ(FakeMenu::deleted, 1);
  EXPECT_EQ(menu_open_, (std::vector<bool>{true, false}));
  EXPECT_EQ(cursor(), rex::ui::kCursorShown);  // the cursor follows on the UI thread
  Pump();
  EXPECT_EQ(cursor(), rex::ui::kCursorHidden);
}

TEST_F(PauseMenuTest, TheHooksToggleOnlyOpensAndOnlyOnTheUIThread) {
  MenuApp& app = Start();
  std::thread guest([] {
    tb::CallTogglePauseMenu();
    tb::CallTogglePauseMenu();
  });
  guest.join();
  EXPECT_EQ(app.menu_dialog(), nullptr);  // queued, not done on the caller's thread
  Pump();
  ASSERT_NE(app.menu_dialog(), nullptr);
  EXPECT_EQ(FakeMenu::made, 1);  // two quick calls open one menu
  tb::CallTogglePauseMenu();
  Pump();
  EXPECT_FALSE(last_menu_->closing());  // the game's menu routine never closes it
}

TEST_F(PauseMenuTest, GamesSystemUiRequestOpensThePcMenuOnItsAudioTabOnce) {
  tb::Services().create_menu_dialog = saved_.create_menu_dialog;  // the real menu
  MenuApp& app = Start();
  rex::PPCContext ctx{};
  ctx.r3.u64 = 5;
  tb::slots::SystemUiRequestHook.Call(ctx, nullptr);
  EXPECT_EQ(ctx.r3.u64, 0u);  // the game sees success
  Pump();
  auto* menu = dynamic_cast<tb::menu::TbMenuDialog*>(app.menu_dialog());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->current_tab(), tb::menu::MenuTab::kAudio);
  tb::slots::SystemUiRequestHook.Call(ctx, nullptr);
  Pump();
  EXPECT_EQ(app.menu_dialog(), menu);
  EXPECT_FALSE(menu->closing());
}

TEST_F(PauseMenuTest, EscapeClosesAnOpenMenuAndDoesNothingElse) {
  MenuApp& app = Start();
  rex::ui::KeyEvent escape;
  escape.virtual_key = rex::ui::vk::kEscape;
  rex::ui::ProcessKeyEvent(escape);
  EXPECT_EQ(FakeMenu::made, 0);
  EXPECT_TRUE(menu_open_.empty());
  app.TogglePauseMenu();
  rex::ui::KeyEvent again;
  again.virtual_key = rex::ui::vk::kEscape;
  rex::ui::ProcessKeyEvent(again);
  EXPECT_TRUE(last_menu_->closing());
}

TEST_F(PauseMenuTest, CursorHookLeavesTheCursorAloneWhileTheMenuIsOpen) {
  MenuApp& app = Start();
  tb::CallCursorVisible(true);
  EXPECT_EQ(cursor(), rex::ui::kCursorHidden);
  Pump();
  EXPECT_EQ(cursor(), rex::ui::kCursorShown);
  tb::CallCursorVisible(false);
  Pump();
  EXPECT_EQ(cursor(), rex::ui::kCursorHidden);
  app.TogglePauseMenu();
  tb::CallCursorVisible(false);
  Pump();
  EXPECT_EQ(cursor(), rex::ui::kCursorShown);
}

TEST_F(PauseMenuTest, MenuFullScreenIsSavedButTheHostCallbackOnlySwitches) {
  MenuApp& app = Start();
  app.TogglePauseMenu();
  tb::MenuCallbacks& menu = last_menu_->callbacks;
  EXPECT_FALSE(menu.is_fullscreen());

  menu.set_fullscreen(true);  // setting and file now, the window on the UI thread
  EXPECT_EQ(rex::SettingText("fullscreen"), "true");
  ASSERT_TRUE(std::filesystem::exists(settings_file()));
  EXPECT_NE(tb::test::ScratchFolder::Read(settings_file()).find("fullscreen = true"), std::string::npos);
  EXPECT_FALSE(app.window()->IsFullscreen());
  Pump();
  EXPECT_TRUE(app.window()->IsFullscreen());
  EXPECT_TRUE(menu.is_fullscreen());

  std::filesystem::remove(settings_file());
  SettingOverride width("tb_window_width", "640"), height("tb_window_height", "480");
  ASSERT_TRUE(host_fullscreen_);
  host_fullscreen_(false);
  Pump();
  EXPECT_FALSE(app.window()->IsFullscreen());
  EXPECT_EQ(rex::SettingText("fullscreen"), "true");  // not written
  EXPECT_FALSE(std::filesystem::exists(settings_file()));  // nor saved
  EXPECT_EQ(app.window()->GetActualPhysicalWidth(), 640u);  // back to the windowed size
  EXPECT_EQ(app.window()->GetActualPhysicalHeight(), 480u);

  for (auto* save : {&menu.save_settings, &host_save_}) {
    std::filesystem::remove(settings_file());
    (*save)();
    EXPECT_TRUE(std::filesystem::exists(settings_file()));
  }
}

TEST_F(PauseMenuTest, ResizeCallbackIsQueuedAndQuitEndsTheLoop) {
  MenuApp& app = Start();
  ASSERT_TRUE(resize_);
  resize_(800, 600);
  EXPECT_NE(app.window()->GetActualPhysicalWidth(), 800u);
  Pump();
  EXPECT_EQ(app.window()->GetActualPhysicalWidth(), 800u);
  EXPECT_EQ(app.window()->GetActualPhysicalHeight(), 600u);

  app.TogglePauseMenu();
  EXPECT_FALSE(context_.quit_requested());
  last_menu_->callbacks.quit();  // no runtime yet: only the loop ends
  EXPECT_TRUE(context_.quit_requested());
}

// The menu's picture settings reach the presenter through the UI thread; with
// no runtime yet there is no presenter and the reload does nothing.
TEST_F(PauseMenuTest, ThePresenterReloadIsHandedToTheMenuAndQueued) {
  Start();
  ASSERT_TRUE(reload_);
  Pump();
  reload_();
  EXPECT_TRUE(context_.HasPendingFunctions());
  Pump();
}

TEST_F(PauseMenuTest, DialogSetUpQueuesAResizeOnlyForAnotherWindowedSize) {
  struct Case {
    const char* width;
    const char* height;
    const char* fullscreen;
    bool queued;
  } cases[] = {
      {"1280", "720", "false", false},
      {"1600", "900", "false", true},
      {"1600", "900", "true", false},
  };
  for (const auto& c : cases) {
    SettingOverride w("tb_window_width", c.width), h("tb_window_height", c.height), f("fullscreen", c.fullscreen);
    Start();
    EXPECT_EQ(context_.HasPendingFunctions(), c.queued) << c.width << " " << c.fullscreen;
    Pump();
    app_->OnDestroy();
    app_.reset();
  }
}

TEST_F(PauseMenuTest, DialogSetUpStartsMouseLookAndSavesTheSettingsOnlyWhenTheKeyMapMigrationChangedABinding) {
  for (bool changed : {false, true}) {
    std::filesystem::remove(settings_file());
    int migrations = 0, mouse_looks = 0;
    tb::Services().migrate_keymap = [&] {
      ++migrations;
      return changed;
    };
    tb::Services().init_mouse_look = [&] { ++mouse_looks; };
    Start();
    EXPECT_EQ(migrations, 1);
    EXPECT_EQ(mouse_looks, 1);
    EXPECT_EQ(std::filesystem::exists(settings_file()), changed) << changed;
    Pump();
    app_->OnDestroy();
    app_.reset();
  }
}

TEST_F(PauseMenuTest, DialogTeardownRemovesTheMenuTheBindAndTheHooks) {
  const auto overlay = [](rex::ui::ImGuiDrawer* drawer) {
    return std::unique_ptr<rex::ui::ImGuiDialog>(std::make_unique<FakeOverlay>(drawer));
  };
  tb::Services().create_backdrop_bars = overlay;
  tb::Services().create_postfx_overlay = overlay;
  tb::Services().create_save_notice = overlay;
  FakeOverlay::deleted = 0;
  MenuApp& app = Start();
  // The renderer's ask for the dialogs' frame is built on the UI thread.
  rex::ui::UiFrame frame;
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  EXPECT_TRUE(context_.HasPendingFunctions());
  Pump();
  EXPECT_TRUE(tb::TakeUiFrame(frame));
  Pump();
  app.TogglePauseMenu();
  EXPECT_TRUE(rex::ui::IsBindRegistered("bind_pause_menu"));
  EXPECT_EQ(tb::FindGameWindow(), app.window());
  app.OnDestroyDialogs();
  EXPECT_EQ(app.menu_dialog(), nullptr);
  EXPECT_EQ(FakeMenu::deleted, 1);
  EXPECT_EQ(FakeOverlay::deleted, 3) << "the overlays go with the dialogs, before the runtime";
  EXPECT_FALSE(rex::ui::IsBindRegistered("bind_pause_menu"));
  EXPECT_EQ(tb::FindGameWindow(), nullptr);
  tb::CallTogglePauseMenu();
  tb::CallCursorVisible(true);
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  EXPECT_FALSE(context_.HasPendingFunctions());
}

using PauseMenuDeathTest = PauseMenuTest;

// A restart ends the process, so it runs in a child.
TEST_F(PauseMenuDeathTest, SaveAndRestartSavesThenStartsTheProgramAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int which = 0; which < 2; ++which) {
    EXPECT_EXIT(
        {
          MenuApp& app = Start();
          app.TogglePauseMenu();
          tb::SetSpawnForTesting([this](const std::filesystem::path& program, const std::vector<std::string>& args,
                                        const std::filesystem::path&) {
            std::fprintf(stderr, "saved=%d start %s args=%zu\n", int(std::filesystem::exists(settings_file())),
                         program.filename().c_str(), args.size());
            std::fflush(stderr);
            return true;
          });
          if (which == 0) {
            last_menu_->callbacks.save_and_restart();
          } else {
            host_restart_();
          }
          if (std::filesystem::exists(settings_file())) std::_Exit(3);  // nothing before the UI thread runs it
          Pump();
          std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "saved=1 start Tamberlyn Q88 args=0")
        << which;
  }
}

}  // namespace
