// Drawing of a model's scene node tree as flat-colour triangles (or white
// outlines in outline mode) through the vertex chunk cache, the queue of
// boxes the k-d tree queries record while they run, and wire spheres.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "scene/scene_queries.h"

using namespace tb;
using namespace tb::scene;

namespace {

// out = x then y.
void multiply(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y, uint32_t out) {
  slots::Matrix4MultiplySimd.Call(ctx, base, y, x, out);
}

bool on(const uint8_t* base, uint32_t word) { return Load32(base, word) != 0; }

// Children are drawn by calling DrawNodeList again, which makes the tree walk recursive. A node
// without children is simply passed over.
void walk_children(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t c, uint32_t m) {
  const uint32_t child = View<SceneNode>(base, node).first_child;
  if (child != 0) slots::DrawNodeList.Call(ctx, base, child, c, m);
}

struct Colour {
  uint32_t red, green, blue, alpha;
};
constexpr Colour kNormal{255, 0, 0, 50}, kWhite{255, 255, 255, 255}, kCyan{0, 255, 255, 255},
    kMagenta{255, 0, 255, 255};

// Triangles of one section, each decoded and handed to `add`.
void emit_section(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& add) {
  // The arguments are copied out first, since the calls in the loop reuse the same registers.
  const uint32_t triangles = ctx.r3.u32, vertices = ctx.r4.u32, stride = ctx.r5.u32, count = ctx.r6.u32;
  GuestFrame frame(ctx, 32);
  // The first 12 bytes receive the three decoded vertex words; the other 20 are left for the
  // attributes.
  const uint32_t out = frame.locals(), attrs = frame.locals() + 12;
  for (uint32_t i = 0; i < count; ++i) {
    slots::DecodeTriangleVertices.Call(ctx, base, triangles + 8 * i, vertices, stride, out, out + 4, out + 8, attrs);
    CallGuest(ctx, base, add, {Load32(base, out), Load32(base, out + 4), Load32(base, out + 8)});
  }
}

}  // namespace

// Draws a whole tree, then the queued boxes. The model's scale and matrix are set before the walk
// starts, and both the walk and the boxes receive an identity matrix.
TB_GUEST_SIGNED_FUNCTION(DrawSceneTree, uint32_t record, uint32_t c, uint32_t model) {
  const auto& tree = View<SceneTreeRecord>(base, record);
  slots::SetModelScale.Call(ctx, base, static_cast<double>(tree.scale));
  slots::SetModelMatrix.Call(ctx, base, model);
  GuestFrame frame(ctx, 64);
  const uint32_t identity = frame.locals();
  slots::Matrix4Identity.Call(ctx, base, identity);
  slots::DrawNodeList.Call(ctx, base, static_cast<uint32_t>(tree.root), c, identity);
  slots::FlushDebugBoxes.Call(ctx, base, identity);
}

// Visits a node and its siblings in order and goes down into children by node type. Recursion
// depth follows the depth of the tree, not the number of siblings. An unknown type is skipped with
// its subtree, and the walk goes on.
TB_GUEST_SIGNED_FUNCTION(DrawNodeList, uint32_t arg1, uint32_t c, uint32_t m) {
  for (uint32_t node = arg1; node != 0; node = View<SceneNode>(base, node).next_sibling) {
    switch (View<SceneNode>(base, node).type) {
      case kNodeGroup:
        walk_children(ctx, base, node, c, m);
        break;
      case kNodeMesh:
        CallGuest(ctx, base, slots::LoadNodeMatrix, {1});
        slots::DrawMeshNode.Call(ctx, base, node, c);
        break;
      case kNodeTransform:
      case kNodeAttach:
      case kNodeTransformAlt: {
        // A node the full stack refuses is drawn without its subtree.
        if (CallGuest(ctx, base, slots::NodeStackPush, {node}) == 0) break;
        walk_children(ctx, base, node, c, m);
        GuestFrame frame(ctx, 16);
        // Pairs with the successful push above, so the next sibling starts from the parent's
        // matrix. The popped result lands in scratch space and is dropped.
        slots::NodeStackPop.Call(ctx, base, frame.locals());
        break;
      }
      case kNodeAttachTable:
        CallGuest(ctx, base, slots::SelectAttachTable, {node});
        walk_children(ctx, base, node, c, m);
        break;
      case kNodeSkin:
        CallGuest(ctx, base, slots::LoadNodeMatrix, {0});
        slots::DrawSkinNode.Call(ctx, base, node, c);
        break;
      case kNodeSwitch:
        // A switch that is off hides its whole subtree.
        if (slots::SwitchNodeIsOn.Call(ctx, base, node) != 0) walk_children(ctx, base, node, c, m);
        break;
      default:
        break;
    }
  }
}

