// Input: one control byte, twelve floats, then the data of a mesh node laid
// at kData (its pointers are guest addresses in that window). Control bit 0
// unused; bits 1-2 the shape (0 segment, 1 swept sphere, 2 swept ellipsoid);
// bits 3-4 the query mode; bit 5 an instance with a stamp array. The floats:
// start, end (or motion), radius, radii, and two spares.
//
// The node is queried only when the data check accepts it; then every guest
// page outside the data, the query's own records and the globals is closed,
// so a read anywhere else faults.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "rex/function_table.h"
#include "scene/query_internal.h"
#include "scene/scene.h"
#include "support/kd_tree_builder.h"

namespace {

using namespace tb;
namespace s = tb::scene;

constexpr uint32_t kData = 0x85000000, kDataMax = 1u << 16;
constexpr uint32_t kScratch = 0x84F00000, kShape = kScratch, kRecord = kScratch + 0x400,
                   kHits = kScratch + 0x800, kBlock = kScratch + 0x8000;
constexpr uint32_t kStamps = 0x84F40000;  // 64 Ki words
constexpr uint32_t kHitCapacity = 64;
constexpr uint32_t kStackTop = 0x7FF30000;

uint32_t g_scene = 0;

void open_window(uint8_t* base, uint32_t begin, uint32_t end) {
  if (mprotect(base + begin, end - begin, PROT_READ | PROT_WRITE) != 0) std::abort();
}

uint8_t* setup() {
  static uint8_t* base = [] {
    uint8_t* b = fuzz::GuestMemoryForRun();
    if (mprotect(b, uint64_t{1} << 32, PROT_NONE) != 0) std::abort();
    open_window(b, 0x82000000, 0x82070000);  // image constants
    open_window(b, 0x82F04000, 0x82F05000);  // options, stamp counter, decode state
    open_window(b, 0x830BD000, 0x830BE000);  // timers
    open_window(b, 0x830C5000, 0x830C9000);  // k-d query record, decode and sweep options
    open_window(b, kStackTop - 0x20000, kStackTop + 0x1000);
    open_window(b, kScratch, kStamps + 0x40000);
    open_window(b, kData, kData + kDataMax);
    // The runtime's indirect-call table, after the image.
    open_window(b, rex::kIndirectTableBase, (rex::kIndirectTableBase + 2 * rex::kIndirectSpan + 0xFFF) & ~0xFFFu);
    test::WriteQueryConstants(b);
    Store32(b, s::kSegmentRecordHits, 1);
    rex::SetDouble(slots::QueueDebugBox, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::GetCurrentScene, [](PPCContext& c, uint8_t* m) { Store32(m, c.r3.u32, g_scene); });
    static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(b, table.data());
    return b;
  }();
  return base;
}

uint32_t call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
              std::initializer_list<uint32_t> args) {
  ctx.r1.u64 = kStackTop;
  return CallGuest(ctx, base, slot, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 1 + 12 * 4;
  if (size < kHeader || size - kHeader > kDataMax) return 0;
  uint8_t* base = setup();
  const uint8_t control = data[0];
  float v[12];
  std::memcpy(v, data + 1, sizeof v);
  std::memset(base + kData, 0, kDataMax);
  std::memcpy(base + kData, data + kHeader, size - kHeader);
  uint32_t largest = 0;
  if (!s::q::KdMeshIsWellFormed(base, kData, kData, kData + static_cast<uint32_t>(size - kHeader), &largest))
    return 0;
  // The instance block: the node's data offset must fall inside it.
  g_scene = 0;
  const uint32_t offset = Load32(base, kData + s::kNodeDataOffset);
  if ((control & 0x20) && offset <= 0x100) {
    g_scene = kBlock;
    Store32(base, kBlock + offset + 4, kStamps);
    std::memset(base + kStamps, 0, 4 * largest);
  }
  PPCContext ctx{};
  const uint32_t kind = (control >> 1) & 3, mode = (control >> 3) & 3;
  std::memset(base + kShape, 0, s::kEllipsoidShapeSize);
  for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kShape + 32 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  const s::qmath::F3 a{v[0], v[1], v[2]}, b{v[3], v[4], v[5]}, radii{v[7], v[8], v[9]};
  std::memset(base + kRecord, 0, 48);
  call(ctx, base, slots::SetQueryMode, {mode});
  call(ctx, base, slots::InitQueryRecord, {kRecord});
  call(ctx, base, slots::StoreWordsAt28And20, {kRecord, kHitCapacity, kHits});
  if (kind == 0) {
    Store32(base, kShape + s::kShapeKind, s::kShapeSegment);
    s::qmath::Store3(base, kShape + s::kSegmentStartVector, a);
    s::qmath::Store3(base, kShape + s::kSegmentStart, a);
    s::qmath::Store3(base, kShape + s::kSegmentEndVector, b);
    s::qmath::Store3(base, kShape + s::kSegmentEnd, b);
    call(ctx, base, slots::QueryMeshSegment, {kData, kShape, kRecord});
  } else if (kind == 1) {
    Store32(base, kShape + s::kShapeKind, s::kShapeSphere);
    StoreF32(base, kShape + s::kSphereRadius, v[6]);
    s::qmath::Store3(base, kShape + s::kSphereMotion, b);
    s::qmath::Store3(base, kShape + s::kSphereStart, a);
    call(ctx, base, slots::QueryMeshSphere, {kData, kShape, kRecord});
  } else {
    Store32(base, kShape + s::kShapeKind, s::kShapeEllipsoid);
    s::qmath::Store3(base, kShape + s::kEllipsoidRadii, radii);
    s::qmath::Store3(base, kShape + s::kEllipsoidMotion, b);
    s::qmath::Store3(base, kShape + s::kEllipsoidStart, a);
    call(ctx, base, slots::QueryMeshEllipsoid, {kData, kShape, kRecord});
  }
  if (Load32(base, kRecord + s::kRecordHitCount) > kHitCapacity) std::abort();
  return 0;
}
