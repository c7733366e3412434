#pragma once
// The network players over the peer bench: the definitions and the 36-object
// table built by the game's own routines, the class tables of the image
// pointing at test addresses the port's bodies are bound to, the property
// classes' tables, this console's peer with id 3 and one remote peer.
#include "game/net_transport/property_bench.h"
#include "game/net_transport/peer_bench.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/net_object_records.h"

namespace tb::test {

class NetPlayerBench : public PeerBench {
 protected:
  // Unused code addresses the class tables point at.
  static constexpr uint32_t kClassEntries = 0x82410400, kBlockEntries = 0x82410500;
  static constexpr uint32_t kNameAt = 0x5E200000, kRef = 0x5E200100, kStreamAt = 0x5E201000, kStreamBytes = 0x5E201100;
  static constexpr uint32_t kOwnId = 3;

  void SetUp() override;

  uint32_t Players() const { return ReadU32(kNetPlayerTableWord); }
  // A local player of `user` (0 when refused).
  uint32_t Local(uint32_t user, const char* name = nullptr);
  // A remote player of `peer` registered under `index`.
  uint32_t RemotePlayer(uint32_t peer, uint32_t index);
  // Released as a teardown releases it: deactivated, then back on the spare list.
  void Leave(uint32_t player) {
    Call(slots::NetPlayerDeactivate, {player});
    Call(slots::NetPlayerSparePush, {player});
  }
  int32_t Number(uint32_t player) const { return static_cast<int32_t>(ReadU32(player + netplayer::kPlayerNumber)); }
  uint32_t Prop(uint32_t player, uint32_t index) const { return NetPlayerProperty(player, index); }
  // A property's value as the property layer reads it (bytes sign-extended
  // for the signed kinds).
  int64_t Value(uint32_t player, uint32_t index);
  void FrontEnd(bool on) { front_end_ = on; }
  uint32_t Stream();
  // The function table again (after a new double), then the class bodies.
  void Rebind();

  uint32_t remote_ = 0;
  bool front_end_ = false;
  bool network_game_ = true;
};

}  // namespace tb::test