// Draws a mesh from the vertex chunk cache, filling the cache first if the key is not there.
// Filling has a fixed order: allocate, set the primitive, emit the sections, unlock, then draw by
// the same key.
TB_GUEST_SIGNED_FUNCTION(DrawMeshNode, uint32_t node, uint32_t c) {
  const bool outline = on(base, kMeshOutlineMode);
  // Pass 0 is white, and each flag adds one more pass. With both flags set cyan is pass 1 and
  // magenta pass 2; with only the second, magenta is pass 1. The ~0u start value matches no pass.
  uint32_t passes = 1, cyan_pass = ~0u, magenta_pass = ~0u;
  if (outline) {
    if (on(base, kMeshPassFlagA)) {
      cyan_pass = 1;
      passes = 2;
    }
    if (on(base, kMeshPassFlagB)) magenta_pass = passes++;
  }
  slots::SetSceneMatrixC.Call(ctx, base, c);
  TB_CALL(ApplySceneMatrices);
  // One cache key per node and drawing mode.
  const uint32_t key = (node & 0x0EFFFFFF) | (outline ? 0x01000000u : 0u);
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {Load32(base, kRenderDeviceWord), 1});
  // A nonzero answer means the cached chunks were drawn and nothing needs building.
  if (CallGuest(ctx, base, slots::DrawVertexChunks, {key}) != 0) return;

  const auto& mesh = View<MeshNode>(base, node);
  const uint32_t record = outline ? kOutlineRecordBytes : kTriangleRecordBytes;
  uint32_t bytes = 0;
  for (uint32_t s = 0; s < mesh.section_count; ++s)
    bytes = passes * (bytes + record * View<MeshSection>(base, mesh.sections + 72 * s).triangle_count);
  CallGuest(ctx, base, slots::AllocVertexChunks, {key, bytes});
  slots::SetChunkPrimitive.Call(ctx, base, key, Load32(base, kMeshOutlineMode));
  for (uint32_t p = 0; p < passes; ++p) {
    Colour colour = kNormal;
    if (outline) colour = p == cyan_pass ? kCyan : p == magenta_pass ? kMagenta : kWhite;
    // The colour is set before the pass emits any triangles, because the emit calls carry only
    // vertices.
    slots::SetChunkColour.Call(ctx, base, colour.red, colour.green, colour.blue, colour.alpha);
    for (uint32_t s = 0; s < mesh.section_count; ++s) {
      const auto& section = View<MeshSection>(base, mesh.sections + 72 * s);
      // The format must be set for each section before its triangles are emitted, since the
      // decoding there takes no format argument. The vertex stride is the sum of the section's two
      // stride parts.
      slots::SetVertexDecodeFormat.Call(ctx, base, section.format, section.shift);
      const uint32_t stride = uint32_t(section.stride_a) + section.stride_b;
      // The further outline passes only leave their colour set.
      if (outline && p != 0) continue;
      CallGuest(ctx, base, outline ? slots::EmitSectionOutlines : slots::EmitSectionTriangles,
                {section.triangles, section.vertices, stride, section.triangle_count});
    }
  }
  TB_CALL(UnlockVertexChunks);
  // The first draw found nothing under this key; now that the chunks are filled and unlocked, the
  // mesh is drawn in this same call.
  CallGuest(ctx, base, slots::DrawVertexChunks, {key});
}

TB_GUEST_FUNCTION(EmitSectionTriangles) { emit_section(ctx, base, slots::ChunkAddTriangle); }
TB_GUEST_FUNCTION(EmitSectionOutlines) { emit_section(ctx, base, slots::ChunkAddTriangleOutline); }

