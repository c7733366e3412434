// Input: 12 bytes of query values (two points of three big-endian s16),
// then the room data block itself as the game image holds it: header,
// room table, portal table, polygons and program at the offsets it names.
// The load must end and write nothing outside the block and the run-time
// tables; the portal queries and the visibility pass (with the block's
// program) must end, the pass within a bounded number of steps.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "core_view/view.h"
#include "rex/function_table.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

constexpr uint32_t kBlock = 0x3E000000, kBlockBytes = 0x8000, kCollision = 0x3E800000;
constexpr uint32_t kScratch = 0x3E900000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kPlayer = 0x3EB00000, kMatrix = 0x3EB10000, kViewport = 0x3EB20000;
constexpr size_t kQueryBytes = 12;
// Words right after run-time tables the load fills, which it must leave alone.
constexpr uint32_t kGuards[] = {kRoomStateTable + 156 * 139 + 4, kPortalBoxMin + 12 * 200, kPortalSteep + 200};

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  uint8_t* base = g->base;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, 1.0f);
  StoreF32(base, kImageHalf, 0.5f);
  StoreF32(base, 0x82006484, 1e9f);
  StoreF32(base, kConst6774, -1e9f);
  for (uint32_t n = 0; n < 16; ++n) Store8(base, kTileSizeByCount + n, static_cast<uint8_t>(8 + 8 * n));
  // A viewer at the origin of an identity view for the visibility pass.
  Store32(base, kCurrentPlayerWord, kPlayer);
  StoreF32(base, kPlayer + 4468, 160.0f);
  StoreF32(base, kPlayer + 4472, 160.0f);
  Store32(base, kPlayer + 4484, kMatrix);
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, kMatrix + 20 * i, 1.0f);
  Store32(base, kCurrentViewportWord, kViewport);
  Store16(base, kViewport + 4, 320);
  Store16(base, kViewport + 6, 240);
  Store16(base, kViewport + 28, 320);
  Store16(base, kViewport + 30, 240);
  StoreF32(base, kViewport + 20, 1000.0f);
  Store32(base, kPortalDepthLimit, 15);
  rex::SetDouble(slots::SetPositionScale, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(base, g->table.data());
  return *g;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(g->ctx, g->base, slot, args);
}

int16_t s16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kQueryBytes + 20) return 0;
  State& s = state();
  uint8_t* base = s.base;
  std::memset(base + kBlock, 0, kBlockBytes + 16);
  std::memcpy(base + kBlock, data + kQueryBytes, std::min<size_t>(size - kQueryBytes, kBlockBytes));
  const uint32_t record = kStageSettingsTable;
  std::memset(base + rex::GuestOffset(record), 0, 56);
  Store32(base, record, 7);
  StoreF32(base, record + 8, 1.0f);
  Store32(base, record + 20, kCollision - 1028);
  Store32(base, record + 32, kBlock);
  Store32(base, kCollision + 4, kCollision + 64);
  for (uint32_t guard : kGuards) Store32(base, guard, 0x5A5A5A5A);

  call(slots::LoadStageRooms, {7});
  for (uint32_t guard : kGuards)
    if (Load32(base, guard) != 0x5A5A5A5A) __builtin_trap();  // the load wrote past a run-time table

  for (uint32_t k = 0; k < 3; ++k) {
    StoreF32(base, kScratch + 4 * k, s16(data + 2 * k));
    StoreF32(base, kScratch + 16 + 4 * k, s16(data + 6 + 2 * k));
  }
  if (Load32(base, kRoomCount) != 0) {
    uint32_t portals = 0;
    while (portals < kMaxPortals && Load32(base, Load32(base, kPortalTable) + 8 * portals) != 0) ++portals;
    for (uint32_t p = 0; p < portals; ++p) call(slots::SegmentCrossesPortal, {p, kScratch, kScratch + 16});
    call(slots::FindPortalCrossedBySegment, {kScratch, kScratch + 16});
    call(slots::FindPortalBetweenRooms, {1, 2, kScratch, kScratch + 16});
    Store32(base, kViewRoom, data[2]);
    StoreF32(base, kPlayer + 1500, s16(data));
    StoreF32(base, kPlayer + 1504, s16(data + 2));
    StoreF32(base, kPlayer + 1508, s16(data + 4));
    call(slots::BuildVisibleRoomList, {});
    if (Load32(base, kVisibleRoomCount) >= kVisibleRoomCapacity) __builtin_trap();
    // A pass steps through the view room's portals and then at most eight
    // times into each room.
    if (Load32(base, kPortalStepsDone) > kMaxPortals + 8 * kMaxRooms) __builtin_trap();
    call(slots::SetPortalOpen, {data[0], data[1]});
    call(slots::SetPortalOpen, {0xFFFFFFFF, 0});
  }
  call(slots::UnloadStageRooms, {});
  // The next input starts from a block that was never prepared.
  Store8(base, record + 52, 0);
  return 0;
}
