#pragma once
// Dead guards lie for a while before the game fades them. A guard a mission
// script waits for fades at once, and when free character slots run short
// the body closest to fading is told to fade now.
#include <cstdint>

namespace tb::hooks {

// Once a frame: the stage's AI lists scanned for the guards scripts wait on
// (when the list table changed), then the slot watch.
void CorpseSlotsTick(uint8_t* base);
// The death step's question for one dying character: true when the host
// keeps its timer this frame.
bool CorpseLinger(uint8_t* base, uint32_t character);

void ResetBodiesForTesting();

}  // namespace tb::hooks
