// The shared one-word field setter.
#include "text_engine/word_stores.h"

TB_GUEST_SIGNED_FUNCTION(StoreWordAt4, uint32_t record, uint32_t word) { tb::Store32(base, record + 4, word); }
