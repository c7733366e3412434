#pragma once
// The ordered queue: messages linked through their own header fields, kept
// sorted by their signed queue key; equal keys leave first in, first out.
// The transport keeps every connection's send queue this way.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (queue {head, tail, count}, message): linked after the last message whose
// key is not greater, searching from the tail.
TB_DECLARE_GUEST_SIGNED(OrderedQueueInsert, 0x82167DA8, void(uint32_t, uint32_t))
// (queue, message): unlinked, its list field and links cleared.
TB_DECLARE_GUEST_SIGNED(OrderedQueueRemove, 0x82167E38, void(uint32_t, uint32_t))
