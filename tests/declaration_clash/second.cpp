// The other half: the same name at another address.
#include "tb_pch.h"

TB_DECLARE_GUEST(ProbeClash, 0x82100004)

uint32_t ProbeClashAddress() { return tb::slots::ProbeClash.guest_address(); }
