// The red overlay animation: 40 texture frames, each held for two steps,
// kept in the current player's record so that the model display and every
// player's death share one pair of routines.
#include "player_control/blood_overlay.h"
#include "players/player_record.h"
#include "render_device/render_device.h"
#include "render_front/texture_pick.h"
#include "render_immediate/render_immediate.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

constexpr uint32_t kPixelConstants = 0x1780, kPixelPendingWord = 0x8;
constexpr uint64_t kPixelGroup0 = 1ull << 63;
constexpr uint32_t kOverlayFilter = 1;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StepBloodOverlay, uint32_t continuing) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  if (continuing == 0) p.death_view_counter = 0;
  const int32_t n = p.death_view_counter;
  // The callers stop at the first 1, but a step past the end keeps to the
  // last frame rather than reading behind the table.
  const int32_t frame = n / 2 < static_cast<int32_t>(kBloodFrameCount) ? n / 2 : kBloodFrameCount - 1;
  p.death_view_entry = kBloodFrameTextures + 16u * static_cast<uint32_t>(frame < 0 ? 0 : frame);
  p.death_view_counter = n + 1;
  return (n + 1) / 2 >= static_cast<int32_t>(kBloodFrameCount) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(DrawBloodOverlay) {
  const uint32_t device = Load32(base, kRenderDeviceWord);
  const float colour[4] = {ImageFloat(base, kOverlayRed), ImageFloat(base, kConstA80), ImageFloat(base, kConstA80),
                           ImageFloat(base, kOverlayAlpha)};
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, device + kPixelConstants + 4 * i, colour[i]);
  Store64(base, device + kPixelPendingWord, Load64(base, device + kPixelPendingWord) | kPixelGroup0);
  const uint32_t frame = CurrentPlayerRecord(base).death_view_entry;
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, frame);
  // A pass with shader 0 or a frame without its texture (a player's copy)
  // would cover the view with whatever was bound: there is no overlay.
  const uint32_t shader = Load32(base, kOverlayPixelShaderWord);
  if (shader == 0 || texture == 0) {
    NoteUnplacedZero(kBloodFrameTextures, "kBloodFrameTextures, kOverlayPixelShaderWord",
                     "a death and the model display draw no red overlay");
    return;
  }
  slots::BindSurfaceTexture.Call(ctx, base, shader, texture, kOverlayFilter);
}
