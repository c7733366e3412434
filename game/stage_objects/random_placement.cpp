// A random offset and orientation for a dropped or launched thing, and the
// room a position stands in (its tile, else the tile it snaps to).
#include <cmath>

#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "net_transport/net_transport.h"
#include "stage_objects/random_placement.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

using namespace tb;

namespace {

float random_unit(PPCContext& ctx, uint8_t* base, float c) {
  return static_cast<float>(static_cast<float>(RandomWord32(ctx, base)) * c);
}

bool multiplayer_network_game(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RandomVectorInRange, uint32_t v, uint32_t w) {
  const float c = ImageFloat(base, kConst36CC), s = ImageFloat(base, kConst37D8), o = ImageFloat(base, 0x82003CA8);
  const float x = random_unit(ctx, base, c);
  const float y = random_unit(ctx, base, c);
  const float z = random_unit(ctx, base, c);
  auto& out = View<Vec3>(base, v);
  out.x = static_cast<float>(std::fma(static_cast<double>(x), s, -static_cast<double>(o)));
  out.y = y * s;
  out.z = static_cast<float>(std::fma(static_cast<double>(z), s, -static_cast<double>(o)));
  if (multiplayer_network_game(ctx, base)) {
    out.x = ImageFloat(base, kConstA80);
    out.z = ImageFloat(base, kConstA80);
  }
  slots::RandomVectorNetwork.Call(ctx, base, w);
}

// A network multiplayer game keeps the fixed orientation and draws nothing,
// so every machine's generator stays in step.
TB_GUEST_SIGNED_FUNCTION(RandomVectorNetwork, uint32_t out) {
  float angles[3];
  const float rest = ImageFloat(base, kConstA80);
  angles[0] = angles[1] = angles[2] = rest;
  if (!multiplayer_network_game(ctx, base)) {
    const float k1 = ImageFloat(base, kConst36CC), k2 = ImageFloat(base, 0x82004550), k3 = ImageFloat(base, 0x8200454C);
    for (float& a : angles) {
      const float r = random_unit(ctx, base, k1);
      a = static_cast<float>(std::fma(static_cast<double>(r), k2, -static_cast<double>(k3)));
    }
  }
  GuestFrame frame(ctx, 16);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, frame.locals() + 4 * i, angles[i]);
  slots::MatrixFromEulerAngles.Call(ctx, base, frame.locals(), out);
}

TB_GUEST_SIGNED_FUNCTION(FindRoomForPosition, uint32_t p, uint32_t q, uint32_t out) {
  uint32_t room = slots::FindTileByLabel.Call(ctx, base, q);
  Store32(base, out, room);
  if (room != 0) {
    const auto& point = View<Vec3>(base, p);
    if (slots::PointInTilePlaneTriangle.Call(ctx, base, room, static_cast<float>(point.x),
                                             static_cast<float>(point.z)) != 0) {
      return 1;
    }
  }
  GuestFrame frame(ctx, 16);
  const uint32_t copy = frame.locals();
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, copy + i, Load32(base, p + i));
  room = slots::SnapPointToTiles.Call(ctx, base, copy, copy + 4, copy + 8, ImageFloat(base, kConstA80));
  Store32(base, out, room);
  if (room != 0) {
    const auto& snapped = View<Vec3>(base, copy);
    // From the snapped point, in the room `out` holds, to the position
    // itself: the walk leaves in `out` the tile the position stands on.
    const auto& point = View<Vec3>(base, p);
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, out, static_cast<float>(snapped.x),
                                            static_cast<float>(snapped.z), static_cast<float>(point.x),
                                            static_cast<float>(point.z)) != 0) {
      return 2;
    }
  }
  Store32(base, out, 0);
  return 0;
}
