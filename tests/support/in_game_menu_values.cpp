#include "support/in_game_menu_values.h"

#include <bit>

#include "game_menus/in_game_menu.h"
#include "player_control/player_view.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// The stage set-up starts the view code's level from this image float.
constexpr uint32_t kMenuLevelStart = 0x82003D08;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace

std::vector<std::pair<uint32_t, float>> InGameMenuImageFloats() {
  return {
      // One tick of time a tick, kept as it is on every opening (the factor
      // 1 also leaves the drawing's clip and a walk's probe unwidened); the
      // limit leaves room above it. The aim spread's bands start at the
      // limit, and their spreads are 0.
      {kMenuLevelStart, 1.0f},
      {kConst3254, 1.0f},
      {kConst3C10, 2.0f},
      // The view field the open menu's pages ramp to: at 0 the stage's view
      // closes to nothing and the frame is black. The pages keep the play's
      // field (kConst3688, 60), so the open menu's picture differs from the
      // closed one's only by what the menu draws.
      {kMenuPageTargetMain, 60.0f},
      {kMenuPageTargetMid, 60.0f},
      {kMenuPageTargetSide, 60.0f},
  };
}

std::vector<std::pair<uint32_t, uint32_t>> InGameMenuPortValues() {
  return {
      // A tilt lasts at least 6 ticks; the arm takes 20 ticks to its last
      // frame (kConstB84, 20) a frame a tick, and the tilt leads it by 6.
      {kMinimumTiltLength, bits(6.0f)},
      {kDefaultArmDuration, bits(20.0f)},
      {kArmTimeScale, bits(1.0f)},
      {kTiltLeadTime, bits(6.0f)},
  };
}

}  // namespace tb::test
