#pragma once
// The world's records and the recording doubles that the tests of the
// world, the objects, the players and the AI share.
//
// Builders (free functions on guest memory, usable from any fixture):
//   ResetPositionPool(base)        the 800 position records free and chained
//                                  in array order, the world list empty
//   PutPosition(base, index, spec) fills pool record `index` (not listed)
//   PutObject(base, address, spec) an object record; links it and its
//                                  position record both ways
//   PutModelWithBox(base, at, ...) a model instance, its header and nodes
//                                  with a box node (kind 10) `depth` levels
//                                  below the first node
//   InstallRoomTables(base, n)     room tables for n empty rooms at fixture
//                                  addresses, as AllocateRoomTables leaves them
//
// WorldBench (a GuestBench) writes the image constants the world code reads,
// resets the pool and the room tables, and records:
//   sound     PlaySoundEffect (a fresh slot per call), GetSoundState
//             (playing until stopped), StopSound
//   network   NetCounterNext (-1, or counting from `net_next` once
//             `net_counting`), IsNetworkGame, NetMultiplayerFlagGet
//   pads      PadButtonsHeld, PadButtonPressed (from `pad_held` /
//             `pad_pressed` by pad index)
//   drawing   DrawModel, DrawModelParts (recorders `draw_model`, `draw_parts`)
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "world_records/world_records.h"
#include "support/guest_bench.h"

namespace tb::test {

struct PositionSpec {
  uint8_t type = kThingObject;
  uint32_t owner = 0;
  float x = 0, y = 0, z = 0;
  std::vector<uint8_t> rooms;  // kNoRoom is added
  uint32_t triangle = 0;
};

struct ObjectSpec {
  uint8_t kind = 0;
  uint32_t position = 0;  // its record gets this object as owner
  uint32_t model = 0;
  uint32_t flags8 = 0, flags12 = 0, state = 0;
};

void ResetPositionPool(uint8_t* base);
uint32_t PutPosition(uint8_t* base, int32_t index, const PositionSpec& spec);
uint32_t PutObject(uint8_t* base, uint32_t address, const ObjectSpec& spec);
// Returns the model instance at `at`; its header, nodes and box data follow
// it. Depth 0 puts no box node at all.
uint32_t PutModelWithBox(uint8_t* base, uint32_t at, std::array<float, 3> low, std::array<float, 3> high,
                         unsigned depth = 1);
void InstallRoomTables(uint8_t* base, int32_t rooms);

// Indices of a room's list, in block order, holes left out.
std::vector<int16_t> RoomMembers(const uint8_t* base, int32_t room);
// The world list from the tail to the head.
std::vector<uint32_t> WorldWalk(const uint8_t* base);

class WorldBench : public GuestBench {
 protected:
  static constexpr uint32_t kFixture = 0x3B000000;  // free memory of the world fixtures

  void SetUp() override;

  // Sound.
  CallRecorder* play_sound = nullptr;
  CallRecorder* stop_sound = nullptr;
  std::set<uint32_t> playing;  // slots started and not stopped
  uint32_t next_slot = kFixture + 0xF00000;
  // Network.
  bool net_counting = false;
  int32_t net_next = 0;
  uint32_t network_game = 0, multiplayer = 0;
  // Pads.
  std::array<uint32_t, 4> pad_held{}, pad_pressed{};
  // Drawing.
  CallRecorder* draw_model = nullptr;
  CallRecorder* draw_parts = nullptr;
};

}  // namespace tb::test
