#pragma once
// The debug menu's item operation tables as the image holds them: every
// Draw entry the built operation, Activate and Update routines of the image
// that DebugMenuBuild binds, at the addresses `image_routine` hands out (two
// per table, activate first).
#include <functional>

#include "tb_pch.h"

namespace tb::test {

void WriteDebugMenuOperationTables(uint8_t* base, const std::function<uint32_t()>& image_routine);

}  // namespace tb::test
