// Handing a model instance to the scene layer, the small accessors on an
// instance, and the destroying routines of instances and named resources.
#include <algorithm>

#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Passes model instances to the scene layer, answers small questions about them and releases them.
// Both binding routines select the instance's block as the current scene, set the scene matrices
// and then draw the tree; one of them also places the caller's node matrices in between. The
// queries treat an instance without model data as empty and answer 0.
uint32_t model_of(const uint8_t* base, uint32_t instance) { return View<ModelInstance>(base, instance).model_data; }

// Goes from the model data to its node tree, so the model must be nonzero; callers check that
// first.
int32_t node_count(const uint8_t* base, uint32_t model) {
  return ReadRecord<ModelNodeTree>(base, ReadRecord<ModelData>(base, model).node_tree).node_count;
}

// Both scene matrices are set before the tree is drawn; the second one is a constant matrix from
// the image.
void walk(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t walk_matrix, uint32_t matrix_a) {
  slots::SetSceneMatrixA.Call(ctx, base, matrix_a);
  slots::SetSceneMatrixB.Call(ctx, base, kConst62EB0);
  slots::DrawSceneTree.Call(ctx, base, model, walk_matrix, kConst62EB0);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BindModelScene, uint32_t instance, uint32_t walk_matrix, uint32_t matrix_a) {
  const uint32_t model = model_of(base, instance);
  if (model == 0) return;
  // The current scene has to be this instance's block before the matrices and the walk that
  // follow.
  slots::SetCurrentScene.Call(ctx, base, static_cast<uint32_t>(View<ModelInstance>(base, instance).block));
  walk(ctx, base, model, walk_matrix, matrix_a);
}

TB_GUEST_FUNCTION(BindModelSceneNodes) {
  // All arguments are taken from their registers before the first call, which may overwrite them.
  const uint32_t instance = ctx.r3.u32, matrices = ctx.r4.u32;
  const int32_t given = ctx.r5.s32;
  const uint32_t walk_matrix = ctx.r6.u32, matrix_a = ctx.r7.u32;
  const uint32_t model = model_of(base, instance);
  if (model == 0) return;
  slots::SetCurrentScene.Call(ctx, base, static_cast<uint32_t>(View<ModelInstance>(base, instance).block));
  // The smaller count protects both sides: 10 matrices for a tree of 6 nodes attach 6. A zero or
  // negative count attaches none, yet the tree is still drawn.
  const int32_t n = std::min(node_count(base, model), given);
  for (int32_t i = 0; i < n; ++i)
    slots::SetAttachMatrix.Call(ctx, base, model, matrices + 64 * static_cast<uint32_t>(i), static_cast<uint32_t>(i));
  walk(ctx, base, model, walk_matrix, matrix_a);
}

// Gives the node count, or 0 without model data.
TB_GUEST_SIGNED_FUNCTION(ModelDataWord28, uint32_t arg1) {
  const uint32_t model = model_of(base, arg1);
  return model == 0 ? 0 : static_cast<uint32_t>(node_count(base, model));
}

TB_GUEST_SIGNED_FUNCTION(ModelHasData, uint32_t arg1) { return model_of(base, arg1) != 0 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(ModelSceneTransforms, uint32_t arg1) {
  const uint32_t model = model_of(base, arg1);
  const uint32_t list = model == 0 ? 0 : ReadRecord<ModelData>(base, model).transform_list.get();
  // An empty set gives 0 instead of its records address, so a nonzero result means at least one
  // transform.
  const bool has = list != 0 && View<scene::JointSet>(base, list).count > 0;
  return has ? View<scene::JointSet>(base, list).records.get() : 0;
}

// DrawModel asks this of its part list, and a count of at least 1 makes it use the node matrices
// as a palette.
TB_GUEST_SIGNED_FUNCTION(ModelSceneTransformCount, uint32_t arg1) {
  const uint32_t model = model_of(base, arg1);
  const uint32_t list = model == 0 ? 0 : ReadRecord<ModelData>(base, model).transform_list.get();
  return list == 0 ? 0 : View<scene::JointSet>(base, list).count.get();
}

// Releases what ModelInstanceCreate obtained, skipping words that are zero. The words are not
// cleared afterwards, so it is meant to run once for each instance.
TB_GUEST_SIGNED_FUNCTION(ModelInstanceDestroy, uint32_t instance, uint32_t flags) {
  auto& record = View<ModelInstance>(base, instance);
  record.vtable = kModelInstanceVtable;
  if (record.block != 0) slots::PoolFree.Call(ctx, base, static_cast<uint32_t>(record.block), static_cast<uint32_t>(0));
  if (record.resource != 0) slots::ForEachRegisteredEntry.Call(ctx, base, static_cast<uint32_t>(record.resource));
  // Bit 0 asks for the instance's own memory to be freed as well, which must come last because the
  // record is read until then. The returned address is then no longer usable.
  if (flags & 1) slots::GameFree.Call(ctx, base, instance);
  return instance;
}

TB_GUEST_SIGNED_FUNCTION(NamedResourceDestroy, uint32_t object, uint32_t flags) {
  Store32(base, object, kConst3074);
  const uint32_t data = Load32(base, object + 8);
  // The model data is unloaded before the resource is released, using the object's word at 12 and
  // the game's memory callbacks.
  if (data != 0) slots::UnloadModelData.Call(ctx, base, data, Load32(base, object + 12), kGameMemoryCallbacks);
  const uint32_t resource = Load32(base, object + 4);
  if (resource != 0) slots::ForEachRegisteredEntry.Call(ctx, base, resource);
  if (flags & 1) slots::GameFree.Call(ctx, base, object);
  return object;
}
