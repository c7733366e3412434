// The app base driven through its steps in the test process, headless: the
// order of the hooks, the deferred launch and its end, the start-up errors
// with their boxes, and the close request.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/rex_app.h"
#include "rex/system/graphics_system.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/xex_image.h"
#include "rexruntime/cvar_test_entries.h"

namespace {

using tb::test::MessageBoxRecorder;
using rex::cvar::FlagRegistrar;
using tb::test::SettingOverride;

// Built for a test program with no guest image of its own: just the address layout is filled in.
// It returns by value, so a test that needs the guest C heap or the kernel hook sets that field on
// its own copy before making the app.
rex::PPCImageInfo test_image_info() {
  rex::PPCImageInfo i{};
  i.code_base = rex::kCodeBase;
  i.code_size = rex::kCodeSize;
  i.image_base = rex::kImageBase;
  i.image_size = rex::kImageSize;
  return i;
}

// Its status comes back out as text: PresentationErrorsEndTheStep looks for C0000001 in the log
// line, so the two have to change together.
class FailingGraphics : public rex::system::IGraphicsSystem {
 public:
  rex::X_STATUS Setup(rex::ui::WindowedAppContext*) override { return 0xC0000001; }
};

// Records every hook and step it passes through, then does what the base does.
class RecordingApp : public rex::ReXApp {
 public:
  RecordingApp(rex::ui::WindowedAppContext& context, const rex::PPCImageInfo& info = test_image_info())
      : ReXApp(context, "rec", info) {}

  // The copy is made under the lock, so a test can walk it while a hook on another thread is still
  // adding to the trace.
  std::vector<std::string> trace() {
    std::lock_guard lock(mutex_);
    return trace_;
  }

  // OnConfigurePaths reads these, so a test has to set them before SetupEnvironment or
  // OnInitialize. Left unset, the paths the base worked out stay as they are.
  std::optional<std::filesystem::path> game_root, config_override;
  bool make_drawer = true;
  bool failing_graphics = false;
  bool presenting_graphics = false;
  // Not owned: the system itself is moved into the configuration. It stays null until OnPreSetup
  // has run with presenting_graphics set, and it must not be used once the app has given up its
  // graphics.
  rex::ui::PresenterGraphicsSystem* presenting = nullptr;
  // What the pre-setup puts into the runtime's configuration.
  std::string plugin, stop_reason;
  uint32_t window_width = 1280, window_height = 720;

  // The note is taken before the base runs, so a step stands in the trace ahead of the hooks it
  // calls: SetupEnvironment comes before OnConfigurePaths. Noting afterwards would turn the
  // expected order round.
  bool SetupEnvironment() override {
    Note("SetupEnvironment");
    return ReXApp::SetupEnvironment();
  }
  bool SetupPresentation() override {
    Note("SetupPresentation");
    return ReXApp::SetupPresentation();
  }
  bool ConstructRuntime(const rex::PathConfig& paths) override {
    Note("ConstructRuntime");
    return ReXApp::ConstructRuntime(paths);
  }
  // Noted when the launch is asked for, not when it happens. The base queues the real work for the
  // message loop, so hooks such as OnBeforeLaunch follow in the trace only after the loop has run.
  void LaunchModule() override {
    Note("LaunchModule");
    ReXApp::LaunchModule();
  }
  std::optional<rex::PathConfig> ConfirmPaths(const rex::PathConfig& paths,
                                              std::function<void(rex::PathConfig)> resume) override {
    Note("ConfirmPaths");
    return ReXApp::ConfirmPaths(paths, std::move(resume));
  }
  void OnConfigurePaths(rex::PathConfig& paths) override {
    Note("OnConfigurePaths");
    if (game_root) paths.game_data_root = *game_root;
    if (config_override) paths.config_path = *config_override;
  }
  void OnLoggingReady() override { Note("OnLoggingReady"); }
  // Carries the test's wishes into the configuration while SetupPresentation can still act on
  // them. The plain values are written over whatever was there, even when a test left them at
  // their defaults; the graphics system is replaced only when a flag asks for it. With both flags
  // set, the presenting one would win, since it is assigned last.
  void OnPreSetup(rex::RuntimeConfig& config) override {
    Note("OnPreSetup");
    if (failing_graphics) config.graphics = std::make_unique<FailingGraphics>();
    if (presenting_graphics) {
      auto graphics = std::make_unique<rex::ui::PresenterGraphicsSystem>(rex::ui::PresenterGraphicsSystem::Api::kVulkan);
      // The raw pointer has to be taken before the move on the next line, which leaves the local
      // owner empty.
      presenting = graphics.get();
      config.graphics = std::move(graphics);
    }
    config.gpu_plugin = plugin;
    config.gpu_backend = "vulkan";  // no device probe
    config.window_width = window_width;
    config.window_height = window_height;
    config.stop_reason = stop_reason;
  }
  // A null result is a supported answer: SetupPresentation then still succeeds, but there is no
  // overlay drawer and OnCreateDialogs is not called.
  std::unique_ptr<rex::ui::ImmediateDrawer> CreateImmediateDrawer() override {
    Note("CreateImmediateDrawer");
    return make_drawer ? std::make_unique<rex::ui::ImmediateDrawer>() : nullptr;
  }
  // Overrides whose whole body is a note do not call the base, unlike the steps above that pass
  // the call on.
  void OnApplyStyle(ImGuiStyle&, rex::ui::UIStyle&) override { Note("OnApplyStyle"); }
  void OnLoadFonts(ImFontAtlas&) override { Note("OnLoadFonts"); }
  void OnCreateDialogs(rex::ui::ImGuiDrawer*) override { Note("OnCreateDialogs"); }
  void OnSelectEntryModule(std::string&) override { Note("OnSelectEntryModule"); }
  void OnModuleLoaded() override { Note("OnModuleLoaded"); }
  void OnRuntimeConstructed() override { Note("OnRuntimeConstructed"); }
  std::unique_ptr<rex::ui::AchievementToastDialog> CreateAchievementToast() override {
    Note("CreateAchievementToast");
    return ReXApp::CreateAchievementToast();
  }
  void OnBeforeLaunch() override { Note("OnBeforeLaunch"); }
  void OnModuleThreadCreated(rex::system::XThread*) override { Note("OnModuleThreadCreated"); }
  void OnModuleExited(rex::system::XThread*) override { Note("OnModuleExited"); }
  void OnWindowOpened() override { Note("OnWindowOpened"); }
  void OnWindowClosed() override { Note("OnWindowClosed"); }
  void OnDestroyDialogs() override { Note("OnDestroyDialogs"); }

