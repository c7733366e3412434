// The app base: construction, the order of the start-up steps, the
// environment step and the runtime construction.
#include "rex/rex_app.h"

#include <fmt/format.h>

#include <system_error>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/system/input_system.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/imgui_drawer.h"

namespace rex {
namespace {

// Settings of the runtime that the start-up steps read.
std::string g_game_data_root, g_user_data_root, g_update_data_root, g_cache_root, g_metadata_root;

// The registrars run at static initialisation and take the strings above. Globals of one file are
// constructed in order of definition, so the strings must stay above them.
cvar::FlagRegistrar g_flag_game_data_root(cvar::StringFlag(
    "game_data_root", "Storage", "Folder of the console game's files (the game: device)", g_game_data_root));
cvar::FlagRegistrar g_flag_user_data_root(cvar::StringFlag(
    "user_data_root", "Storage", "Folder of saves and other user data", g_user_data_root));
cvar::FlagRegistrar g_flag_update_data_root(cvar::StringFlag(
    "update_data_root", "Storage", "Folder of title-update data", g_update_data_root));
cvar::FlagRegistrar g_flag_cache_root(cvar::StringFlag("cache_root", "Storage", "Folder of caches", g_cache_root));
cvar::FlagRegistrar g_flag_metadata_root(cvar::StringFlag(
    "metadata_root", "Storage", "Folder of title metadata", g_metadata_root));

std::shared_ptr<spdlog::logger> core() { return GetLogger("core"); }

std::filesystem::path setting_path(const char* name, const std::filesystem::path& fallback) {
  std::string text = SettingText(name);
  return text.empty() ? fallback : std::filesystem::path(text);
}

void error_box(const std::string& text) { ShowSimpleMessageBox(SimpleMessageBoxType::kError, text); }

// Keeps the box readable: with seven faults, five are listed and the text adds "and 2 more".
constexpr size_t kMostShownFaults = 5;

// What the player is told of a settings file too broken to be used: where it
// went, and that the defaults stand in for it.
std::string malformed_settings_text(const std::filesystem::path& file, const cvar::ConfigStatus& status,
                                    const std::optional<std::filesystem::path>& kept) {
  std::string text = fmt::format("Too much of the settings file {} cannot be read to use any of it (the first fault: "
                                 "line {}: {}).\n\n",
                                 file.string(), status.line, status.message);
  // Here kept holds the file's new place, or nothing when the move failed; the two cases differ in
  // whether later changes can be saved.
  if (kept)
    return text + fmt::format("It was moved to {}, and the default settings are used for this session; a change "
                              "of a setting writes a new settings file.",
                              kept->string());
  return text + "The default settings are used for this session. The file could not be moved aside, so no "
                "change of a setting is saved until it is mended or moved away.";
}

// Lines the game left out of a file it used; a key given twice is only
// logged, since its later value is what the player last wrote.
std::string left_out_lines_text(const std::filesystem::path& file, const cvar::ConfigStatus& status) {
  std::vector<const cvar::ConfigFault*> left_out;
  for (const auto& fault : status.faults)
    if (!fault.repeated) left_out.push_back(&fault);
  if (left_out.empty()) return {};
  std::string text = fmt::format("{} of the settings file {} could not be read and {} left out:\n\n",
                                 left_out.size() == 1 ? "A line" : "Some lines", file.string(),
                                 left_out.size() == 1 ? "is" : "are");
  for (size_t i = 0; i < left_out.size() && i < kMostShownFaults; ++i)
    text += fmt::format("line {}: {} ({})\n", left_out[i]->line, left_out[i]->text, left_out[i]->what);
  if (left_out.size() > kMostShownFaults) text += fmt::format("and {} more\n", left_out.size() - kMostShownFaults);
  return text + "\nYour other settings are used, and the file stays as it is: mend those lines or remove them.";
}

}  // namespace

bool ParseBoolSettingText(std::string_view text) { return cvar::ParseBoolText(text); }

// A name that is not registered reads the same as an empty setting.
std::string SettingText(std::string_view name) { return cvar::GetFlagByName(name).value_or(""); }

// Turns a guest path into a host path: with the root /data, game:\sub\a.xex and d:\sub\a.xex both
// become /data/sub/a.xex. The device prefix is matched in lower case only, and text without one is
// joined to the root as it is.
std::filesystem::path MapEntryModulePath(const std::filesystem::path& game_data_root,
                                         std::string_view module_path) {
  std::string rest(module_path);
  if (rest.size() > 5 && rest.compare(0, 6, "game:\\") == 0) {
    rest.erase(0, 6);
  } else if (rest.compare(0, 3, "d:\\") == 0) {
    rest.erase(0, 3);
  }
  for (char& c : rest)
    if (c == '\\') c = '/';
  // A bare device prefix gives the root itself, which ConstructRuntime then rejects as a folder.
  return rest.empty() ? game_data_root : game_data_root / rest;
}

void ui::StorePositionalOptions(WindowedApp& app, const std::vector<std::string>& arguments) {
  const auto& names = app.positional_option_names();
  // Stops at the shorter list: surplus arguments are dropped, and names without an argument are
  // not set.
  for (size_t i = 0; i < names.size() && i < arguments.size(); ++i)
    app.positional_options()[names[i]] = arguments[i];
}

ReXApp::ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
               std::string usage)
    : WindowedApp(app_context, std::move(name), std::move(usage)), image_info_(image_info) {}

