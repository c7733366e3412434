#pragma once
// The screen ratio (4:3, 16:9, 21:9) from tb_screen_ratio and the game
// window's shape on a stage, 16:9 on the front end and at least 16:9 while
// the in-game menu is up, written into player slot 0's option bits and
// published to the presenter, and the boot cover lifted once the ratio has
// settled.
#include <cstdint>
#include <functional>
#include <optional>

namespace tb::menu {

struct ClientSize {
  int width = 0, height = 0;
};

// Once a frame on the game's thread, from the frame tick.
void ScreenRatioTick(uint8_t* base);

// Tests: the window's client size (none = no window), and the tick's state
// back to the start of a run.
void SetClientSizeSourceForTesting(std::function<std::optional<ClientSize>()> source);
void ResetScreenRatioForTesting();

}  // namespace tb::menu
