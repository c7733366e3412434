// Input: four control bytes (players, difficulty, pad lookup answer, a byte
// of flags: bit 0 the floor walk fails, bit 1 a current item slot, bit 2 the
// header sizes come from the next 32 bytes), then the record list section.
// The data is laid out with a pad table, a bound pad table and two models,
// run through the stage's object set-up, then through the objective and
// list walks and the unload walk.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "stage_words/stage_words.h"
#include "lobby_control/lobby_control.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/id_counters.h"
#include "stage_objects/objectives.h"
#include "support/setup_builder.h"
#include "image_constants.h"
#include "world_geometry/room_data.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kData = 0x3C000000, kHeap = 0x3C100000, kInstances = 0x3C400000;
constexpr uint32_t kAssets = 0x3C500000, kFloors = 0x3C600000, kSlots = 0x3C610000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr size_t kInputMax = 16 * 1024;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  SetupWorld world;
};
State* g = nullptr;

void call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, g->base, slot, args);
}

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  rex::GetLogger("stage")->set_level(spdlog::level::off);
  rex::GetLogger("world")->set_level(spdlog::level::off);
  // Removal gives the position back; the rest of it is the world's.
  rex::SetDouble(slots::RemoveObject, [](PPCContext& c, uint8_t* b) {
    slots::ReleasePosition.Call(c, b, Load32(b, c.r3.u32 + kObjPosition));
    Store32(b, c.r3.u32 + kObjPosition, 0);
  });
  for (auto& [slot, body] : StageSetupDoubles(g->world)) rex::SetDouble(*slot, body);
  const auto zero = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; };
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CurrentStage, &slots::NetCounterNext, &slots::RemoveObjectPlain,
                                   &slots::ModelRecordFits})
    rex::SetDouble(*s, zero);
  return *g;
}

void lay_out(uint8_t* base, const uint8_t* data, size_t size) {
  SetupWorld& w = g->world;
  w.players = 1 + data[0] % 4;
  w.difficulty = data[1] % 5;
  w.pad_lookup = data[2] % 3;
  w.walk_arrives = (data[3] & 1) == 0;
  w.item_slots = kSlots;
  w.data = kData;
  w.heap = kHeap, w.heap_end = kHeap + 0x300000;
  w.instances = kInstances, w.instances_end = kInstances + 0x80000;
  Store32(base, kCurrentItemSlot, (data[3] & 2) != 0 ? 3 : 0xFFFFFFFF);
  for (uint32_t i = 0; i < 8; ++i) Store32(base, kSlots + 8 * i, 0x08FE0200u + i), Store32(base, kSlots + 8 * i + 4, 0x00050100);
  size_t used = 4;
  std::vector<uint8_t> sizes;
  if ((data[3] & 4) != 0 && size >= used + 32) {
    sizes.assign(data + used, data + used + 32);
    used += 32;
  }
  SetupBuilder b;
  const uint32_t flat = PutFloorTriangle(base, kFloors, 1, 0.5f);
  const uint32_t stepped = PutFloorTriangle(base, kFloors + 0x20, 2, 0.0f, 1.0f, 0.0f);
  for (int k = 0; k < 4; ++k) b.Pad({float(k), 0, float(k)}, k == 3 ? 0 : k % 2 ? stepped : flat);
  b.BoundPad({0, 0, 0}, {-1, 1, 0, 2, -1, 1}, flat);
  b.BoundPad({1, 0, 1}, {0, 0, 0, 0, 0, 0}, stepped);
  b.SetSection(kSetupListSection, std::vector<uint8_t>(data + used, data + size));
  b.Write(base, kData);
  // Sizes of the input's choice, against the same laid-out sections.
  for (size_t i = 0; i < sizes.size() / 4; ++i)
    Store32(base, kData + kSetupSizesOffset + 4 * i,
            (uint32_t(sizes[4 * i]) << 24 | uint32_t(sizes[4 * i + 1]) << 16 | uint32_t(sizes[4 * i + 2]) << 8 |
             sizes[4 * i + 3]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kInputMax) return 0;
  State& s = state();
  uint8_t* base = s.base;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, 1.0f);
  StoreF32(base, kImageMinusOne, -1.0f);
  StoreF32(base, kConst3D04, 0.5f);
  StoreF32(base, kConst40DC, 1.0f / 256);
  StoreF32(base, kImageHalf, 0.5f);
  StoreF32(base, kConst4074, 0.01f);
  StoreF32(base, kSetupPositionScale, 1.0f);
  Store32(base, kRoomCount, 8);
  PutAsset(base, 0, kAssets, {-1, 0, -1}, {1, 2, 1});
  PutAsset(base, 1, kAssets + 0x1000, {0, 0, 0}, {0, 0, 0});
  lay_out(base, data, size);
  for (uint32_t i = 0; i < 30; ++i) Store32(base, kSpawnSlots8 + 140 * i + kObjPosition, 0);
  Store32(base, kSpawnSlots8Next, 0);
  try {
    call(slots::ResetActiveWorld, {});
    call(slots::ResetObjectives, {});
    call(slots::StageObjectSetup, {3});
    for (uint32_t n = 0; n < 11; ++n) call(slots::ObjectiveStatus, {n});
    call(slots::AllObjectivesComplete, {});
    call(slots::CheckReachConditions, {1});
    call(slots::TaggedObject, {data[0]});
    // Spawns past the ring's size recycle what the set-up left.
    for (uint32_t n = 0; n < 34; ++n) call(slots::SpawnObjectFromModel, {n % 3, 27});
    call(slots::RemoveSetupObjects, {});
  } catch (const rex::GuestCallStopped&) {
    // A routine the set-up reaches is not built here; every one it calls is
    // doubled, so this is a finding.
    std::abort();
  }
  return 0;
}
