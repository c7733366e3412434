#pragma once
// The network player's, its property block's and its definitions' class
// tables as the image holds them: the operations NetPlayerTableCreate binds
// at free code addresses, the rest at `nothing`.
#include "tb_pch.h"

namespace tb::test {

void WriteNetPlayerClassTables(uint8_t* base, uint32_t nothing);

}  // namespace tb::test
