// The steered object under the driving player: placed from the player's
// position and the seat, following the ground, carrying the mode's values,
// and its footprint pushing the characters and damaging the objects it runs
// into.
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "world_records/character_record.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/footprint.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "world_records/world_records.h"
#include "ai_commands/hit_reactions.h"

namespace tb {
namespace {

using namespace life;

// Places the steered object by working back from the player, then tests its footprint against the
// neighbours found by a room query. The phase function first writes the mode's angles into the
// object, derives the pivot and floor height, and updates the object's matrix. It then walks the
// query's list and hands each character or object to Carry, which does the contact test and
// applies the result. Both contact methods share one footprint and one scratch block, so nothing
// in the scratch block outlasts a single contact.
inline constexpr uint8_t kContactObject = 1, kContactCharacter = 3;
inline constexpr uint8_t kCharacterWalking = 4;
inline constexpr uint32_t kFootprintCorners = 4;
inline constexpr uint32_t kDamageKind = 32;

// Bundles what the contact tests share for one call. The addresses in it point into guest memory,
// and the corners lie in the phase function's stack frame, so a Carry must not outlive that frame.
struct Carry {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t object;  // the steered object
  uint32_t own_position;
  uint32_t corners;

  float image(uint32_t a) const { return ImageFloat(base, a); }
  void PlayBump(uint32_t sound, uint32_t line, uint32_t at) {
    const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, 0u,
                                                      Load32(base, kEffectsBankWord), kHitSourceName, line);
    // A sound that did not start gives 0, and then there is nothing to position.
    if (slot != 0) slots::SetSoundPositionForward.Call(ctx, base, slot, at);
  }
  void Character(uint32_t position, uint32_t scratch);
  void Object(uint32_t position, uint32_t scratch);
};

void Carry::Character(uint32_t position, uint32_t scratch) {
  auto& pr = View<PositionRecord>(base, position);
  const uint32_t character = pr.owner;
  slots::PositionGroundValue.Call(ctx, base, position, scratch, scratch + 4, scratch + 8);
  // The first ground value serves as the character's radius in the circle test below.
  const float reach = LoadF32(base, scratch);
  const bool inside = slots::PositionRangeScan.Call(ctx, base, position + 12, corners, kFootprintCorners) != 0;
  // The circle test is needed just for a centre outside the footprint, where the character's edge
  // may still touch it.
  if (!inside &&
      slots::CircleTouchesOutline.Call(ctx, base, position + 12, 0u, corners, static_cast<int32_t>(kFootprintCorners),
                                       reach) == 0)
    return;
  // Only a walking character under the footprint itself cries out, once.
  auto& chr = View<CharacterRecord>(base, character);
  const uint32_t flags = chr.flags20;
  // The bit is set together with the sound, so a contact during a pause leaves it clear and the
  // cry can still come later.
  if (inside && static_cast<uint8_t>(chr.action) == kCharacterWalking && (flags & kBumpedBit) == 0 &&
      slots::PauseWord.Call(ctx, base) == 0) {
    chr.flags20 = flags | kBumpedBit;
    // The remainder picks the mix: 0 plays sound A, 1 plays both and 2 plays B.
    const int32_t n = static_cast<int32_t>(Load32(base, kRunFrameCount)) % 3;
    if (n < 2) PlayBump(kBumpSoundA, kBumpLineA, position + 12);
    if (n > 0) PlayBump(kBumpSoundB, kBumpLineB, position + 12);
  }
  // Starts 16 bytes in, clear of the three ground values at the front of the scratch block.
  const uint32_t origin = scratch + 16;
  auto& origin_v = View<Vec3>(base, origin);
  const auto& placed = View<ObjectRecord>(base, object);
  origin_v.x = placed.place[0];
  // Taking the character's own height keeps the blast origin level with it, so the direction
  // between them has no vertical part.
  origin_v.y = pr.y;
  origin_v.z = placed.place[2];
  slots::CharacterBlastKnockdown.Call(ctx, base, character, origin, 0u, 1u, image(kImageThree));
}

void Carry::Object(uint32_t position, uint32_t scratch) {
  auto& pr = View<PositionRecord>(base, position);
  slots::PositionCollisionDataFull.Call(ctx, base, position, scratch, scratch + 4);
  const int32_t count = static_cast<int32_t>(Load32(base, scratch + 4));
  // Without outline points there is nothing to overlap, so such an object is passed over.
  if (count <= 0) return;
  const uint32_t points = Load32(base, scratch);
  if (slots::OutlinesOverlap.Call(ctx, base, points, static_cast<uint32_t>(count), corners, kFootprintCorners) == 0)
    return;
  const uint32_t owner = pr.owner;
  slots::DamageObjectTree.Call(ctx, base, position, 0u, owner + 88, kDamageKind,
                               static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)), image(kConst36E8));
  // Each hit sets the timer to its full value again, so several hits in one call do not add up.
  Store32(base, kAltImpactTimer, kImpactTicks);
}

}  // namespace
}  // namespace tb

using namespace tb;
using namespace tb::life;

