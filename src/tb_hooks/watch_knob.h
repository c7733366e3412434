#pragma once
// The classic watch's knobs are drawn with black squares around them: their
// texture is re-encoded with the black texels transparent, and the knob's
// draw is rerouted through a rebuilt list that sets render states around it.
#include <cstdint>

namespace tb::hooks {

inline constexpr uint32_t kKnobListBytes = 1440;

// Re-encodes 1024 DXT1 blocks at `data` so that pure-black texels become
// transparent (three-colour blocks), keeping the other texels' colours.
void KnobTextureTransparent(uint8_t* base, uint32_t data);
// One DXT1 block (8 bytes, as stored) re-encoded.
void KnobBlockTransparent(uint8_t block[8]);

// The fix on the arm model `header`, walking its list from `start` (its last
// draw block) to `end`.
void WatchKnobBlend(uint8_t* base, uint32_t header, uint32_t start, uint32_t end);
uint32_t KnobListBlock();

void ResetWatchKnobForTesting();

}  // namespace tb::hooks
