// The current player put at a position that came over the network (or its
// start position): body, model, room and view angles.
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/view_steps.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "matchmaking/network_placement.h"

using namespace tb;

namespace {

// Lets the model call take the guest address of the body's own coordinates, so those must be
// stored before that call.
constexpr uint32_t kBodyPosition = offsetof(PositionRecord, x);

// Moves the current player's body, model and player record to one position. With full set it also
// restarts the ground height, the placement state and the placed eye; the approach of remote
// players leaves these out to keep them continuous.
void place(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t arg4, uint32_t arg5, double float1, double float2, bool full) {
  const uint32_t key = arg4, id = arg5;
  const float yaw = static_cast<float>(float1), pitch = static_cast<float>(float2);
  const Vec3& at = View<Vec3>(base, position);
  const float x = at.x, y = at.y, z = at.z;
  const uint32_t room = slots::FindTileById.Call(ctx, base, key, id);
  // The model turns the opposite way to the yaw: with a full turn of 360, a yaw of 90 gives 270
  // degrees, about 4.71 radians.
  const float angle = ImageFloat(base, kDegreesToRadians) * (ImageFloat(base, kFullTurnDegrees) - yaw);
  const uint32_t record = CurrentPlayerAddress(base);
  auto& player = View<PlayerRecord>(base, record);
  const uint32_t body = player.body_object.get();
  // Leaves before anything has been changed, so a player without a body keeps its old record.
  if (body == 0) return;
  GuestFrame frame(ctx, 16);
  const uint32_t triple = frame.locals();
  Vec3& locals = View<Vec3>(base, triple);
  locals.x = x;
  locals.y = y;
  locals.z = z;
  // The body is switched off while its coordinates, room and model change, and on again at the
  // end. A new early return in between would leave it off.
  slots::SetPositionEnabled.Call(ctx, base, body, 0u);
  // Has to run before player.position is overwritten further down, or the previous position would
  // equal the new one.
  for (int i = 0; i < 3; ++i) player.previous_position[i] = player.position[i].get();
  PositionRecord& placed = View<PositionRecord>(base, body);
  placed.x = x;
  placed.y = y;
  placed.z = z;
  // When no room is found the body keeps its old triangle and the heights stay, while
  // floor_triangle below is set to 0.
  if (room != 0) {
    placed.triangle = room;
    if (full) {
      // The ground height is asked for at the new x and z, and both height fields take it at once
      // so that they agree.
      const float height = static_cast<float>(slots::AltControlProbe.Call(ctx, base, room, x, z));
      player.height = height;
      player.ground_height = height;
      player.rise_smoothing = height * ImageFloat(base, 0x82003C38);
      slots::InitPlayerPlacement.Call(ctx, base, record + kPlayerPlacement, triple, room);
    }
  }
  const uint32_t owner = placed.owner;
  auto& character = View<CharacterRecord>(base, owner);
  character.flags20 |= 1u;
  slots::ModelSetRootAngle.Call(ctx, base, character.model.get(), angle);
  slots::ModelSetRootPosition.Call(ctx, base, character.model.get(), body + kBodyPosition);
  slots::PositionRefreshAfterMove.Call(ctx, base, owner);
  player.position[0] = x;
  player.floor_triangle = room;
  player.position[1] = y;
  player.position[2] = z;
  player.yaw = yaw;
  player.pitch = pitch;
  if (full) {
    const float k4 = ImageFloat(base, 0x82003CFC);
    for (int i = 0; i < 3; ++i) player.placed_eye[i] = player.view_eye[i] * k4;
  }
  slots::SetPositionEnabled.Call(ctx, base, body, 1u);
}

}  // namespace

// The two unnamed arguments are unused; they keep the room key and id in the registers the callers
// fill.
TB_GUEST_SIGNED_FUNCTION(PlaceNetworkPlayerAtPosition, uint32_t position, uint32_t, uint32_t, uint32_t room_key,
                         uint32_t room_id, double yaw, double pitch) {
  place(ctx, base, position, room_key, room_id, yaw, pitch, false);
}
TB_GUEST_SIGNED_FUNCTION(NetworkPlayerRoutine, uint32_t position, uint32_t, uint32_t, uint32_t room_key, uint32_t room_id,
                         double yaw, double pitch) {
  place(ctx, base, position, room_key, room_id, yaw, pitch, true);
}
