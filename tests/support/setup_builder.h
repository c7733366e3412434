#pragma once
// A stage's set-up data for the tests and the fuzz target of the stage
// set-up: the header, the eight sections, the record list (kinds 1 to 48),
// the 44- and 68-byte pads, plus the image's asset table with model headers
// and flat or stepped floor triangles.
//
//   SetupBuilder b;
//   int32_t pad = b.Pad({1, 0, 2});                   // 44-byte pad, floor tri
//   int32_t box = b.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1});  // 10000 + n
//   int32_t i = b.Object(3, /*model*/ 5, pad);         // a 32-word record
//   b.Set32(i, 12, 0x10);                              // its exclusion word
//   uint32_t header = b.Write(base, at);               // laid out in guest memory
//
// SetupWorld holds what the doubles of the stage's neighbours answer; the
// doubles themselves (StageSetupDoubles) are plain bodies, so the bench and
// the fuzz target install the same ones.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "tb_pch.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {

class SetupBuilder {
 public:
  // Returns the record's index; its kind byte is set, the rest zero.
  int32_t Add(uint8_t kind);
  // An object-kind record with its model number and pad number.
  int32_t Object(uint8_t kind, int16_t model, int32_t pad);
  void Set8(int32_t index, uint32_t offset, uint8_t v);
  void Set16(int32_t index, uint32_t offset, uint16_t v);
  void Set32(int32_t index, uint32_t offset, uint32_t v);
  void SetF32(int32_t index, uint32_t offset, float v);
  // A pad with up (0, 1, 0) and look (0, 0, 1); floor: the floor triangle
  // word (+40), written as is.
  int32_t Pad(std::array<float, 3> at, uint32_t floor = 0);
  // A bound pad: limits side -/+, up -/+, look -/+. Returns its pad number.
  int32_t BoundPad(std::array<float, 3> at, std::array<float, 6> limits, uint32_t floor = 0);
  // Raw bytes of a section in place of the built one (0..7).
  void SetSection(unsigned section, std::vector<uint8_t> bytes);
  // Offset of a record in the list section.
  uint32_t Offset(int32_t index) const { return offsets_[static_cast<size_t>(index)]; }
  // The list section as built (the end marker included).
  std::vector<uint8_t> List() const;

  // Lays the header at `at` and the sections after it; returns `at`. The
  // address of record i in the copy is (list section word) + Offset(i).
  uint32_t Write(uint8_t* base, uint32_t at) const;

 private:
  std::vector<uint8_t> list_;
  std::vector<uint32_t> offsets_;
  std::vector<uint8_t> pads_, bound_pads_;
  std::map<unsigned, std::vector<uint8_t>> raw_;
  uint32_t pad_name_ = 0x1000;
};

// Size in words of a record kind as the set-up data has it.
uint32_t SetupKindWords(uint8_t kind);

// An asset row with a model header whose box node holds the extents.
// Returns the header.
uint32_t PutAsset(uint8_t* base, int32_t model, uint32_t at, std::array<float, 3> low, std::array<float, 3> high,
                  float scale = 1.0f);
// A floor triangle of a room: flat at `height`, or stepped (height + step
// from x = step_x on).
uint32_t PutFloorTriangle(uint8_t* base, uint32_t at, uint8_t room, float height, float step = 0,
                          float step_x = 0);
float FloorHeight(const uint8_t* base, uint32_t triangle, float x);

struct SetupWorld {
  uint32_t data = 0;  // the set-up header the environment gives
  uint32_t players = 1, difficulty = 0, game_type = 0;
  uint32_t heap = 0, heap_end = 0;          // the stage pool of the doubles
  uint32_t instances = 0, instances_end = 0;  // model instances, 0x40 apart
  std::map<int32_t, uint32_t> characters;    // by id
  uint32_t item_slots = 0;                    // the mode's slot records
  int32_t pad_lookup = 1;                     // FindRoomForPosition's answer
  bool walk_arrives = true;
  uint32_t walk_left = 0, walk_right = 0;     // triangles the walk reaches
  float walk_split = 0;                       // by the end x
  std::vector<uint32_t> walk_starts;          // the triangle each walk set out from
  int32_t portal = -1;                        // the portal between two rooms
  std::vector<int32_t> hidden;                // portals hidden
  bool plain_items = false;                   // the modifier that makes carried items plain
  int32_t placement_room = -1;                // the room a bound pad's segment names
  std::vector<std::array<float, 6>> placements;  // the segments asked, A then B
};

using SetupDoubleBody = std::function<void(PPCContext&, uint8_t*)>;
std::vector<std::pair<rex::GuestFunctionSlot*, SetupDoubleBody>> StageSetupDoubles(SetupWorld& world);

}  // namespace tb::test
