#pragma once
// The values the in-game menu reads on the synthetic stage: the view code's
// level (the time a tick adds to the menu's tilt and arm ramps), the factor
// and limit it takes each time the menu opens, the ramps' lengths in the
// port's block, and the view model the page is drawn on: hand 1's model for
// the menu item, its scale, where it comes to rest in front of the eye and
// the page's scale on its face. With the level at 0 the tilt never ends and
// the menu stops before its model and page are shown. The tool and the
// stage tests write the same lists.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tb::test {

// Image floats: address and value.
std::vector<std::pair<uint32_t, float>> InGameMenuImageFloats();

// The menu item's view model in the synthetic image's free area: a model
// header over a root, three dial-hand points and a switch (the listed
// nodes, in that order), four part matrices; the item table's entry for the
// menu item naming it and its file name, and the arm's animation the model
// plays (21 frames, the arm's 0 to 20). Returns the header.
inline constexpr uint32_t kInGameMenuModelArea = 0x830EE000, kInGameMenuModelAreaEnd = 0x830EE400;
inline constexpr const char* kInGameMenuModelName = "watch";
inline constexpr uint32_t kInGameMenuModelParts = 4, kInGameMenuModelListed = 4;
uint32_t WriteInGameMenuModel(uint8_t* base);

// The page's stencil mark: the noise rectangle the page is drawn inside
// marks the stencil with its pixel shader, one the image's start-up
// compiles from its text (slot 5 of the texts, with the image's entry
// point and pixel profile). Without it every part of the page fails the
// stencil test and nothing of the menu shows.
void WriteInGameMenuShaderText(uint8_t* base);

// The main page's texts, in the text bank of the in-game menu's ids, and
// the image words that place and colour them: the heading, the mission's
// state beside it and the list's rows.
inline constexpr int kInGameMenuTextBank = 43;
std::vector<std::pair<uint16_t, std::u16string>> InGameMenuTexts();
void WriteInGameMenuPageWords(uint8_t* base);

}  // namespace tb::test
