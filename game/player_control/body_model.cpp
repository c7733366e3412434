// The player's body seen from outside: a character of its own on the body
// object, built like a guard's when missing and re-seated when present; its
// drawing from the draw list and the part matrices moved into view space.
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/held_item_models.h"
#include "characters/ai_routine_calls.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/body_model.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "render_models/upper_calls.h"
#include "ai_commands/action_starters.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/setup_records.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Two numbers into the body model table, which holds bodies and heads alike.
struct Outfit {
  uint32_t body, head;
};

// Used only with exactly one player. Outfits 5 to 8 share the first one's pair, and any number not
// listed, 0 included, gets 23 and 75.
Outfit OnePlayerOutfit(int32_t outfit) {
  switch (outfit) {
    case 1: return {5, 78};
    case 2: return {24, 76};
    case 3: return {22, 74};
    case 4: return {25, 75};
    case 5: case 6: case 7: case 8: return {5, 78};
    default: return {23, 75};
  }
}

// Entries are 36 bytes, so number 5 starts at 180. The first word is the model's address; a
// nonzero byte at +25 means the body takes no separate head.
uint32_t BodyEntry(uint32_t number) { return kBodyModelTable + 36u * number; }

// The heading is in radians, as PlayerBodyHeading returns it. The position is passed as the
// address of the body record's coordinates at +12.
void SeatRoot(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t body, float heading) {
  slots::ModelSetRootPosition.Call(ctx, base, model, body + 12);
  slots::ModelSetRootAngle.Call(ctx, base, model, heading);
}

void FirstAction(PPCContext& ctx, uint8_t* base, uint32_t character) {
  slots::CharacterInitFirstAction.Call(ctx, base, character, ImageFloat(base, kViewZero));
}

void SetCharacterBit0(uint8_t* base, uint32_t character) {
  auto& ch = View<CharacterRecord>(base, character);
  ch.flags20 = ch.flags20 | 1;  // bit 0 of the low byte (+23)
}

}  // namespace

// The offset is a full turn where the view model's heading is taken (a full
// turn less the yaw): without it the same heading.
float tb::PlayerBodyHeading(const uint8_t* base, float yaw) {
  const float offset = UnplacedFloatOr(base, kHeadingOffset, ImageFloat(base, kFullTurnDegrees), "kHeadingOffset",
                                       "the player's body takes the view model's heading, a full turn less the yaw");
  // With an offset of 360, a yaw of 90 gives 270 degrees, about 4.71 radians.
  return ImageFloat(base, kDegreesToRadians) * (offset - yaw);
}