TB_GUEST_SIGNED_FUNCTION(AltControlObjectPhase) {
  // Needs kAltControlRecord to hold a position record, because the object and everything placed
  // below are reached through it.
  const uint32_t object = View<PositionRecord>(base, Load32(base, kAltControlRecord)).owner;
  const uint32_t own = View<ObjectRecord>(base, object).position;
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  auto& o = View<FacingObjectRecord>(base, object);
  GuestFrame frame(ctx, 224);
  // The 224 bytes are split into a matrix of 64, a vector of 16, four corners of 16 each, a query
  // block of 32 and 48 of scratch. A larger part means moving those after it and enlarging the
  // frame.
  const uint32_t m = frame.locals(), v = m + 64, corners = m + 80, list = m + 144, scratch = m + 176;

  const bool armed = slots::PlayerHandWord.Call(ctx, base, 0u) == kAltControlItem &&
                     slots::PlayerHandByte.Call(ctx, base, 0u) != 0;
  o.node_state = armed ? 1 : 0;
  o.tilt = LoadF32(base, kAltViewLevel);
  o.swivel = LoadF32(base, kAltAimSmoothed);
  o.yaw = LoadF32(base, kAltHeading);

  // The pivot sits the seat offset back from the player.
  const uint32_t model = o.object.model;
  const float scale = View<ModelRecord>(base, model).scale;
  // A full turn less the heading equals a turn by minus the heading: a quarter turn becomes three
  // quarters.
  slots::MatrixRotationY.Call(ctx, base, ImageFloat(base, kFullTurnRadians) - LoadF32(base, kAltHeading), m);
  slots::MatrixScale3x3.Call(ctx, base, scale, m);
  // The entry blend finds the seat as object plus turned offset, so the negated offset here leads
  // from the player back to the object. Both must use the same angle and scale.
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, v + 4 * k, -LoadF32(base, kAltSeatOffset + 4 * k));
  slots::MatrixRotateVector.Call(ctx, base, m, v);
  const auto& seat = View<Vec3>(base, v);
  const float px = seat.x + pl.position[0], pz = seat.z + pl.position[2];

  auto& own_position = View<PositionRecord>(base, own);
  // The walk starts at the player's position and so must start on the player's triangle. The
  // height lookup then uses the triangle reached at the pivot.
  own_position.triangle = pl.floor_triangle;
  slots::CollisionWalkTilesPlain.Call(ctx, base, own + 24, static_cast<float>(pl.position[0]),
                                      static_cast<float>(pl.position[2]), px, pz);
  slots::TileFloorHeight.Call(ctx, base, own_position.triangle.get(), px, pz);
  const float ground = FloatResult(ctx);
  o.floor_height = ground;
  const int32_t ticks = static_cast<int32_t>(Load32(base, tb::kFrameStep));
  // Runs once per tick, so the smoothing does not depend on the call rate. On level ground the
  // mark settles at ground / (1 - keep), and the weight used for the height scales it back: with a
  // keep of 0.75 and ground at 2 it settles at 8, and a weight of 0.25 gives 2.
  for (int32_t k = 0; k < ticks; ++k) o.floor_mark = o.floor_mark * ImageFloat(base, kGroundKeep) + ground;

  const uint32_t nodes = View<ModelRecord>(base, model).header.at(base).special_nodes;
  const uint32_t node = View<ModelNode>(base, Load32(base, nodes + 20)).data;  // node 5
  slots::FloatAt12.Call(ctx, base, node);
  // Taken straight after the call, because the float result register is used again by later calls.
  const float clearance = FloatResult(ctx);
  const float py =
      ImageFloat(base, kConst30B4) - (clearance * scale - ImageFloat(base, kGroundWeight) * o.floor_mark);

  // The matrix still carries both the turn and the scale from above, so the object is turned
  // exactly as its seat offset was.
  slots::MatrixCopy.Call(ctx, base, m, object + 24);
  const float pivot[3] = {px, py, pz};
  for (uint32_t k = 0; k < 3; ++k) {
    // The position record and the object each keep a copy of the pivot; both are written before
    // the object is placed so that they agree.
    StoreF32(base, own + 12 + 4 * k, pivot[k]);
    o.object.place[k] = pivot[k];
  }
  slots::PlaceObject.Call(ctx, base, object);
  slots::ObjectMatrixStep.Call(ctx, base, object);

  // Built round the player's position and not the pivot, the same basis that the turn test uses.
  slots::AltFootprintCorners.Call(ctx, base, corners, player + uint32_t(offsetof(PlayerRecord, position)),
                                  LoadF32(base, kAltHeading));
  slots::PositionTypeStep.Call(ctx, base, own, list);
  slots::RoomVisibilityQuery.Call(ctx, base, list);

  Carry carry{ctx, base, object, own, corners};
  const uint32_t found = Load32(base, kRoomQueryListWord);
  for (uint32_t i = 0;; ++i) {
    const uint16_t index = Load16(base, found + 2 * i);
    // The list has no count: an entry with its top bit set ends it.
    if (index & 0x8000) break;
    const uint32_t position = kPositionPool + kPositionRecordBytes * index;
    // The object's own record can be in the list and would otherwise collide with itself.
    if (position == own) continue;
    const uint8_t type = Load8(base, position);
    if (type == kContactCharacter) carry.Character(position, scratch);
    else if (type == kContactObject) carry.Object(position, scratch);
  }
}
