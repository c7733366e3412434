#include "tb_app/app_tb_app.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "consolelib/user_services.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/save_report.h"
#include "rex/system/graphics_system.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "tb_app/app_services.h"
#include "tb_app/crash_handlers.h"
#include "tb_app/installation_hold.h"
#include "tb_app/pause_menu_callbacks.h"
#include "tb_app/port_block.h"
#include "tb_app/saves_location.h"
#include "tb_app/settings_hooks.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_probe/probe.h"
#include "unplaced_values/built_in_block.h"

namespace tb {
namespace {

bool g_vblank_timing_log = false;
int g_anisotropic_override = 3;

std::mutex g_callback_mutex;
std::function<void()> g_toggle_pause_menu;
std::function<void(bool)> g_cursor_visible;

std::vector<rex::GuestFunctionPair>& function_table() {
  static auto* table = new std::vector<rex::GuestFunctionPair>();
  return *table;
}

// The shader compiler of the native renderer, by full path beside the program.
std::filesystem::path shader_compiler_path() { return rex::filesystem::GetExecutableFolder() / "libdxcompiler.so"; }

// Empty when the native renderer's shader compiler loads; else why not.
std::string shader_compiler_problem() {
  void* library = dlopen(shader_compiler_path().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    return error ? error : "it could not be loaded";
  }
  dlclose(library);
  return {};
}

}  // namespace

bool& VblankTimingLog() { return g_vblank_timing_log; }
int& AnisotropicOverride() { return g_anisotropic_override; }

rex::PPCImageInfo GameImageInfo() {
  rex::PPCImageInfo info{};
  info.code_base = rex::kCodeBase;
  info.code_size = rex::kCodeSize;
  info.image_base = rex::kImageBase;
  info.image_size = rex::kImageSize;
  auto& table = function_table();
  if (table.empty()) {
    probe::InstallProbeHooks();  // before the table takes the functions
    table = rex::BuildFunctionTable();
  }
  info.function_table = reinterpret_cast<uint64_t>(table.data());
  return info;
}

std::optional<int> ParseAnisotropicText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 100) return std::nullopt;
  }
  if (text[0] == '-') value = -value;
  if (value < -1 || value > 5) return std::nullopt;
  return value;
}

void RegisterBoolSetting(const char* name, const char* category, const char* description, bool* storage,
                         bool internal) {
  rex::cvar::FlagEntry e;
  e.name = name;
  e.type = rex::cvar::FlagType::Bool;
  e.category = category;
  e.description = description;
  e.lifecycle = rex::cvar::Lifecycle::kHotReload;
  e.default_value = *storage ? "true" : "false";
  e.internal = internal;
  e.parse = [storage](std::string_view text) {
    const auto value = rex::cvar::ReadBoolText(text);
    if (value) *storage = *value;
    return value.has_value();
  };
  e.format = [storage] { return std::string(*storage ? "true" : "false"); };
  e.notify = [](std::string_view) {};
  rex::cvar::RegisterFlag(std::move(e));
}

namespace {
void register_anisotropic_setting() {
  rex::cvar::FlagEntry e;
  e.name = "anisotropic_override";
  e.type = rex::cvar::FlagType::Int32;
  e.category = "GPU";
  e.description = "Texture filtering: -1 the game's own, 0 off, 3 4x, 4 8x, 5 16x";
  e.default_value = "3";
  e.min = -1;
  e.max = 5;
  e.parse = [](std::string_view text) {
    auto v = ParseAnisotropicText(text);
    if (v) g_anisotropic_override = *v;
    return v.has_value();
  };
  e.format = [] { return std::to_string(g_anisotropic_override); };
  e.notify = [](std::string_view) {};
  rex::cvar::RegisterFlag(std::move(e));
}
// Registers during static initialisation, so --help lists it.
const bool g_anisotropic_registered = (register_anisotropic_setting(), true);
}  // namespace

void SetTogglePauseMenuCallback(std::function<void()> callback) {
  std::lock_guard lock(g_callback_mutex);
  g_toggle_pause_menu = std::move(callback);
}
void SetCursorVisibleCallback(std::function<void(bool)> callback) {
  std::lock_guard lock(g_callback_mutex);
  g_cursor_visible = std::move(callback);
}
void CallTogglePauseMenu() {
  std::function<void()> cb;
  {
    std::lock_guard lock(g_callback_mutex);
    cb = g_toggle_pause_menu;
  }
  if (cb) cb();
}
void CallCursorVisible(bool show) {
  std::function<void(bool)> cb;
  {
    std::lock_guard lock(g_callback_mutex);
    cb = g_cursor_visible;
  }
  if (cb) cb(show);
}

