/*
 * Builds a working table of network players in guest memory, with one peer for this console and
 * one remote peer, for tests to add players to. SetUp chooses which routines stay doubles, points
 * the class tables at test addresses, binds bodies to those through Rebind, and only then creates
 * the table. The helpers after it add players through the game's own routines and read their
 * properties back.
 */
#include "net_player_bench.h"
#include "net_replication/player_motion.h"

#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {

void NetPlayerBench::SetUp() {
  // Taken before PeerBench::SetUp puts its doubles in these slots; afterwards the built routines
  // could no longer be fetched from them.
  PPCFunc* built[] = {slots::PropertyListInit.implementation(), slots::PropertyListReleaseAll.implementation(),
                      slots::PropertyListClear.implementation()};
  PeerBench::SetUp();
  Double(slots::PoolAlloc, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Alloc(c.r3.u32); });
  Double(slots::GameFree);
  Double(slots::PoolFreeDefault);
  // The players' lists run the built routines; the peers' stay doubles.
  rex::GuestFunctionSlot* lists[] = {&slots::PropertyListInit, &slots::PropertyListReleaseAll, &slots::PropertyListClear};
  for (int i = 0; i < 3; ++i) {
    PPCFunc* f = built[i];
    Double(*lists[i], [this, f](PPCContext& c, uint8_t* b) {
      // The table is looked up on each call because it is created only later in SetUp. A list
      // outside its address range, such as a peer's, is left untouched.
      const uint32_t t = Players();
      if (t != 0 && c.r3.u32 >= t && c.r3.u32 < t + kNetPlayerCount * kNetPlayerSize) f(c, b);
    });
  }
  Double(slots::IsFrontEndStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = front_end_ ? 1 : 0; });
  Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_game_ ? 1 : 0; });
  uint32_t notify[4];
  for (auto& n : notify) n = StandIn({});
  WritePropertyClassTables(base(), notify);
  for (uint32_t slot = 0; slot < 16; ++slot) WriteU32(kNetPlayerClass + 4 * slot, kClassEntries + 4 * slot);
  WriteU32(kNetPlayerBlockClass + kBlockCheckSlot, kBlockEntries);
  WriteU32(kNetPlayerBlockClass + kBlockLinkSlot, kBlockEntries + 4);
  // The sub-objects' constructors belong to the replicated state: none here.
  DoubleReturning(slots::LocalPlayerMotionRecordInit, 0);
  DoubleReturning(slots::RemotePlayerMotionHistoryInit, 0);
  WriteU32(kInvalidIdWord, 0xFFFFFFFF);
  Rebind();
  ASSERT_FALSE(Call(slots::NetPlayerTableCreate).stopped);
  Peer(base(), Own()).id_entry.key = kOwnId;
  Peer(base(), Own()).record_index = 0;
  remote_ = Join(5, 7);
  Peer(base(), remote_).record_index = 1;
}

void NetPlayerBench::Rebind() {
  InstallFunctionTable();
  // Slots no body of this port answers yet do nothing here.
  PPCFunc* nothing = [](PPCContext&, uint8_t*) {};
  // An indirect call through an empty entry would jump to a null pointer. Entries that already
  // have a body are kept.
  for (uint32_t slot : {12u, 13u, 15u}) {
    PPCFunc* present;
    std::memcpy(&present, base() + rex::IndirectEntryOffset(kClassEntries + 4 * slot), sizeof present);
    if (present == nullptr) std::memcpy(base() + rex::IndirectEntryOffset(kClassEntries + 4 * slot), &nothing, sizeof nothing);
  }
  BindNetPlayerOperations(base());
}

uint32_t NetPlayerBench::Local(uint32_t user, const char* name) {
  if (name) WriteString(kNameAt, name);
  // The user id is a base plus the user, so user 2 gets one ending in 102. Remote players count
  // from 200, which keeps small numbers of both kinds distinct.
  return Call(slots::NetPlayerNumberAssign, {user, 0x0009000000000100ull + user, 0, name ? kNameAt : 0u}).u32();
}

uint32_t NetPlayerBench::RemotePlayer(uint32_t peer, uint32_t index) {
  return Call(slots::PlayerListSetup, {peer, 0x0009000000000200ull + index, 0, 0, index}).u32();
}

int64_t NetPlayerBench::Value(uint32_t player, uint32_t index) {
  const NetPlayerPropertyInfo& info = NetPlayerPropertyAt(index);
  if (info.kind == kValueInt32) return Call(slots::PropertyGetWord, {Prop(player, index)}).s32();
  // Only the low byte counts: 0xFF reads as -1 for kValueInt8 and as 255 for the other byte kinds.
  const uint32_t v = Call(slots::PropertyGetByte, {Prop(player, index)}).u32() & 0xFF;
  return info.kind == kValueInt8 ? static_cast<int8_t>(v) : static_cast<int64_t>(v);
}

uint32_t NetPlayerBench::Stream() {
  // Each call clears and reuses the same buffer, so a stream from an earlier call is lost.
  std::memset(rex::GuestToHost(base(), kStreamBytes), 0, 256);
  Call(slots::BitStreamInit, {kStreamAt, kStreamBytes, 256});
  return kStreamAt;
}

}  // namespace tb::test
