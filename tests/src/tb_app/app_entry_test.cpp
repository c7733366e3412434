// The entry routine's exit paths, and the game's app at the path step and
// the pre-setup, headless in the test process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "consolelib/user_services.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/runtime.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/xex_image.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/program_usage.h"
#include "tb_app/port_block.h"
#include "tb_native_menu/render_scale.h"

namespace {

using tb::test::MessageBoxRecorder;
using tb::test::SettingOverride;

// Notes its life and its two calls; `start` decides OnInitialize's answer.
class EntryApp : public rex::ui::WindowedApp {
 public:
  EntryApp(rex::ui::WindowedAppContext& context, std::vector<std::string>& trace,
           std::function<bool(EntryApp&)> start)
      : WindowedApp(context, "entry"), trace_(trace), start_(std::move(start)) {
    AddPositionalOption("target");
    trace_.push_back("created");
  }
  ~EntryApp() override { trace_.push_back("destroyed"); }
  bool OnInitialize() override {
    trace_.push_back("OnInitialize target=" + positional_options()["target"]);
    return start_(*this);
  }
  void OnDestroy() override {
    trace_.push_back("OnDestroy");
    app_context().CallInUIThreadDeferred([this] { trace_.push_back("shutdown work"); });
  }
  std::vector<std::string>& trace_;

 private:
  std::function<bool(EntryApp&)> start_;
};

int run_entry(std::vector<std::string>& trace, std::function<bool(EntryApp&)> start,
              const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"program", "first", "second"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return tb::RunWindowedProgram(int(argv.size()), argv.data(), [&](rex::ui::WindowedAppContext& context) {
    return std::make_unique<EntryApp>(context, trace, start);
  });
}

TEST(EntryRoutine, ExitCodesOfTheStartUpAndTheLoop) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  struct Case {
    const char* what;
    std::function<bool(EntryApp&)> start;
    int code;
    std::vector<std::string> trace;
  } cases[] = {
      {"start-up fails", [](EntryApp&) { return false; }, 1,
       {"created", "OnInitialize target=first", "OnDestroy", "shutdown work", "destroyed"}},
      {"loop ends by a quit",
       [](EntryApp& app) {
         app.app_context().CallInUIThreadDeferred([&app] {
           app.trace_.push_back("loop ran");
           app.app_context().QuitFromUIThread();
         });
         return true;
       },
       0, {"created", "OnInitialize target=first", "loop ran", "OnDestroy", "shutdown work", "destroyed"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> trace;
    EXPECT_EQ(run_entry(trace, c.start), c.code) << c.what;
    EXPECT_EQ(trace, c.trace) << c.what;
  }
  // The command line's log level holds from the start-up on, before the log's file opens.
  std::vector<std::string> trace;
  bool info_on = true;
  auto start = [&](EntryApp&) {
    info_on = rex::GetLogger("core")->should_log(spdlog::level::info);
    return false;
  };
  EXPECT_EQ(run_entry(trace, start, {"--log_level=warn"}), 1);
  EXPECT_FALSE(info_on);
  rex::cvar::SetFlagByName("log_level", "info");
  rex::InitLoggingEarly();
  rex::ShutdownLogging();
}

// Asked for its usage, the program prints it and ends with 0 before any
// window or app is made.
TEST(EntryRoutine, TheUsageIsPrintedWithoutAnApp) {
  std::vector<std::string> trace;
  testing::internal::CaptureStdout();
  const int code = run_entry(trace, [](EntryApp&) { return true; }, {"--help"});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(printed, tb::ProgramUsage(rex::cvar::ListFlags(), rex::cvar::ListOldNames()));
  EXPECT_NE(printed.find("--help"), std::string::npos);
}

TEST(EntryRoutineDeathTest, ContextThatCannotStartGivesOneAndNoApp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        std::vector<std::string> trace;
        int code = run_entry(trace, [](EntryApp&) { return true; });
        std::fprintf(stderr, "code=%d apps=%zu\n", code, trace.size());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "code=1 apps=0");
}

// The game's app in an installed layout of its own below a scratch folder.
class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::create_directories(resources_ / "runtime");
    ASSERT_TRUE(context_.Initialize());
  }
  void TearDown() override { rex::ShutdownLogging(); }

  tb::test::ScratchFolder scratch_;
  std::filesystem::path resources_ = scratch_ / "resources";
  tb::test::ProgramPathOverride program_{resources_ / "runtime" / "Tamberlyn Q88"};
  // The settings files of the tests set it; it comes back after each.
  SettingOverride no_picture_{"tb_debug_no_picture", "false"};
  rex::ui::SDLWindowedAppContext context_;
};


