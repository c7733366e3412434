// The marker picture of a player in a split screen, near the corner of the
// player's part of the screen.
#include <cmath>

#include "active_objects/active_objects.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/modifier_records.h"
#include "active_objects/port_hooks.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// Draws one textured quad for the current player whenever the player count is not one.
// PlayerFrameOverlayStep leaves early when the player's pause or death word is set, modifier 23 is
// active or the screen scale is zero. Otherwise it places the quad from the player's viewport
// edges, lets a hook swap the portrait table's address, picks and binds a picture, and passes
// twelve floats to DrawImmediateShape in registers.
constexpr uint32_t kScreenScale = kUnplacedBase + 0xF3EA10;     // placeholder game float S of the screen set-up
constexpr uint32_t kQuadTexture0 = kUnplacedBase + 0xF3EA14;    // placeholder game floats: the quad's texture corners
constexpr uint32_t kQuadTextureU1 = kUnplacedBase + 0xF3EA18;
constexpr uint32_t kQuadTextureV1 = kUnplacedBase + 0xF3EA1C;
constexpr uint32_t kMarkerWidth = kUnplacedBase + 0xE5F0;     // placeholder image float: half-width per S
constexpr uint32_t kMarkerColour = kUnplacedBase + 0xE5F4;    // placeholder image float: the quad's colour channels
constexpr int32_t kHiddenModifier = 23;

// Casting a NaN or an out-of-range float to an integer is undefined in C++, so those cases are
// settled first. The upper test uses 2147483648 because a float cannot hold 2147483647. Fractions
// are cut towards zero: 279.8 gives 279.
int32_t saturate(float v) {
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlayerFrameOverlayStep) {
  const uint32_t players = slots::CountPlayers.Call(ctx, base);
  if (players == 1) return;
  const uint32_t player = Load32(base, kCurrentPlayerWord);
  const auto& record = View<PlayerRecord>(base, player);
  if (record.pause_word != 0 || record.death_state != 0) return;
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(kHiddenModifier)) != 0)
    return;

  const float s = LoadF32(base, kScreenScale);
  // Without the screen set-up's scale the portrait has no size: none is drawn.
  if (s == 0.0f) {
    NoteUnplacedZero(kScreenScale,
                     "kScreenScale, kMarkerWidth, kMarkerColour, kQuadTexture0, kQuadTextureU1, kQuadTextureV1",
                     "a split-screen view draws no portrait of its player in its corner");
    return;
  }
  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportAspectLeft);
  const int32_t width = ViewportHalfWord(ctx, base, slots::ViewportAspectWidth);
  // The centre lies 25 units plus one scale in from the right edge: left 0, width 320 and scale 16
  // give 279.
  int32_t x = saturate(static_cast<float>(left + width - 25) - s);
  const int32_t top = ViewportHalfWord(ctx, base, slots::ViewportOriginY);
  const int32_t y = saturate(static_cast<float>(top + 10) + s);
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // With three or more players, those with an even index get the quad 15 units further right, so
  // 279 becomes 294.
  if (players >= 3 && index % 2 == 0) x += 15;

  const uint32_t number = slots::PlayerCharacterByte3.Call(ctx, base, index);
  GuestFrame frame(ctx, 16);
  const uint32_t table = frame.locals();
  Store32(base, table, kPortraitTable);
  CallGuest(ctx, base, slots::PortraitTableHook, {table});
  // The address is read back from the frame word, not taken from kPortraitTable, or the hook's
  // replacement would be ignored. Entries are 16 bytes apart: number 3 reads at offset 48.
  const uint32_t picture = slots::PickAlternateOrDefault.Call(ctx, base, Load32(base, table) + 16 * number);
  slots::ApplyTextureAndShaders.Call(ctx, base, picture, 0u, 0u, 1u, 2u);

  // Both are half sizes around the centre, so the quad is 2w wide and 2s high, and its upper edge
  // lands 10 units below the viewport's top.
  const float w = LoadF32(base, kMarkerWidth) * s, h = s;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float colour = LoadF32(base, kMarkerColour), t0 = LoadF32(base, kQuadTexture0);
  const double args[12] = {colour, colour, colour, colour, fx - w, fy - h, fx + w, fy + h,
                           t0, t0, LoadF32(base, kQuadTextureU1), LoadF32(base, kQuadTextureV1)};
  // The order is fixed by position: f1 to f4 colour, f5 to f8 the corners, f9 to f12 the texture
  // corners. They are loaded last because earlier guest calls may use the same registers.
  for (unsigned k = 0; k < 12; ++k) ctx.fpr(1 + k).f64 = args[k];
  TB_CALL(DrawImmediateShape);
}
