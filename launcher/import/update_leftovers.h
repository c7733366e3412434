// Clears what an interrupted update left behind (F.update-new, F.update-old
// and resources/.update). Does nothing while an update window runs.
#pragma once

#include "app/paths.h"

namespace tb::launcher {

inline constexpr const char* kUpdateMutexName = "TamberlynQ88Update";

void ClearUpdateLeftovers(const Paths& paths);

}  // namespace tb::launcher
