// The current player's return after a death (start values, a spawn pad, the
// start items again), the body's part of the stage set-up, the emptying of
// the inventory pool and the stop of the two sounds the control step keeps.
#include <cmath>

#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hands/hands.h"
#include "game_menus/game_menus.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "player_control/player_record.h"
#include "player_control/player_view.h"
#include "player_control/record_words.h"
#include "player_support/player_support.h"
#include "image_constants.h"

using namespace tb;

namespace tb {
namespace {

using namespace tb::life;

constexpr uint32_t kPlayerSoundHandles[] = {0x82F1F8E4, 0x82F1F8E8};

void respawn_entry(PPCContext& ctx, uint8_t* base, uint32_t e, int32_t type) {
  if (type != kSetupItem && type != kSetupAmmo) return;
  if (static_cast<int32_t>(Load32(base, e + 12)) != SetupSelector(ctx, base)) return;
  if (type == kSetupItem)
    GiveListItem(ctx, base, Load32(base, e + 4), Load32(base, e + 8), [] {});
  else
    CallGuest(ctx, base, slots::GivePlayerAmmo, {Load32(base, e + 4), Load32(base, e + 8)});
}

void place_on_spawn_point(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const RecordWords p{base, player};
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 16);
  const uint32_t position = frame.locals();
  const SpawnPoint spawn = ChooseSpawnPoint(ctx, base, position);
  const float x = LoadF32(base, position), y = LoadF32(base, position + 4), z = LoadF32(base, position + 8);

  const float w = static_cast<float>(RandomWord(ctx, base));
  const float h = (w * ImageFloat(base, kConst36CC)) * ImageFloat(base, kFullTurnRadians);
  p.f(596, h * ImageFloat(base, kRadiansToDegrees));
  p.f(376, spawn.floor);
  p.f(368, ImageFloat(base, kFloorLevelScale) * spawn.floor);

  p.u(1456, spawn.room);
  p.u(1536, spawn.room);
  for (uint32_t at : {1460u, 1500u, 1484u}) {
    p.f(at, x);
    p.f(at + 4, y);
    p.f(at + 8, z);
  }
  p.f(1512, one);
  p.f(1516, zero);
  p.f(1520, zero);
  p.f(1524, zero);
  p.f(1528, one);
  p.f(1532, zero);
  p.f(1496, ImageFloat(base, kConstC28));
  p.f(1472, -static_cast<float>(std::sin(h)));
  p.f(1476, zero);
  p.f(1480, static_cast<float>(std::cos(h)));

  p.f(1328, x);
  p.f(1332, y);
  p.f(1336, z);
  if (const uint32_t body = p.u(428); body != 0) {
    StoreF32(base, body + 12, x);
    StoreF32(base, body + 16, y);
    StoreF32(base, body + 20, z);
    Store32(base, body + 24, spawn.room);
  }
  ScaleViewPoint(base, player);
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(PlayerRespawn) {
  const uint32_t list = Load32(base, kPlayerSetupListWord);
  CallGuest(ctx, base, slots::PlayerSpawnSetup, {});
  CallGuest(ctx, base, slots::PlayerBodyStageSetup, {});

  const uint32_t player = CurrentPlayerAddress(base);
  const RecordWords p{base, player};
  p.s(480, 0);
  p.s(1360, 0);
  p.s(1356, 0);
  p.s(1352, 1);
  p.s(8248, 7);
  p.s(8276, 7);
  p.u(4380, 0);
  p.u(4572, 2);
  p.s(4736, 0);
  Store32(base, kGlobalPlayerFlags, 0);

  // In a running network game with a network mode the network code places
  // the player.
  const bool network_places = CallGuest(ctx, base, slots::IsNetworkGame, {}) != 0 && CallGuest(ctx, base, slots::NetModeGet, {}) != 0;
  if (!network_places) place_on_spawn_point(ctx, base, player);

  CallGuest(ctx, base, slots::ClearPlayerInventory, {});
  for (uint32_t t = 0; t < kAmmoTypes; ++t) p.s(4580 + 4 * t, 0);
  WalkPlayerSetupList(ctx, base, list, [&](uint32_t e, int32_t type) { respawn_entry(ctx, base, e, type); });

  const float zero = ImageFloat(base, kConstA80);
  p.f(380, zero);
  p.f(384, ImageFloat(base, kStandLevel));
  p.f(388, zero);
  const uint32_t body = p.u(428);
  const uint32_t character = body == 0 ? 0 : Load32(base, body + 8);
  if (character != 0) {
    p.f(684, zero);
    p.f(688, ImageFloat(base, kConst30B0));
    p.f(692, static_cast<float>(Load8(base, character + 12)) * ImageFloat(base, kImageByteToUnit));
    p.f(696, ImageFloat(base, kConstAD8));
  }
}

TB_GUEST_FUNCTION(ClearPlayerInventory) {
  const RecordWords p{base, CurrentPlayerAddress(base)};
  // The count is read again for every entry, as the game does.
  for (int32_t i = 0; i < p.s(4752); ++i) Store32(base, p.u(4748) + 20 * static_cast<uint32_t>(i), 0xFFFFFFFFu);
  p.u(4744, 0);
  p.u(4764, 0);
  p.u(4760, 0);
}

TB_GUEST_FUNCTION(PlayerSoundsStop) {
  for (uint32_t word : kPlayerSoundHandles) {
    const uint32_t slot = Load32(base, word);
    if (slot != 0 && CallGuest(ctx, base, slots::GetSoundState, {slot}) != 0)
      CallGuest(ctx, base, slots::StopSound, {slot});
  }
}

TB_GUEST_FUNCTION(PlayerBodyStageSetup) {
  const uint32_t player = CurrentPlayerAddress(base);
  const RecordWords p{base, player};
  const float s = LoadF32(base, Load32(base, kMissionStats) + 100);
  p.f(8252, std::fma(s, ImageFloat(base, kConst3AF8), -ImageFloat(base, kConstB88)));
  p.s(8312, 0);
  p.u(8308, Load32(base, kFrameStamp));
  p.s(8320, 0);
  CallGuest(ctx, base, slots::GiveInventoryItem, {1});
  if (static_cast<int32_t>(CallGuest(ctx, base, slots::CountPlayers, {})) < 2) return;
  CallGuest(ctx, base, slots::HandStartAction, {1, Load32(base, kStartItemHand1)});
  CallGuest(ctx, base, slots::HandStartAction, {0, Load32(base, kStartItemHand0)});
  if (p.u(476) != 0) CallGuest(ctx, base, slots::PlayerBodyModelStep, {});
}