TEST_F(GameAppTest, PathStepFindsTheImportedDataOrSaysItIsMissing) {
  const auto given = scratch_ / "elsewhere";
  struct Case {
    const char* what;
    bool assets;
    std::filesystem::path option;  // "game_data_root"
    std::filesystem::path root;
  } cases[] = {
      {"not imported", false, {}, {}},
      {"imported", true, {}, resources_ / "assets"},
      {"root given", false, given, given},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(resources_ / "assets");
    if (c.assets) std::filesystem::create_directories(resources_ / "assets");
    SettingOverride option("game_data_root", c.option.string());
    MessageBoxRecorder boxes;
    tb::TbApp app(context_, rex::PPCImageInfo{});
    ASSERT_TRUE(app.SetupEnvironment()) << c.what;
    EXPECT_EQ(app.game_data_root(), c.root) << c.what;
    EXPECT_EQ(app.user_data_root(), resources_ / "userdata") << c.what;
    EXPECT_EQ(app.cache_root(), resources_ / "userdata" / "cache") << c.what;
    EXPECT_EQ(app.config_path(), resources_ / "userdata" / "tb.toml") << c.what;
    EXPECT_TRUE(boxes.boxes().empty()) << c.what << ": the runtime's step tells a missing folder";
    app.OnDestroy();
  }
}

// One box, naming the folder looked in and the launcher where it is installed.
TEST_F(GameAppTest, NotImportedStopsAtTheRuntimeWithOneBox) {
  // No shader compiler here: the settings file runs the game unseen.
  scratch_.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  MessageBoxRecorder boxes;
  tb::TbApp app(context_, rex::PPCImageInfo{});
  EXPECT_FALSE(app.OnInitialize());
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, rex::SimpleMessageBoxType::kError);
  EXPECT_EQ(shown[0].text, "Tamberlyn Q88's game data has not been imported yet.\nThere is no " +
                               (resources_ / "assets").string() + ".\n\nStart the launcher, \"" +
                               (scratch_ / "Tamberlyn Q88").string() + "\",\nand choose your Tamberlyn Q88 package.");
  app.OnDestroy();
}

// A game data folder without the game's file says what it looked for and how
// to import, whether it is the installation's folder or one the player named.
TEST_F(GameAppTest, AGameDataFolderWithoutTheGameFileAsksForTheImport) {
  scratch_.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  const auto named = scratch_ / "empty";
  std::filesystem::create_directories(named);
  struct Case {
    const char* what;
    std::filesystem::path option;  // "game_data_root"
    std::filesystem::path folder;  // where default.xex was looked for
    const char* way_out;
  } cases[] = {
      {"the installation's empty assets", {}, resources_ / "assets", "."},
      {"an empty folder named by the option", named, named,
       ",\nor give --game_data_root the folder it was imported into."},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(resources_ / "assets");
    SettingOverride option("game_data_root", c.option.string());
    MessageBoxRecorder boxes;
    tb::TbApp app(context_, rex::PPCImageInfo{});
    EXPECT_FALSE(app.OnInitialize()) << c.what;
    auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].text, "Tamberlyn Q88's game data has not been imported yet.\nThere is no " +
                                 (c.folder / "default.xex").string() + ".\n\nStart the launcher, \"" +
                                 (scratch_ / "Tamberlyn Q88").string() +
                                 "\",\nand choose your Tamberlyn Q88 package" + c.way_out)
        << c.what;
    app.OnDestroy();
  }
}

TEST_F(GameAppTest, GameFileThatDoesNotLoadAsksForANewImport) {
  scratch_.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  scratch_.Write("resources/assets/default.xex", "MZ not a console executable at all");
  MessageBoxRecorder boxes;
  tb::test::LogCapture log;
  tb::TbApp app(context_, rex::PPCImageInfo{});
  EXPECT_FALSE(app.OnInitialize());
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The imported game file could not be loaded:\n" +
                               (resources_ / "assets" / "default.xex").string() +
                               "\n\nImport your Tamberlyn Q88 package again: start the launcher, \"" +
                               (scratch_ / "Tamberlyn Q88").string() +
                               "\",\nwith --setup and choose it. The log in resources/runtime/logs names the error.");
  EXPECT_TRUE(log.Contains("Failed to load XEX (game:\\default.xex): C000007B"));
  app.OnDestroy();
}

