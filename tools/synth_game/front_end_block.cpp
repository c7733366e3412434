// The front end's game data that has no image address: the synthetic game's
// own plausible values, laid out on the 640 x 480 menu plane the discs are
// drawn on.
#include <iterator>
#include <numbers>

#include "front_end_lobby/model_display.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_words.h"
#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "local_players/pad_layer.h"
#include "port_block_writer.h"
#include "support/synthetic_stage.h"

namespace tb::synth {
namespace {

struct Value {
  uint32_t address;
  float value;
};

// Screen 4: the lead disc runs from the left edge past the right one in
// 90 frames, the opening comes back from there to the middle in 45 frames
// and wobbles there; the character walks from 60 in front of the opening.
constexpr Value kSequence[] = {
    // The orthographic plane: top, bottom, near, far; left and right for
    // option 2 (wide), option 1, and the rest (left is then the top's 0).
    {kOrthoArgs, 0.0f},
    {kOrthoArgs + 4, 480.0f},
    {kOrthoArgs + 8, -1.0f},
    {kOrthoArgs + 12, 1.0f},
    {kOrthoAspectPairs, -106.67f},
    {kOrthoAspectPairs + 4, 746.67f},
    {kOrthoAspectPairs + 8, 0.0f},
    {kOrthoAspectPairs + 12, 640.0f},
    {kOrthoAspectPairs + 20, 640.0f},
    // Lead x, lead y, trailing y, trailing x.
    {kDiscStart, -40.0f},
    {kDiscStart + 4, 240.0f},
    {kDiscStart + 8, 240.0f},
    {kDiscStart + 12, -40.0f},
    {kLeadStep, 8.0f},
    {kTrailGap, 48.0f},
    {kLeadLimit, 680.0f},
    {kOpeningStartX, 680.0f},
    {kOpeningStep, 8.0f},
    {kOpeningRestX, 320.0f},
    {kWobbleAmplitude, 6.0f},
    {kOpeningOffset, 0.0f},
    {kOpeningOffset + 4, 0.0f},
    {kOpeningOffset + 8, 0.0f},
    {kOpeningScale, 1.0f},
    {kOpeningScale + 4, 1.0f},
    // The gradient follows the opening: plane units to the viewport's.
    {kGradientScale, 1.0f / 640.0f},
    {kGradientScale + 4, 1.0f / 480.0f},
    {kGradientEdges, 0.0f},
    {kGradientEdges + 4, 720.0f},
    {kOverlayRed, 0.6f},
    {kOverlayAlpha, 0.5f},
    {kFadeAlphaScale, 1.0f / 255.0f},
    // The cast character.
    {kCharacterScale, 1.0f},
    {kCharacterRootZ, -60.0f},
    {kPoseFacing, std::numbers::pi_v<float>},
    {kPoseRamp, 1.0f},
    {kPoseRamp + 4, 1.0f},
    {kWalkSpeed, 1.0f},
    {kCharacterPerspective, 50.0f},
    {kCharacterPerspective + 4, 1.0f},
    {kCharacterPerspective + 8, 1.0f},
    {kCharacterPerspective + 12, 2000.0f},
    {kTurnDistance, 20.0f},
    {kFinalSpeed, 1.0f},
    {kFinalSpeed + 4, 10.0f},
    {kAlternateSpeed, 0.8f},
    {kTurnStartFrame, 0.0f},
    {kTurnSpeed, 1.0f},
    {kTurnBlend, 8.0f},
    {kDefaultActionFrame, 180.0f},
    {kPartScales, 1.5f},
    {kPartScales + 4, 1.2f},
    {kPartScales + 8, 1.0f},
    // Screen 3's turning model: depth, angle, its perspective.
    {kOpeningStartDepth, 200.0f},
    {kOpeningStartAngle, 0.0f},
    {kOpeningTurnScale, 1.0f},
    {kOpeningTurnStep, 0.02f},
    {kOpeningPerspective, 50.0f},
    {kOpeningPerspective + 4, 1.0f},
    {kOpeningPerspective + 8, 1.0f},
    {kOpeningPerspective + 12, 2000.0f},
    // Screen 25's view of the presented character.
    {kPresentationProjection, 50.0f},
    {kPresentationRange, 1.0f},
    {kPresentationRange + 4, 2000.0f},
    {kPresentationAspect, 440.0f / 330.0f},
};

// Screen 25 presents two characters, then its end leads to the main menu.
constexpr int32_t kPresented[] = {0, 1, -1};

void write_settings(PortBlockWriter& block) {
  const auto field = [](size_t offset) { return kModelDisplaySettings + static_cast<uint32_t>(offset); };
  const auto put3 = [&](size_t offset, float x, float y, float z) {
    block.PutF32(field(offset), x);
    block.PutF32(field(offset) + 4, y);
    block.PutF32(field(offset) + 8, z);
  };
  put3(offsetof(ModelDisplaySettings, eye), 0.0f, 50.0f, 150.0f);
  put3(offsetof(ModelDisplaySettings, look_offset), 0.0f, -10.0f, -150.0f);
  put3(offsetof(ModelDisplaySettings, up), 0.0f, 1.0f, 0.0f);
  put3(offsetof(ModelDisplaySettings, opening_eye), 0.0f, 0.0f, 200.0f);
  put3(offsetof(ModelDisplaySettings, opening_look_offset), 0.0f, 0.0f, -200.0f);
  put3(offsetof(ModelDisplaySettings, opening_up), 0.0f, 1.0f, 0.0f);
  // One cast entry, the default: body 0 with head 1 and no prop action.
  const uint32_t cast = field(offsetof(ModelDisplaySettings, cast));
  block.Put32(cast + offsetof(CastEntry, head), 1);
  block.PutF32(cast + offsetof(CastEntry, final_facing), std::numbers::pi_v<float>);
  block.Put32(field(offsetof(ModelDisplaySettings, cast_count)), 1);
  block.PutF32(field(offsetof(ModelDisplaySettings, disc_depth)), 0.0f);
  block.PutF32(field(offsetof(ModelDisplaySettings, opening_lift)), 0.0f);
  block.PutF32(field(offsetof(ModelDisplaySettings, gradient_width)), 1280.0f);
  block.PutF32(field(offsetof(ModelDisplaySettings, turn_step)), 0.05f);
  block.PutF32(field(offsetof(ModelDisplaySettings, camera_blend)), 0.5f);
  block.PutF32(field(offsetof(ModelDisplaySettings, drop_acceleration)), 0.4f);
  block.PutF32(field(offsetof(ModelDisplaySettings, wobble_step)), 0.15f);
}

}  // namespace

void WriteFrontEndBlock(PortBlockWriter& block) {
  // The main menu's item text x and the rows' hit height.
  block.Put32(fe::kMainMenuTextX, 100);
  block.Put32(fe::kMainMenuHitHeight, 24);
  for (const Value& v : kSequence) block.PutF32(v.address, v.value);
  write_settings(block);
  for (uint32_t i = 0; i < std::size(kPresented); ++i)
    block.Put32(kPresentationTable + sizeof(PresentationEntry) * i, static_cast<uint32_t>(kPresented[i]));
}

// The menus' image words: the main menu's number x, first row y and row
// height, and the prompts' regions.
void WriteFrontEndImage(GuestImage& image) {
  image.Put32(kMenuListX, 64);
  image.Put32(kMenuListY, 150);
  image.Put32(kMenuLineHeight, 30);
  // The prompts' corner at the lower right: the second prompt's band, then
  // the back prompt's below it.
  image.PutF32(kPromptRegionLeft, 420.0f);
  image.PutF32(kSecondPromptTop, 360.0f);
  image.PutF32(kBackRegionTop, 400.0f);
  for (const auto& [at, value] : tb::test::SyntheticPadFloats()) image.PutF32(at, value);
}

}  // namespace tb::synth
