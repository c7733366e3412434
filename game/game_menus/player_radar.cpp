// The radar of a player's view in a game of several players: a picture near
// the view's top right corner, the player's own marker at its centre and one
// marker per other player by bearing and distance.
#include <cmath>

#include "world_records/world_records.h"
#include "player_control/menu_text_draws.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "game_menus/player_table.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"
#include "player_control/player_control.h"

using namespace tb;

namespace {

constexpr uint32_t kRadarTexture = 0x83066D88;  // default, alternate
// These are addresses of floats in the image, read through radar_const at each draw.
constexpr uint32_t kRadarWidth = 0x82003E98, kRadarHeight = 0x82003ECC;
constexpr uint32_t kRadarDistanceScale = 0x82003EC8;
constexpr uint32_t kNoRadarModifier = 23;
constexpr uint32_t kRadarBackingColour = 0x40;
constexpr uint32_t kRadarTeamByte = 105;

// own colours the player's marker at the centre, inside a player within the radar's reach, and
// edge one held at its rim.
struct RadarColours {
  uint32_t own, inside, edge;
};
constexpr RadarColours kRadarTeamA{0xFF7777FF, 0xFF0000A0, 0xFF000060};
constexpr RadarColours kRadarTeamB{0x8888FFFF, 0x2828FFFF, 0x2828FFB0};
constexpr RadarColours kRadarNoTeams{0xFFFFFFA0, 0xFFFF00A0, 0xFFFF0060};

float radar_const(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

// Game types 2, 3, 5 and 6 colour each player by the team byte of his statistics.
const RadarColours& radar_colours(const uint8_t* base, uint32_t type, uint32_t player) {
  // In other game types all players share one set of colours and the statistics record is not
  // read.
  if (type != 2 && type != 3 && type != 5 && type != 6) return kRadarNoTeams;
  return Load8(base, PlayerStatsRecordAt(player) + kRadarTeamByte) == 0 ? kRadarTeamA : kRadarTeamB;
}

// half is measured each way from the centre, so half = 2 gives a square 4 units wide.
void radar_bar(PPCContext& ctx, uint8_t* base, int32_t cx, int32_t cy, int32_t half, uint32_t colour) {
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(cx - half), static_cast<int32_t>(cy - half),
                               static_cast<int32_t>(cx + half), static_cast<int32_t>(cy + half), colour);
}

void radar_box(PPCContext& ctx, uint8_t* base, float x, float y, float half, uint32_t colour) {
  slots::DrawBox.Call(ctx, base, colour, x - half, y - half, x + half, y + half, 0u, 0u);
}

// The angle goes in and the result comes back through f1, so each call overwrites whatever f1
// held. The result is narrowed to float before it is used.
float radar_trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float t) {
  ctx.f1.f64 = t;
  CallGuest(ctx, base, slot, {});
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

TB_GUEST_FUNCTION(DrawPlayerOverlayIcons) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  const uint32_t me = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const int32_t count = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  const PlayerRecord& own = CurrentPlayerRecord(base);
  // Nothing is drawn for a lone player, nor while this player's pause word or death state is set.
  if (count == 1 || own.pause_word != 0 || own.death_state != 0) return;
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kNoRadarModifier) != 0) return;

  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportAspectLeft);
  // The centre lies 46 units in from the right edge of the aspect area: left 0 and width 640 give
  // 594.
  int32_t cx = left - 16 + ViewportHalfWord(ctx, base, slots::ViewportAspectWidth) - 30;
  const int32_t cy = ViewportHalfWord(ctx, base, slots::ViewportOriginY) + 36;
  // With three or more players, those of even index have the radar 15 units further right, 609 in
  // the same example.
  if (count >= 3 && (me & 1) == 0) cx += 15;
  const auto fx = static_cast<float>(cx), fy = static_cast<float>(cy);

  {
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kRadarTexture);
    const float low = radar_const(base, kConstA80), high = radar_const(base, kConstAD8);
    slots::DrawIconQuad.Call(ctx, base, texture, fx, fy, radar_const(base, kRadarWidth),
                             radar_const(base, kRadarHeight), low, low, high, high, 0u, 0u, 1u, 2u, 0u);
  }

  const RadarColours& mine = radar_colours(base, type, me);
  // The backing is drawn first and one unit larger each way, so it remains as a rim around the
  // marker.
  radar_bar(ctx, base, cx, cy, 2, kRadarBackingColour);
  radar_bar(ctx, base, cx, cy, 1, mine.own);

  // A player without a record or a body has no place to show.
  const uint32_t own_body = own.body_object.get();
  // This test follows the picture and the centre marker, so both still appear without a body. Past
  // it, own_at can be read.
  if (own_body == 0) return;
  const auto& own_at = View<PositionRecord>(base, own_body);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t index = static_cast<uint32_t>(i);
    const uint32_t record = PlayerRecordAddress(base, index);
    if (index == me || record == 0) continue;
    const PlayerRecord& other = View<PlayerRecord>(base, record);
    // The body must be tested before its position is read below.
    if (other.death_state != 0 || other.body_object.get() == 0) continue;
    const auto& at = View<PositionRecord>(base, other.body_object.get());
    // Only x and z are used, so a difference in height changes neither bearing nor distance.
    const float dx = at.x.get() - own_at.x.get(), dz = at.z.get() - own_at.z.get();
    // The angle is left in f1 and must be read before another guest call replaces it.
    slots::AngleOfVector2.Call(ctx, base, dx, dz);
    // The bearing is turned into degrees so that the player's own yaw can be added, which makes
    // the marker turn with him. It goes back to radians for the sine and cosine. The fused
    // multiply-add rounds once, so splitting it can change the last bit.
    const float angle = std::fmaf(static_cast<float>(ctx.f1.f64), radar_const(base, kRadiansToDegrees), own.yaw.get()) +
                        radar_const(base, kConst3788);
    const float t = angle * radar_const(base, kDegreesToRadians);
    // The distance is taken on the ground plane: differences of 3 and 4 give 5 before scaling.
    float r = std::sqrt(std::fmaf(dx, dx, dz * dz)) * radar_const(base, kRadarDistanceScale);
    const RadarColours& theirs = radar_colours(base, type, index);
    uint32_t colour = theirs.inside;
    // Written as a negated less-than, the test also sends a distance equal to the limit, or one
    // that is not a number, to the rim.
    if (!(r < radar_const(base, kConst378C))) {
      r = radar_const(base, kConst378C);
      colour = theirs.edge;
    }
    // Sine moves x and cosine moves y, so t = 0 puts the marker at (fx, fy + r).
    const float x = std::fmaf(radar_trig(ctx, base, slots::CrtSin, t), r, fx);
    const float y = std::fmaf(radar_trig(ctx, base, slots::CrtCos, t), r, fy);
    // The backing box goes first so that the coloured one is drawn over it.
    radar_box(ctx, base, x, y, radar_const(base, kImageTwo), kRadarBackingColour);
    radar_box(ctx, base, x, y, radar_const(base, kConstAD8), colour);
  }
}