 private:
  // Takes the lock itself, and std::mutex is not recursive, so it must not be called with mutex_
  // already held.
  void Note(const char* what) {
    std::lock_guard lock(mutex_);
    trace_.push_back(what);
  }
  // Guards trace_, which is written from hooks and read by the test through trace().
  std::mutex mutex_;
  std::vector<std::string> trace_;
};

class RexAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 means an audio driver already chosen in the environment is kept; the dummy one
    // is only the default for a machine without sound.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_TRUE(context_.Initialize());
  }
  // Both things undone here outlive a single test: an open log would carry over into the next one,
  // and an exit handler may hold references to locals of the test that set it.
  void TearDown() override {
    rex::ShutdownLogging();
    rex::ReXApp::SetProcessExitForTesting({});
  }

  // Declared first because program_ is initialised from it. Members are destroyed in reverse
  // order, so the folder also outlasts the path override and the context.
  tb::test::ScratchFolder scratch_;
  // Makes the program appear to live in the scratch folder, so the defaults that are looked up
  // beside it (bin/rec.toml, bin/logs, bin/assets) land there and not next to the real test
  // binary.
  tb::test::ProgramPathOverride program_{scratch_ / "bin" / "program"};
  rex::ui::SDLWindowedAppContext context_;
};

TEST_F(RexAppTest, StartUpRunsEveryStepInOrderAndTheLaunchWaitsForTheLoop) {
  tb::test::WriteXexImage(scratch_ / "game" / "default.xex", {});
  tb::test::LogCapture log;
  RecordingApp app(context_);
  app.game_root = scratch_ / "game";
  ASSERT_TRUE(app.OnInitialize());
  // The nesting shows in the order: the hooks between SetupPresentation and ConfirmPaths belong to
  // the presentation step, and the three after ConstructRuntime belong to the runtime step.
  // OnWindowOpened comes before the drawer is made, so a hook there cannot count on overlays.
  const std::vector<std::string> start_up = {
      "SetupEnvironment", "OnConfigurePaths", "OnLoggingReady", "SetupPresentation", "OnPreSetup",
      "OnWindowOpened", "CreateImmediateDrawer", "OnApplyStyle", "OnLoadFonts", "OnCreateDialogs",
      "ConfirmPaths", "ConstructRuntime", "OnSelectEntryModule", "OnModuleLoaded", "OnRuntimeConstructed",
      "LaunchModule"};
  EXPECT_EQ(app.trace(), start_up);  // the launch itself is still queued
  ASSERT_NE(app.window(), nullptr);
  EXPECT_EQ(app.window()->title(), "rec") << "the version goes to the log";
  EXPECT_TRUE(log.Contains(std::string("info|core|Runtime ") + rex::kRuntimeVersionTag));
  EXPECT_NE(app.imgui_drawer(), nullptr);
  EXPECT_EQ(app.game_data_root(), scratch_ / "game");
  // With no override, the settings file takes the app's name, "rec", and sits beside the program.
  EXPECT_EQ(app.config_path(), scratch_ / "bin" / "rec.toml");

  // Nothing is built at the entry point, so the guest main thread stops at
  // once, the module thread asks the loop to quit, and the run has failed.
  EXPECT_EQ(context_.RunMainMessageLoop(), rex::ReXApp::kExitMainThreadStopped);
  // The message is checked in two pieces, this one ending at the colon and the next starting at
  // the bracket, so that the source line number between them can change without breaking the test.
  EXPECT_TRUE(log.Contains("error|core|The game's main thread stopped at Run (kernel_state.cpp:"));
  EXPECT_TRUE(log.Contains("), whose indirect call to guest 0x82410DDC reaches no function; ending with exit code 3"));
  // The launch adds its four steps to the sixteen already there, so the comparison also proves
  // that no start-up step ran a second time inside the loop.
  std::vector<std::string> launched(start_up);
  for (const char* step : {"CreateAchievementToast", "OnBeforeLaunch", "OnModuleThreadCreated", "OnModuleExited"})
    launched.push_back(step);
  EXPECT_EQ(app.trace(), launched);
  EXPECT_TRUE(log.Contains("info|core|Execution complete"));
  // The window is destroyed while still open: the app hears it closed, once.
  app.OnDestroy();
  const auto destroyed = app.trace();
  // Must be an assertion that stops the test, since the next line indexes from the end and would
  // underflow on a shorter trace.
  ASSERT_GE(destroyed.size(), 2u);
  // Dialogs go before the window is reported closed, so a dialog may still rely on the window
  // while it is being taken down.
  EXPECT_EQ(destroyed[destroyed.size() - 2], "OnDestroyDialogs");
  EXPECT_EQ(destroyed.back(), "OnWindowClosed");
  EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), "OnWindowClosed"), 1);
  EXPECT_EQ(app.window(), nullptr);
  EXPECT_EQ(app.runtime(), nullptr);
}

