#pragma once
// The network's routine that the stage set-up calls (built by the lobby
// control).
#include "tb_pch.h"

// (value): the set-up byte of the network layer.
TB_DECLARE_GUEST(NetSetupByteStore, 0x8217EE78)
