// The step clock, the game-state words the menus, modifiers and results own
// with their one-line readers and setters, and the small numeric routines
// beside them.
#include <cmath>

#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "net_transport/net_transport.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "characters/characters.h"
#include "stage_objects/stage_objects.h"
#include "game_audio/game_audio.h"
#include "game_pads/pads.h"
#include "player_control/player_control.h"

using namespace tb;

namespace {

void read_word(PPCContext& ctx, const uint8_t* base, uint32_t address) { ctx.r3.u64 = Load32(base, address); }

float random_unit(PPCContext& ctx, uint8_t* base, float c) {
  return static_cast<float>(static_cast<float>(RandomWord32(ctx, base)) * c);
}

bool multiplayer_network_game(PPCContext& ctx, uint8_t* base) {
  return CallGuest(ctx, base, slots::IsNetworkGame, {}) != 0 && CallGuest(ctx, base, slots::NetMultiplayerFlagGet, {}) != 0;
}

}  // namespace

TB_GUEST_FUNCTION(FrameClockReset) {
  const uint32_t now = CallGuest(ctx, base, slots::NetTimeSinceBase, {});
  Store32(base, kFrameStampLast, now);
  Store32(base, kFrameStampPrev, now);
}

TB_GUEST_FUNCTION(StepTicksSet) {
  const int32_t n = ctx.r3.s32;
  Store32(base, kFrameStampPrev, Load32(base, kFrameStampLast));
  Store32(base, kFrameStampLast, CallGuest(ctx, base, slots::NetTimeSinceBase, {}));
  const uint32_t total = Load32(base, kTickTotal);
  Store32(base, kTickTotalPrev, total);
  Store32(base, kTickTotal, total + static_cast<uint32_t>(n));
  Store32(base, kFrameTicks, static_cast<uint32_t>(n));
  StoreF32(base, kFrameTicksFloatA, static_cast<float>(n));
  StoreF32(base, frame::kFloatClockStep, static_cast<float>(n));
}

TB_GUEST_FUNCTION(FrameClockTick) {
  Store32(base, kFrameTickFlag, 1);
  TB_CALL(StepTicksSet);
}

TB_GUEST_FUNCTION(MatrixMultiplyRepeat) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const int32_t k = ctx.r5.s32;
  for (int32_t i = 0; i < k; ++i) CallGuest(ctx, base, slots::MatrixMultiplyInPlace, {b, a});
}

TB_GUEST_FUNCTION(RandomVectorInRange) {
  const uint32_t v = ctx.r3.u32, w = ctx.r4.u32;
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
  CallGuest(ctx, base, slots::RandomVectorNetwork, {w});
}

// A network multiplayer game keeps the fixed orientation and draws nothing,
// so every machine's generator stays in step.
TB_GUEST_FUNCTION(RandomVectorNetwork) {
  const uint32_t out = ctx.r3.u32;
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
  CallGuest(ctx, base, slots::MatrixFromEulerAngles, {frame.locals(), out});
}

TB_GUEST_FUNCTION(StepUnderConstantPull) {
  const uint32_t p_at = ctx.r3.u32, v_at = ctx.r4.u32;
  const double t = static_cast<float>(ctx.f1.f64);
  const float p = LoadF32(base, p_at), v = LoadF32(base, v_at);
  const float g = ImageFloat(base, 0x82003744), h = ImageFloat(base, kImageHalf);
  const float v2 = static_cast<float>(std::fma(-t, g, static_cast<double>(v)));
  float s = v + v2;
  s = static_cast<float>(s * t);
  const float p2 = static_cast<float>(std::fma(static_cast<double>(s), h, static_cast<double>(p)));
  StoreF32(base, p_at, p2);
  StoreF32(base, v_at, v2);
}

TB_GUEST_FUNCTION(FindRoomForPosition) {
  const uint32_t p = ctx.r3.u32, q = ctx.r4.u32, out = ctx.r5.u32;
  uint32_t room = CallGuest(ctx, base, slots::FindTileByLabel, {q});
  Store32(base, out, room);
  if (room != 0) {
    const auto& point = View<Vec3>(base, p);
    ctx.f1.f64 = point.x;
    ctx.f2.f64 = point.z;
    if (CallGuest(ctx, base, slots::PointInTilePlaneTriangle, {room}) != 0) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  GuestFrame frame(ctx, 16);
  const uint32_t copy = frame.locals();
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, copy + i, Load32(base, p + i));
  ctx.f1.f64 = ImageFloat(base, kConstA80);
  room = CallGuest(ctx, base, slots::SnapPointToTiles, {copy, copy + 4, copy + 8});
  Store32(base, out, room);
  if (room != 0) {
    const auto& snapped = View<Vec3>(base, copy);
    ctx.f1.f64 = snapped.x;
    ctx.f2.f64 = snapped.z;
    if (CallGuest(ctx, base, slots::CollisionWalkTilesPlain, {room}) != 0) {
      ctx.r3.u64 = 2;
      return;
    }
  }
  Store32(base, out, 0);
  ctx.r3.u64 = 0;
}

