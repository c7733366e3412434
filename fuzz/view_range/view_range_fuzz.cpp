// Input: 14 bytes of parameters (stage s16, alternate view byte, player
// count byte, blend factor f32, the stage's +12 float f32, the length of the
// range table's bytes u16), then the range table's bytes and the default
// table's bytes, each ended by zero keys after the input. The selection and
// blend must end, write nothing past the state and the blend entry, and
// leave the state as an applied entry or a default leaves it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "rex/function_table.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000, kViewport = 0x3EB20000;
constexpr size_t kParamBytes = 14;
constexpr uint32_t kRangeTableBytes = kDefaultViewTable - kViewRangeTable;
constexpr uint32_t kDefaultTableBytes = 20 * 56;
// Words right after the state and the blend entry, which nothing here writes.
constexpr uint32_t kGuards[] = {kViewRangeState + sizeof(ViewRangeState), kViewBlendEntry + 56};

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
  uint32_t players = 1;
};
State* g = nullptr;

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  uint8_t* base = g->base;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, 1.0f);
  Store32(base, kCurrentViewportWord, kViewport);
  rex::SetDouble(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = g->players; });
  rex::SetDouble(slots::CurrentPlayerSetViewLens, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::RecalcPlayerViewScales, [](PPCContext&, uint8_t*) {});
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(base, g->table.data());
  return *g;
}

void call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, g->base, slot, args);
}

uint32_t u32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

float f32(const uint8_t* p) {
  const uint32_t w = u32(p);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParamBytes) return 0;
  State& s = state();
  uint8_t* base = s.base;
  const auto stage = static_cast<int16_t>(data[0] << 8 | data[1]);
  const uint32_t alternate = data[2];
  s.players = data[3] % 5;
  const float t = f32(data + 4);
  StoreF32(base, kCurrentStageFloat12, f32(data + 8));
  const size_t rest = size - kParamBytes;
  const size_t range_bytes = std::min<size_t>({size_t{data[12]} << 8 | data[13], rest, kRangeTableBytes - 56});
  const size_t default_bytes = std::min<size_t>(rest - range_bytes, kDefaultTableBytes);

  // The image tables; their ends are zero keys.
  std::memset(base + kViewRangeTable, 0, kRangeTableBytes + kDefaultTableBytes + 56);
  std::memcpy(base + kViewRangeTable, data + kParamBytes, range_bytes);
  std::memcpy(base + kDefaultViewTable, data + kParamBytes + range_bytes, default_bytes);
  for (uint32_t guard : kGuards) Store32(base, guard, 0x5A5A5A5A);

  call(slots::SelectStageViewRange, {static_cast<uint32_t>(int32_t{stage}), alternate});
  const uint32_t chosen = Load32(base, kViewRangeEntry);
  if (chosen != 0 && (Load32(base, kViewRangeActive) != 1 || LoadF32(base, kViewRangeState + 20) != 2.0f))
    __builtin_trap();  // an applied entry always leaves the fix's 2.0
  if (chosen == 0 && Load32(base, kViewRangeActive) != 0) __builtin_trap();

  if (Load32(base, kViewBlendSource) != 0) {
    s.ctx.f1.f64 = t;
    call(slots::BlendViewRange, {});
    for (uint32_t k = 0; k < 3; ++k) {
      const uint8_t c = Load8(base, kViewBlendEntry + 16 + k);
      if ((c & 7) != 0 || Load8(base, kViewBlendEntry + 40 + k) != c) __builtin_trap();
    }
  }
  for (uint32_t guard : kGuards)
    if (Load32(base, guard) != 0x5A5A5A5A) __builtin_trap();  // written past the state or the blend entry
  return 0;
}
