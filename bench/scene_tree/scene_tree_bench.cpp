// One frame of a 500-node scene tree: the draw walk pushes and pops its
// transform nodes and computes the node-to-model matrix of each of its 301
// mesh nodes (their drawing itself does nothing here), against 500 plain
// 4x4 products, in guest code and on the host.
#include <benchmark/benchmark.h>

#include <array>

#include "core_matrix4/matrix4.h"
#include "rex/thread.h"
#include "scene/scene.h"
#include "support/scene_tree.h"

namespace {

using namespace tb;

constexpr uint32_t kTree = 0x83800000, kBlock = 0x83A00000, kMatrices = 0x83B00000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kNodes = 500;

void no_op(PPCContext&, uint8_t*) {}

struct Frame {
  rex::GuestMemory memory;
  PPCContext ctx{};
  uint32_t record = 0;
  uint32_t nodes = 0;

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    // With mesh drawing replaced by an empty function, the time left is that of the walk and its
    // matrices.
    rex::SetDouble(slots::DrawMeshNode, no_op);
    rex::SetDouble(slots::FlushDebugBoxes, no_op);
    // root > 99 x (transform > (transform > mesh, mesh), mesh) and 4 meshes.
    test::SceneTreeBuilder tree(base, kTree);
    const uint32_t root = tree.AttachTable();
    // A rotation about z (0.8 and 0.6, whose squares add up to 1) with the translation 1, 2, 3 in
    // the last row.
    const float turn[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    nodes = 1;
    // The root is node 1 and a group adds five. After 99 groups there are 496 nodes, and another
    // group would make 501, so the loop ends and the next one adds four meshes. That gives 3 * 99
    // + 4 = 301 mesh nodes.
    for (uint32_t g = 0; nodes + 5 <= kNodes; ++g, nodes += 5) {
      const uint32_t t1 = tree.Transform(root, turn);
      const uint32_t t2 = tree.Transform(t1, turn, test::SceneTreeBuilder::kTransformAlt);
      tree.Mesh(t2, {});
      tree.Mesh(t2, {});
      tree.Mesh(t1, {});
    }
    for (; nodes < kNodes; ++nodes) tree.Mesh(root, {});
    // The tree is closed once all its nodes are attached; the record returned is what the guest
    // calls below take.
    record = tree.Finish(1.5f);
    ctx.r1.u64 = kStackTop;
    // These calls need the stack pointer set above. The record is handled and walked into kBlock
    // first, and then kBlock becomes the current scene for the draw walk.
    Call(slots::SceneTreeTypeHandler, {0, record});
    Call(slots::ModelTreeWalk, {record, kBlock});
    Call(slots::SetCurrentScene, {kBlock});
    for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kMatrices + 4 * i, turn[i]);
    return true;
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
    return CallGuest(ctx, memory.base(), slot, args);
  }
  ~Frame() {
    rex::ClearAllDoubles();
    rex::SetCurrentGuestBase(nullptr);
  }
};

void BM_TreeWalkWithMatrices(benchmark::State& state) {
  Frame f;
  if (!f.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  // The same matrix serves for both matrix arguments. The setup stays outside the loop, so an
  // iteration is one walk of the finished tree.
  for (auto _ : state) f.Call(slots::DrawSceneTree, {f.record, kMatrices, kMatrices});
  state.SetItemsProcessed(state.iterations() * f.nodes);
  state.SetLabel("nodes");
}
BENCHMARK(BM_TreeWalkWithMatrices);

// Runs the guest's own product 500 times, as many as the tree has nodes. Both operands are the
// matrix at kMatrices and the result goes 64 bytes further on, just past it, so the inputs stay
// the same.
void BM_GuestMatrixProducts(benchmark::State& state) {
  Frame f;
  if (!f.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  for (auto _ : state)
    for (uint32_t i = 0; i < kNodes; ++i) f.Call(slots::Matrix4MultiplySimd, {kMatrices, kMatrices, kMatrices + 64});
  state.SetItemsProcessed(state.iterations() * kNodes);
  state.SetLabel("products");
}
BENCHMARK(BM_GuestMatrixProducts);

void BM_HostMatrixProducts(benchmark::State& state) {
  const std::array<float, 16> a{0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  // The running product is both operand and result, so a row is built in next and copied back when
  // all 16 entries are done. Writing straight into out would spoil entries still to be read.
  std::array<float, 16> out = a, next{};
  for (auto _ : state) {
    for (uint32_t n = 0; n < kNodes; ++n) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          float s = 0;
          for (int k = 0; k < 4; ++k) s += a[4 * i + k] * out[4 * k + j];
          next[4 * i + j] = s;
        }
      out = next;
      // Forces the product to exist in each round, so the compiler cannot drop or merge the 500
      // multiplications.
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
  state.SetLabel("products");
}
BENCHMARK(BM_HostMatrixProducts);

}  // namespace
