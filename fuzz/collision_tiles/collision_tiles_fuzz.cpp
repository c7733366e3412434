// Input: 16 bytes of query values (eight big-endian s16: two segment ends x,
// z, a point x, z, a radius and a height), then the tile stream itself,
// byte for byte as a stage's collision data holds it (links, counts and room
// numbers included). Every query must end, never write a tile, and the
// set-up must never write past its room tables.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "rex/function_table.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;

// Lays the input out as a stage's collision data, runs the set-up on it and then sends one set of
// query values through each query in turn. The header sits 64 bytes before the stream, and the
// scratch area for arguments and results lies well beyond the stream's end. Guest memory, context
// and constants are prepared once and kept between runs, while the stream is rewritten each time.
// A copy taken before the set-up is compared at the end.
constexpr uint32_t kHeader = 0x3E000000, kStream = kHeader + 64, kStreamBytes = 0x8000;
constexpr uint32_t kScratch = 0x3E100000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr size_t kQueryBytes = 16;

// Lives for the whole process; the table must stay alive and unresized because its data pointer is
// registered with the runtime.
struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
// Null until state() has run; the helpers below use it unchecked, so state() has to come first.
State* g = nullptr;

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  uint8_t* base = g->base;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, 1.0f);
  StoreF32(base, kInsideTolerance, -1.0f);
  StoreF32(base, kCentroidFactor, 1.0f / 3.0f);
  StoreF32(base, kCornerCentroidShare, 0.75f);
  StoreF32(base, kCornerVertexShare, 0.25f);
  StoreF32(base, kSnapFarthest, 1e8f);
  StoreF32(base, kDiscBestStart, -1.0f);
  StoreF32(base, kFloorHeightHigh, 32767.0f);
  StoreF32(base, kFloorHeightLow, -32768.0f);
  StoreF32(base, kFloorBestStart, -1e9f);
  StoreF32(base, kNearEdgeDistance, 2.0f);
  // Entry n is 8 + 8 * n bytes: 32 for n = 3, 40 for n = 4 and 128 for n = 15, which still fits a
  // byte.
  for (uint32_t n = 0; n < 16; ++n) Store8(base, kTileSizeByCount + n, static_cast<uint8_t>(8 + 8 * n));
  Store8(base, kTileKindFlags + 1, 0x02);
  Store8(base, kTileKindFlags + 2, 0x40);
  return *g;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args,
              std::initializer_list<float> floats = {}) {
  // The context is shared by all calls, so the stack pointer is put back before each one. Floats
  // fill the registers from f1 upward, in list order.
  g->ctx.r1.u64 = kStackTop - 0x100;
  int i = 1;
  for (float f : floats) g->ctx.fpr(i++).f64 = f;
  return CallGuest(g->ctx, g->base, slot, args);
}

// Big-endian and signed: the bytes FF FE give -2.
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

// Passes a tile by address. There is a single cell, so every call overwrites it, and two tiles
// cannot be passed this way in one query.
uint32_t word(uint32_t tile) {
  Store32(g->base, kScratch, tile);
  return kScratch;
}

