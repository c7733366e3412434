// The game-state words' one-line readers and the modifiers' switch word's
// setter: every layer reads them, so they stand below all of them.
#include "stage_words/game_state_words.h"

using namespace tb;

namespace {

// Reads single 32-bit words at fixed guest addresses, each reader handing its own address to
// read_word and returning the loaded word unchanged. The one setter stores to the address that
// ReadModifierSwitchWord loads, so the two must keep using the same constant.
uint32_t read_word(PPCContext& ctx, const uint8_t* base, uint32_t address) { return Load32(base, address); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ReadWordDED824) { return read_word(ctx, base, kDebugModeWordA); }
TB_GUEST_SIGNED_FUNCTION(ReadWordDEDBC4) { return read_word(ctx, base, kDebugModeWordB); }
TB_GUEST_SIGNED_FUNCTION(ReadWordDEDBC8) { return read_word(ctx, base, kDebugModeWordC); }
TB_GUEST_SIGNED_FUNCTION(ReadSoundDiagnosticWord) { return read_word(ctx, base, kSoundDiagnosticWord); }
TB_GUEST_SIGNED_FUNCTION(ReadWord0633A4) { return read_word(ctx, base, kSoundDiagnosticWordB); }
TB_GUEST_SIGNED_FUNCTION(ReadQ88ModeOpen) { return read_word(ctx, base, kQ88ModeOpen); }
TB_GUEST_SIGNED_FUNCTION(ReadModifierSwitchWord) { return read_word(ctx, base, kModifierSwitchWord); }
TB_GUEST_SIGNED_FUNCTION(ItemViewEditMode) { return read_word(ctx, base, kItemViewEditWord); }
TB_GUEST_SIGNED_FUNCTION(ReadWord3063EC) { return read_word(ctx, base, kGamePausedWord); }
TB_GUEST_SIGNED_FUNCTION(ReadViewStateWord) { return read_word(ctx, base, kViewStateWord); }
// All 32 bits are stored without a range check, replacing the previous value rather than merging
// bits into it.
TB_GUEST_SIGNED_FUNCTION(SetModifierSwitchWord, uint32_t arg1) { Store32(base, kModifierSwitchWord, arg1); }
