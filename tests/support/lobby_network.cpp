/*
 * Answers the lobby code's network calls out of plain guest memory, one memory per console.
 * Install hands each double to the caller's installer; a double finds its console by the memory
 * base it is called with, so one set serves them all. Add and AddPlayer build the consoles and lay
 * out player objects, and RemovePlayer takes an object out of every list. Writes stay in the
 * memory they are made in until Carry copies them across. Index i names the same player in the
 * lists of every console, and Carry depends on that order.
 */
#include "support/lobby_network.h"

#include <algorithm>
#include <cstring>

#include "front_end_lobby/network_front.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/system_link.h"
#include "front_end_menus/front_end_state.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_core.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "rex/function_table.h"
#include "net_session/join_messages.h"
#include "net_session/discovery.h"
#include "net_session/system_link_discovery.h"
#include "net_session/leaving.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

// Where a property's value starts, counted from the property's own address; the byte and word
// accessors both use it, so a property's kind decides how many bytes are read there.
constexpr uint32_t kValueAt = kPropertyValueAt + 8;
constexpr uint32_t kQueryCursor = 8;  // the double keeps its place in the query's mode word

// Properties each console owns: the host the set-up, the numbers, the
// assignments and the host player's flag and music; an owner its players'
// requests, set-up values and start flags.
constexpr uint32_t kHostOwned[] = {kPlayerNumberIndex, kAssignedCharacterIndex};
// These travel from whichever console owns the player. Music is the one word among them, so Carry
// and AddPlayer both treat its index apart from the rest.
constexpr uint32_t kOwnerOwned[] = {kRequestedCharacterIndex, kSetupValueIndex, kStartFlagIndex, kMusicIndex};
constexpr uint32_t kLobbyProperties[] = {kSessionFlagsProperty, kStageProperty,      kGameTypeProperty,
                                         kModeEntryProperty,    kMatchLimitProperty, kSetupFlagsProperty,
                                         kModifierMaskProperty, kTeamMaskProperty,   kPlayerCountProperty};

}  // namespace

// The static accessors take a property's address, not its value's, and touch only the memory
// handed in, so a test can read one console while another holds a different value.
uint32_t LobbyNetwork::Byte(const uint8_t* base, uint32_t property) { return Load8(base, property + kValueAt); }
uint32_t LobbyNetwork::Word(const uint8_t* base, uint32_t property) { return Load32(base, property + kValueAt); }
// Keeps the low eight bits only: 0x140 is stored as 0x40.
void LobbyNetwork::SetByte(uint8_t* base, uint32_t property, uint32_t v) {
  Store8(base, property + kValueAt, static_cast<uint8_t>(v));
}
void LobbyNetwork::SetWord(uint8_t* base, uint32_t property, uint32_t v) { Store32(base, property + kValueAt, v); }
uint32_t LobbyNetwork::PlayerProperty(uint32_t object, uint32_t index) { return NetPlayerProperty(object, index); }

// Null for a memory that was never added; the doubles that look a console up then answer 0 or do
// nothing.
LobbyNetwork::Console* LobbyNetwork::of(const uint8_t* base) {
  for (Console& c : consoles)
    if (c.base == base) return &c;
  return nullptr;
}

