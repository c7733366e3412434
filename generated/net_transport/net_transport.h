#pragma once
// Peer transport.
#include "tb_pch.h"

// -> non-zero in a multiplayer game
TB_DECLARE_GUEST(NetMultiplayerFlagGet, 0x82160588)
