#pragma once
// The front end's character select screen with the mouse: the wheel and
// clicks on the portraits step the game's selection with timed d-pad
// presses, and back (Escape, right button, B) returns to the character the
// screen opened with, without B reaching the game there.
#include <cstdint>

namespace tb::hooks {

void CharacterSelectTick(uint8_t* base);
// The screen is up (the key mapping leaves the wheel to it).
bool CharacterSelectOnScreen();
// The input script clicks once at the cursor.
void CharacterSelectScriptClick();

void ResetCharacterSelectForTesting();

}  // namespace tb::hooks
