#pragma once
// The state line of tb_debug_state_frames: the first player, the first door,
// the first character, the pause and the objectives as one line of text; on
// the front end its screen and pointer.
#include <functional>
#include <string>
#include <utility>
#include <string_view>

#include "tb_pch.h"

namespace tb::hooks {

std::string StateLine(rex::PPCContext& ctx, uint8_t* base);
// On the front end: the screen, the pointer's place (menu units, whole) and,
// on the main menu and the stage grid, the item or cell under it.
std::string FrontEndLine(const uint8_t* base, std::string_view shown = {});

// The port's settings page that the options page shows (0: the game's own)
// and its row under the pointer (-1 none), given by the pages' owner.
std::function<std::pair<int32_t, int32_t>()>& SettingsPageShown();

}  // namespace tb::hooks
