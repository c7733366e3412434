// The menu backdrop's camera, the slanted panel, the character portraits of
// the select strip and the player card, and the lobby panel under the cursor.
#include <bit>

#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "active_objects/port_hooks.h"
#include "players/present_players.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Draws the front end's slanted panels and character portraits as immediate-mode quads, sets the
// menu camera matrix and finds the lobby panel under the cursor. Both drawing routines first bind
// a texture, then build six corner vertices on the host and pass them to batch, which writes them
// into guest memory through emit. The camera and the lobby scan submit no geometry: one fills the
// caller's matrix, the other leaves its answer in kPointerLobbyPlayer. Positions, constants and
// tables are read from guest memory on each call, so nothing is cached between frames.
constexpr uint32_t kTriangles = 4, kTwoTriangles = 2;
constexpr int32_t kFade = 40;
constexpr uint32_t kTakenGrey = 110;
// The port's enlarged copy holds records for its extra characters, at most
// one per row of the character table.
constexpr uint32_t kEnlargedPortraitRecords = kCharacterRows;

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Takes p by reference and moves it on by one QuadVertex, so successive calls lay vertices end to
// end.
void emit(uint8_t* base, uint32_t& p, const Vertex& v) {
  QuadVertex& q = View<QuadVertex>(base, p);
  q.x = v.x;
  q.y = v.y;
  q.z = v.z;
  q.colour = v.colour;
  q.u = v.u;
  q.v = v.v;
  p += sizeof(QuadVertex);
}

// Draws two triangles from six vertices. The state word is a write pointer: it is read only after
// ImmediateBatchBegin, and the advanced value must be stored back before ImmediateBatchEnd.
void batch(PPCContext& ctx, uint8_t* base, const Vertex (&v)[6]) {
  const uint32_t state = slots::ImmediateDrawStateAddress.Call(ctx, base);
  slots::ImmediateBatchBegin.Call(ctx, base, state, kTriangles, kTwoTriangles);
  uint32_t p = Load32(base, state);
  for (const Vertex& x : v) emit(base, p, x);
  Store32(base, state, p);
  slots::ImmediateBatchEnd.Call(ctx, base);
}

// Fades over the 40 pixels inside each clip edge. With clip_left 100, x = 100 gives 0, 101 gives
// 21, 139 gives 249 and 140 gives 255, so the ramp never overflows the alpha byte.
uint32_t alpha_at(int32_t x, int32_t clip_left, int32_t clip_right) {
  if (x <= clip_left || x >= clip_right) return 0;
  if (x < clip_left + kFade) return static_cast<uint32_t>((x - clip_left) * 6 + 15);
  if (x > clip_right - kFade) return static_cast<uint32_t>((clip_right - x) * 6 + 15);
  return 255;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetMenuCameraMatrices, uint32_t out) {
  const uint32_t row = kCameraRows + 12 * Load32(base, kScreen06CursorPoint);
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  const Vec3& camera = View<Vec3>(base, row);  // the row's three floats
  const float ex = LoadF32(base, kCameraOffsetX) + camera.x;
  const float ey = LoadF32(base, kCameraOffsetY) + camera.y;
  const float ez = ImageFloat(base, kMenuCameraZ) + LoadF32(base, kCameraOffsetZ);
  GuestFrame frame(ctx, 64);
  const uint32_t look = frame.locals();
  // Eye and target share x and y and differ only in z, so the view runs straight along the z axis
  // whatever the offsets are.
  const float floats[9] = {ex, ey, ez, ex, ey, k0, k0, k1, k0};
  for (unsigned i = 0; i < 9; ++i) ctx.fpr(1 + i).f64 = floats[i];
  CallGuest(ctx, base, slots::MatrixLookAt, {look});
  // out is built as translation, then scale, and only then combined with look, which lives in this
  // frame and so must be used before the function returns.
  slots::MatrixTranslation.Call(ctx, base, row, out);
  slots::MatrixScale3x3.Call(ctx, base, ImageFloat(base, kConst3264), out);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, look, out);
}

