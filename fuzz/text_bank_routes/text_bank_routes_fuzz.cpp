// Input: a kind byte, then
// - kind even: a text-bank file as the loader leaves it in memory (placed at
//   kBankAt as bank 3), followed by nothing else; every id of bank 3 named
//   in the file's first records, and a few more, are looked up;
// - kind odd: route sections: a node count byte, then per node a link count
//   (low 3 bits; bit 3 drops the list's end) and that many signed indexes;
//   a group count byte, then per group a link count and indexes and a member
//   count and indexes. The searches run on the raw sections, then the check
//   runs. Every lookup and search must end without reading outside the
//   guest space's sections.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "game_menus/game_menus.h"
#include "characters/route_network.h"
#include "render_text/text_bank.h"
#include "rex/function_table.h"
#include "characters/characters.h"
#include "ai_commands/ai_commands.h"

namespace {

using namespace tb;

constexpr uint32_t kBankAt = 0x3D000000, kBankBytes = 0x10000;
constexpr uint32_t kHandle = 0x3D010000;
constexpr uint32_t kRoutesAt = 0x3D100000, kRoutesBytes = 0x20000;
constexpr uint32_t kBuffer = 0x3D200000;
constexpr uint32_t kMiss = 0x3D210000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr int32_t kBank = 3;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;
uint32_t g_draw = 0;

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  rex::SetDouble(slots::RandomInt, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = (g_draw++ * 2654435761u) >> 1; });
  rex::SetDouble(slots::CrtDebugPrint, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  return *g;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(g->ctx, g->base, slot, args);
}

void text_bank(const uint8_t* data, size_t size) {
  uint8_t* base = g->base;
  std::memset(base + kBankAt, 0, kBankBytes);
  std::memcpy(base + kBankAt, data, std::min<size_t>(size, kBankBytes));
  Store32(base, kMiss, 0);
  Store32(base, kTextMissWord, kMiss);
  Store32(base, kTextBankResources + 4 * kBank, kBankAt);
  Store32(base, kTextBankHandles + 4 * kBank, kHandle);
  call(slots::TextBankBind, {kBankAt, kHandle});
  for (uint32_t id = kBank * 1024; id < kBank * 1024 + 16; ++id) call(slots::TextById, {id});
  for (size_t i = 0; i + 1 < std::min<size_t>(size, 64); i += 2)
    call(slots::TextById, {kBank * 1024u + ((data[i] << 8 | data[i + 1]) & 1023u)});
}

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

// An index list of the input written at `lists`; answers its address.
uint32_t list(Reader& r, uint32_t& lists) {
  const uint8_t count = r.byte();
  const uint32_t start = lists;
  for (int k = 0; k < (count & 7); ++k) {
    Store32(g->base, lists, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(r.byte()))));
    lists += 4;
  }
  if ((count & 8) == 0) {
    Store32(g->base, lists, 0xFFFFFFFFu);
    lists += 4;
  }
  return start;
}

void route_sections(const uint8_t* data, size_t size) {
  uint8_t* base = g->base;
  // Words that no list ends in: an unended list runs into the next lists or
  // these, never past the section.
  for (uint32_t a = kRoutesAt; a < kRoutesAt + kRoutesBytes; a += 4) Store32(base, a, 1);
  Reader r{data, size};
  const uint32_t nodes = kRoutesAt;
  const int nn = r.byte() % 40;
  uint32_t lists = kRoutesAt + 0x1000;
  for (int i = 0; i < nn; ++i) {
    Store32(base, nodes + 16 * i, i);
    Store32(base, nodes + 16 * i + 4, list(r, lists));
    Store32(base, nodes + 16 * i + 8, static_cast<uint32_t>(static_cast<int8_t>(r.byte())));
    Store32(base, nodes + 16 * i + 12, 0);
  }
  Store32(base, nodes + 16 * nn, 0xFFFFFFFFu);
  const uint32_t groups = kRoutesAt + 0x800;
  const int ng = r.byte() % 16;
  for (int gi = 0; gi < ng; ++gi) {
    Store32(base, groups + 12 * gi, list(r, lists));
    Store32(base, groups + 12 * gi + 4, list(r, lists));
  }
  Store32(base, groups + 12 * ng, 0);
  Store32(base, routes::kNodeTableWord, nn > 0 ? nodes : 0);
  Store32(base, routes::kGroupTableWord, ng > 0 ? groups : 0);
  Store32(base, routes::kNodeLabelsWord, 0);
  Store32(base, routes::kGroupLabelsWord, 0);
  if (nn > 0 && ng > 0) {
    // The node's group indexes as the data gives them, checked or not.
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = nodes + 16 * (r.byte() % nn), b = nodes + 16 * (r.byte() % nn);
      call(slots::WaypointPathStep, {a, b, kBuffer, 1 + r.byte() % 8u});
      call(slots::NextWaypointAwayFrom, {a, b});
    }
  }
  call(slots::RouteNetworkSetup, {});
  if (Load32(base, routes::kNodeTableWord) != 0 && nn > 1)
    call(slots::WaypointPathStep, {nodes, nodes + 16 * (nn - 1), kBuffer, 8});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  state();
  g_draw = 0;
  if (data[0] % 2 == 0) text_bank(data + 1, size - 1);
  else route_sections(data + 1, size - 1);
  return 0;
}
