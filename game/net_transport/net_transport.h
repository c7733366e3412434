#pragma once
// Peer transport.
#include "tb_pch.h"
#include "net_transport/net_clock.h"

// -> non-zero in a multiplayer game
TB_DECLARE_GUEST(NetMultiplayerFlagGet, 0x82160588)
// -> the network object table
TB_DECLARE_GUEST(NetObjectTableAddr, 0x8215CB90)

TB_DECLARE_GUEST(NetModeGet, 0x8215FC88)

// (point, tile sub-id, tile id, type, ground flag, inherited flag, rooms,
// destroyed object's id): one explosion message to every peer.
TB_DECLARE_GUEST(ExplosionEventSend, 0x8215E370)

// (table, request 0 close 1 open, door position id, swing bit, lead flag):
// a door toggle handed to the network layer.
TB_DECLARE_GUEST(ObjectStateSend, 0x8215CCB8)
// () -> non-zero while a network session runs.
TB_DECLARE_GUEST(NetSessionActiveGet, 0x8215FCA8)
// (drop id, item code): one item-drop message to every peer (48 bytes: +40
// the id, +44 the code); nothing outside mode-4 network games.
TB_DECLARE_GUEST(NetEventSendA, 0x8215DAB8)
