#pragma once
// The state line of tb_debug_state_frames: the first player, the first door,
// the first character, the pause and the objectives as one line of text.
#include <string>

#include "tb_pch.h"

namespace tb::hooks {

std::string StateLine(rex::PPCContext& ctx, uint8_t* base);

}  // namespace tb::hooks
