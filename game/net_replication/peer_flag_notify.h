#pragma once
// The routines built in peer_flag_notify.cpp, declared beside their bodies.
#include "tb_pch.h"

// (peer, byte): flag C stored and the peer's item callbacks told.
TB_DECLARE_GUEST(PeerFlagSetAndNotify, 0x82152720)
