#pragma once
// The app base of a translated game: environment, presentation, runtime
// construction and module launch, in that order, with hooks for the game's
// own app at each step.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "rex/function_table.h"
#include "rex/runtime.h"
#include "rex/ui/dialogs.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app.h"

struct ImFontAtlas;
struct ImGuiStyle;

namespace rex {

class LogCaptureSink;

struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_path;
};

// The build tag in the first window title.
inline constexpr const char* kRuntimeVersionTag = "[rexruntime-v0.10.0-dev.g795ea9b-Release]";

// "1", "yes" and "true" are true, any other text false.
bool ParseBoolSettingText(std::string_view text);
// The text of a registered setting; empty when unknown.
std::string SettingText(std::string_view name);
// Registers, once, the stand-in's settings of sound, the online service, GPU
// pacing and presentation that the port's menus read by name.
void RegisterHostSettings();
// A guest module path to the file below the game data root: "game:\" (on a
// path longer than five characters) or "d:\" dropped, "\" turned into "/".
std::filesystem::path MapEntryModulePath(const std::filesystem::path& game_data_root,
                                         std::string_view module_path);
// The "auto" back end from the first hardware device's vendor.
std::string BackendForVendor(uint32_t vendor_id);
// The vendor of the first Vulkan device that is not a software one; 0 when
// there is none (or no Vulkan loader).
uint32_t ProbeFirstHardwareGpuVendor();

class ReXApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
         std::string usage = {});
  ~ReXApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  // The program's exit code when the guest main thread stopped at a call of
  // a function that is not built.
  static constexpr int kExitMainThreadStopped = 3;

  // Hooks for the game's app; each does nothing here unless said otherwise.
  virtual void OnPreSetup(RuntimeConfig& config) {}
  virtual void OnSelectEntryModule(std::string& module_path) {}
  virtual void OnRuntimeConstructed() {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer* drawer) {}
  virtual void OnDestroyDialogs() {}
  virtual void OnConfigurePaths(PathConfig& paths) {}
  // What the player reads when no game data folder was found (beside: the
  // folder the runtime looked for), and when the entry module does not load
  // (the status goes to the log). The defaults speak of the runtime's options.
  // The game data folder the paths name, else the "assets" folder beside the
  // program when there is one; empty when there is neither.
  std::filesystem::path GameDataRoot(const PathConfig& paths) const;
  // The one box that says the game data is missing; always false.
  bool ReportMissingGameData() const;
  virtual std::string MissingGameDataText(const std::filesystem::path& beside) const;
  virtual std::string EntryModuleFailedText(const std::string& module_path) const;
  // What the player reads when the game data folder holds no entry module
  // (module: the host file looked for).
  virtual std::string MissingEntryModuleText(const std::filesystem::path& module) const;
  // The window's title; the runtime's version goes to the log.
  virtual std::string WindowTitle() const { return name(); }
  // The given paths at once; the callback is dropped.
  virtual std::optional<PathConfig> ConfirmPaths(const PathConfig& paths,
                                                 std::function<void(PathConfig)> resume);
  virtual void OnLoadFonts(ImFontAtlas& atlas) {}
  virtual void OnApplyStyle(ImGuiStyle& style, ui::UIStyle& ui_style) {}
  virtual void OnLoggingReady() {}
  virtual void OnModuleLoaded() {}
  virtual void OnBeforeLaunch() {}
  virtual void OnModuleThreadCreated(system::XThread* thread) {}
  virtual void OnModuleExited(system::XThread* thread) {}
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() { return nullptr; }
  // Window events.
  virtual void OnWindowLogicalResize(uint32_t width, uint32_t height) {}
  virtual void OnWindowPhysicalResize(uint32_t width, uint32_t height) {}
  virtual bool OnWindowMonitorUpdate() { return true; }
  virtual void OnWindowFocusChange(bool focused) {}
  virtual void OnWindowDpiChange(float scale) {}
  virtual void OnWindowOpened() {}
  virtual void OnWindowClosed() {}
  virtual std::unique_ptr<ui::ImGuiDialog> CreateAchievementsOverlay();
  virtual std::unique_ptr<ui::AchievementToastDialog> CreateAchievementToast();

  // The start-up steps.
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  // Window listener and input listener parts. A close request ends the
  // process at once (CloseNow with exit code 0).
  void OnClosing(ui::UIEvent& e) override;
  // The title terminated, the log flushed, the process ended with the code,
  // no destructor run (guest threads may still be running). UI thread.
  [[noreturn]] void CloseNow(int exit_code);
  void OnOpened(ui::UIEvent& e) override;
  void OnMonitorUpdate(ui::UIEvent& e) override;
  void OnClosed(ui::UIEvent& e) override;
  void OnDpiChanged(ui::UIEvent& e) override;
  void OnResize(ui::UIEvent& e) override;
  void OnGotFocus(ui::UIEvent& e) override;
  void OnLostFocus(ui::UIEvent& e) override;
  void OnKeyDown(ui::KeyEvent& e) override;

  const PPCImageInfo& image_info() const { return image_info_; }
  const PathConfig& stored_paths() const { return stored_paths_; }
  RuntimeConfig& runtime_config() { return runtime_config_; }
  Runtime* runtime() const { return runtime_.get(); }
  ui::Window* window() const { return window_.get(); }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  ui::ImmediateDrawer* immediate_drawer() const { return immediate_drawer_.get(); }
  const std::shared_ptr<LogCaptureSink>& log_capture_sink() const { return log_capture_sink_; }
  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }
  const std::filesystem::path& config_path() const { return config_path_; }
  bool closing() const { return closing_.load(); }
  ui::ImGuiDialog* debug_overlay() const { return debug_overlay_.get(); }
  ui::ImGuiDialog* console_overlay() const { return console_overlay_.get(); }
  ui::ImGuiDialog* settings_overlay() const { return settings_overlay_.get(); }
  ui::ImGuiDialog* achievements_overlay() const { return achievements_overlay_.get(); }

  // How a close request ends the process; tests replace the hard exit.
  using ProcessExit = std::function<void(int code)>;
  static void SetProcessExitForTesting(ProcessExit exit);

 protected:
  std::function<void(PathConfig)> MakeResumeCallback();

 private:
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate);
  void RunLaunch();
  void ToggleOverlay(std::unique_ptr<ui::ImGuiDialog>& slot,
                     const std::function<std::unique_ptr<ui::ImGuiDialog>()>& make);

  PPCImageInfo image_info_;
  PathConfig stored_paths_;
  RuntimeConfig runtime_config_;
  std::filesystem::path game_data_root_, user_data_root_, update_data_root_, cache_root_,
      metadata_root_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  bool window_open_ = false;  // between the window's opened and closed events
  std::thread module_thread_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::shared_ptr<LogCaptureSink> log_capture_sink_;
  std::unique_ptr<ui::ImGuiDialog> debug_overlay_, console_overlay_, settings_overlay_,
      achievements_overlay_;
  std::shared_ptr<ui::AchievementToastDialog> achievement_toast_;
  uint64_t achievement_callback_id_ = 0;
  ui::FrameStatisticsProvider frame_statistics_;
  std::filesystem::path config_path_;
  uint64_t fullscreen_callback_id_ = 0;
};

}  // namespace rex