TbApp::TbApp(rex::ui::WindowedAppContext& app_context, const rex::PPCImageInfo& image_info)
    : ReXApp(app_context, kName, image_info, "") {}

TbApp::~TbApp() {
  postfx_overlay_.reset();
  backdrop_bars_.reset();
  save_notice_.reset();
}

std::unique_ptr<rex::ui::WindowedApp> CreateTbApp(rex::ui::WindowedAppContext& app_context) {
  return std::make_unique<TbApp>(app_context, GameImageInfo());
}

void TbApp::OnConfigurePaths(rex::PathConfig& paths) {
  const auto program_folder = rex::filesystem::GetExecutableFolder();
  const auto base = BaseFolder(program_folder);
  if (paths.game_data_root.empty()) {
    std::error_code ec;
    // Without it the runtime stops with MissingGameDataText, the one box.
    looked_for_data_ = base / "assets";
    if (std::filesystem::is_directory(looked_for_data_, ec)) paths.game_data_root = looked_for_data_;
  }
  if (auto message = MissingSavesFolderMessage(program_folder)) {
    rex::ShowSimpleMessageBox(rex::SimpleMessageBoxType::kError, *message);
    rex::FlushLogging();
    std::exit(1);
  }
  // Before the log opens: its folder is every installation user's.
  ShareUserFolders(program_folder);
  auto saves = SavesFolder(program_folder);
  paths.user_data_root = saves;
  paths.cache_root = saves / "cache";
  paths.config_path = SettingsFilePath(program_folder);
  // The player's saves and profile live in the saves folder too.
  user_services::SetContentRoot(saves / "content");
  user_services::SetUpLocalPlayer();
}

// Before anything reads the game's files: the installation is held from
// here on (from the launcher's exec on, when it handed the hold on).
void TbApp::OnLoggingReady() {
  const auto program_folder = rex::filesystem::GetExecutableFolder();
  HoldInstallation(program_folder);
  // A save that fails from here on is told on the screen too; the notices
  // wait for the box that draws them.
  if (auto& note = Services().note_save_result) rex::SetSaveResultHandler(note);
  // The player learns it at the start, not from a save that fails later.
  if (auto problem = SavesWriteProblem(program_folder)) {
    std::string line = *problem;
    for (char& c : line)
      if (c == '\n') c = ' ';
    rex::GetLogger("core")->warn("{}", line);
    rex::ShowStartUpNotice(rex::SimpleMessageBoxType::kWarning, *problem);
  }
}

void TbApp::OnModuleLoaded() {
  if (!runtime()) return;
  uint8_t* base = runtime()->memory_base();
  const PortBlockLoad load = LoadUnplacedBlock(base, game_data_root());
  auto log = rex::GetLogger("core");
  const auto path = (game_data_root() / kPortBlockFileName).string();
  if (load.result == PortBlockLoad::Result::kLoaded) {
    log->info("Port block: {} records, {} bytes from {}", load.records, load.bytes, path);
  } else if (load.result == PortBlockLoad::Result::kRefused) {
    // Nothing of it was written: the block keeps the built-in values.
    log->error("Port block: {} refused: {}", path, load.error);
  } else {
    log->info("Port block: no {}; the built-in values only", path);
  }
  LogUnplacedSources(base, load.spans);
}

std::string TbApp::MissingGameDataText(const std::filesystem::path& beside) const {
  const auto folder = looked_for_data_.empty() ? beside : looked_for_data_;
  // Lines kept short: the desktop's box does not wrap them.
  return "Tamberlyn Q88's game data has not been imported yet.\nThere is no " + folder.string() +
         ".\n\nStart " + LauncherName(rex::filesystem::GetExecutableFolder()) +
         "\nand choose your Tamberlyn Q88 package.";
}

std::string TbApp::MissingEntryModuleText(const std::filesystem::path& module) const {
  // As for a missing folder; a folder the player named gets its own way out.
  return "Tamberlyn Q88's game data has not been imported yet.\nThere is no " + module.string() + ".\n\nStart " +
         LauncherName(rex::filesystem::GetExecutableFolder()) + "\nand choose your Tamberlyn Q88 package" +
         (looked_for_data_.empty() ? ",\nor give --game_data_root the folder it was imported into." : ".");
}