ReXApp::~ReXApp() {
  if (fullscreen_callback_id_) cvar::UnregisterChangeCallback(fullscreen_callback_id_);
  if (log_capture_sink_) RemoveSink(log_capture_sink_);
  // OnDestroy joins it; a thread left here would end the process.
  if (module_thread_.joinable()) module_thread_.detach();
}

// By default start-up goes straight on. An override can return nothing, for example to ask the
// player first, and later pass its paths to the callback, which comes from MakeResumeCallback.
std::optional<PathConfig> ReXApp::ConfirmPaths(const PathConfig& paths, std::function<void(PathConfig)>) {
  return paths;
}

// Does what the end of OnInitialize does, for paths that come later. OnInitialize has returned
// true by then, so a failure must quit the app from here. The callback holds this, so it must not
// be called once the app is destroyed.
std::function<void(PathConfig)> ReXApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    // Paths may arrive while the app is already closing; no runtime is made then.
    if (closing_) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread();
    }
  };
}

// The order matters: the environment step gives the paths, settings and log that the rest use,
// then presentation is set up, and only then is the runtime built and the module launched. A
// failed step returns false at once.
bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  // Without game data nothing else is worth setting up (a window, a GPU
  // plugin): the one box that says what to do comes first.
  if (GameDataRoot(stored_paths_).empty()) return ReportMissingGameData();
  if (!SetupPresentation()) return false;
  std::optional<PathConfig> paths = ConfirmPaths(stored_paths_, MakeResumeCallback());
  if (!paths) return true;  // the app resumes through the callback
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