// The guest main thread starts at the title entry, which runs the game's main
// function; on the tree's test image, which holds none of the game's data, it
// goes until a routine that is not built, names it and fails the run.
TEST_F(GameAppTest, TheTitleEntryRunsTheGameUntilARoutineThatIsNotBuilt) {
  scratch_.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  tb::test::XexImageSpec image;
  image.entry_point = 0x8235E4A8;
  tb::test::WriteXexImage(resources_ / "assets" / "default.xex", image);
  const auto block = tb::PortBlockFileBytes({{0x100, {1, 2, 3, 4}}, {0x200, {5, 6, 7, 8, 9, 10, 11, 12}}});
  scratch_.Write("resources/assets/port_block.bin", std::string(block.begin(), block.end()));
  MessageBoxRecorder boxes;
  tb::test::LogCapture log;
  tb::TbApp app(context_, tb::GameImageInfo());
  ASSERT_TRUE(app.OnInitialize());
  EXPECT_TRUE(log.Contains("info|core|Port block: 2 records, 12 bytes from " +
                           (resources_ / "assets" / "port_block.bin").string()));
  ASSERT_TRUE(tb::test::PumpUntil(context_, [&] { return context_.quit_requested(); }, std::chrono::seconds(60)));
  EXPECT_EQ(context_.exit_code(), rex::ReXApp::kExitMainThreadStopped);
  EXPECT_TRUE(log.Contains("error|core|The game's main thread stopped at ")) << testing::PrintToString(log.lines());
  EXPECT_FALSE(log.Contains("indirect call to guest 0x8235E4A8")) << "the title entry is built";
  EXPECT_FALSE(log.Contains("indirect call to guest 0x821898D0")) << "GameMain is reached";
  // The stop names a translated routine by its guest address, never a bare
  // indirect call.
  const auto lines = log.lines();
  const auto stop = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("The game's main thread stopped at ") != std::string::npos;
  });
  ASSERT_NE(stop, lines.end());
  EXPECT_TRUE(std::regex_search(*stop, std::regex("stopped at [A-Za-z_0-9]+ \\(guest 0x8[0-9A-F]{7}\\), "
                                                  "(which is not built|whose indirect call to guest 0x[0-9A-F]{8} "
                                                  "reaches no function);")))
      << *stop;
  app.OnDestroy();
}

