/*
 * Turns the update record into the page's texts and buttons and hands over to the launcher when
 * the player accepts. BuildUpdatePage works from one copy of the record, so a check thread that
 * answers midway cannot mix two states on a page. The buttons change the state or call
 * StartUpdater, and the next build shows the result.
 */
#include "tb_native_menu/update_page.h"

#include <cstdio>

#include "stage_words/stage_words.h"
#include "rex/diagnostics.h"
#include "rex/logging.h"
#include "rex/system/kernel_state.h"
#include "tb_app/crash_handlers.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/update_check.h"
#include "tb_pch.h"

namespace tb::menu {
namespace {

// The game keeps running while it plays a stage or a network game: the
// launcher would replace files under it.
bool at_front_end() {
  auto* kernel = rex::system::kernel_state();
  // An answer that cannot be read yet counts as not at the front end, so the update is refused;
  // the null tests must come before the load.
  if (kernel == nullptr || kernel->memory_base() == nullptr) return false;
  if (static_cast<int32_t>(Load32(kernel->memory_base(), game_main::kCurrentStage)) != game_main::kFrontEndStage)
    return false;
  return !rex::kernel::xam::TbNetworkGameActive();
}

}  // namespace

std::string UpdateSizeText(uint64_t bytes) {
  if (bytes == 0) return {};
  char text[32];
  // A MB is 1,048,576 bytes here, rounded to a whole number: 75,000,000 bytes give " (72 MB)".
  std::snprintf(text, sizeof text, " (%.0f MB)", static_cast<double>(bytes) / 1048576.0);
  return text;
}

void BuildUpdatePage(const UpdatePageRows& rows) {
  const UpdateStatus status = CurrentUpdateStatus();
  const std::string version = kThisVersion;
  auto text = [&](const std::string& t) {
    if (rows.wrapped_text) rows.wrapped_text(t);
  };
  auto leave_button = [&](const char* label) {
    if (!rows.action) return;
    // The button is pressed after this function has returned, so it carries its own copy of the
    // callback and not a reference to rows.
    std::function<void()> leave = rows.leave;
    rows.action(label, [leave] {
      // Idle also makes a check that is still running drop its answer.
      SetUpdateState(kUpdateIdle);
      if (leave) leave();
    });
  };
  if (rows.info) rows.info("CHECK FOR UPDATES");
  switch (status.state) {
    case kUpdateIdle:
    case kUpdateChecking:
      text("Asking GitHub for the latest release...");
      leave_button("Cancel");
      break;
    case kUpdateUpToDate:
      text("Tamberlyn Q88 is up to date (v" + version + ").");
      leave_button("Done");
      break;
    case kUpdateFailed:
      // The full stop is added here, so error texts must come without one.
      text("Could not check for updates: " + status.error + ".");
      text("Please try again later.");
      leave_button("Done");
      break;
    case kUpdateNoLauncher:
      text("Updates work in the release folder, with Tamberlyn Q88 beside the resources folder.");
      leave_button("Done");
      break;
    case kUpdateAvailable:
      text("v" + status.latest_tag + " is available. You have v" + version + ".");
      text("The game closes, the update downloads" + UpdateSizeText(status.asset_size) +
           " and installs, then you can play. Saves and settings are kept.");
      if (rows.action) rows.action("Update Now", [] { StartUpdater(); });
      leave_button("Not Now");
      break;
    case kUpdateNotNow:
      text("Updating closes the game. Quit to the main menu (and leave any network game) first, then try again.");
      leave_button("Done");
      break;
    default:
      break;
  }
}

void StartUpdater() {
  if (!at_front_end()) {
    SetUpdateState(kUpdateNotNow);
    return;
  }
  const std::filesystem::path launcher = UpdateLauncherPath();
  if (launcher.empty()) return;
  // Settings are saved and the log is flushed before EndProcessNow, since nothing after it runs.
  CallSaveSettings();
  int error = 0;
  if (StartProgram(launcher, {"--update"}, launcher.parent_path(), &error)) {
    rex::GetLogger("core")->info("Game closing for the launcher to install an update");
    rex::FlushLogging();
    EndProcessNow(0);
  }
  // Reached only when the launcher did not start; the game goes on and the page shows the failure.
  rex::GetLogger("core")->error("[update] could not start the launcher (error {})", error);
  SetUpdateFailure(kUpdateFailed, "the launcher (Tamberlyn Q88) could not be started");
}

}  // namespace tb::menu