// Resolves the paths, loads the settings file, then starts the log. Loading comes first because
// the log's file and level are themselves settings; what the player must be told about the file is
// therefore held in settings_notice until the log runs.
bool ReXApp::SetupEnvironment() {
  const std::filesystem::path program_folder = filesystem::GetExecutableFolder();
  PathConfig paths;
  paths.game_data_root = setting_path("game_data_root", {});
  paths.user_data_root = setting_path("user_data_root", filesystem::GetUserFolder() / name());
  paths.update_data_root = setting_path("update_data_root", {});
  // The fallback is built from user_data_root, so that path must be settled first: a user root of
  // /u gives /u/cache.
  paths.cache_root = setting_path("cache_root", paths.user_data_root / "cache");
  paths.metadata_root = setting_path("metadata_root", {});
  paths.config_path = program_folder / (name() + ".toml");

  // Paths changed by this hook are the ones stored and used from here on, config_path included.
  OnConfigurePaths(paths);

  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
  config_path_ = paths.config_path;
  stored_paths_ = paths;

  std::error_code ec;
  // The error_code form does not throw. An absent file is no error and start-up goes on without
  // it; any other failure, such as a folder that may not be entered, stops it.
  bool config_exists = std::filesystem::exists(config_path_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    // Reported through the step, not thrown past the entry routine.
    std::string text = fmt::format("The settings file {} cannot be read: {}", config_path_.string(), ec.message());
    core()->error("{}", text);
    error_box(text);
    return false;
  }
  bool config_old_keys = false;
  std::string settings_notice;  // told once the log has begun
  if (config_exists) {
    const cvar::ConfigStatus status = cvar::LoadConfig(config_path_);
    if (status.unreadable) {
      // Defaults would stand in for the player's settings, and no change
      // could be saved: the file is named instead (LoadConfig logged why).
      error_box(fmt::format("The settings file {} {}.\n\nMake it readable, or move it away to start with the "
                            "default settings.",
                            config_path_.string(), status.message));
      return false;
    }
    config_old_keys = status.old_keys;
    // The player's text goes out of the way at once, so no later save or
    // failure can lose it, and the player learns where it went.
    if (status.malformed)
      settings_notice = malformed_settings_text(config_path_, status, cvar::SetAsideConfig(config_path_));
    else
      settings_notice = left_out_lines_text(config_path_, status);
  }

  std::string log_file = SettingText("log_file");
  std::string level = SettingText("log_level");
  // Verbose logging raises the level only from info: with log_level set to warn it stays warn.
  if (ParseBoolSettingText(SettingText("log_verbose")) && level == "info") level = "trace";
  LogConfig log_config = BuildLogConfig(log_file, level, ParseCategoryLevelsFromConfig(config_path_));
  // With no log_file given, the log goes to a logs folder beside the program, under the app's
  // name.
  if (log_file.empty()) {
    log_config.base_name = name();
    log_config.folder = (program_folder / "logs").string();
  }
  InitLogging(log_config);
  RegisterLogLevelCallback();

  // Added before the version line below is logged, so that line is captured too.
  log_capture_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(log_capture_sink_);

  auto log = core();
  log->info("Runtime {}", kRuntimeVersionTag);
  // What the registry had to say of the given values comes after the version.
  cvar::ReleaseWarnings();
  // Settings under old names move to their new ones in the file at once, so
  // their warnings come once.
  if (config_old_keys) cvar::SaveConfig(config_path_);
  if (!settings_notice.empty()) {
    // The box keeps its line breaks, while the log gets a single line: a run of breaks becomes one
    // space, and none is added where a space already stands.
    std::string line;
    for (const char c : settings_notice)
      if (c != '\n') line += c;
      else if (!line.empty() && line.back() != ' ') line += ' ';
    log->warn("{}", line);
    ShowStartUpNotice(SimpleMessageBoxType::kWarning, settings_notice);
  }
  OnLoggingReady();
  if (config_exists) log->debug("Loaded config: {}", config_path_.filename().string());
  log->debug("{} starting", name());
  if (!game_data_root_.empty()) log->debug("  Game directory: {}", game_data_root_.string());
  if (!user_data_root_.empty()) log->debug("  User data:      {}", user_data_root_.string());
  if (!update_data_root_.empty()) log->debug("  Update data:    {}", update_data_root_.string());
  log->debug("  Cache root:     {}", cache_root_.string());
  if (!metadata_root_.empty()) log->debug("  Metadata root:  {}", metadata_root_.string());
  return true;
}

std::string ReXApp::MissingGameDataText(const std::filesystem::path& beside) const {
  return "--game_data_root was not provided and no game data folder was found at " + beside.string() + ".";
}

std::string ReXApp::MissingEntryModuleText(const std::filesystem::path& module) const {
  return "Entrypoint XEX not found: " + module.string();
}

std::string ReXApp::EntryModuleFailedText(const std::string& module_path) const {
  return "The game program " + module_path + " could not be loaded (the log names the status).";
}

// A root given in paths is returned unchecked, and ConstructRuntime tests that it exists.
// Otherwise an assets folder beside the program is used if there is one; an empty path means no
// game data.
std::filesystem::path ReXApp::GameDataRoot(const PathConfig& paths) const {
  if (!paths.game_data_root.empty()) return paths.game_data_root;
  std::error_code ec;
  const auto beside = filesystem::GetExecutableFolder() / "assets";
  return std::filesystem::is_directory(beside, ec) ? beside : std::filesystem::path{};
}

