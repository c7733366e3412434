// Accessors of the volume options and the sound-debug words.
#include "game_menus/sound_options.h"

#include "local_players/local_players.h"

namespace {

using rex::PPCContext;

// With no primary player slot the answer is 0, the same as for a stored level of 0; otherwise the
// byte becomes 32-bit before the shift, so 255 gives 65280.
uint32_t volume_option(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t slot = tb::CallGuest(ctx, base, tb::slots::PrimaryPlayerSlot, {});
  return slot == 0 ? 0 : uint32_t(tb::Load8(base, slot + offset)) << 8;
}

}  // namespace

TB_GUEST_FUNCTION(GetPrimaryVolumeA) { ctx.r3.u64 = volume_option(ctx, base, kVolumeOptionA); }
TB_GUEST_FUNCTION(GetPrimaryVolumeB) { ctx.r3.u64 = volume_option(ctx, base, kVolumeOptionB); }
// Unlike the volumes, this word is returned whole and unscaled, and needs no player slot.
TB_GUEST_FUNCTION(SoundDebugFlagA) { ctx.r3.u64 = Load32(base, kSoundDebugWordA); }
TB_GUEST_FUNCTION(SoundDebugFlagB) { ctx.r3.u64 = Load32(base, kSoundDebugWordB); }