// The log begins with the runtime's version; what the registry had to say of
// the command line and the settings file follows it, not before, and a file
// that names old keys is saved once without them.
TEST_F(RexAppTest, TheLogStartsWithTheVersionAndTheSettingsWarningsFollowIt) {
  int32_t pads = 1;
  // The entry writes into pads, which is declared first and therefore outlives the registrar. The
  // range is what turns the 9 on the command line below into 4.
  FlagRegistrar registrar = std::move(FlagRegistrar(tb::test::TestIntEntry("t_rec_pads", pads)).range(1, 4));
  rex::cvar::OldName gone;
  gone.old_name = "t_rec_gone";
  ASSERT_TRUE(rex::cvar::RegisterOldName(gone));
  // Holding has to start before Init: the command line is read while there is no log file yet, and
  // SetupEnvironment opens one later. The held warnings are then expected as lines two and three.
  rex::cvar::HoldWarnings();
  const char* argv[] = {"prog", "--t_rec_pads=9"};
  rex::cvar::Init(2, argv);
  const auto config = scratch_.Write("rec.toml", "t_rec_gone = 1\n");
  RecordingApp app(context_);
  app.config_override = config;
  ASSERT_TRUE(app.SetupEnvironment());
  // The file is read back through a separate stream, so anything still buffered by the logger has
  // to be written out first.
  rex::FlushLogging();
  std::ifstream in(rex::CurrentLogFile());
  std::string first, second, third;
  std::getline(in, first);
  std::getline(in, second);
  std::getline(in, third);
  EXPECT_NE(first.find("[info] Runtime "), std::string::npos) << first;
  // 9 is above the upper bound of 4, so the nearest allowed value is taken and named in the
  // warning.
  EXPECT_NE(second.find("[warning] Command line: t_rec_pads \"9\" is outside 1 to 4; 4 is used"), std::string::npos)
      << second;
  EXPECT_NE(third.find("[warning] Settings file " + config.string() + ": t_rec_gone \"1\" has no effect"),
            std::string::npos)
      << third;
  // The warning about the old key is given once, because the file has been saved again without it.
  EXPECT_EQ(tb::test::ScratchFolder::Read(config).find("t_rec_gone"), std::string::npos);
  app.OnDestroy();
  // The next lines undo what the registry would otherwise keep. A later test registers t_rec_pads
  // again and expects its value to come from its own file, not from this command line.
  rex::cvar::UnregisterOldName("t_rec_gone");
  rex::cvar::testing::ClearPendingValues();
}

TEST_F(RexAppTest, SettingsFileThatCannotBeTestedEndsTheStepWithABox) {
  // A link that points to itself makes every lookup through it fail with an error, which is
  // different from a file that is simply absent. An absent settings file is no fault; this one is.
  std::filesystem::create_symlink(scratch_ / "loop", scratch_ / "loop");
  MessageBoxRecorder boxes;
  tb::test::LogCapture log;
  RecordingApp app(context_);
  app.config_override = scratch_ / "loop" / "rec.toml";
  EXPECT_FALSE(app.SetupEnvironment());
  auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  // The match stops at the colon because the reason that follows is the system's own wording.
  EXPECT_NE(shown[0].text.find("The settings file " + app.config_override->string() + " cannot be read: "),
            std::string::npos);
  EXPECT_TRUE(log.Contains("error|core|" + shown[0].text));
  app.OnDestroy();
}