std::string TbApp::EntryModuleFailedText(const std::string&) const {
  return "The imported game file could not be loaded:\n" + (game_data_root() / "default.xex").string() +
         "\n\nImport your Tamberlyn Q88 package again: start " +
         LauncherName(rex::filesystem::GetExecutableFolder()) +
         "\nwith --setup and choose it. The log in resources/runtime/logs names the error.";
}

void TbApp::OnPreSetup(rex::RuntimeConfig& config) {
  auto& services = Services();
  InstallCrashHandlers();
  if (services.start_lan_check) services.start_lan_check();
  rex::cvar::SetFlagByName("tb_online_enable", "false");
  // The window opens at the player's windowed size.
  if (const int width = std::atoi(rex::SettingText("tb_window_width").c_str()); width > 0)
    config.window_width = static_cast<uint32_t>(width);
  if (const int height = std::atoi(rex::SettingText("tb_window_height").c_str()); height > 0)
    config.window_height = static_cast<uint32_t>(height);
  // The native renderer is the only one: without its shader compiler the
  // game cannot draw, so it does not start (unless told to run unseen).
  const bool native = !settings::tb_debug_no_picture();
  config.gpu_plugin.clear();
  if (native) {
    if (const std::string problem = shader_compiler_problem(); !problem.empty()) {
      config.stop_reason = fmt::format(
          "The shader compiler {} could not be loaded ({}).\nThe game cannot draw without it.\n\nThe file belongs "
          "to the installation: unpack the release\nover this installation again, or put the file back.",
          shader_compiler_path().string(), problem);
      return;
    }
  } else {
    rex::GetLogger("core")->info("tb_debug_no_picture: the game runs without drawing anything");
  }
  if (services.set_native_renderer_active) services.set_native_renderer_active(native);
  if (native) {
    RegisterBoolSetting("vblank_timing_log", "Transient", "Log frame and present timing", &g_vblank_timing_log,
                        true);
    bool vulkan = native::NativeApiIsVulkan(rex::SettingText("gpu_native_api"));
    if (services.set_spirv_output) services.set_spirv_output(vulkan);
    // The runtime's presenter carries the overlays; frames go through the
    // renderer's own swap chain.
    if (rex::ui::PresenterGraphicsSystem::IsAvailable(rex::ui::PresenterGraphicsSystem::Api::kVulkan))
      config.graphics =
          std::make_unique<rex::ui::PresenterGraphicsSystem>(rex::ui::PresenterGraphicsSystem::Api::kVulkan);
  }
  rex::cvar::SetFlagByName("guest_timebase_hz", "49875000");
  if (services.apply_saved_player_name) services.apply_saved_player_name();
  if (services.apply_render_scale) services.apply_render_scale();
}

void TbApp::OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) {
  auto& services = Services();
  if (services.apply_performance_diagnostics) services.apply_performance_diagnostics();
  if (services.log_session_header) services.log_session_header();
  if (window()) window()->SetTitle("Tamberlyn Q88");
  RegisterDialogCallbacks();
  if (window()) window()->SetCursorVisibility(rex::ui::kCursorHidden);
  if (services.migrate_keymap && services.migrate_keymap()) SaveSettingsFile();
  int width = std::atoi(rex::SettingText("tb_window_width").c_str());
  int height = std::atoi(rex::SettingText("tb_window_height").c_str());
  if ((width != 1280 || height != 720) && window() && !window()->IsFullscreen()) {
    app_context().CallInUIThreadDeferred([this, width, height] { ResizeWindowToClient(width, height); });
  }
  if (services.init_mouse_look) services.init_mouse_look();
  if (services.create_backdrop_bars) backdrop_bars_ = services.create_backdrop_bars(drawer);
  if (services.create_postfx_overlay) postfx_overlay_ = services.create_postfx_overlay(drawer);
  if (services.create_save_notice) save_notice_ = services.create_save_notice(drawer);
}

// The first step of the app's teardown, before the runtime and its guest
// memory go: the hooks' worker threads end here too.
void TbApp::OnDestroyDialogs() {
  if (auto& stop = Services().stop_workers) stop();
  UnregisterDialogCallbacks();
  if (menu_dialog_) {
    delete menu_dialog_;
    menu_dialog_ = nullptr;
  }
  postfx_overlay_.reset();
  backdrop_bars_.reset();
  save_notice_.reset();
  // Saves from here on reach only the log: no screen is left to tell.
  rex::SetSaveResultHandler({});
}

void TbApp::OnLoadFonts(ImFontAtlas& atlas) {
  if (auto& add = Services().add_menu_fonts) add(atlas);
}

}  // namespace tb
