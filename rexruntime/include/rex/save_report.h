#pragma once
// How a write of one of the player's files (the settings, the profile, a
// saved game) came out, for the layer that tells the player. The writers
// below report each outcome here; the program installs the handler at
// start-up.
#include <filesystem>
#include <functional>
#include <string>

namespace rex {

struct SaveResult {
  std::string what;  // what the file keeps, as the player names it: "settings", "profile", "saved game"
  std::filesystem::path file;
  bool saved = false;
  std::string reason;  // the system's reason when not saved ("Permission denied")
};

// Called on the writer's thread (a game thread, the UI thread): it must not
// block. An empty handler drops the reports.
using SaveResultHandler = std::function<void(const SaveResult&)>;
void SetSaveResultHandler(SaveResultHandler handler);

void ReportSaved(std::string what, std::filesystem::path file);
// error is the errno of the failed step (0 when unknown).
void ReportNotSaved(std::string what, std::filesystem::path file, int error);
// Not saved for a reason no system call gave ("the file is read-only").
void ReportNotSaved(std::string what, std::filesystem::path file, std::string reason);

}  // namespace rex