// A repeated key is only logged, its later value used; a line that does not
// parse is left out and the player told which, in a box; a file the reader
// cannot get through goes out of the way before anything can save over it,
// the player told where. None of them rewrites the file that stays.
TEST_F(RexAppTest, SettingsFileFaultsAreToldAndOnlyAnUnreadableFileMovesAside) {
  int32_t pads = 1;
  FlagRegistrar registrar(tb::test::TestIntEntry("t_rec_pads", pads));
  // One good line comes first, so the expected value of 1 shows that a file given up on
  // contributes nothing, not even what was read before the faults.
  std::string unreadable = "t_rec_pads = 3\n";
  // The <= writes one bad line more than kMostConfigFaults, which takes the file just past the
  // limit.
  for (int i = 0; i <= rex::cvar::kMostConfigFaults; ++i) unreadable += "= =\n";
  struct Case {
    std::string text;
    int32_t pads;
    // In this field and the next, {} stands for the settings file's path and is filled in when the
    // case is checked.
    std::string box;  // how it starts; empty: no box
    // Looked for anywhere in the box, not at its start; not used when box is empty.
    std::string box_then;
    bool moved;
    std::string absent = "";  // a text the box must not hold
  } cases[] = {
      {"t_rec_pads = 3\nt_rec_pads = 4\n", 4, "", "", false},
      {"t_rec_pads = 3\nt_rec_pads = = 4\n", 3, "A line of the settings file {} could not be read and is left out:\n\n"
       "line 2: t_rec_pads = = 4 (",
       "\n\nYour other settings are used, and the file stays as it is", false},
      // Five lines are shown; past them the box only counts the rest.
      {"t_rec_pads = 3\n= =\n= =\n= =\n= =\n= =\n", 3,
       "Some lines of the settings file {} could not be read and are left out:\n\nline 2: = = (",
       "line 6: = = (", false, "more\n"},
      {"t_rec_pads = 3\n= =\n= =\n= =\n= =\n= =\n= =\n", 3, "Some lines of the settings file {} could not be read",
       ")\nand 1 more\n\nYour other settings are used", false, "line 7:"},
      {unreadable, 1, "Too much of the settings file {} cannot be read to use any of it (the first fault: line 2: ",
       "\n\nIt was moved to {}.bak, and the default settings are used for this session", true},
  };
  for (const auto& c : cases) {
    // Clears a backup an earlier case may have left, so that the existence check below speaks for
    // this case alone. Removing a file that is not there is not an error.
    std::filesystem::remove(scratch_ / "rec.toml.bak");
    const auto config = scratch_.Write("rec.toml", c.text);
    // The same registered variable serves all the cases, so the value loaded by the last one has
    // to be put back to the default.
    pads = 1;
    MessageBoxRecorder boxes;
    RecordingApp app(context_);
    app.config_override = config;
    testing::internal::CaptureStderr();
    const bool started = app.SetupEnvironment();
    // Capture is ended before the first assertion: a failing ASSERT_TRUE leaves the test at once
    // and would otherwise leave stderr captured.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << c.text;
    EXPECT_EQ(pads, c.pads) << c.text;
    EXPECT_EQ(std::filesystem::exists(config.string() + ".bak"), c.moved) << c.text;
    if (!c.moved) {
      EXPECT_EQ(tb::test::ScratchFolder::Read(config), c.text);
    }
    auto shown = boxes.boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(shown.empty()) << c.text;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.text;
      EXPECT_EQ(shown[0].type, rex::SimpleMessageBoxType::kWarning);
      // The pattern is picked at run time, so fmt::runtime is needed to get past the compile-time
      // format check.
      const std::string begin = fmt::format(fmt::runtime(c.box), config.string());
      // rfind with position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(shown[0].text.rfind(begin, 0), 0u) << shown[0].text;
      // Formatting works for patterns without {} too, as fmt ignores an argument that is not used.
      EXPECT_NE(shown[0].text.find(fmt::format(fmt::runtime(c.box_then), config.string())), std::string::npos)
          << shown[0].text;
      EXPECT_NE(err.find(shown[0].text), std::string::npos) << err;
      if (!c.absent.empty()) {
        EXPECT_EQ(shown[0].text.find(c.absent), std::string::npos) << shown[0].text;
      }
    }
    if (c.moved) {
      // The backup is the player's file unchanged, so nothing in it is lost when the defaults take
      // over.
      EXPECT_EQ(tb::test::ScratchFolder::Read(config.string() + ".bak"), c.text);
    }
    rex::FlushLogging();
    std::ifstream in(rex::CurrentLogFile());
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The value 4 picks out the repeated key case, the one that has a message but no box.
    if (c.pads == 4) {
      EXPECT_NE(err.find("line 2 gives t_rec_pads again; the value of line 2 is used"), std::string::npos) << err;
    }
    if (!c.box.empty()) {
      // Forty characters reach past the fixed opening words into the path and end well before the
      // first line break of the box text, so one log line is enough to match.
      EXPECT_NE(log.find("[warning] " + fmt::format(fmt::runtime(c.box), config.string()).substr(0, 40)),
                std::string::npos)
          << log;
    }
    app.OnDestroy();
  }
}

TEST_F(RexAppTest, ModuleThatCannotBePreparedEndsThroughTheLoop) {
  tb::test::LogCapture log;
  RecordingApp app(context_);
  app.LaunchModule();  // no runtime, so no guest main thread
  // Calling LaunchModule has only queued work so far: neither the quit request nor the error can
  // appear before the loop runs.
  EXPECT_FALSE(context_.quit_requested());
  EXPECT_FALSE(log.Contains("Failed to launch module"));
  // The failed launch itself has to ask the loop to quit, or this call would not return. The code
  // is 0 here, unlike the run whose main thread started and then stopped.
  EXPECT_EQ(context_.RunMainMessageLoop(), 0);
  EXPECT_TRUE(log.Contains("error|core|Failed to launch module"));
  // The toast and OnBeforeLaunch come before the module thread is attempted, so they run even when
  // it fails; OnModuleThreadCreated does not.
  EXPECT_EQ(app.trace(), (std::vector<std::string>{"LaunchModule", "CreateAchievementToast", "OnBeforeLaunch"}));
  app.OnDestroy();
}

