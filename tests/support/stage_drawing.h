#pragma once
// What the synthetic image holds for drawing a stage: the built-in shaders
// of the immediate draws (vertex shaders 0, 2, 4 and 6 with their
// declarations, pixel shaders 0, 1 and 3), placed in the image's free data
// area and entered in the built-in tables; the image floats and words the
// player's view is made from; and the environment view of the stage's tiles
// switched on with the image floats it reads. The tool writes it into the synthetic image; the stage
// test writes it into its guest memory with the same code.
#include <cstdint>

namespace tb::test {

// Where the shaders and declarations lie.
inline constexpr uint32_t kStageDrawingArea = 0x830D8000;
inline constexpr uint32_t kStageDrawingAreaEnd = 0x830DA000;

// False when the shaders do not fit the area (nothing past it is written).
bool WriteStageDrawing(uint8_t* base);

}  // namespace tb::test
