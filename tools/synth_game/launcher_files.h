#pragma once
// The files the launcher's import requires in every package beside the
// game's own and the wave banks: the arcade description and the English
// text bank whose menu strings the import rewrites.
#include <filesystem>

namespace tb::synth {

inline constexpr const char* kMenuTextBankPath = "files/loc/english/title/default.str";

// False when a file cannot be written.
bool WriteLauncherFiles(const std::filesystem::path& out);

}  // namespace tb::synth