TEST_F(RexAppTest, RuntimeConstructionErrorsAreLoggedAndShown) {
  const auto game = scratch_ / "game";
  const auto file_root = scratch_.Write("plain_file", "x");
  // The cases share the game folder and build on one another, so their order matters: first an
  // empty folder, then default.xex as a folder, then as a file with the wrong content, and last as
  // a valid image.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::filesystem::path root;
    bool crt_heap;
    std::string line;
    bool box;
    // Two cases use it, where the player is shown different wording from the log, for instance
    // without the status code.
    std::string shown = {};  // the box's text where it is not the log line
  } cases[] = {
      {"no root, no assets", [] {}, {}, false,
       "No game data folder: --game_data_root was not provided and no game data folder was found at " +
           (scratch_ / "bin" / "assets").string() + ".",
       true,
       "--game_data_root was not provided and no game data folder was found at " +
           (scratch_ / "bin" / "assets").string() + "."},
      {"root is a file", [] {}, file_root, false, "--game_data_root does not exist: " + file_root.string(), true},
      {"root is missing", [] {}, scratch_ / "gone", false,
       "--game_data_root does not exist: " + (scratch_ / "gone").string(), true},
      {"no entry module", [&] { std::filesystem::create_directories(game); }, game, false,
       "Entrypoint XEX not found: " + (game / "default.xex").string(), true},
      {"entry module is a folder", [&] { std::filesystem::create_directories(game / "default.xex"); }, game,
       false, "Entrypoint XEX not found: " + (game / "default.xex").string(), true},
      {"entry module is no console executable",
       [&] {
         // The case before left default.xex as a folder, and a file cannot be written over that,
         // so the whole tree goes first.
         std::filesystem::remove_all(game);
         scratch_.Write("game/default.xex", "MZ not a console executable at all");
       },
       game, false, fmt::format("Failed to load XEX (game:\\default.xex): {:08X}", rex::X_STATUS_INVALID_IMAGE_FORMAT),
       true, "The game program game:\\default.xex could not be loaded (the log names the status)."},
      {"guest C heap asked for", [&] { tb::test::WriteXexImage(game / "default.xex", {}); }, game, true,
       "Failed to initialize rexcrt heap", false},
  };
  for (const auto& c : cases) {
    // Runs before the app is made, so the files are in place when ConstructRuntime looks for them.
    c.prepare();
    MessageBoxRecorder boxes;
    tb::test::LogCapture log;
    rex::PPCImageInfo info = test_image_info();
    info.setup_crt_heap = c.crt_heap ? 1 : 0;
    RecordingApp app(context_, info);
    rex::PathConfig paths;
    // ConstructRuntime is called directly, without SetupEnvironment, so these paths are all it
    // gets; an empty root is what sends it looking for the assets folder.
    paths.game_data_root = c.root;
    EXPECT_FALSE(app.ConstructRuntime(paths)) << c.what;
    EXPECT_TRUE(log.Contains("error|core|" + c.line)) << c.what;
    auto shown = boxes.boxes();
    if (c.box) {
      ASSERT_EQ(shown.size(), 1u) << c.what;
      EXPECT_EQ(shown[0].type, rex::SimpleMessageBoxType::kError) << c.what;
      // The guest C heap failure is the one case that skips this: it is logged, and the player
      // sees no box.
      EXPECT_EQ(shown[0].text, c.shown.empty() ? c.line : c.shown) << c.what;
    } else {
      EXPECT_TRUE(shown.empty()) << c.what;
    }
    app.OnDestroy();
  }
}

TEST_F(RexAppTest, AssetsBesideTheProgramStandInForAMissingRoot) {
  tb::test::WriteXexImage(scratch_ / "bin" / "assets" / "default.xex", {});
  tb::test::LogCapture log;
  MessageBoxRecorder boxes;
  RecordingApp app(context_);
  // Empty paths are passed on purpose; the root that game_data_root() answers afterwards is the
  // one the step found for itself under the overridden program folder.
  EXPECT_TRUE(app.ConstructRuntime({}));
  EXPECT_TRUE(log.Contains("info|core|--game_data_root not given; defaulting to " + (scratch_ / "bin" / "assets").string()));
  EXPECT_EQ(app.game_data_root(), scratch_ / "bin" / "assets");
  EXPECT_TRUE(boxes.boxes().empty());
  app.OnDestroy();
}

