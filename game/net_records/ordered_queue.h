#pragma once
// The ordered queue: messages linked through their own header fields, kept
// sorted by their signed queue key; equal keys leave first in, first out.
// The transport keeps every connection's send queue this way.
#include "tb_pch.h"

// (queue {head, tail, count}, message): linked after the last message whose
// key is not greater, searching from the tail.
TB_DECLARE_GUEST(OrderedQueueInsert, 0x82167DA8)
// (queue, message): unlinked, its list field and links cleared.
TB_DECLARE_GUEST(OrderedQueueRemove, 0x82167E38)
