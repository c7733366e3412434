// The shared one-word field setter.
#include "text_engine/word_stores.h"

TB_GUEST_FUNCTION(StoreWordAt4) { tb::Store32(base, ctx.r3.u32 + 4, ctx.r4.u32); }
