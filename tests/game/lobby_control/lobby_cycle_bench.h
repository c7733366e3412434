#pragma once
// Consoles with the real lobby manager (the lobby consoles fixture) for the
// lobby cycle, plus stand-ins for what the cycle reaches outside itself:
// network players (fixture objects whose properties keep their value in
// place), the player records, stage objects on the active list and doubles
// of the session, front-end and PC-lobby routines other work builds.
#include <functional>
#include <map>
#include <vector>

#include "game/net_core/lobby_consoles.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"

namespace tb::test {

class LobbyCycleBench : public LobbyConsolesTest {
 protected:
  static constexpr int kClient = 1;
  static constexpr uint32_t kFixtureObjects = 0x5F000000;
  static constexpr uint32_t kFixtureObjectSize = 0x1000;
  static constexpr uint32_t kFakePropertyClass = 0x5EFF0000;
  static constexpr uint32_t kSessionControlRecord = 0x5EFE0000;

  // The doubles, then `consoles` consoles of which all meet.
  void StartCycle(int consoles);
  // A network player of console i (local: owned there) with player index p.
  uint32_t AddPlayer(int i, uint32_t player, bool local);
  // A fixture property of a network player: its value, read as the class does.
  static uint32_t FakeValue(uint8_t* b, uint32_t property) { return Load32(b, property + 8); }
  static void SetFakeValue(uint8_t* b, uint32_t property, uint32_t v) { Store32(b, property + 8, v); }
  bool IsFixtureObject(uint32_t a) const { return a >= kFixtureObjects && a < kFixtureObjects + 64 * kFixtureObjectSize; }

  // The real property's current value on console i.
  uint32_t Value(int i, uint32_t property) { return CallVirtual(M(i).ctx(), B(i), property, kPropertyValueSlot); }
  uint32_t ValueFor(int i, uint32_t property, uint32_t peer) {
    return CallVirtual(M(i).ctx(), B(i), property, kPropertyValueForPeerSlot, {peer});
  }
  uint32_t State(int i) { return View<LobbyControlRecord>(B(i), kLobbyControlRecord).state; }
  uint32_t Round(int i) { return View<LobbyControlRecord>(B(i), kLobbyControlRecord).round; }
  LobbyControlRecord& Control(int i) { return View<LobbyControlRecord>(B(i), kLobbyControlRecord); }
  int ConsoleOf(uint8_t* b) const;
  uint32_t ReadU32Of(int i, uint32_t a) { return Load32(B(i), a); }

  // Answers of the doubles, per console where it matters.
  std::map<int, uint32_t> countdown_hook_;  // CountdownJustStartedHook
  std::map<int, uint32_t> called_off_;      // StartCalledOffHook
  std::map<int, int> called_off_asked_;
  std::map<int, uint32_t> match_end_;       // MatchEndCheck, when doubled
  uint32_t now_ms_ = 100000;                // NetTimeCachedGet
  bool double_end_check_ = true;
  std::map<int, std::vector<uint32_t>> players_;  // every console's network players
  std::map<uint32_t, bool> local_;                // object -> owned by the console it sits in
  std::map<uint32_t, int> object_console_;
  std::vector<std::string> calls_;                // names of the out-of-scope doubles, in order
};

}  // namespace tb::test
