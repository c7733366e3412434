// The pad step of the game with the port's look hooks in it: the modern
// look turns the player by the stick pair the pad step hands over, pitch
// inverted exactly when the game's own look is, and the game's own look
// then sees no stick.
#include <cmath>
#include <map>
#include <vector>

#include "player_hands/player_hands.h"
#include "stage_words/stage_words.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "game_pads/pads.h"
#include "game_state.h"
#include "input_hook_bench.h"
#include "player_control/inventory.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_moves.h"
#include "player_control/crosshair_aim.h"
#include "player_control/pad_response.h"
#include "player_control/player_angles.h"
#include "player_control/hand_selection.h"
#include "player_control/scene_steps.h"
#include "player_control/value_slots.h"
#include "player_control/match_state_words.h"
#include "player_control/inventory_sets.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "support/pad_control_bench.h"
#include "render_text/timed_overlay.h"

namespace tb::test {
namespace {

constexpr float kFull = kPadFullScale;
constexpr float kHalf = kPadDeadZoneHalf;
constexpr float kLayoutDz = kPadLayoutDeadZone;

class PadControlLook : public PadControlBench<InputHookBench> {
 protected:
  void SetUp() override {
    PadControlBench::SetUp();
    Set("tb_pad_modern_look", "true");
  }
};

TEST_F(PadControlLook, TheHookTurnsThePlayerAndTheGamesLookSeesNoStick) {
  player().yaw = 10;
  Frame(kFull, 0, 0, 0);
  EXPECT_FLOAT_EQ(player().yaw, 10 + 3.5000002f);
  EXPECT_EQ(player().turn_rate, 0.0f);  // the game's own look had no input
  Set("tb_pad_modern_look", "false");
  Frame(kFull, 0, 0, 0);
  EXPECT_NE(player().turn_rate, 0.0f);
}

TEST_F(PadControlLook, PitchInvertsExactlyWhenTheGamesOwnLookDoes) {
  for (uint32_t inverted : {0u, 1u}) {
    inverted_ = inverted;
    player().pitch = 0;
    Frame(0, kFull, 0, 0);
    const float expected = 3.5000002f * 0.7f;
    EXPECT_FLOAT_EQ(player().pitch, inverted ? -expected : expected) << inverted;
  }
}

TEST_F(PadControlLook, LayoutTwoLooksWithTheSwappedPair) {
  layout_ = 2;
  player().yaw = 0;
  Frame(0, 0, kFull, 0);  // the second pair is the look stick in layout 2
  EXPECT_FLOAT_EQ(player().yaw, 3.5000002f);
  layout_ = 1;  // the game's own look stays in layout 1
  player().yaw = 0;
  Frame(0, 0, kFull, 0);
  EXPECT_EQ(player().yaw, 0.0f);
}

}  // namespace
}  // namespace tb::test
