#pragma once
// The Updates settings page: the update check's answer as texts and
// buttons, and the hand-over to the launcher's "--update".
#include <cstdint>
#include <functional>
#include <string>

namespace tb::menu {

// How the page builder takes the page's rows: a heading, texts it wraps into
// lines of its own, buttons, and the leave request of the buttons.
struct UpdatePageRows {
  std::function<void(const std::string& label)> info;
  std::function<void(const std::string& text)> wrapped_text;
  std::function<void(const std::string& label, std::function<void()> on_activate)> action;
  std::function<void()> leave;
};

// The heading, then the texts and buttons of the current update state (a
// copy taken once). "Cancel", "Done" and "Not Now" set the state idle and
// ask to leave; "Update Now" runs StartUpdater.
void BuildUpdatePage(const UpdatePageRows& rows);

// " (50 MB)" for 52,428,800 bytes; empty for 0.
std::string UpdateSizeText(uint64_t bytes);

// Starts the launcher with "--update" in its folder and ends the game at
// once. Only at the front end outside a network game (else the state becomes
// kUpdateNotNow); a launcher that cannot start leaves kUpdateFailed.
void StartUpdater();

}  // namespace tb::menu