// With a game running, a way out first has the game's thread save the
// profiles and leaves once it has, once however often it is asked or told;
// a thread that never answers is not waited for past a few seconds.
TEST_F(GameAppTest, AWayOutWithAGameRunningLeavesOnceTheProfilesAreSaved) {
  scratch_.Write("resources/userdata/tb.toml", "tb_debug_no_picture = true\n");
  tb::test::XexImageSpec image;
  image.entry_point = 0x8235E4A8;
  tb::test::WriteXexImage(resources_ / "assets" / "default.xex", image);
  MessageBoxRecorder boxes;
  tb::test::LogCapture log;
  const tb::AppServices saved = tb::Services();
  std::vector<std::function<void()>> saves;  // the game thread's answers, held back
  tb::Services().save_profiles_before_exit = [&](std::function<void()> done) { saves.push_back(std::move(done)); };
  int left = 0;
  auto stops = [&] {
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("The game's main thread stopped at ") != std::string::npos;
    });
  };
  {
    tb::TbApp app(context_, tb::GameImageInfo());
    ASSERT_TRUE(app.OnInitialize());
    ASSERT_TRUE(tb::test::PumpUntil(context_, [&] { return context_.quit_requested(); }, std::chrono::seconds(60)));
    ASSERT_NE(app.runtime(), nullptr);
    app.LeaveAfterSaves([&] { ++left; });
    ASSERT_EQ(saves.size(), 1u) << "the game's thread is asked to save";
    EXPECT_EQ(left, 0) << "nothing leaves before the save";
    app.LeaveAfterSaves([&] { left += 10; });
    EXPECT_EQ(left, 10) << "a second way out while leaving goes at once";
    EXPECT_EQ(saves.size(), 1u);
    saves[0]();
    EXPECT_EQ(left, 11) << "the answer leaves, on the UI thread";
    saves[0]();
    while (context_.HasPendingFunctions()) context_.PumpOnce(0);
    EXPECT_EQ(left, 11) << "a second answer leaves no more";
    EXPECT_FALSE(log.Contains("did not save its profiles")) << "the answer came in time";
    app.OnDestroy();
  }
  const auto first_stops = stops();
  {
    // The game's thread never answers: the program leaves without. (This
    // start is refused its faulty block file, and says so.)
    scratch_.Write("resources/assets/port_block.bin", "TBPB");
    tb::TbApp app(context_, tb::GameImageInfo());
    saves.clear();
    ASSERT_TRUE(app.OnInitialize());
    EXPECT_TRUE(log.Contains("error|core|Port block: " + (resources_ / "assets" / "port_block.bin").string() +
                             " refused: "));
    left = 0;
    app.LeaveAfterSaves([&] { ++left; });
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_TRUE(tb::test::PumpUntil(context_, [&] { return left != 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(log.Contains("warning|core|The game did not save its profiles within 5 s: it ends without"))
        << testing::PrintToString(log.lines());
    saves[0]();
    while (context_.HasPendingFunctions()) context_.PumpOnce(0);
    EXPECT_EQ(left, 1) << "a late answer leaves no more";
    // The second game's thread stops as the first one did before it goes.
    ASSERT_TRUE(tb::test::PumpUntil(context_, [&] { return stops() > first_stops; }, std::chrono::seconds(60)));
    app.OnDestroy();
  }
  tb::Services() = saved;
}

using GameAppDeathTest = GameAppTest;

TEST_F(GameAppDeathTest, MissingSavesFolderEndsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::filesystem::create_directories(resources_ / "assets");
  scratch_.Write("resources/userdata-location.txt", (scratch_ / "unplugged").string() + "\n");
  EXPECT_EXIT(
      {
        // The box goes to the terminal, where the check reads it, even under a display.
        rex::SetMessageBoxHandler([](rex::SimpleMessageBoxType, std::string_view text) {
          std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        });
        tb::TbApp app(context_, rex::PPCImageInfo{});
        app.SetupEnvironment();
      },
      ::testing::ExitedWithCode(1), "can't find your saves and settings folder:\n\n.*unplugged");
}

// The window's close with no game running ends the program at once, with 0:
// there are no profiles to save first.
TEST_F(GameAppDeathTest, ClosingTheWindowWithNoGameRunningEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tb::TbApp app(context_, rex::PPCImageInfo{});
        rex::ReXApp::SetProcessExitForTesting([](int code) {
          std::fprintf(stderr, "closed with %d\n", code);
          std::fflush(stderr);
          std::_Exit(code);
        });
        rex::ui::UIEvent event;
        app.OnClosing(event);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "closed with 0");
}

// The pre-setup installs the crash handlers and starts the journal reader,
// so it runs in a child process of its own. There is no renderer but the
// native one: without its shader compiler the start-up stops, saying what to
// do, unless the run is told to draw nothing.
TEST_F(GameAppDeathTest, WithoutItsShaderCompilerTheGameStopsUnlessItDrawsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SettingOverride width("tb_window_width", "1");
        SettingOverride height("tb_window_height", "0");
        tb::TbApp app(context_, rex::PPCImageInfo{});
        rex::RuntimeConfig config;
        config.gpu_plugin = "xenos";
        app.OnPreSetup(config);
        const bool stops = config.stop_reason.find("libdxcompiler.so could not be loaded (") != std::string::npos &&
                           config.stop_reason.find("The game cannot draw without it.") != std::string::npos;
        rex::RuntimeConfig unseen;
        SettingOverride no_picture("tb_debug_no_picture", "true");
        // A run that goes on takes the player's render scale (2 until then)
        // and saved name.
        SettingOverride scale("tb_render_scale", "1.5");
        SettingOverride name("tb_username", "Wren");
        tb::user_services::SetUpLocalPlayer();
        app.OnPreSetup(unseen);
        std::fprintf(stderr, "stops=%d plugin=%s size=%ux%u unseen=%d vblank=%d scale=%.1f name=%s\n", int(stops),
                     config.gpu_plugin.c_str(), config.window_width, config.window_height,
                     int(unseen.stop_reason.empty()), int(rex::cvar::GetFlagByName("vblank_timing_log").has_value()),
                     double(tb::menu::RenderScaleValue()), tb::user_services::User(0).name.c_str());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "stops=1 plugin= size=1x720 unseen=1 vblank=0 scale=1.5 name=Wren");
}

// A settings file that is there but cannot be read (here a folder in its
// place) ends the start-up with a box naming it, and the program with a
// failure: starting on defaults would lose the player's settings at the next
// save.
TEST(GameProgram, ASettingsFileThatCannotBeReadEndsItWithAFailure) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  tb::test::ScratchFolder scratch;
  const auto resources = scratch / "resources";
  std::filesystem::create_directories(resources / "runtime");
  std::filesystem::create_directories(resources / "assets");
  std::filesystem::create_directories(resources / "userdata" / "tb.toml");
  tb::test::ProgramPathOverride program{resources / "runtime" / "Tamberlyn Q88"};
  MessageBoxRecorder boxes;
  std::vector<std::string> args = {"program"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  EXPECT_NE(tb::RunWindowedProgram(int(argv.size()), argv.data(), tb::CreateTbApp), 0);
  const auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The settings file " + (resources / "userdata" / "tb.toml").string() +
                               " cannot be read (it is a folder).\n\nMake it readable, or move it away to start "
                               "with the default settings.");
  rex::ShutdownLogging();
}

}  // namespace
