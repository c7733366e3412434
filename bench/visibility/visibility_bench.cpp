// The visibility pass of one player over a stage of 139 rooms and 200
// portals: rooms in a row ahead of the viewer, each joined to the next by
// a square portal and the first 62 also to the one after next by a side
// window, so the traversal runs to its depth bound with real portal
// rectangles and box tests.
#include <benchmark/benchmark.h>

#include "core_view/view.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

constexpr uint32_t kPlayer = 0x3A000000, kMatrix = 0x3A010000, kViewport = 0x3A020000;
constexpr uint32_t kPortals = 0x3A100000, kPolys = 0x3A110000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kRooms = 139, kPortalCount = 200;

struct Stage {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};

  void quad(uint32_t p, float x0, float x1, float z, uint8_t far_room, uint8_t near_room) {
    uint8_t* base = memory.base();
    const uint32_t poly = kPolys + 0x40 * p;
    const float v[4][3] = {{x0, -5, z}, {x0, 5, z}, {x1, 5, z}, {x1, -5, z}};
    Store8(base, poly, 4);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) StoreF32(base, poly + 4 + 12 * i + 4 * k, v[i][k]);
    Store32(base, kPortals + 8 * p, poly);
    Store8(base, kPortals + 8 * p + 4, far_room);
    Store8(base, kPortals + 8 * p + 5, near_room);
  }

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kImageHalf, 0.5f);
    StoreF32(base, kConst6484, 1e9f);
    StoreF32(base, kConst6774, -1e9f);
    StoreF32(base, 0x82006AEC, -1.0f);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    ctx.r1.u64 = kStackTop;
    // The viewer at the origin of an identity view, 320 x 240 units.
    Store32(base, kCurrentPlayerWord, kPlayer);
    StoreF32(base, kPlayer + 4468, 160.0f);
    StoreF32(base, kPlayer + 4472, 160.0f);
    StoreF32(base, kPlayer + 4452, 160.0f);
    StoreF32(base, kPlayer + 4456, 120.0f);
    StoreF32(base, kPlayer + 1500 + 8, -5.0f);  // the view point, in room 1
    Store32(base, kPlayer + 4484, kMatrix);
    for (uint32_t i = 0; i < 4; ++i) StoreF32(base, kMatrix + 20 * i, 1.0f);
    Store32(base, kCurrentViewportWord, kViewport);
    Store16(base, kViewport + 4, 320);
    Store16(base, kViewport + 6, 240);
    Store16(base, kViewport + 28, 320);
    Store16(base, kViewport + 30, 240);
    StoreF32(base, kViewport + 20, 100000.0f);
    StoreF32(base, kCurrentStageFloat12, 1.0f);
    StoreF32(base, kStageScale, 1.0f);
    StoreF32(base, kStageInverseScale, 1.0f);
    Store32(base, kPortalDepthLimit, 15);
    Store32(base, kRoomCount, kRooms);
    Store32(base, kPortalTable, kPortals);
    Store32(base, kViewRoom, 1);
    uint32_t p = 0;
    for (uint32_t i = 1; i + 1 < kRooms; ++i) quad(p++, -5, 5, -10.0f * i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i));
    for (uint32_t i = 1; p < kPortalCount; ++i) quad(p++, 5, 10, -10.0f * i, static_cast<uint8_t>(i + 2), static_cast<uint8_t>(i));
    Store32(base, kPortals + 8 * kPortalCount, 0);
    for (uint32_t r = 1; r < kRooms; ++r) {
      auto& room = Room(base, r);
      room.box_min[0] = -10.0f;
      room.box_max[0] = 10.0f;
      room.box_min[1] = -5.0f;
      room.box_max[1] = 5.0f;
      room.box_min[2] = -10.0f * r;
      room.box_max[2] = -10.0f * (r - 1);
    }
    return true;
  }
};

void BM_VisibilityPass(benchmark::State& state) {
  static Stage* s = [] {
    auto* st = new Stage;
    if (!st->Open()) std::abort();
    return st;
  }();
  uint8_t* base = s->memory.base();
  for (auto _ : state) CallGuest(s->ctx, base, slots::BuildVisibleRoomList, {});
  state.counters["rooms"] = Load32(base, kVisibleRoomCount);
  state.counters["steps"] = Load32(base, kPortalStepsDone);
}
BENCHMARK(BM_VisibilityPass)->Unit(benchmark::kMicrosecond);

}  // namespace
