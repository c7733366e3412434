#pragma once

namespace tb::launcher {

// The launcher's version text, written to the import marker and compared by
// the updater.
inline constexpr const char* kLauncherVersion = "0.9.7c";

}  // namespace tb::launcher
