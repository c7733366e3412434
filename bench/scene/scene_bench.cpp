// Draw-list commands interpreted per second: one model of 200 parts, each
// part a push, a node transform, its stream objects, a draw gated by its
// part bit and a pop, run through the interpreter against device calls
// that do nothing.
#include <benchmark/benchmark.h>

#include "render_device/render_device.h"
#include "rex/thread.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "support/model_image.h"

namespace {

using namespace tb;
using tb::test::DrawListImage;
using tb::test::Words;

constexpr uint32_t kDevice = 0x83200000;
constexpr uint32_t kHeader = 0x82E10000, kList = 0x82E10200, kCommands = 0x82E20000;
constexpr uint32_t kBlock = 0x82E14000, kTables = 0x82E15000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kParts = 200;

// Stands in for four device calls and returns 0 in r3, so the time measured is the interpreter's
// own.
void no_op(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }

struct Model {
  rex::GuestMemory memory;
  PPCContext ctx{};
  uint32_t commands = 0;

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    // Writes 0x80, 0x40 and so on down to 0x01: bit 0 of a byte is its most significant bit.
    for (uint32_t k = 0; k < 8; ++k) Store8(base, scene::kImageBitMaskTable + k, uint8_t(0x80 >> k));
    Store32(base, kRenderDeviceWord, kDevice);
    for (rex::GuestFunctionSlot* s :
         {&slots::D3DDevice_SetVertexShaderConstantFN, &slots::D3DDevice_SetStreamSource,
          &slots::D3DDevice_DrawIndexedVertices, &slots::D3DDevice_SetIndices})
      rex::SetDouble(*s, no_op);
    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {scene::kDrawContext, kDevice});
    slots::InitDrawContext.CallPlaced(ctx, base);
    // The block: enabled bits all set, one stream object and one index object.
    Store32(base, kBlock + 8, kTables);
    // 32 bytes of 0xFF are 256 set bits, enough for part numbers 0 to 199. With more than 256
    // parts the set would have to grow, or the draws past it would test other memory.
    for (uint32_t i = 0; i < 32; ++i) Store8(base, kTables + i, 0xFF);
    Store32(base, kBlock + 48, kTables + 0x100);
    // The block reaches its objects in two steps: offset 48 points to a one-entry table at 0x100,
    // whose entry points to the stream object at 0x200. The index object at 0x300 is reached the
    // same way through offset 52.
    Store32(base, kTables + 0x100, kTables + 0x200);
    Store32(base, kBlock + 52, kTables + 0x104);
    Store32(base, kTables + 0x104, kTables + 0x300);
    Store32(base, kTables + 0x300 + 40, 36), Store32(base, kTables + 0x300 + 48, 4);
    Store32(base, kTables + 0x400, 0);  // the stream-object index list
    // The draw context gets the same enabled set as the block.
    Store32(base, scene::kDrawContext + scene::kCtxEnabledSet, kTables);
    Store32(base, kHeader + scene::kHeaderDrawList, kList);
    Store32(base, kList + 12, kTables + 0x800);
    DrawListImage l(kCommands);
    std::vector<uint8_t> node = Words({0x80, 0, 0});
    node.resize(12 + 64, 0);
    // The matrix follows three header words. Offsets 12, 32, 52 and 72 are its diagonal, 20 bytes
    // apart in a 4x4 of floats, so the node transform is the identity.
    for (uint32_t i = 0; i < 4; ++i) test::PutF32(node, 12 + 20 * i, 1.0f);
    // Each part leaves the matrix stack as it found it: command 35 pushes, 33 applies the node, 54
    // sets the stream objects, 57 draws and 38 pops. Without the pop the stack would deepen
    // through all 200 parts.
    for (uint32_t p = 0; p < kParts; ++p) {
      l.Add(35);
      l.Add(33, node);
      // The payload is the address of the index list and a 16-bit count of 1 at byte 4, in the
      // upper half of the second word.
      l.Add(54, [] { auto o = Words({kTables + 0x400, 0}); test::PutU16(o, 4, 1); return o; }());
      // The last word is the part number, which picks the bit that gates the draw. All the bits
      // used are set, so no draw is skipped.
      l.AddWords(57, {0, 0, 0, p});
      l.Add(38);
    }
    l.Add(29);
    // Five commands for each of 200 parts and the closing 29 make 1001. This count must follow any
    // change to the loop above, since the reported rate is based on it.
    commands = 5 * kParts + 1;
    const auto bytes = l.Bytes();
    rex::WriteBytes(base, kCommands, bytes.data(), bytes.size());
    Store32(base, kList, kCommands);
    return true;
  }
  ~Model() {
    rex::ClearAllDoubles();
    rex::SetCurrentGuestBase(nullptr);
  }
};

void BM_DrawListCommands(benchmark::State& state) {
  Model model;
  if (!model.Open()) return state.SkipWithError("no guest memory");
  uint8_t* base = model.memory.base();
  for (auto _ : state) {
    // The stack pointer and the arguments are set afresh, so an iteration does not depend on what
    // registers the last draw left.
    model.ctx.r1.u64 = kStackTop;
    SetArguments(model.ctx, {scene::kDrawContext, kHeader, 0, kBlock});
    slots::ModelDraw.CallPlaced(model.ctx, base);
  }
  state.SetItemsProcessed(state.iterations() * model.commands);
  state.counters["commands_per_draw"] = model.commands;
}
BENCHMARK(BM_DrawListCommands);

}  // namespace