TEST_F(RexAppTest, PresentationErrorsEndTheStep) {
  struct Case {
    const char* what;
    const char* plugin;
    bool failing_graphics;
    // The case with a stop reason also names a plugin that does not exist, yet expects the stop
    // reason as the single message. That fixes the order: the reason is looked at before the
    // plugin is loaded.
    const char* stop;
    std::string line;
    bool box;
    // Only the last case changes it, to 20000, a width at which creating the window fails.
    uint32_t width = 1280;
  } cases[] = {
      {"unknown plugin", "nonexistent", false, "", "Failed to load GPU plugin 'nonexistent'. See log for details.",
       true},
      {"graphics set-up fails", "", true, "", "Graphics presentation setup failed: C0000001", false},
      {"the pre-setup stops it", "nonexistent", false, "Nothing can be drawn.", "Nothing can be drawn.", true},
      {"no window that large", "", false, "", "Failed to create window", false, 20000},
  };
  for (const auto& c : cases) {
    MessageBoxRecorder boxes;
    tb::test::LogCapture log;
    RecordingApp app(context_);
    app.failing_graphics = c.failing_graphics;
    app.plugin = c.plugin;
    app.stop_reason = c.stop;
    app.window_width = c.width;
    EXPECT_FALSE(app.SetupPresentation()) << c.what;
    EXPECT_TRUE(log.Contains("error|core|" + c.line)) << c.what;
    // Whatever the cause, a failed step leaves no window behind.
    EXPECT_EQ(app.window(), nullptr) << c.what;
    auto shown = boxes.boxes();
    EXPECT_EQ(shown.size(), c.box ? 1u : 0u) << c.what;
    // The count above is a check that lets the test go on, so the list may still be empty here and
    // must be tested before it is indexed.
    if (c.box && !shown.empty()) {
      EXPECT_EQ(shown[0].text, c.line) << c.what;
    }
    app.OnDestroy();
  }
}

TEST_F(RexAppTest, WithoutGraphicsOrDrawerTheWindowOpensWithoutOverlays) {
  RecordingApp app(context_);
  app.make_drawer = false;
  // A size of zero counts as not given: the window is expected to open at 1280 by 720.
  app.window_width = 0;
  app.window_height = 0;
  ASSERT_TRUE(app.SetupPresentation());
  ASSERT_NE(app.window(), nullptr);
  EXPECT_TRUE(app.window()->IsOpen());
  EXPECT_EQ(app.window()->GetActualPhysicalWidth(), 1280u);
  EXPECT_EQ(app.window()->GetActualPhysicalHeight(), 720u);
  EXPECT_EQ(app.imgui_drawer(), nullptr);
  auto trace = app.trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "OnCreateDialogs"), 0);
  app.OnDestroy();
}

// A graphics system that presents paints the window, with the overlays
// drawn through its presenter.
TEST_F(RexAppTest, APresentingGraphicsSystemPaintsTheWindowAndItsOverlays) {
  RecordingApp app(context_);
  app.presenting_graphics = true;
  ASSERT_TRUE(app.SetupPresentation());
  // Set by OnPreSetup inside the step above, so it can be looked at only after that step has
  // succeeded.
  ASSERT_NE(app.presenting, nullptr);
  rex::ui::Presenter* presenter = app.presenting->presenter();
  ASSERT_NE(presenter, nullptr);
  ASSERT_NE(app.window(), nullptr);
  // Window, presenter and overlay drawer have to refer to the same objects in both directions; a
  // second presenter anywhere would leave the overlays off the painted picture.
  EXPECT_EQ(app.window()->presenter(), presenter);
  EXPECT_EQ(presenter->window(), app.window());
  ASSERT_NE(app.imgui_drawer(), nullptr);
  EXPECT_EQ(app.imgui_drawer()->presenter(), presenter);
  app.OnDestroy();
}

TEST_F(RexAppTest, DeveloperHotkeysToggleTheirOverlaysOnlyWhenEnabled) {
  // Hands the key straight to the bindings, past the window and its event queue, so the effect can
  // be checked as soon as it returns.
  auto press = [](int key) {
    rex::ui::KeyEvent e;
    e.virtual_key = key;
    rex::ui::ProcessKeyEvent(e);
  };
  for (bool enabled : {false, true}) {
    // Set before the app is made because the bindings are registered during SetupPresentation. The
    // old value returns at the end of each round.
    SettingOverride hotkeys("developer_hotkeys", enabled ? "true" : "false");
    RecordingApp app(context_);
    ASSERT_TRUE(app.SetupPresentation());
    EXPECT_EQ(rex::ui::IsBindRegistered("bind_debug_overlay"), enabled);
    press(rex::ui::vk::kF1 + 2);  // F3
    // The first press opens the overlay and the second closes it. With the hotkeys off, both
    // presses must leave it null.
    EXPECT_EQ(app.debug_overlay() != nullptr, enabled);
    press(rex::ui::vk::kF1 + 2);
    EXPECT_EQ(app.debug_overlay(), nullptr);
    // The achievements need a runtime and this app has made none, so the key must do nothing even
    // with the hotkeys on.
    press(rex::ui::vk::kF1 + 6);  // F7, before any runtime exists
    EXPECT_EQ(app.achievements_overlay(), nullptr);
    // The console and the settings open in the app's own overlay drawer.
    using Slot = rex::ui::ImGuiDialog* (RecordingApp::*)() const;
    // Pairs each key with the accessor for its overlay; kF1 + 3 is F4. One loop can then run the
    // same open and close check on both.
    const std::pair<int, Slot> overlays[] = {{rex::ui::vk::kBacktick, &RecordingApp::console_overlay},
                                             {rex::ui::vk::kF1 + 3, &RecordingApp::settings_overlay}};
    for (auto [key, slot] : overlays) {
      press(key);
      ASSERT_EQ((app.*slot)() != nullptr, enabled) << key;
      if (enabled) {
        EXPECT_TRUE(app.imgui_drawer()->HasDialog((app.*slot)())) << key;
      }
      press(key);
      EXPECT_EQ((app.*slot)(), nullptr) << key;
    }
    app.OnDestroy();
    // Bindings are registered outside the app object, so OnDestroy has to take them back. One left
    // behind could call into an app that no longer exists.
    EXPECT_FALSE(rex::ui::IsBindRegistered("bind_debug_overlay"));
  }
}


