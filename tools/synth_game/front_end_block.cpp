// The front end's game data that has no image address and that only a
// player's image holds (the program carries the rest itself): the synthetic
// game's own cast and presentation tables, and its image words of the menus.
#include <iterator>
#include <numbers>

#include "front_end_lobby/model_display.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_words.h"
#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "players/pad_layer.h"
#include "port_block_writer.h"
#include "support/synthetic_stage.h"

namespace tb::synth {
namespace {

// Screen 25 presents two characters (from row 1, as screen 5 starts it),
// then its end leads to the main menu.
constexpr int32_t kPresented[] = {0, 1, -1};

// The menu camera's place on the z axis, looking at the menu model.
constexpr float kMenuCameraDistance = -7500.0f;

// The cast table, the player's data: one entry, the default, body 0 with
// head 1 and no prop action, turning to face the camera at its end.
void write_cast(PortBlockWriter& block) {
  const uint32_t cast = kModelDisplaySettings + static_cast<uint32_t>(offsetof(ModelDisplaySettings, cast));
  block.Put32(cast + offsetof(CastEntry, head), 1);
  block.PutF32(cast + offsetof(CastEntry, final_facing), std::numbers::pi_v<float>);
  block.Put32(kModelDisplaySettings + static_cast<uint32_t>(offsetof(ModelDisplaySettings, cast_count)), 1);
}

}  // namespace

void WriteFrontEndBlock(PortBlockWriter& block) {
  write_cast(block);
}

// The menus' image words: the presentation's table, the main menu's number
// x, first row y and row height, and the prompts' regions.
void WriteFrontEndImage(GuestImage& image) {
  for (uint32_t i = 0; i < std::size(kPresented); ++i)
    image.Put32(kShowcaseSequence + sizeof(PresentationEntry) * i, static_cast<uint32_t>(kPresented[i]));
  image.Put32(kMenuListX, 64);
  image.Put32(kMenuListY, 150);
  image.Put32(kMenuLineHeight, 30);
  // The prompts' corner at the lower right: the second prompt's band, then
  // the back prompt's below it.
  image.PutF32(kPromptRegionLeft, 420.0f);
  image.PutF32(kSecondPromptTop, 360.0f);
  image.PutF32(kBackRegionTop, 400.0f);
  // The menu camera stands this far in front of the menu model (at 0 it
  // stands in the model and looks nowhere).
  image.PutF32(kMenuCameraZ, kMenuCameraDistance);
  for (const auto& [at, value] : tb::test::SyntheticPadFloats()) image.PutF32(at, value);
}

}  // namespace tb::synth