TB_GUEST_SIGNED_FUNCTION(DrawSlantedPanel, float x, float y, float w, float h, uint32_t rgba, uint32_t word) {
  // Moves the low alpha byte to the top, as the vertices want it: 0x112233FF becomes 0xFF112233.
  const uint32_t colour = std::rotr(rgba, 8);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kPanelTexture);
  slots::ApplyTextureAndShaders.Call(ctx, base, texture, word, 0u, 1u, 0u);
  const float k0 = ImageFloat(base, kConstA80);
  const float b = ImageFloat(base, kPanelSlantInset), s = ImageFloat(base, kPanelTextureScale);
  const float bottom = y + h, right = x + w, v = s * h;
  // The top edge spans the full width while the bottom is inset by b on both sides. Texture
  // coordinates are pixel distances times s, so a larger panel shows more of the texture instead
  // of stretching it.
  const Vertex v6[6] = {{x, y, k0, colour, k0, k0},
                        {x + b, bottom, k0, colour, b * s, v},
                        {right, y, k0, colour, w * s, k0},
                        {x + b, bottom, k0, colour, b * s, v},
                        {right - b, bottom, k0, colour, (w - b) * s, v},
                        {right, y, k0, colour, w * s, k0}};
  batch(ctx, base, v6);
}

TB_GUEST_SIGNED_FUNCTION(DrawCharacterPortrait, int32_t clip_left, int32_t clip_right, int32_t cx, int32_t cy,
                         uint32_t character, int32_t e, uint32_t test) {
  // Character and portrait indexes come from the set-up screens: one past
  // their tables draws nothing.
  if (character >= kCharacterRows) return;
  const uint32_t taken = CallGuestAddress(ctx, base, test, {character});
  // Only a portrait at its base size (e of 0) is greyed when taken; an enlarged one keeps full
  // brightness.
  const uint32_t grey = taken != 0 && e == 0 ? kTakenGrey : 255;
  // Growth goes sideways and upwards while the bottom edge stays put: e = 0 gives 70 by 84, e = 10
  // gives 90 by 104.
  const int32_t left = cx - e - 35, right = cx + e + 35, top = cy - (2 * e + 42), bottom = cy + 42;
  const float width = static_cast<float>(2 * e + 70);
  const int32_t xl = std::max(left, clip_left), xr = std::min(right, clip_right);
  uint32_t table = kPortraitTable;
  {
    // The hook gets the address of a stack copy of the table pointer and may replace it, so the
    // pointer is reloaded afterwards. The record limit below depends on which table came back.
    GuestFrame frame(ctx, 16);
    Store32(base, frame.locals(), table);
    CallGuest(ctx, base, slots::PortraitTableHook, {frame.locals()});
    table = Load32(base, frame.locals());
  }
  const uint32_t k = View<CharacterRow>(base, kCharacterTable + 12 * character).byte3;
  if (k >= (table == kPortraitTable ? kPortraitRecords : kEnlargedPortraitRecords)) return;
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, table + 16 * k);
  slots::ApplyTextureAndShaders.Call(ctx, base, texture, 0u, 0u, 1u, 2u);
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  // Cuts the texture by the same share as the quad: at the base width of 70, 20 pixels lost on the
  // left make ul 20/70. A portrait wholly outside the strip gets alpha 0 at both edges.
  const float ul = static_cast<float>(xl - left) / width, ur = k1 - static_cast<float>(right - xr) / width;
  const uint32_t rgb = grey << 16 | grey << 8 | grey;
  const uint32_t cl = alpha_at(xl, clip_left, clip_right) << 24 | rgb, cr = alpha_at(xr, clip_left, clip_right) << 24 | rgb;
  const float fl = static_cast<float>(xl), fr = static_cast<float>(xr);
  const float ft = static_cast<float>(top), fb = static_cast<float>(bottom);
  const Vertex v6[6] = {{fl, ft, k0, cl, ul, k0}, {fr, ft, k0, cr, ur, k0}, {fr, fb, k0, cr, ur, k1},
                        {fl, ft, k0, cl, ul, k0}, {fr, fb, k0, cr, ur, k1}, {fl, fb, k0, cl, ul, k1}};
  batch(ctx, base, v6);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPlayerScan) {
  // Cleared first, so leaving the grid or pointing at an empty panel leaves -1 behind rather than
  // the last player.
  Store32(base, kPointerLobbyPlayer, static_cast<uint32_t>(-1));
  const double x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  if (!(y < ImageFloat(base, kLobbyGridBottom)) || !(x < ImageFloat(base, kLobbyGridRight))) {
    return 0;
  }
  // Panels number 0 to 3, row times two plus column. A cursor exactly on the row split counts as
  // the lower-numbered column's second row, on the column split as the first column. The result is
  // 1 anywhere in the grid, even over a panel with no player.
  uint32_t q = !(y < ImageFloat(base, kLobbyRowSplit)) ? 2 : 0;
  if (x > ImageFloat(base, kLobbyColumnSplit)) q += 1;
  if (slots::FindNetPlayerStateForPlayer.Call(ctx, base, q) != 0) Store32(base, kPointerLobbyPlayer, q);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(FrontEndEmptyA) {}
TB_GUEST_SIGNED_FUNCTION(FrontEndEmptyB) {}