// A global because the hook is a plain function address and can carry no captured state.
rex::system::KernelState* g_kernel_told = nullptr;
int g_kernel_tellings = 0;

// The runtime is made with the folders confirmed for it, each of them, and
// the app answers those from then on; the image's kernel hook is told the
// runtime's kernel once it is set up.
TEST_F(RexAppTest, TheRuntimeTakesEveryConfirmedFolder) {
  tb::test::WriteXexImage(scratch_ / "game" / "default.xex", {});
  rex::PPCImageInfo info = test_image_info();
  g_kernel_told = nullptr;
  g_kernel_tellings = 0;
  // The plus sign turns the lambda into a function pointer, which is then stored as an integer in
  // the image information. This works only while the lambda captures nothing.
  info.on_kernel_ready = reinterpret_cast<uint64_t>(+[](rex::system::KernelState* kernel) {
    g_kernel_told = kernel;
    ++g_kernel_tellings;
  });
  RecordingApp app(context_, info);
  app.game_root = scratch_ / "game";
  ASSERT_TRUE(app.SetupEnvironment());
  // Starts from what SetupEnvironment stored, so any path not replaced below keeps its normal
  // value.
  rex::PathConfig paths = app.stored_paths();
  paths.game_data_root = scratch_ / "game";
  paths.user_data_root = scratch_ / "user";
  paths.update_data_root = scratch_ / "update";
  paths.cache_root = scratch_ / "cache";
  paths.metadata_root = scratch_ / "metadata";
  EXPECT_TRUE(app.ConstructRuntime(paths));
  ASSERT_NE(app.runtime(), nullptr);
  const rex::Runtime& runtime = *app.runtime();
  ASSERT_NE(runtime.kernel_state(), nullptr);
  EXPECT_EQ(g_kernel_told, runtime.kernel_state());
  // The count catches a hook called twice, which comparing the pointer alone would miss.
  EXPECT_EQ(g_kernel_tellings, 1);
  // The name doubles as the folder name under the scratch folder. The app's own answer and the
  // runtime's are compared separately, so a folder that reaches only one of them is found.
  for (const auto& [name, kept, made] :
       {std::tuple{"user", app.user_data_root(), runtime.user_data_root()},
        std::tuple{"update", app.update_data_root(), runtime.update_data_root()},
        std::tuple{"cache", app.cache_root(), runtime.cache_root()},
        std::tuple{"metadata", app.metadata_root(), runtime.metadata_root()}}) {
    EXPECT_EQ(kept, scratch_ / name);
    EXPECT_EQ(made, scratch_ / name);
  }
  app.OnDestroy();
}

// The folders the start-up log names at debug level are the ones the app
// answers from then on, before any runtime is made, each from its own
// setting; the cache goes under the user folder unless it is given.
TEST_F(RexAppTest, TheStartUpLogNamesTheFoldersTheAppKeeps) {
  // The folder lines are written at debug level and would be missing from the log at a higher one.
  SettingOverride level("log_level", "debug");
  SettingOverride user("user_data_root", (scratch_ / "user").string());
  SettingOverride update("update_data_root", (scratch_ / "update").string());
  SettingOverride metadata("metadata_root", (scratch_ / "metadata").string());
  for (bool cache_given : {true, false}) {
    SettingOverride cache("cache_root", cache_given ? (scratch_ / "cache").string() : "");
    // With the setting given, the cache is scratch/cache; without it, it follows the user folder
    // to scratch/user/cache.
    const std::filesystem::path cache_root = cache_given ? scratch_ / "cache" : scratch_ / "user" / "cache";
    RecordingApp app(context_);
    app.game_root = scratch_ / "game";
    ASSERT_TRUE(app.SetupEnvironment());
    rex::FlushLogging();
    const std::string log = tb::test::ScratchFolder::Read(rex::CurrentLogFile());
    for (const auto& [label, kept, expected] :
         {std::tuple{"Game directory: ", app.game_data_root(), scratch_ / "game"},
          std::tuple{"User data:      ", app.user_data_root(), scratch_ / "user"},
          std::tuple{"Update data:    ", app.update_data_root(), scratch_ / "update"},
          std::tuple{"Cache root:     ", app.cache_root(), cache_root},
          std::tuple{"Metadata root:  ", app.metadata_root(), scratch_ / "metadata"}}) {
      EXPECT_EQ(kept, expected) << label;
      // The padding in the labels is part of the match, and the line break closes it, so a logged
      // path that merely begins with the expected one does not pass.
      EXPECT_NE(log.find(std::string("[debug]   ") + label + expected.string() + "\n"), std::string::npos)
          << label << log;
    }
    app.OnDestroy();
  }
}