// An owner on the body object means the character exists: it is only put back to its first action
// and seated again, unless an animation is playing. Without one, the model, character record and
// held object are built in that order, each needing the one before.
TB_GUEST_FUNCTION(PlayerBodyModelStep) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  const float heading = PlayerBodyHeading(base, p().yaw);
  const uint32_t body = p().body_object.get();
  auto& b = View<PositionRecord>(base, body);

  if (const uint32_t character = b.owner; character != 0) {
    const uint32_t model = View<CharacterRecord>(base, character).model;
    if (View<AnimatedModel>(base, model).anim != 0) return;  // playing an animation: leave it
    SetCharacterBit0(base, character);
    FirstAction(ctx, base, character);
    SeatRoot(ctx, base, p().body_model, body, heading);
    return;
  }

  // This and the item are read before the HandResetState calls further down, so they hold what the
  // hand had before its reset.
  const uint32_t buffer_word = slots::HandWord2328.Call(ctx, base, 0u);
  uint32_t item = slots::HandEffectiveItem.Call(ctx, base, 0u);
  slots::PositionRoomStep.Call(ctx, base, body, static_cast<uint32_t>(p().body_room));
  // The stored room is used once: after PositionRoomStep has had it, the field is set to 0xFFFF.
  p().body_room = 0xFFFF;
  // The one-player path builds the model in hand 0's buffer and loads its parts itself. The other
  // path passes 0 for the buffer and takes models already named in the table.
  const bool one_player = slots::CountPlayers.Call(ctx, base) == 1;
  uint32_t body_number, head;
  if (one_player) {
    const Outfit o = OnePlayerOutfit(p().outfit);
    body_number = o.body;
    head = o.head;
  } else {
    const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
    head = slots::PlayerCharacterHalf6.Call(ctx, base, index);
    body_number = slots::PlayerCharacterHalf4.Call(ctx, base, index);
  }
  // In view mode 3 the first starting item replaces whatever the hand holds.
  if (static_cast<int32_t>(Load32(base, kViewMode)) == 3) item = Load32(base, kStartHandItems);

  uint32_t body_model, head_model, buffer = 0, state_bytes = 0;
  if (one_player) {
    slots::HandResetState.Call(ctx, base, 1u);
    slots::HandResetState.Call(ctx, base, 0u);
    buffer = buffer_word;
    // The model addresses are also kept in hand 0's lead words: the body here, the held item's
    // model further down.
    p().hands[0].lead[0] = Load32(base, BodyEntry(body_number));
    body_model = p().hands[0].lead[0];
    slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(body_number), kConst3680);
    head_model = Load32(base, BodyEntry(head));
    slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(head), kConst3BD0);
    // Both models are prepared before their state counts are read for the buffer layout.
    slots::ModelPrepareStates.Call(ctx, base, body_model);
    slots::ModelPrepareStates.Call(ctx, base, head_model);
    // The casts keep the counts unsigned, so a large one cannot turn negative in the sum. Ten
    // states are added to those of body and head.
    const uint32_t states = uint16_t(View<ModelHeader>(base, body_model).state_words.get()) +
                            uint16_t(View<ModelHeader>(base, head_model).state_words.get()) + 10u;
    // Space for the 192 bytes ahead of the states plus 4 bytes per state, rounded up to 64. Counts
    // of 30 and 20 make 60 states: 192 + 240 = 432, rounded to 448.
    state_bytes = (4 * states + 255) & ~63u;
    slots::AnimatedModelInit.Call(ctx, base, buffer, body_model, buffer + 192);
    // Written after AnimatedModelInit so that the capacity covers the head's states as well, not
    // just the body model passed to it.
    View<AnimatedModel>(base, buffer).capacity = static_cast<uint16_t>(states);
  } else {
    body_model = Load32(base, BodyEntry(body_number));
    // Such a body gets head number -1 and no head model; the character's one-byte head field then
    // holds 255.
    if (Load8(base, BodyEntry(body_number) + 25) != 0) {
      head = 0xFFFFFFFFu;
      head_model = 0;
    } else {
      head_model = Load32(base, BodyEntry(head));
    }
  }
  const uint32_t model = slots::CreateCharacterModel.Call(ctx, base, static_cast<int32_t>(body_number),
                                                          static_cast<int32_t>(head), body_model, head_model, static_cast<uint32_t>(0), buffer);
  p().body_model = model;
  // Multiplies the scale the new model came with, so the model's own proportion is kept.
  slots::StoreFloatAt20.Call(ctx, base, model, ImageFloat(base, kBodyScale) * View<AnimatedModel>(base, model).scale);
  // Attaches the character through the body's owner field, which is why owner is read again only
  // after this call.
  slots::CreateCharacterRecord.Call(ctx, base, body, model, body + 12, 0u, static_cast<uint32_t>(b.triangle), 0u,
                                    heading);

  // Without a free character slot the body object has no character to set up.
  const uint32_t character = b.owner;
  auto& ch = View<CharacterRecord>(base, character);
  if (character == 0) return;
  Store8(base, body, 6);
  SetCharacterBit0(base, character);
  ch.head = static_cast<uint8_t>(head);
  ch.body = static_cast<uint8_t>(body_number);
  SeatRoot(ctx, base, model, body, heading);

  // A negative type means the item has no object to hold; the character is then left empty-handed
  // but still gets its first action.
  const int32_t type = static_cast<int32_t>(static_cast<uint32_t>(slots::MapItemCodeToType.Call(ctx, base, item)));
  if (type >= 0) {
    uint32_t storage = 0, item_model = 0;
    if (one_player) {
      item_model = Load32(base, kAssetTable + 16u * static_cast<uint32_t>(type));
      p().hands[0].lead[1] = item_model;
      slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(type));
      slots::ModelPrepareStates.Call(ctx, base, item_model);
      // The item's storage begins where the model's states end, at buffer + 448 in the example
      // above. Too small a state_bytes would let the two overlap.
      storage = buffer + state_bytes;
    }
    slots::SpawnObjectForOwner.Call(ctx, base, character, static_cast<int32_t>(type), static_cast<uint8_t>(item), 0u,
                                    storage, item_model);
  }
  FirstAction(ctx, base, character);
}

// The body's position record is the character's own: the character drawing
// takes it, not the character record it carries.
TB_GUEST_SIGNED_FUNCTION(PlayerBodyDraw, uint32_t body, uint32_t pass) {
  // A body object without a character has no model to draw.
  if (View<PositionRecord>(base, body).owner == 0) return;
  slots::DrawCharacterModel.Call(ctx, base, body, pass);
}

// Rewrites an array of 64-byte matrices in place: each is combined with the player's camera
// matrix, then shifted by the view origin. Calling it twice on the same array would apply the
// change twice.
TB_GUEST_FUNCTION(PlayerModelMatrixStep) {
  // The arguments arrive in guest registers and are copied out first, because the calls below use
  // the same context. The count is signed, and zero or less leaves the array untouched.
  const uint32_t matrices = ctx.r3.u32;
  const int32_t count = ctx.r4.s32;
  if (count <= 0) return;
  const uint32_t player = CurrentPlayerAddress(base);
  GuestFrame frame(ctx, 64);
  const uint32_t temp = frame.locals();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t m = matrices + 64u * static_cast<uint32_t>(i);
    const PlayerRecord& p = View<PlayerRecord>(base, player);
    slots::MatrixMultiply.Call(ctx, base, p.view.camera.get(), m, temp);
    const PlayerRecord& q = View<PlayerRecord>(base, player);
    // Bytes 48 to 59 are the x, y and z of the translation row; the fourth value and the rotation
    // stay as multiplied. The subtraction must follow the multiplication, since the origin is
    // taken off the finished product.
    for (int k = 0; k < 3; ++k) StoreF32(base, temp + 48 + 4 * k, LoadF32(base, temp + 48 + 4 * k) - q.view_origin[k]);
    // The source matrix is replaced only now, once the result in temp is complete.
    slots::MatrixCopyTo.Call(ctx, base, temp, m);
  }
}

namespace {
// The model pass moves the held view model onto a thing's part matrices.
const tb::UpperRoutineFill fill_player_model_matrix_step{tb::ModelCallsUp().player_model_matrix_step, tb::slots::PlayerModelMatrixStep};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_player_body_draw{tb::ActiveObjectsCallsUp().player_body_draw,
                                                 tb::slots::PlayerBodyDraw};
const tb::UpperRoutineFill fill_player_body_model_step{tb::ActiveObjectsCallsUp().player_body_model_step,
                                                       tb::slots::PlayerBodyModelStep};
}  // namespace