// Records a box for FlushDebugBoxes to draw later. Nothing is stored while tracing is off, and
// once the queue is full further boxes are dropped, so earlier ones are never overwritten.
TB_GUEST_FUNCTION(QueueDebugBox) {
  const uint32_t record = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const uint32_t count = Load32(base, kDebugBoxCount);
  if (!on(base, kQueryBoxTrace) || count >= kDebugBoxCapacity) return;
  const uint32_t entry = kDebugBoxes + sizeof(DebugBoxEntry) * count;
  // Without a record the box is taken as already placed and gets an identity matrix; otherwise the
  // 64-byte matrix at offset 32 of the record is copied.
  if (record == 0)
    slots::Matrix4Identity.Call(ctx, base, entry);
  else
    for (uint32_t i = 0; i < 64; i += 4) Store32(base, entry + i, Load32(base, record + 32 + i));
  Store32(base, kDebugBoxCount, count + 1);
  auto& box = View<DebugBoxEntry>(base, entry);
  for (uint32_t k = 0; k < 3; ++k) {
    // The corners are stored by value, so the caller's vectors may change before the box is drawn.
    box.corner_a[k] = LoadF32(base, a + 4 * k);
    box.corner_b[k] = LoadF32(base, b + 4 * k);
  }
  box.red = ctx.r6.u8;
  box.green = ctx.r7.u8;
  box.blue = ctx.r8.u8;
}

// Draws each queued box under its own matrix followed by m. The product goes into scene matrix B,
// which DrawDebugBox reads, so it must be set before that call. B keeps the last box's matrix
// afterwards.
TB_GUEST_SIGNED_FUNCTION(FlushDebugBoxes, uint32_t m) {
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  // The queue stays: every later tree draws the same boxes until the reset.
  for (uint32_t i = 0; i < Load32(base, kDebugBoxCount); ++i) {
    const uint32_t entry = kDebugBoxes + sizeof(DebugBoxEntry) * i;
    multiply(ctx, base, entry, m, t);
    slots::SetSceneMatrixB.Call(ctx, base, t);
    const auto& box = View<DebugBoxEntry>(base, entry);
    slots::DrawDebugBox.Call(ctx, base, entry + uint32_t(offsetof(DebugBoxEntry, corner_a)),
                             entry + uint32_t(offsetof(DebugBoxEntry, corner_b)), box.red, box.green, box.blue, 255u);
  }
}

// Draws the outline between two corners, using matrix B followed by C as the placement and passing
// matrix A separately. Colour parts are cut to their low byte, so 256 becomes 0.
TB_GUEST_SIGNED_FUNCTION(DrawDebugBox, uint32_t a, uint32_t b, uint32_t red, uint32_t green, uint32_t blue,
                         uint32_t alpha) {
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  multiply(ctx, base, kSceneMatrixB, kSceneMatrixC, t);
  slots::ShapeDrawPrepare.Call(ctx, base, t, kSceneMatrixA);
  slots::ShapeDrawSetColour.Call(ctx, base, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                 static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha));
  slots::ShapeDrawBoxOutline.Call(ctx, base, a, b);
}

// Only the count is cleared; old entries stay in memory until new boxes overwrite them.
TB_GUEST_SIGNED_FUNCTION(ResetSceneBlock) { Store32(base, kDebugBoxCount, 0); }

TB_GUEST_FUNCTION(DrawDebugSphere) {
  // r4 is passed over because the radius arrives in a float register. All arguments are read
  // before the first call can reuse their registers.
  const uint32_t centre = ctx.r3.u32, level = ctx.r5.u32;
  const uint32_t red = ctx.r6.u32, green = ctx.r7.u32, blue = ctx.r8.u32, alpha = ctx.r9.u32;
  const double radius = static_cast<float>(ctx.f1.f64);
  slots::ShapeDrawSetColour.Call(ctx, base, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                 static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha));
  GuestFrame frame(ctx, 128);
  const uint32_t s = frame.locals(), t = frame.locals() + 64;
  const double zero = ImageFloat(base, kConstA80);
  const float r = static_cast<float>(radius), z = static_cast<float>(zero);
  // Builds a matrix with the radius as scale on all three axes, zero angles and the centre as
  // translation, so the shape drawn below needs no size of its own.
  slots::Matrix4Compose.Call(ctx, base, s, r, r, r, z, z, z, LoadF32(base, centre), LoadF32(base, centre + 4),
                             LoadF32(base, centre + 8));
  // The sphere's own matrix comes first, then B, then C. The second product overwrites its own
  // input t.
  multiply(ctx, base, s, kSceneMatrixB, t);
  multiply(ctx, base, t, kSceneMatrixC, t);
  slots::ShapeDrawPrepare.Call(ctx, base, t, kSceneMatrixA);
  slots::ShapeDrawSetColour.Call(ctx, base, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                 static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha));
  slots::ShapeDrawWireSphere.Call(ctx, base, level);
}
