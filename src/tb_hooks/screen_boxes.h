#pragma once
// Where a placed thing's model stands on the screen, for the state line: the
// box about the part of its vertices' bounding box that lies in the view, as
// the model pass places them (node matrix 0 and the first player's
// projection), in fractions of the view.
#include <optional>
#include <string>

#include "tb_pch.h"

namespace tb::hooks {

struct ScreenBox {
  float left = 0, top = 0, right = 0, bottom = 0;  // 0..1, top-left origin
};

// The box of a placed thing's model instance (its position record at
// `position`), or none when it has no loaded model, the view left it out
// this frame or no part of it lies in the view.
std::optional<ScreenBox> ThingScreenBox(rex::PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t instance,
                                        uint32_t projection);
// The box of a held item's model record (its hand's), under its part
// matrix 0 as the hand's drawing left it in the view; none before the hand
// has drawn it.
std::optional<ScreenBox> HeldItemScreenBox(const uint8_t* base, uint32_t record, uint32_t projection);
// "x0 y0 x1 y1" with three decimals, or "none".
std::string ScreenBoxText(const std::optional<ScreenBox>& box);

}  // namespace tb::hooks