// The doubles that look up a console capture this object, so it has to outlive them. The recorders
// kept in prepared, start_flags and messages belong to the installer and are held by address.
void LobbyNetwork::Install(const Installer& install) {
  install(slots::PropertyGetByte, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Byte(b, c.r3.u32); });
  install(slots::PropertyGetWord, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Word(b, c.r3.u32); });
  install(slots::PropertySetUInt8, [](PPCContext& c, uint8_t* b) { SetByte(b, c.r3.u32, c.r4.u32); });
  // Tests the low byte alone and stores 0 or 1, so 0x100 counts as false.
  install(slots::PropertySetBool, [](PPCContext& c, uint8_t* b) { SetByte(b, c.r3.u32, (c.r4.u32 & 0xFF) != 0); });
  install(slots::PropertySetInt32, [](PPCContext& c, uint8_t* b) { SetWord(b, c.r3.u32, c.r4.u32); });
  // Settles a query on the first acceptable object at or after its cursor. Filter 2 passes over
  // objects this console does not own; other filters accept all. With owned = {false, true, false}
  // and filter 2, the first call stops at index 1, and the next runs on to 3 and stores 0.
  auto place = [this](uint8_t* b, uint32_t q) {
    Console* c = of(b);
    const uint32_t own_only = Load32(b, q + 4);
    uint32_t i = Load32(b, q + kQueryCursor);
    while (c && i < c->objects.size() && own_only == 2 && !c->owned[i]) ++i;
    // The cursor is saved after the skipping, so the next step starts behind the object found and
    // does not return it twice.
    Store32(b, q + kQueryCursor, i);
    // Offset 12 is the query's current object; zero there marks the end, which is also the answer
    // for an unknown memory or an empty list.
    Store32(b, q + 12, c && i < c->objects.size() ? c->objects[i] : 0);
  };
  install(slots::NetObjectQueryFirst, [place](PPCContext& c, uint8_t* b) {
    // The filter from r4 is kept in the query itself, since the later steps are handed only the
    // query's address.
    Store32(b, c.r3.u32 + 4, c.r4.u32);
    Store32(b, c.r3.u32 + kQueryCursor, 0);
    Store32(b, c.r3.u32 + 16, 0);
    place(b, c.r3.u32);
  });
  install(slots::NetObjectQueryNext, [place](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32 + kQueryCursor, Load32(b, c.r3.u32 + kQueryCursor) + 1);
    place(b, c.r3.u32);
  });
  install(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t* b) {
    Console* k = of(b);
    // r3 carries both the argument and the answer, so the object is read out before r3 is cleared
    // to the default of not local.
    const uint32_t object = c.r3.u32;
    c.r3.u64 = 0;
    for (size_t i = 0; k && i < k->objects.size(); ++i)
      if (k->objects[i] == object) c.r3.u64 = k->owned[i] ? 1 : 0;
  });
  // Answers with the player number whatever else the caller passes.
  install(slots::NetPlayerSettingGet,
          [](PPCContext& c, uint8_t* b) { c.r3.u64 = Byte(b, PlayerProperty(c.r3.u32, kPlayerNumberIndex)); });
  // The session counts as active on the host console only.
  install(slots::NetSessionActiveGet, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) && of(b)->host ? 1 : 0; });
  install(slots::NetModeGet, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) ? of(b)->mode : 0; });
  install(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) ? of(b)->multiplayer : 0; });
  install(slots::NetSessionObjectGetAlias, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSession; });
  // Raises the prepared property in the calling console's memory alone; Carry does not take it to
  // the others.
  prepared = &install(slots::MatchStartPrepare, [](PPCContext&, uint8_t* b) { SetByte(b, kSession + kStartPreparedProperty, 1); });
  // Sets the flag for the players this console owns and leaves the others, whose flags reach this
  // memory through Carry.
  start_flags = &install(slots::PlayersStartFlagSetAll, [this](PPCContext& c, uint8_t* b) {
    Console* k = of(b);
    for (size_t i = 0; k && i < k->objects.size(); ++i)
      if (k->owned[i]) SetByte(b, PlayerProperty(k->objects[i], kStartFlagIndex), (c.r3.u32 & 0xFF) != 0);
  });
  install(slots::LobbyManagerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kManager; });
  install(slots::FindNetPlayerStateForPlayer, [this](PPCContext& c, uint8_t* b) {
    Console* k = of(b);
    const uint32_t slot = c.r3.u32;
    // Zero means no player has that number. The search does not stop at a match, so if two players
    // share a number the later one in the list is returned.
    c.r3.u64 = 0;
    for (size_t i = 0; k && i < k->objects.size(); ++i)
      if (Byte(b, PlayerProperty(k->objects[i], kPlayerNumberIndex)) == slot) c.r3.u64 = k->objects[i];
  });
  install(slots::NetPlayersCountGet, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) ? of(b)->objects.size() : 0; });
  install(slots::LobbyPlayerQuery, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) ? of(b)->objects.size() : 0; });
  install(slots::NetFlagGet, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = of(b) ? of(b)->numbered : 0; });
  // An empty body: sending a message changes no console, and the recorder is what a test looks at.
  messages = &install(slots::LobbyMessageSend, {});
}

// Writes the class words through which code finds a property's read routine, and the manager's
// instance pointer. Property values are not set here, so they keep what the memory held.
void LobbyNetwork::prepare(uint8_t* base) {
  Store32(base, kBytePropertyClass + kPropertyValueSlot, rex::GuestRoutineAddress(slots::PropertyGetByte));
  Store32(base, kWordPropertyClass + kPropertyValueSlot, rex::GuestRoutineAddress(slots::PropertyGetWord));
  Store32(base, kLobbyManagerInstance, kManager);
  for (uint32_t p : kLobbyProperties) Store32(base, kManager + p, kBytePropertyClass);
  Store32(base, kSession + kStartPreparedProperty, kBytePropertyClass);
  // Gives a console added late the host player already chosen with SetHostObject.
  Store32(base, kManager + kLobbyHostObject, host_object_);
}

LobbyNetwork::Console& LobbyNetwork::Add(uint8_t* base, bool host) {
  // The list is a deque, so references returned by earlier calls stay valid as more consoles are
  // added.
  consoles.push_back(Console{});
  Console& c = consoles.back();
  c.base = base;
  c.host = host;
  prepare(base);
  // The players made so far exist on the new console too, owned elsewhere.
  if (consoles.size() > 1)
    for (size_t i = 0; i < consoles.front().objects.size(); ++i) {
      // Copies the addresses only. The objects' properties and records are written by AddPlayer,
      // into the consoles that exist when it runs.
      c.objects.push_back(consoles.front().objects[i]);
      c.owned.push_back(false);
    }
  return c;
}

