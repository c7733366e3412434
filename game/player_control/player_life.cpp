// Helpers of the player's stage set-up and respawn (host code, no guest
// routines of their own).
#include "players/present_players.h"
#include "active_objects/pending_entries.h"
#include "player_control/player_life.h"

#include <algorithm>
#include <string>

#include "core_random/core_random.h"
#include "player_control/player_control.h"
#include "player_control/inventory.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/spawn_points.h"
#include "player_control/view_steps.h"
#include "rex/logging.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"

namespace tb::life {

// The text is copied byte by byte from guest memory up to its zero byte and stops at 128
// characters, so an unterminated text cannot run on. It is logged as it stands, with the entry and
// type beside it, and is not used as a format.
void ReportUnknownSetupEntry(const uint8_t* base, uint32_t entry, int32_t type) {
  std::string text;
  for (uint32_t a = kSetupListFormat; text.size() < 128; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    text += c;
  }
  rex::GetLogger("player")->warn("Player set-up list entry {:#x} of type {}: {}", entry, type, text);
}

void ReportUnclosedSetupList(uint32_t list) {
  rex::GetLogger("player")->error(
      "Player set-up list at {:#x} has no end entry within {} bytes; the stage's start items, spawn pads and "
      "intro views are left out",
      list, kSetupListMaxBytes);
}

int32_t SetupSelector(PPCContext& ctx, uint8_t* base) { return static_cast<int32_t>(slots::TimedSpriteWordPick.Call(ctx, base)); }

// The two draws are separate statements because their order decides the result, and C++ does not
// fix the order of calls within one expression. Draws of 7 and then 5 give (5 << 1) + 1 = 11.
uint32_t RandomWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t low = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t high = slots::RandomInt.Call(ctx, base);
  return (high << 1) + low;
}

void GiveSingleItem(PPCContext& ctx, uint8_t* base, uint32_t code) {
  slots::GiveInventoryItem.Call(ctx, base, code);
}

void GivePair(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t second) {
  slots::GiveInventoryPair.Call(ctx, base, first, second);
}

SpawnPoint ChooseSpawnPoint(PPCContext& ctx, uint8_t* base, uint32_t position) {
  const uint32_t player = CurrentPlayerAddress(base);
  const float zero = ImageFloat(base, kConstA80);
  // The count comes from guest memory, so it is held to the capacity of the pad table before it
  // bounds an index.
  const int32_t count = std::min(static_cast<int32_t>(Load32(base, kSpawnPadCount)),
                                 static_cast<int32_t>(kSpawnPadCapacity));
  SpawnPoint s;
  float x = zero, z = zero;
  if (count <= 0) {
    // No pad set up for this stage: the origin's room, never a pad word
    // left over from another stage.
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, position + 4 * i, zero);
    // The snap call gets the addresses of the three coordinates, so they must hold the origin
    // before it runs.
    s.room = slots::SnapPointToTiles.Call(ctx, base, position, position + 4, position + 8, ImageFloat(base, kConstC28));
  } else {
    int32_t k = 0;
    if (static_cast<int32_t>(slots::CountPlayers.Call(ctx,
                                                      base)) >= 2) k = static_cast<int32_t>(slots::PlayerSpawnPointPick.Call(ctx, base));
    // A pick outside the table falls back to pad 0: with 4 pads, a pick of 4 or -1 becomes 0.
    if (k < 0 || k >= count) k = 0;
    s.pad = Load32(base, kSpawnPads + 4 * static_cast<uint32_t>(k));
    const auto& pad = View<StagePad>(base, s.pad);
    x = pad.position[0];
    z = pad.position[2];
    s.room = pad.floor;
  }
  // Both branches meet here with a room, x and z. The height comes from this probe and not from
  // the pad's own y, so the room must be settled first.
  s.floor = static_cast<float>(slots::AltControlProbe.Call(ctx, base, s.room, x, z));
  auto& pl = View<PlayerRecord>(base, player);
  auto& place = View<Vec3>(base, position);
  place.x = x;
  place.y = s.floor + pl.head_height_2;
  place.z = z;
  pl.height = s.floor;
  return s;
}

void ScaleViewPoint(uint8_t* base, uint32_t player) {
  auto& pl = View<PlayerRecord>(base, player);
  const float scale = ImageFloat(base, kConst3CFC);
  // The eye point is only read, so it must already be up to date when this is called.
  for (uint32_t i = 0; i < 3; ++i) pl.placed_eye[i] = pl.view_eye[i] * scale;
}

}  // namespace tb::life
