#pragma once
// A started transport with the peer layer on top: the id lists and maps, the
// 64 peer records (their property steps are doubles) and helpers to take,
// link and activate records. Routines the Parts give no address for reach
// the record and message tables through stand-in addresses: addressed slots
// these tests do not otherwise run, each forwarding to the routine.
#include <vector>

#include "game/net_transport/transport_bench.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_session/net_setup.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_core/peer_records.h"

namespace tb::test {

class PeerBench : public TransportBench {
 protected:
  void SetUp() override;
  // What the image holds before the network's static start-up reads it.
  virtual void BeforeStaticInit() {}

  // A slot this bench hands out as the address of an address-0 routine.
  uint32_t StandIn(rex::GuestFunctionSlot& target);
  uint32_t StandIn(DoubleBody body);

  uint32_t Take(uint8_t local, int32_t connection) {
    return Call(slots::SlotAllocate, {local, static_cast<uint32_t>(connection)}).u32();
  }
  // A remote peer in the live state on the list, with an id.
  uint32_t Join(int32_t connection, uint32_t id);
  uint32_t Own() const { return own_; }
  std::vector<uint32_t> FreeIds() const { return IdListKeys(base(), kFreePeerIdList); }
  uint32_t Table() const { return ReadU32(kPeerTableWord); }
  NetStateBlock& State() { return NetState(base()); }
  // This console hosting a running multiplayer session.
  void Host();

  uint32_t own_ = 0;
  size_t next_stand_in_ = 0;
};

}  // namespace tb::test
