// The menus' two text formatters over the C library's bounded print: the
// text one prints the menus' 16-bit texts in units, the short one bytes.
// Each spills its register arguments beside the caller's stack arguments so
// they form one argument list.
#include "consolelib/crt.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"

using namespace tb;

namespace {

constexpr uint32_t kShortTextSize = 4;

// The slots of positions first..8 filled from their registers; answers the
// list's address.
uint32_t spill_from(PPCContext& ctx, uint8_t* base, unsigned first) {
  for (unsigned position = first; position <= kRegisterArgumentPositions; ++position)
    Store64(base, StackArgumentSlot(ctx.r1.u32, position), ctx.gpr(2 + position).u64);
  return StackArgumentSlot(ctx.r1.u32, first);
}

}  // namespace

TB_GUEST_FUNCTION(FormatText) {
  const uint32_t list = spill_from(ctx, base, 4);
  const uint32_t dst = ctx.r3.u32, size = ctx.r4.u32, format = ctx.r5.u32;
  GuestFrame frame(ctx, 16);
  ctx.r3.s64 = static_cast<int32_t>(CallGuest(ctx, base, slots::CrtWideVsnprintfLocale, {dst, size, format, 0, list}));
}

TB_GUEST_FUNCTION(FormatShortText) {
  const uint32_t list = spill_from(ctx, base, 3);
  const uint32_t dst = ctx.r3.u32, format = ctx.r4.u32;
  GuestFrame frame(ctx, 16);
  ctx.r3.s64 = static_cast<int32_t>(CallGuest(ctx, base, slots::CrtVsnprintf, {dst, kShortTextSize, format, list}));
}
