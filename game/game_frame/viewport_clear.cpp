// The clear of the present players' viewports at the start of a frame.
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/startup_2d.h"
#include "core_view/view.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "render_device/render_device.h"
#include "game_frame/render_frame.h"
#include "render_models/render_models.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/view_range.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kMaxPlayers = 4;
constexpr uint32_t kRectBytes = sizeof(GuestRect);
// The screen size GetScreenSize writes.
struct ScreenSizeWords {
  be<int32_t> width, height;
};

// Screen units to pixels, each product rounded to single precision.
int32_t to_pixels(int32_t units, float scale) {
  return view_detail::TruncateToS32(static_cast<float>(static_cast<float>(units) * scale));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ClearPlayerViewports) {
  const uint32_t state = slots::GetViewRangeState.Call(ctx, base);
  const auto& range = View<ViewRangeState>(base, state);
  const uint32_t colour = (uint32_t{range.colour1[0]} << 16) | (uint32_t{range.colour1[1]} << 8) | range.colour1[2];
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));

  GuestFrame frame(ctx, kMaxPlayers * kRectBytes + 16);
  const uint32_t rects = frame.locals();
  const uint32_t size_words = rects + kMaxPlayers * kRectBytes;
  slots::GetScreenSize.Call(ctx, base, size_words, size_words + 4);
  const auto& size = View<ScreenSizeWords>(base, size_words);
  const int32_t width = size.width;
  const int32_t height = size.height;
  const float fx = static_cast<float>(static_cast<float>(width) * ImageFloat(base, kImagePixelsPerUnitX));
  const float fy = static_cast<float>(static_cast<float>(height) * ImageFloat(base, kConst2EE8));

  // The game reads the first n slots blindly; an empty slot has no viewport
  // to clear, and the list holds four rectangles at most.
  uint32_t count = 0;
  for (uint32_t slot = 0; slot < kMaxPlayers && static_cast<int32_t>(count) < players; ++slot) {
    const uint32_t player = PlayerRecordWord(base, slot);
    if (player == 0) continue;
    const auto& p = View<PlayerRecord>(base, player);
    const int32_t w = static_cast<int16_t>(p.view_width.get());
    const int32_t h = static_cast<int16_t>(p.view_height.get());
    const int32_t left = static_cast<int16_t>(p.view_left.get());
    const int32_t top = static_cast<int16_t>(p.view_top.get());
    auto& rect = View<GuestRect>(base, rects + count * kRectBytes);
    rect.left = to_pixels(left, fx);
    rect.top = to_pixels(top, fy);
    rect.right = to_pixels(left + w, fx);
    rect.bottom = to_pixels(top + h, fy);
    ++count;
  }

  ctx.f1.f64 = ImageFloat(base, kConstAD8);
  CallGuest(ctx, base, slots::D3DDevice_Clear,
            {Load32(base, kRenderDeviceWord), count, rects, kClearTarget | kClearDepth, colour, 0, 0, 0});
}
