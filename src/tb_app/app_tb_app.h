#pragma once
// The game program's app object: the app base fitted to this game.
#include <functional>
#include <memory>

#include "rex/rex_app.h"

namespace tb {

// The image description of the translated game.
rex::PPCImageInfo GameImageInfo();

class TbApp : public rex::ReXApp {
 public:
  static constexpr const char* kName = "tb";
  TbApp(rex::ui::WindowedAppContext& app_context, const rex::PPCImageInfo& image_info);
  ~TbApp() override;

  void OnPreSetup(rex::RuntimeConfig& config) override;
  void OnWindowOpened() override;
  void OnWindowClosed() override;
  void OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) override;
  void OnDestroyDialogs() override;
  void OnConfigurePaths(rex::PathConfig& paths) override;
  void OnLoggingReady() override;
  // The game folder's port block file, before the title entry runs.
  void OnModuleLoaded() override;
  std::string MissingGameDataText(const std::filesystem::path& beside) const override;
  std::string MissingEntryModuleText(const std::filesystem::path& module) const override;
  std::string EntryModuleFailedText(const std::string& module_path) const override;
  std::string WindowTitle() const override { return "Tamberlyn Q88"; }
  void OnLoadFonts(ImFontAtlas& atlas) override;

  // Opens the PC menu, or closes the open one. UI thread.
  void TogglePauseMenu();
  rex::ui::ImGuiDialog* menu_dialog() const { return menu_dialog_; }
  // Client-area resize of the game window, centred, inside the work area.
  void ResizeWindowToClient(int width, int height);

  // The window's close, the PC menu's quit and a stop signal: the profiles
  // changed since their last save are saved by the game's thread, then
  // `leave` runs; at once when no game runs or on a second request, and
  // after kSaveWait when the game's thread does not answer. UI thread.
  void LeaveAfterSaves(std::function<void()> leave);
  void OnClosing(rex::ui::UIEvent& e) override;

 private:
  friend struct MenuCallbacksBuilder;
  void RegisterDialogCallbacks();
  // The bind, the hooks' callbacks and the stored game window go with the
  // dialogs: nothing may reach the app or its window once they are gone.
  void UnregisterDialogCallbacks();

  // Owned by the dialog system once open: it deletes the menu after Close.
  rex::ui::ImGuiDialog* menu_dialog_ = nullptr;
  std::unique_ptr<rex::ui::ImGuiDialog> backdrop_bars_;
  std::unique_ptr<rex::ui::ImGuiDialog> postfx_overlay_;
  std::unique_ptr<rex::ui::ImGuiDialog> save_notice_;
  std::filesystem::path looked_for_data_;  // the installation's game data folder
  bool leaving_ = false;                   // UI thread
};

// The app factory of the entry routine.
std::unique_ptr<rex::ui::WindowedApp> CreateTbApp(rex::ui::WindowedAppContext& app_context);

// A bool setting kept in `storage`, from the texts of rex::cvar::ReadBoolText.
void RegisterBoolSetting(const char* name, const char* category, const char* description, bool* storage,
                         bool internal = false);
// "anisotropic_override"'s parser: a whole decimal integer from -1 to 5.
std::optional<int> ParseAnisotropicText(std::string_view text);
int& AnisotropicOverride();
bool& VblankTimingLog();

// The hooks call these from guest threads.
void SetTogglePauseMenuCallback(std::function<void()> callback);
void SetCursorVisibleCallback(std::function<void(bool)> callback);
void CallTogglePauseMenu();
void CallCursorVisible(bool show);

// The game window, for the renderer's device set-up; null before it exists.
rex::ui::Window* FindGameWindow();

// The entry routine: command line to settings, logging, app context, the
// app, the message loop. The result is the exit code.
int RunGameProgram(int argc, char** argv);
// The same with another app (tests drive the exit paths with their own).
using AppFactory = std::function<std::unique_ptr<rex::ui::WindowedApp>(rex::ui::WindowedAppContext&)>;
int RunWindowedProgram(int argc, char** argv, const AppFactory& factory);

}  // namespace tb
