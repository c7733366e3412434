#pragma once
// The game's words the renderer reads: where the game keeps its frame counter
// and its current stage, and which stage is the front end. The host hands
// them in at start-up, so the renderer includes no game header; a word left
// at address 0 reads as 0.
#include <cstdint>

namespace tb::native {

struct GameWords {
  uint32_t frame_counter = 0;  // guest address of a big-endian u32
  uint32_t current_stage = 0;  // guest address of a big-endian u32
  uint32_t front_end_stage = 0xFFFFFFFFu;
};

GameWords& Words();

// The big-endian word at `address`; 0 without guest memory or an address.
uint32_t ReadGameWord(const uint8_t* base, uint32_t address);

}  // namespace tb::native