// The result is always false, so a failing step can report and return in one statement.
bool ReXApp::ReportMissingGameData() const {
  const std::string text = MissingGameDataText(filesystem::GetExecutableFolder() / "assets");
  core()->error("No game data folder: {}", text);
  error_box(text);
  return false;
}

bool ReXApp::ConstructRuntime(const PathConfig& paths) {
  auto log = core();
  std::error_code ec;
  // Worked out again from paths, as these may differ from the stored ones that OnInitialize
  // checked.
  const std::filesystem::path game_root = GameDataRoot(paths);
  if (paths.game_data_root.empty() && !game_root.empty())
    log->info("--game_data_root not given; defaulting to {}", game_root.string());
  if (game_root.empty()) return ReportMissingGameData();
  if (!std::filesystem::is_directory(game_root, ec)) {
    std::string text = fmt::format("--game_data_root does not exist: {}", game_root.string());
    log->error("{}", text);
    error_box(text);
    return false;
  }

  game_data_root_ = game_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;

  // The old runtime is destroyed before the new one is constructed; assigning alone would have
  // both alive for a while.
  runtime_.reset();
  runtime_ = std::make_unique<Runtime>(game_data_root_, user_data_root_, update_data_root_, cache_root_,
                                       metadata_root_);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_display_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());

  // Setup consumes the config. The member is reset because a moved-from object has no known
  // content, so a second ConstructRuntime starts from a default config.
  RuntimeConfig config = std::move(runtime_config_);
  runtime_config_ = RuntimeConfig{};
  X_STATUS status = runtime_->Setup(image_info_, std::move(config));
  if (XFailed(status)) {
    log->error("Runtime setup failed: {:08X}", status);
    return false;
  }

  system::IInputSystem* input = runtime_->input_system();
  if (window_ && input) input->AttachWindow(window_.get());
  // The hook is cast to its real signature here. It runs after Setup, when there is a kernel state
  // to pass, and before the module is loaded.
  if (image_info_.on_kernel_ready) {
    auto ready = reinterpret_cast<void (*)(system::KernelState*)>(image_info_.on_kernel_ready);
    ready(runtime_->kernel_state());
  }
  if (imgui_drawer_ && input) {
    // Decides, each time it is asked, whether input is active for the game. A window, if there is
    // one, must be open and focused. An open overlay blocks input only while ImGui wants the mouse
    // or keyboard: with the console open and WantsInput false, the answer is still true. The
    // callback holds this, so the app must outlive its use.
    input->SetActiveCallback([this] {
      ui::Window* w = window_.get();
      bool window_ok = !w || (w->IsOpen() && w->HasFocus());
      bool overlay_open = debug_overlay_ || console_overlay_ || settings_overlay_ || achievements_overlay_;
      bool overlay_ok = !overlay_open || !imgui_drawer_ || !imgui_drawer_->WantsInput();
      return window_ok && overlay_ok;
    });
  }

  // The default, which OnSelectEntryModule may replace. It stays in guest form for LoadXexImage,
  // while host serves only to test the file and to name it in messages.
  std::string module_path = "game:\\default.xex";
  OnSelectEntryModule(module_path);
  std::filesystem::path host = MapEntryModulePath(game_data_root_, module_path);
  // Checked before loading, so a missing file gets its own message, apart from one that is there
  // but fails to load.
  if (!std::filesystem::exists(host, ec) || std::filesystem::is_directory(host, ec)) {
    log->error("Entrypoint XEX not found: {}", host.string());
    error_box(MissingEntryModuleText(host));
    return false;
  }
  status = runtime_->LoadXexImage(module_path);
  if (XFailed(status)) {
    log->error("Failed to load XEX ({}): {:08X}", module_path, status);
    error_box(EntryModuleFailedText(module_path));
    return false;
  }
  OnModuleLoaded();
  if (image_info_.setup_crt_heap == 1) {
    // No guest C run-time heap exists in this runtime: titles that ask for
    // one cannot start.
    log->error("Failed to initialize rexcrt heap");
    return false;
  }
  // Reached only when the steps above have succeeded; LaunchModule is left to the caller.
  OnRuntimeConstructed();
  return true;
}

}  // namespace rex
