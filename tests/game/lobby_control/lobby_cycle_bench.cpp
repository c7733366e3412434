/*
 * Builds the surroundings in which the lobby cycle runs on several consoles: outside routines
 * become doubles, and network players become plain objects in guest memory. StartCycle installs
 * the doubles, starts the consoles and then fills the property class the fixture objects point to.
 * AddPlayer comes after it, lays out one object and enters it in players_ and local_. The object
 * query and ownership doubles read those two at each call, so players may join in the middle of a
 * test. Property writes to fixture objects land in the word that the class's read entry loads, so
 * setters, virtual reads and FakeValue agree.
 */
#include "game/lobby_control/lobby_cycle_bench.h"

#include "front_end_setup/front_end_setup.h"
#include "game/net_core/lobby_tables.h"
#include "tb_pch.h"
#include "game_menus/pause_menu.h"
#include "front_end_lobby/front_end_lobby.h"
#include "lobby_control/lobby_hooks.h"
#include "net_core/game_session.h"
#include "lobby_control/session_control.h"
#include "lobby_control/match_flow.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/ordered_messages.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_session/hosting.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/object_table.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"

namespace tb::test {

// A double receives only the guest memory base, so that base is matched against the consoles to
// find whose call it is. A base that matches none counts as console 0.
int LobbyCycleBench::ConsoleOf(uint8_t* b) const {
  for (int i = 0; i < network_->size(); ++i)
    if (network_->console(i).base() == b) return i;
  return 0;
}

// The number of players already on the console picks the address and the id: the second player of
// console 1 sits at 0x5F001000 with id 1000 + 10 + 1 = 1011. Addresses repeat between consoles,
// each having its own memory. Ids stay distinct for up to ten players per console, and
// IsFixtureObject covers 64 objects.
uint32_t LobbyCycleBench::AddPlayer(int i, uint32_t player, bool local) {
  auto& list = players_[i];
  const uint32_t o = kFixtureObjects + kFixtureObjectSize * static_cast<uint32_t>(list.size());
  uint8_t* b = B(i);
  Store32(b, o, kFakePropertyClass);
  Store32(b, o + netplayer::kPropertyBlock, kFakePropertyClass);
  Store32(b, o + netplayer::kPlayerIndex, player);
  Store32(b, o + kNetPlayerId, 1000 + 10 * static_cast<uint32_t>(i) + static_cast<uint32_t>(list.size()));
  // Every property of the object answers through the fixture class.
  for (uint32_t at : {kItem19Property, kStartFlagProperty, kPlayerIndexProperty, kSpawnIndexProperty, kPlaceProperty,
                      kWatchedProperty, kWatchedCopyProperty})
    Store32(b, o + at, kFakePropertyClass);
  // Class words are in place by now; a property's value sits 8 bytes after its class word.
  SetFakeValue(b, o + kPlayerIndexProperty, player);
  SetFakeValue(b, o + kSpawnIndexProperty, 0xFF);
  // The holder object is the object's own block, whose +120 is the holder.
  Store32(b, o + kNetPlayerHolderObject, o + netplayer::kPropertyBlock);
  Store32(b, o + netplayer::kPropertyBlock + kHolderProperty, kFakePropertyClass);
  list.push_back(o);
  local_[o] = local;
  return o;
}

// The order matters: built routines are fetched before their slots are doubled, the catch-up is
// doubled again after Start, and the class table is written last because it needs the consoles'
// memory.
void LobbyCycleBench::StartCycle(int consoles) {
  // Makes a double that notes its name in calls_ and answers 0, so a test can check which outside
  // routines ran and in what order.
  auto record = [this](const char* name) {
    return [this, name](PPCContext& c, uint8_t*) {
      calls_.push_back(name);
      c.r3.u64 = 0;
    };
  };
  for (auto [slot, name] : std::initializer_list<std::pair<rex::GuestFunctionSlot*, const char*>>{
           {&slots::ResetMatchSetup, "ResetMatchSetup"},
           {&slots::MatchStatsMarkAll, "MatchStatsMarkAll"},
           {&slots::SessionDirtyFlagSet, "SessionDirtyFlagSet"},
           {&slots::LobbyHostStart, "LobbyHostStart"},
           {&slots::StampMatchStarting, "StampMatchStarting"},
           {&slots::SessionHostCreate, "SessionHostCreate"},
           {&slots::SessionStateSetClosing, "SessionStateSetClosing"},
           {&slots::GameStateTransition, "GameStateTransition"},
           {&slots::NetPlayerSettingLatch, "NetPlayerSettingLatch"},
           {&slots::ObjectStateNetHandle, "ObjectStateNetHandle"},
           {&slots::NetPendingFlagSet, "NetPendingFlagSet"},
           {&slots::SessionWorkPending, "SessionWorkPending"}})
    Double(*slot, record(name));
  // The flag number becomes part of the entry, so setting flag 3 is logged as "NetEventFlagSet 3".
  Double(slots::NetEventFlagSet, [this](PPCContext& c, uint8_t*) { calls_.push_back("NetEventFlagSet " + std::to_string(c.r3.u32)); });
  // A console the test gave no answer for reads as 0, since the map creates a missing entry with
  // that value.
  Double(slots::CountdownJustStartedHook, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = countdown_hook_[ConsoleOf(b)]; });
  Double(slots::StartCalledOffHook, [this](PPCContext& c, uint8_t* b) {
    const int i = ConsoleOf(b);
    ++called_off_asked_[i];
    c.r3.u64 = called_off_[i];
  });
  Double(slots::MatchEndCheck, [this](PPCContext& c, uint8_t* b) {
    // Looked up at each call, so a test can switch between the set answer and the routine itself
    // after the start.
    if (double_end_check_)
      c.r3.u64 = match_end_[ConsoleOf(b)];
    else
      slots::MatchEndCheck.implementation()(c, b);
  });
  for (auto* s : SlotList{&slots::IsNetworkGame, &slots::PlayerIndexesReplicatedTest, &slots::LobbyAgreementStepA,
                  &slots::LobbyAgreementStepB})
    Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::NetModeGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetModeSession; });
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + netplayer::kPlayerIndex); });
  // An object that was never added is not local here and is remote in the double below, because a
  // missing entry reads as false.
  Double(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = local_[c.r3.u32] ? 1 : 0; });
  Double(slots::NetObjectIsRemote, [this](PPCContext& c, uint8_t*) { c.r3.u64 = local_[c.r3.u32] ? 0 : 1; });
  // The object query walks the console's fixture players.
  auto advance = [this](uint8_t* b, uint32_t q, size_t from) {
    // Mode 2 keeps local players, mode 1 keeps remote ones, and other modes keep both. With a
    // local player followed by a remote one, mode 1 skips index 0 and stops at index 1. A current
    // of 0 marks the end.
    auto& query = View<NetObjectQuery>(b, q);
    const auto& list = players_[ConsoleOf(b)];
    for (size_t k = from; k < list.size(); ++k) {
      const bool local = local_[list[k]];
      if (query.mode == 2 && !local) continue;
      if (query.mode == 1 && local) continue;
      query.current = list[k];
      return;
    }
    query.current = 0;
  };
  Double(slots::NetObjectQueryFirst, [advance](PPCContext& c, uint8_t* b) {
    auto& q = View<NetObjectQuery>(b, c.r3.u32);
    // Has to be stored before the walk, which reads the mode back from the record. The filter and
    // type are kept there but don't affect which players are found.
    q.mode = c.r4.u32;
    q.filter = c.r5.u32;
    q.type = c.r6.u32;
    advance(b, c.r3.u32, 0);
  });
  Double(slots::NetObjectQueryNext, [this, advance](PPCContext& c, uint8_t* b) {
    const auto& list = players_[ConsoleOf(b)];
    const uint32_t at = View<NetObjectQuery>(b, c.r3.u32).current;
    // The position is found again from the current object. If that is 0 or not in the list, k ends
    // at the list's size, the walk has nothing left, and the query stays at its end.
    size_t k = 0;
    while (k < list.size() && list[k] != at) ++k;
    advance(b, c.r3.u32, k + 1);
  });
  // Setters on fixture properties store in place; the rest run as built.
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PropertySetBool, &slots::PropertySetInt8, &slots::PropertySetUInt8, &slots::PropertySetUInt32}) {
    // Fetched before the slot is doubled, so that properties outside the fixture range still reach
    // the built setter.
    PPCFunc* built = s->implementation();
    const bool signed_byte = s == &slots::PropertySetInt8;
    const bool word = s == &slots::PropertySetUInt32;
    Double(*s, [this, built, signed_byte, word](PPCContext& c, uint8_t* b) {
      if (!IsFixtureObject(c.r3.u32)) return built(c, b);
      // The value is widened the way its type asks: 0xFF becomes 0xFFFFFFFF for the signed byte
      // but 255 for the unsigned one, and only the 32-bit setter keeps the upper bits.
      const uint32_t v = word ? c.r4.u32 : signed_byte ? static_cast<uint32_t>(static_cast<int8_t>(c.r4.u32 & 0xFF)) : c.r4.u32 & 0xFF;
      SetFakeValue(b, c.r3.u32, v);
    });
  }
  Double(slots::NetObjectTableAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5EFD0000; });
  Double(slots::SessionControlGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSessionControlRecord; });
  // Taken before Start, while the slot still holds the built routine; the double after Start puts
  // it back.
  PPCFunc* catch_up = slots::LobbyStateCatchUp.implementation();
  Start(consoles, consoles);
  // The lobby fixture answers the catch-up itself; this bench runs it as built.
  Double(slots::LobbyStateCatchUp, [catch_up](PPCContext& c, uint8_t* b) { catch_up(c, b); });
  for (int i = 0; i < consoles; ++i) {
    uint8_t* b = B(i);
    // Loads the word FakeValue reads. The same entry serves the value-for-peer slot, so a fixture
    // property gives the same answer for each peer.
    const uint32_t read = BindHost(b, +[](PPCContext& c, uint8_t* m) { c.r3.u64 = Load32(m, c.r3.u32 + 8); });
    const uint32_t one = BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    const uint32_t nothing = BindHost(b, +[](PPCContext&, uint8_t*) {});
    // All twenty slots get a do-nothing entry first, so a virtual call to a slot not named below
    // returns quietly. The specific entries must follow, or this loop would overwrite them.
    for (uint32_t at = 0; at < 80; at += 4) Store32(b, kFakePropertyClass + at, nothing);
    Store32(b, kFakePropertyClass + kPropertyValueSlot, read);
    Store32(b, kFakePropertyClass + kPropertyValueForPeerSlot, read);
    Store32(b, kFakePropertyClass + 32, one);
    Store32(b, kFakePropertyClass + 40, one);
    // Marks each peer record this console holds as taking part.
    for (auto [j, peer] : records_[i]) Store8(b, peer + kPeerTakingPart, 1);
  }
}

}  // namespace tb::test
