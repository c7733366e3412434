#pragma once
// Player motion over the peer bench: the game data's motion constants as
// fixture values (angles in radians, a full turn the 9-bit yaw wraps at,
// every dequantisation the inverse of its quantisation), a scripted network
// time, a bump heap behind every allocator, and network players: an object
// of type 2 owned by a peer, registered under an index, with its motion
// record and the player record it drives.
#include <cmath>
#include <vector>

#include "game/net_transport/peer_bench.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/remote_placement.h"
#include "net_records/net_player.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"

namespace tb::test {

// The full turn of the motion constants (the program's own values).
inline constexpr float kTurn = 6.28318530718f;

class MotionBench : public PeerBench {
 protected:
  static constexpr uint32_t kObjects = 0x5D000000;    // 8 KiB per network object
  static constexpr uint32_t kObjectTypeTable = 0x5CF00000;
  static constexpr uint32_t kPlayersAt = 0x5C000000;  // 16 KiB per player record
  static constexpr uint32_t kScratch = 0x5CE00000;

  void SetUp() override;

  // Network time in ms, as NetTimeCachedGet and NetTimeElapsedMs answer it.
  void Now(uint32_t ms) { now_ = ms; }
  uint32_t now() const { return now_; }
  // A network player of `owner` (a peer record) under object index `index`,
  // with a send record (owned here) or a receive record (owned elsewhere).
  uint32_t Object(uint32_t owner, uint32_t index, bool send_record, uint32_t player_index = 0);
  uint32_t SendRecord(uint32_t o) const { return ReadU32(o + kNetObjectSendRecord); }
  uint32_t History(uint32_t o) const { return ReadU32(o + kNetObjectReceiveRecord); }
  // Player record `i` of g_Players (created on first use) with a body.
  uint32_t Player(uint32_t i);
  // A remote peer whose state was received.
  uint32_t Remote(int32_t connection, uint32_t id);
  // A sample at `time` for a history (the fixture's own record, in the heap).
  uint32_t Sample(uint32_t time);
  // A bit stream over fresh storage.
  uint32_t Stream(uint32_t bytes = 256);
  uint32_t Bits(uint32_t stream) const { return ReadU32(stream + 4) * 8 + ReadU32(stream); }
  void Rewind(uint32_t stream) {
    WriteU32(stream, 0);
    WriteU32(stream + 4, 0);
  }
  static void Names(NetRef& r, uint32_t index) {
    r.kind = kNetRefObject;
    r.handle_class = 0;
    r.index = index;
    r.target = 0;
    r.last = -1;
  }
  // Messages queued through NetMessageQueue, with their connections.
  std::vector<std::pair<uint32_t, int32_t>> queued;
  std::vector<uint32_t> reliable;
  uint32_t now_ = 10000;
  uint32_t next_object_ = 0;
  uint32_t objects_by_index_[128] = {};
};

}  // namespace tb::test