// A room list record for the line walks and searches.
uint32_t room_list(int32_t last) {
  // The record is rebuilt for every query, so its second word starts from 0 again; the third is
  // the 20 also passed to the other room queries here. A last of -1 is stored as 0xFFFFFFFF.
  const uint32_t record = kScratch + 0x40;
  Store32(g->base, record, kScratch + 0x80);
  Store32(g->base, record + 4, 0);
  Store32(g->base, record + 8, 20);
  Store32(g->base, record + 12, static_cast<uint32_t>(last));
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kQueryBytes) return 0;
  State& s = state();
  uint8_t* base = s.base;
  // Input beyond 0x8000 stream bytes is ignored.
  const size_t stream = std::min<size_t>(size - kQueryBytes, kStreamBytes);
  // Clearing the whole window, and 8 bytes past it, makes a short stream end in zeros and not in
  // the previous input's tiles, so a result depends on this input alone.
  std::memset(base + kStream, 0, kStreamBytes + 8);
  std::memcpy(base + kStream, data + kQueryBytes, stream);
  Store32(base, kHeader + 4, kStream);
  // Taken before the set-up call, so a tile changed by the set-up is caught as well.
  std::vector<uint8_t> before(base + kStream, base + kStream + kStreamBytes);

  call(slots::LoadStageCollision, {kHeader});
  if (Load32(base, kCollisionHeaderWord) != kHeader) __builtin_trap();  // the room index wrote past its tables
  call(slots::SetWorldScale, {}, {1.0f});

  const float x0 = s16(data), z0 = s16(data + 2), x1 = s16(data + 4), z1 = s16(data + 6);
  const float px = s16(data + 8), pz = s16(data + 10);
  // The mask keeps the radius between 0 and 63, and never negative; byte 13 is not used.
  const float radius = static_cast<float>(data[12] & 0x3F), height = s16(data + 14);
  const uint32_t first = kStream;

  call(slots::CollisionWalkTiles, {word(first), 0, 0, 0, 0, slots::CollisionCollectRoomInOrder.guest_address(),
                                   room_list(-1)},
       {x0, z0, x1, z1});
  // This call mixes floats and integers and bypasses call(), so the stack pointer is reset by
  // hand.
  s.ctx.r1.u64 = kStackTop - 0x100;
  slots::CollisionLineTest.Call(s.ctx, base, word(first), x0, z0, x1, z1, 10.0f, 0.0f, 0.0f, 1.0f, 0x1Fu);
  call(slots::CollisionFirstThingOnLine, {first, 0, 0, 0, 0, 0x1F}, {x0, z0, x1, z1});
  call(slots::CollisionRadiusSearch,
       {word(first), 0, 0, 0, slots::CollisionCollectRoomOnce.guest_address(), 0,
        slots::CollisionCountCall.guest_address(), room_list(0)},
       {px, pz, radius});
  call(slots::CollisionDiscTest, {word(first), 0, 0, 0, 0, 0, 0x1F}, {px, pz, radius, 10, 0});
  call(slots::PlayerMoveCollisionQuery, {word(first), 0, 0, 0, kScratch + 0x200}, {px, pz, radius});
  call(slots::PlayerMoveCollisionProbe, {word(first)}, {px, pz, radius, height});
  call(slots::CollisionRoomsInRadius, {word(first), 0, 0, 0, kScratch + 0x300, kScratch + 0x3F0, 20},
       {px, pz, radius});
  // The query below takes only addresses for its results, so its tile has to be in this word
  // beforehand.
  Store32(base, kFlaggedNeighbourTile, first);
  call(slots::FindFlaggedTileQuad, {kScratch + 0x400, kScratch + 0x404, kScratch + 0x410});
  call(slots::FindNearestTileWhere, {first, slots::TileRoom.guest_address()});
  Store32(base, kScratch + 0x500, 0);
  call(slots::CollectPathRooms, {first, 0, 0, kScratch + 0x500, 0, 0, kScratch + 0x600, 20}, {x0, z0, x1, z1});
  // The point is stored as x, height, z in consecutive floats.
  StoreF32(base, kScratch + 0x700, px);
  StoreF32(base, kScratch + 0x704, height);
  StoreF32(base, kScratch + 0x708, pz);
  call(slots::FindFloorTileBelowPoint, {kScratch + 0x700, 0, kScratch + 0x710});
  // The inner call finishes first and its result becomes the label to look up, so sharing one
  // context is fine.
  call(slots::FindTileByLabel, {call(slots::TileDebugLabel, {first})});
  // Skipped for streams of 1024 bytes or more. It gets the addresses of the point's own
  // components, so it follows the floor search that reads the same point.
  if (stream < 1024) call(slots::SnapPointToTiles, {kScratch + 0x700, kScratch + 0x704, kScratch + 0x708}, {radius});

  // Compares the full window, including the zeros after a short stream.
  if (std::memcmp(before.data(), base + kStream, kStreamBytes) != 0) __builtin_trap();  // a query wrote a tile
  return 0;
}