// Writes the same object, at the same address, into every console; only ownership and the record's
// local mark differ between them. The owner must be one of the added consoles, passed by reference
// to the stored entry, because it is recognised by its address.
uint32_t LobbyNetwork::AddPlayer(Console& owner, const NetPlayerSetup& setup) {
  const uint32_t n = static_cast<uint32_t>(owner.objects.size());
  // The address follows from the owner's player count: with two players present, the third gets
  // object 0x44002000 and record 0x44080200.
  const uint32_t o = kObjects + 0x1000 * n, record = kRecords + 0x100 * n;
  for (Console& c : consoles) {
    uint8_t* b = c.base;
    for (uint32_t k = 0; k < kNetPlayerPropertyCount; ++k)
      Store32(b, PlayerProperty(o, k), k == kMusicIndex ? kWordPropertyClass : kBytePropertyClass);
    SetByte(b, PlayerProperty(o, kPlayerNumberIndex), setup.number);
    SetByte(b, PlayerProperty(o, kAssignedCharacterIndex), setup.assigned);
    SetByte(b, PlayerProperty(o, kRequestedCharacterIndex), setup.requested);
    SetByte(b, PlayerProperty(o, kSetupValueIndex), setup.setup_value);
    SetByte(b, PlayerProperty(o, kStartFlagIndex), setup.start_flag);
    Store32(b, o + kObjectRecord, record);
    // Independent of ownership: a record can be marked local while the object is not owned, and
    // the other way round.
    Store8(b, record + kRecordLocal, &c == &owner && setup.record_local ? 1 : 0);
    // Runs one past the name to write its closing zero, within a limit of 32 bytes; "abc" takes
    // four.
    for (size_t i = 0; i <= setup.name.size() && i < 32; ++i)
      Store8(b, o + kNetPlayerName + static_cast<uint32_t>(i), i < setup.name.size() ? static_cast<uint8_t>(setup.name[i]) : 0);
    c.objects.push_back(o);
    // With setup.local unset no console owns the object, and Carry then leaves its owner
    // properties alone.
    c.owned.push_back(&c == &owner && setup.local);
  }
  return o;
}

void LobbyNetwork::RemovePlayer(uint32_t object) {
  for (Console& c : consoles)
    for (size_t i = 0; i < c.objects.size(); ++i)
      if (c.objects[i] == object) {
        // Both lists lose the same index, which keeps them parallel. The object's memory is left
        // as it was; it only stops being listed.
        c.objects.erase(c.objects.begin() + static_cast<std::ptrdiff_t>(i));
        c.owned.erase(c.owned.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
}

void LobbyNetwork::SetHostObject(uint32_t object) {
  // Remembered as well as written, so that Add can pass it to later consoles.
  host_object_ = object;
  for (Console& c : consoles) Store32(c.base, kManager + kLobbyHostObject, object);
}

// The count is independent of the names, so a test can announce more games than it fills in.
// Entries beyond the names keep their earlier contents.
void LobbyNetwork::FoundGames(Console& c, const std::vector<std::string>& names, int32_t count_answer) {
  // The network layer's own table, which its count and entry routines read:
  // each name in the entry's name field, cut to the field.
  Discovery(c.base).count = static_cast<uint32_t>(count_answer);
  for (size_t i = 0; i < names.size() && i < kFoundGamesMax; ++i) {
    FoundGameRecord& e = FoundGame(c.base, static_cast<uint32_t>(i));
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.host_name, names[i].data(), std::min<size_t>(names[i].size(), kHostNameMax));
  }
}

// Copies between the host and each other console in turn, and does nothing without a host. If
// several are marked host, the last one is used.
void LobbyNetwork::Carry() {
  const Console* host = nullptr;
  for (const Console& c : consoles)
    if (c.host) host = &c;
  if (!host) return;
  for (Console& c : consoles) {
    if (&c == host) continue;
    for (uint32_t p : kLobbyProperties) SetByte(c.base, kManager + p, Byte(host->base, kManager + p));
    for (size_t i = 0; i < c.objects.size(); ++i) {
      const uint32_t o = c.objects[i];
      for (uint32_t k : kHostOwned) SetByte(c.base, PlayerProperty(o, k), Byte(host->base, PlayerProperty(o, k)));
      const bool client_owns = c.owned[i];
      for (uint32_t k : kOwnerOwned) {
        const uint32_t p = PlayerProperty(o, k);
        // Values go from client to host when the client owns the player, and from host to client
        // when the host does. A player neither of them owns is not copied.
        if (client_owns) {
          // Music is copied as a word; a byte copy would carry one of its four bytes.
          if (k == kMusicIndex) SetWord(host->base, p, Word(c.base, p));
          else SetByte(host->base, p, Byte(c.base, p));
        } else if (host->owned[i]) {
          if (k == kMusicIndex) SetWord(c.base, p, Word(host->base, p));
          else SetByte(c.base, p, Byte(host->base, p));
        }
      }
    }
  }
}

}  // namespace tb::test
