// The game-state words' one-line readers and the modifiers' switch word's
// setter: every layer reads them, so they stand below all of them.
#include "stage_words/game_state_words.h"

using namespace tb;

namespace {

void read_word(PPCContext& ctx, const uint8_t* base, uint32_t address) { ctx.r3.u64 = Load32(base, address); }

}  // namespace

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
TB_GUEST_SIGNED_FUNCTION(SetModifierSwitchWord, uint32_t arg1) { Store32(base, kModifierSwitchWord, arg1); }
