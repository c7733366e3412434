#pragma once
// The network as the front end's lobby screens see it, before the network
// stack runs under them: network player objects with their properties
// (player number, characters, set-up value, start flag, music), a lobby
// manager with its set-up properties and host player, the session object,
// the mode words and the network layer's own found-games table. Each
// console is one guest memory (the bench's, or a PeerMachine's); the
// doubles are shared and answer for the memory they are handed. A player
// object sits at the same address in every console, and Carry moves each
// property from the console that owns it to the other, as the property
// layer would.
#include <cstdint>
#include <functional>
#include <string>
#include <deque>
#include <vector>

#include "support/guest_bench.h"
#include "net_session/leaving.h"

namespace tb::test {

struct NetPlayerSetup {
  uint8_t number = 0;
  bool local = false;     // owned by the console it is added to; else by a console not in the test
  bool record_local = false;  // its player record marks a player of this machine
  uint8_t assigned = 0, requested = 64, setup_value = 5;
  bool start_flag = false;
  std::string name;
};

class LobbyNetwork {
 public:
  static constexpr uint32_t kObjects = 0x44000000;  // player objects, 0x1000 apart
  static constexpr uint32_t kRecords = 0x44080000;  // their player records, 0x100 apart
  static constexpr uint32_t kManager = 0x44100000;
  static constexpr uint32_t kSession = 0x44110000;

  struct Console {
    uint8_t* base = nullptr;
    bool host = false;
    uint32_t mode = 4;
    uint32_t multiplayer = 1;  // the network-play word
    std::vector<uint32_t> objects;  // query order
    std::vector<bool> owned;
    uint32_t numbered = 0;          // NetFlagGet
  };

  using Installer = std::function<CallRecorder&(rex::GuestFunctionSlot&, DoubleBody)>;
  // Puts the doubles in place; call once per test, then InstallFunctionTable.
  void Install(const Installer& install);

  Console& Add(uint8_t* base, bool host);
  // A player object in every console added so far, owned by `owner` when
  // `setup.local` is set.
  uint32_t AddPlayer(Console& owner, const NetPlayerSetup& setup);
  // The player object gone from every console, as its console's removal takes it.
  void RemovePlayer(uint32_t object);
  void SetHostObject(uint32_t object);
  // The found-games table of the network layer with these names, its count
  // `count_answer`.
  void FoundGames(Console& c, const std::vector<std::string>& names, int32_t count_answer);
  // Every property from the console that owns it into the other ones.
  void Carry();

  static uint32_t Byte(const uint8_t* base, uint32_t property);
  static uint32_t Word(const uint8_t* base, uint32_t property);
  static void SetByte(uint8_t* base, uint32_t property, uint32_t v);
  static void SetWord(uint8_t* base, uint32_t property, uint32_t v);
  static uint32_t PlayerProperty(uint32_t object, uint32_t index);

  CallRecorder* start_flags = nullptr;  // PlayersStartFlagSetAll
  CallRecorder* messages = nullptr;     // LobbyMessageSend
  CallRecorder* prepared = nullptr;     // MatchStartPrepare
  std::deque<Console> consoles;

 private:
  Console* of(const uint8_t* base);
  void prepare(uint8_t* base);
  uint32_t host_object_ = 0;
};

}  // namespace tb::test
