#pragma once
// The network's routine that an effect line calls (built by the replication
// layer), with the character's tracer record it names.
#include "tb_pch.h"

namespace tb {

// A character's tracer record of a hand.
inline constexpr uint32_t kCharacterTracers = 384, kTracerRecordBytes = 44;

}  // namespace tb

// (object, to, from, first hand, effect kind): one message to each peer
// taking part in replication.
TB_DECLARE_GUEST(ItemEffectEventSend, 0x8216F978)