// w1 is compared whatever the count; a tie costs two draws, the second's low
// bit deciding.
TB_GUEST_FUNCTION(PickHighestOfFour) {
  const int32_t n = ctx.r3.s32;
  const int32_t w[4] = {ctx.r4.s32, ctx.r5.s32, ctx.r6.s32, ctx.r7.s32};
  uint32_t best = 0;
  int32_t top = w[0];
  for (uint32_t i = 1; i < 4; ++i) {
    if (i >= 2 && n <= static_cast<int32_t>(i)) break;
    if (w[i] > top) {
      best = i;
      top = w[i];
    } else if (w[i] == top) {
      CallGuest(ctx, base, slots::RandomInt, {});
      if (CallGuest(ctx, base, slots::RandomInt, {}) & 1) best = i;
    }
  }
  ctx.r3.u64 = best;
}

TB_GUEST_FUNCTION(ReadWordDED824) { read_word(ctx, base, kDebugModeWordA); }
TB_GUEST_FUNCTION(ReadWordDEDBC4) { read_word(ctx, base, kDebugModeWordB); }
TB_GUEST_FUNCTION(ReadWordDEDBC8) { read_word(ctx, base, kDebugModeWordC); }
TB_GUEST_FUNCTION(ReadSoundDiagnosticWord) { read_word(ctx, base, kSoundDiagnosticWord); }
TB_GUEST_FUNCTION(ReadWord0633A4) { read_word(ctx, base, kSoundDiagnosticWordB); }
TB_GUEST_FUNCTION(ReadQ88ModeOpen) { read_word(ctx, base, kQ88ModeOpen); }
TB_GUEST_FUNCTION(ReadModifierSwitchWord) { read_word(ctx, base, kModifierSwitchWord); }
TB_GUEST_FUNCTION(ItemViewEditMode) { read_word(ctx, base, kItemViewEditWord); }
TB_GUEST_FUNCTION(ReadWord3063EC) { read_word(ctx, base, kGamePausedWord); }
TB_GUEST_FUNCTION(ReadViewStateWord) { read_word(ctx, base, kViewStateWord); }
TB_GUEST_FUNCTION(SetModifierSwitchWord) { Store32(base, kModifierSwitchWord, ctx.r3.u32); }
TB_GUEST_FUNCTION(SetInputHoldWord) { Store32(base, kGameStateChangeA, 1); }

TB_GUEST_FUNCTION(DebugModeWordsOff) {
  CallGuest(ctx, base, slots::RecordViewPositionMark, {ctx.r3.u32});
  Store32(base, kDebugModeWordB, 0);
  Store32(base, kDebugModeWordA, 0);
}

TB_GUEST_FUNCTION(DebugModeWordsOn) {
  Store32(base, kDebugModeWordB, 2);
  Store32(base, kDebugModeWordA, 2);
}

TB_GUEST_FUNCTION(ClearGameWords0633EC) {
  Store32(base, kGamePausedWord, 0);
  Store32(base, kGameStateChangeA, 0);
  Store32(base, life::kGameStateChangeB, 0);
  Store32(base, kNetEndWaitStart, 0);
}

TB_GUEST_FUNCTION(ResultsCountdownRunning) {
  ctx.r3.u64 = static_cast<int32_t>(Load32(base, life::kGameStateChangeB)) > 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(PlayerMenuShowing) {
  if (Load32(base, life::kGameStateChangeB) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto& player = CurrentPlayerRecord(base);
  ctx.r3.u64 = player.pause_word | (player.health_display_ticks > 0 ? 1u : 0u);
}

TB_GUEST_FUNCTION(CheckPlayerWord8260) {
  if (CallGuest(ctx, base, slots::CountPlayers, {}) == 1) {
    ctx.r3.u64 = 1;
    return;
  }
  if (Load32(base, kGameStateChangeA) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = CurrentPlayerRecord(base).pause_word == 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(IteratorBaseDelete) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  Store32(base, record, kIteratorBaseTable);
  if (flags & 1) CallGuest(ctx, base, slots::GameFree, {record});
  ctx.r3.u64 = record;
}

TB_GUEST_FUNCTION(GameTypeCheckB) {
  const uint32_t type = CallGuest(ctx, base, slots::GetGameTypeIndex, {});
  ctx.r3.u64 = type > 6 ? type : (type == 1 ? 0 : 1);
}
