/*
 * Prepares the guest memory and hook doubles that the lobby screen tests start from, on top of the
 * general front-end bench. SetUp runs the base set-up first, gives the network double a way to
 * place its own doubles, adds this console as host, and then fills the tables and lobby hooks
 * before Install. The short readers at the end let a test check player, console and lobby
 * properties in that same memory.
 */
#pragma once
// The front-end bench on the lobby network double: this machine's console
// (host unless a test says otherwise), the lobby's pointer bounds and the
// game type table, with the port's lobby hooks as recording stand-ins.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/network_front.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "lobby_control/lobby_hooks.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "net_transport/net_state.h"
#include "support/front_end_bench.h"
#include "support/lobby_network.h"
#include "players/profile_progress.h"
#include "support/peer_link.h"
#include "matchmaking/session_members.h"

namespace tb::test {

class NetSetupBench : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    net_.Install([this](rex::GuestFunctionSlot& s, DoubleBody b) -> CallRecorder& { return Double(s, std::move(b)); });
    me_ = &net_.Add(base(), true);
    // Each table entry takes 4 bytes: a 16-bit number, then this pair at offsets 2 and 3. Type 3
    // therefore starts at offset 12 and holds 41003, 1 and 2.
    const uint8_t types[7][2] = {{1, 4}, {1, 4}, {2, 4}, {1, 2}, {1, 3}, {2, 4}, {2, 4}};
    for (uint32_t t = 0; t < 7; ++t) {
      WriteU16(fe::kGameTypeTable + 4 * t, static_cast<uint16_t>(41000 + t));
      WriteU8(fe::kGameTypeTable + 4 * t + 2, types[t][0]);
      WriteU8(fe::kGameTypeTable + 4 * t + 3, types[t][1]);
    }
    for (uint32_t r = 0; r <= 14; ++r) WriteU32(fe::kMultiplayerStageTable + 24 * r + 8, 100 + r);
    // The flag is read when the hook is called, so a test can change ready_ after SetUp and the
    // next call sees it.
    Double(slots::ClientReadyFlagHook, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ready_ ? 1 : 0; });
    DoubleReturning(slots::PlayerSlotByPlayer, 0);
    DoubleReturning(slots::FindOnlinePlayerSlot, 0);
    DoubleReturning(slots::NetTitleWordGet, 0);
    option_a_ = &Double(slots::SessionOptionApplyA);
    Double(slots::SessionOptionApplyB);
    Double(slots::SessionOptionApplyMode);
    Install();
  }

  uint32_t Player(const NetPlayerSetup& setup) { return net_.AddPlayer(*me_, setup); }
  uint32_t Prop(uint32_t object, uint32_t index) const { return LobbyNetwork::PlayerProperty(object, index); }
  uint32_t Byte(uint32_t property) const { return LobbyNetwork::Byte(base(), property); }
  uint32_t Lobby(uint32_t property) const { return LobbyNetwork::Byte(base(), LobbyNetwork::kManager + property); }

  LobbyNetwork net_;
  LobbyNetwork::Console* me_ = nullptr;
  bool ready_ = false;
  CallRecorder* option_a_ = nullptr;
};

}  // namespace tb::test
