#pragma once
// The synthetic game's solo stage, written into guest memory as the game
// image holds a stage: its settings record, its row of the stage list, the
// room and portal block, the collision tiles, the set-up data with pads and
// the player's list, the models of the asset and body tables and one stage
// AI list. The tool writes it into the synthetic image; the stage-load test
// writes it into its guest memory with the same code.
//
// Three rooms in a row along x, each 400 units square, joined by portals at
// x = 400 and x = 800. The player starts on a pad in room 1, the door
// closes the portal at x = 800, and beyond it in room 3 lie the pickup and,
// further on, the guard with its AI list. The player carries a weapon; the one objective
// is the guard's fall, and the stage's script ends the mission on it.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tb::test {

// The stage number under which the stage list starts it.
inline constexpr int32_t kSyntheticStage = 9;
// Texts of bank 0: the stage list row's name and the one objective its
// briefing lists.
inline constexpr uint16_t kSyntheticStageNameText = 1, kSyntheticObjectiveText = 2;
// The short name the stage grid prefers, which fits its 80-unit column.
inline constexpr uint16_t kSyntheticStageShortNameText = 3;
inline constexpr char16_t kSyntheticStageShortName[] = u"SYNTHETIC";

// Where the stage's data lies: the image's free data area, which no code
// reads by address (only through the settings record and the tables).
inline constexpr uint32_t kSyntheticStageArea = 0x830E0000;
inline constexpr uint32_t kSyntheticStageAreaEnd = 0x830F0000;
// The door's box, half of it on each axis of its model (x up, y along its
// portal, z across it): as high as a room, as wide as its side, 10 thick.
inline constexpr std::array<float, 3> kSyntheticDoorHalf = {100.0f, 200.0f, 5.0f};

struct SyntheticStageLayout {
  uint32_t room_data = 0;       // the room and portal block
  uint32_t collision_data = 0;  // the settings record's collision base
  uint32_t collision_header = 0;
  uint32_t setup_header = 0;
  uint32_t ai_list = 0;  // the guard's list
  int32_t ai_list_id = 0;
  uint32_t ai_wait_offset = 0;   // where the list stands once it has yielded
  uint32_t ai_alert_offset = 0;  // where it stands once a hit has reached the guard
  uint32_t runner_list = 0;      // the stage's script, run without a body
  uint32_t guard_down_flag = 0;  // the AI flag the script raises when the guard is down
  uint32_t fall_wait_frames = 0;  // the script's wait from the guard going down to raising it
  int32_t rooms = 0;    // rooms 1..rooms
  float room_size = 0;  // each room's side, world units
  int32_t portals = 0;  // the door covers the last
  float door_half_depth = 0;  // the door's thickness across its portal, halved
  // Set-up records, by index in the list.
  int32_t door_record = -1, pickup_record = -1, guard_record = -1, objective_record = -1;
  int32_t guard_id = 0;
  uint32_t guard_pad = 0;   // the guard's pad, read when the stage loads
  uint32_t player_pad = 0;  // the player's spawn pad
  uint8_t pickup_code = 0;
  // The player's weapon in the first hand, its ammunition, its magazine and
  // a shot's damage.
  int32_t weapon = 0, weapon_ammo_type = 0, weapon_ammo = 0, weapon_magazine = 0;
  float weapon_damage = 0;
  // Where the player's pad puts the player (world units, before the floor).
  float player_x = 0, player_z = 0;
  // The left stick's full tilt, and how far a frame of the motion cycles carries the player.
  float stick_full_tilt = 0, cycle_travel = 0;
};

// The image's floats of general use (zero, one, minus one, halves, turns and
// their units) as the synthetic image holds them: address and value. The
// stage's own code reads them too (an object's frame from its pad's axes
// needs minus one and a quarter turn).
std::vector<std::pair<uint32_t, float>> SyntheticImageFloats();

// The image floats of the pad layer and the game's stick filter: address
// and value. Without them no analog button registers and every stick reads
// as the filter's 0 / 0.
std::vector<std::pair<uint32_t, float>> SyntheticPadFloats();

// The front end's prompt regions in the 440 x 330 plane the pointer moves
// in, around where the prompts are drawn along the right edge (the first
// prompt's bar from y 51 to 117, the second's from 144 to 210, the back
// prompt's from 241 to 307, each ending near x 405): the column's left
// edge, the first prompt's band end and the back region's top.
std::vector<std::pair<uint32_t, float>> SyntheticPromptRegionFloats();

// The tables every stage relies on: the five game pools of the image's
// pool table (names, sizes, flags), the frame pool the game starts on, and
// the frames a stage switch waits after it is asked for.
void WriteSyntheticGameTables(uint8_t* base);

// A model header of one positioned root with a box below it, at `at`
// (0xC0 bytes); returns the header.
uint32_t PutSyntheticBoxModel(uint8_t* base, uint32_t at, std::array<float, 3> low, std::array<float, 3> high);

// Writes the stage; returns where its pieces lie.
SyntheticStageLayout WriteSyntheticStage(uint8_t* base);

}  // namespace tb::test
