#pragma once
// The settings' old names and the retired ones, which the registry reads with
// a warning (registered during static initialisation).
#include <vector>

#include "rex/cvar.h"

namespace tb::settings {

std::vector<rex::cvar::OldName> OldSettingNames();

}  // namespace tb::settings
