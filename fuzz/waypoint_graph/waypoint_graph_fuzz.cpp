// Input: a flag byte (bit 0: the waypoint list loses its end marker, bit 1:
// waypoint 0 has no neighbour list, bit 2: walls split the grid), a room byte
// per row of an 8 x 8 grid of floor cells, then per waypoint a cell byte, a
// neighbour count (low 3 bits; bit 3 drops the list's end marker) and that
// many signed neighbour numbers. Every waypoint search and every room test of
// a line to a pad must end.
#include <cstring>
#include <memory>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "characters/characters.h"
#include "rex/function_table.h"
#include "support/route_stage.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kStageAt = 0x3D000000, kStageBytes = 0x10000;
constexpr uint32_t kChr = 0x3D100000, kPos = 0x3D101000, kPoint = 0x3D102000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr int kGrid = 8;
constexpr float kCell = 10.0f;
constexpr size_t kMaxWaypoints = 48;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
  std::unique_ptr<RouteStage> stage;
};
State* g = nullptr;

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  return *g;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(g->ctx, g->base, slot, args);
}

float centre(int cell) { return (static_cast<float>(cell) + 0.5f) * kCell; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kGrid) return 0;
  State& s = state();
  uint8_t* base = s.base;
  std::memset(base + kStageAt, 0, kStageBytes);
  const uint8_t flags = data[0];
  s.stage = std::make_unique<RouteStage>(kGrid, kGrid, kCell);
  RouteStage& st = *s.stage;
  for (int r = 0; r < kGrid; ++r) st.SetRooms(0, r, kGrid - 1, r, data[1 + r] % 24);
  for (int r = 0; r < kGrid; r += 3) st.CloseRoom(static_cast<uint8_t>(r));
  if (flags & 4) {
    st.Wall(40, 0, 40, 60);
    st.Door(40, 60, 40, 80);
  }
  size_t at = 1 + kGrid;
  std::vector<int32_t> cells;
  while (at + 2 <= size && cells.size() < kMaxWaypoints) {
    const int cell = data[at] % (kGrid * kGrid);
    const uint8_t count = data[at + 1];
    at += 2;
    const int32_t w = st.WaypointAt(centre(cell % kGrid), centre(cell / kGrid));
    std::vector<int32_t> neighbours;
    for (int k = 0; k < (count & 7) && at < size; ++k) neighbours.push_back(static_cast<int8_t>(data[at++]));
    if ((count & 8) == 0) neighbours.push_back(-1);
    st.SetNeighbours(w, neighbours);
    cells.push_back(cell);
  }
  st.Write(base, kStageAt);
  if (st.End() > kStageAt + kStageBytes) return 0;
  for (auto& [slot, body] : RouteStageDoubles(st)) rex::SetDouble(*slot, body);
  if ((flags & 1) != 0) Store32(base, st.WaypointAddress(st.WaypointCount()), 0);
  if ((flags & 2) != 0 && st.WaypointCount() > 0) Store32(base, st.WaypointAddress(0) + 4, 0);

  Store32(base, kChr + 24, kPos);
  Store32(base, kPos + 8, kChr);
  for (int cell = 0; cell < kGrid * kGrid; cell += 5) {
    const float x = centre(cell % kGrid), z = centre(cell / kGrid);
    StoreF32(base, kPoint, x + 1);
    StoreF32(base, kPoint + 4, 0);
    StoreF32(base, kPoint + 8, z - 1);
    call(slots::FindWaypointNearPoint, {kPoint, st.TriangleAt(x, z)});
    StoreF32(base, kPos + 12, x);
    StoreF32(base, kPos + 20, z);
    Store32(base, kPos + 24, st.TriangleAt(x, z));
    for (size_t p = 0; p < cells.size(); p += 7) {
      const uint32_t pad = st.PadAddress(static_cast<int32_t>(p));
      call(slots::CharacterRoomsOnLineOpen, {kChr, pad, Load32(base, pad + 40)});
    }
  }
  for (int32_t w = 0; w < st.WaypointCount(); ++w) call(slots::FindWaypointForTriangle, {st.TriangleOfCell(0, 0)});
  rex::ClearAllDoubles();
  return 0;
}