// The log follows its level setting changed while the app runs.
TEST_F(RexAppTest, TheLogFollowsItsLevelSettingChangedWhileTheAppRuns) {
  SettingOverride level("log_level", "info");
  RecordingApp app(context_);
  ASSERT_TRUE(app.SetupEnvironment());
  // Dropped for good under the info level; raising the detail later does not bring it back.
  rex::GetLogger("core")->debug("before the change");
  {
    // Needs its own scope: the message has to be written while the override is alive, since the
    // level goes back when it ends.
    SettingOverride debug("log_level", "debug");
    rex::GetLogger("core")->debug("after the change");
  }
  rex::FlushLogging();
  const std::string log = tb::test::ScratchFolder::Read(rex::CurrentLogFile());
  EXPECT_EQ(log.find("before the change"), std::string::npos) << log;
  EXPECT_NE(log.find("after the change"), std::string::npos) << log;
  app.OnDestroy();
}

TEST_F(RexAppTest, TheLogIsANumberedFileBesideTheProgramUnlessOneIsNamed) {
  const auto named = scratch_ / "named.log";
  for (bool name_it : {false, true}) {
    SCOPED_TRACE(name_it);
    // Held by pointer so that the override exists in the second round only and still lasts until
    // the end of that round.
    std::unique_ptr<SettingOverride> setting;
    if (name_it) setting = std::make_unique<SettingOverride>("log_file", named.string());
    RecordingApp app(context_);
    ASSERT_TRUE(app.SetupEnvironment());
    const std::filesystem::path log = rex::CurrentLogFile();
    if (name_it) {
      EXPECT_EQ(log, named);
    } else {
      EXPECT_EQ(log.parent_path(), scratch_ / "bin" / "logs");
      // Just the fixed beginning is checked, as the number after it depends on what is already in
      // the folder.
      EXPECT_EQ(log.filename().string().rfind("rec_", 0), 0u) << log;
      EXPECT_EQ(log.extension(), ".log");
    }
    EXPECT_TRUE(std::filesystem::exists(log));
    app.OnDestroy();
    // Closes this round's log so that the second round opens its own file under the changed
    // setting.
    rex::ShutdownLogging();
  }
}

using RexAppDeathTest = RexAppTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is what the alias
// is for: the child is started before other tests have left threads running.
TEST_F(RexAppDeathTest, ClosingTheWindowEndsTheProcessWithZeroAndNoShutdown) {
  // The threadsafe style starts the test program afresh for the child instead of continuing from a
  // bare fork, which matters because the app may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can leave in three ways, told apart by code: 3 if the window could not be set up, 4
  // if the loop returned after the close request, and the app's own code through the handler. Only
  // 0 passes, and stderr must also match.
  EXPECT_EXIT(
      {
        tb::test::LogCapture log;
        RecordingApp app(context_);
        rex::ReXApp::SetProcessExitForTesting([&](int code) {
          // The parent sees nothing of the child but its exit code and stderr, so the captured log
          // is printed there for the pattern to match.
          for (const auto& line : log.lines()) std::fprintf(stderr, "%s\n", line.c_str());
          auto trace = app.trace();
          bool destroyed = std::count(trace.begin(), trace.end(), "OnDestroyDialogs") > 0;
          // closing=1 with destroyed=0 is the point of the test: the app knows it is closing, yet
          // exits without taking its dialogs down.
          std::fprintf(stderr, "closing=%d destroyed=%d\n", int(app.closing()), int(destroyed));
          std::fflush(stderr);
          // The handler must not return, and _Exit runs no static destructors or exit handlers
          // that could add output or hang.
          std::_Exit(code);
        });
        if (!app.SetupPresentation()) std::_Exit(3);
        context_.CallInUIThreadDeferred([&] { app.window()->RequestClose(); });
        context_.RunMainMessageLoop();
        std::_Exit(4);  // the close request never returns
      },
      ::testing::ExitedWithCode(0),
      "info\\|core\\|Window closing, shutting down\\.\\.\\.\ninfo\\|core\\|Title terminated; hard-exiting "
      "process\\.\nclosing=1 destroyed=0");
}

// The title's own module path names a file under the game's folder, with
// either of the console's two roots or none.
TEST(EntryModulePath, EitherRootIsTakenOffAndBackslashesTurnToSlashes) {
  const std::filesystem::path root = "/games/title";
  // A root counts only with its backslash: "game:" alone is kept as a file name and gives
  // /games/title/game:, while "game:\" leaves nothing and gives the folder itself.
  const struct {
    const char* module;
    const char* path;
  } cases[] = {
      {"game:\\default.xex", "/games/title/default.xex"},
      {"d:\\bin\\default.xex", "/games/title/bin/default.xex"},
      {"game:\\", "/games/title"},
      {"d:\\", "/games/title"},
      {"game:", "/games/title/game:"},
      {"default.xex", "/games/title/default.xex"},
      {"", "/games/title"},
  };
  // Paths are compared element by element, so a trailing slash would count as a difference:
  // /games/title/ is not equal to /games/title.
  for (const auto& c : cases) EXPECT_EQ(rex::MapEntryModulePath(root, c.module), c.path) << c.module;
}

}  // namespace
