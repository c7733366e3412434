#pragma once
// The port's hooks inside the network lobby, the player card and the LAN
// join screen: the guests' ready handshake, the host's start countdown, the
// match start's stamp, the LAN list's refresh entry and the card's name
// editing. Those handed the address of a guest register word read and may
// rewrite the word there.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (the start flag the game would publish) -> r3 this machine's ready flag.
TB_DECLARE_GUEST(ClientReadyFlagHook, 0)
// (address of the confirm mask word) -> r3 non-zero when the host's START
// took the frame (START added to the mask); runs the countdown.
TB_DECLARE_GUEST(tb_lobby_host_start, 0)
// () -> r3 non-zero: the port took the host's start request.
TB_DECLARE_GUEST(tb_lobby_start_request, 0)
// () -> r3 non-zero when the guest's ready input took the frame.
TB_DECLARE_GUEST(ReadyButtonHook, 0)
// (address of the word holding the lobby status text): may point it at the
// port's countdown or ready text.
TB_DECLARE_GUEST(LobbyPromptHook, 0)
// (): the four slots' state labels and the split note.
TB_DECLARE_GUEST(LobbyCardTextsHook, 0)
// () -> r3 non-zero while the host's countdown holds the match start back.
TB_DECLARE_GUEST(CountdownJustStartedHook, 0)
// () -> r3 non-zero when the host's counted-down start has lost every other
// console's player before the match was entered: the start is called off
// (start flags cleared, the screens told) and the lobby entered again.
TB_DECLARE_GUEST(StartCalledOffHook, 0)
// At the entry of the routine that sets every network player's start flag
// (r3 the flag): stamps the match start for the loading banner.
TB_DECLARE_GUEST_SIGNED(StampMatchStarting, 0, void(uint32_t))
// (): the LAN list's refresh entry; () -> r3 non-zero when the pointer lies
// on it at its empty-list place.
TB_DECLARE_GUEST(LanRefreshDrawHook, 0)
TB_DECLARE_GUEST(PointerOnRefreshHook, 0)
// () -> r3 non-zero when the card's name editing took the frame.
TB_DECLARE_GUEST(tb_card_update, 0)
// (the card's name text buffer): the typed name, the box and the arrows;
// called by the card's draw (PlayerCardDraw, 0x820FE9E8) once the name is
// converted, before it is drawn. Also known as OnlineMenuTextsHook.
TB_DECLARE_GUEST(PlayerCardNameDrawHook, 0)
