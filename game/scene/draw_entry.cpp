// The game's entry for one model draw, and the binding of the names in a
// draw list (callback commands and per-draw callbacks) to game functions
// through the resolvers the game registers.
#include "consolelib/crt.h"
#include "record_reads.h"
#include "scene/shared_routines.h"
#include "scene/draw_internal.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Readies a context for one model, runs the pre-draw hook and starts ModelDraw, and also turns the
// names in a draw list into guest function addresses. Binding has to come before drawing:
// BindDrawList writes the addresses into the list's own commands and callback entries, and
// ModelDraw and RunDrawCallbacks call what they find there. The hook and the resolvers are guest
// addresses kept in global words, where 0 means none. Names match only when every byte up to and
// including the closing zero is equal.
bool same_string(const uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, a + i);
    if (c != Load8(base, b + i)) return false;
    if (c == 0) return true;
  }
}

}  // namespace

TB_GUEST_FUNCTION(ModelDrawCallback) { TB_CALL(DrawModelEntry); }

// The arguments are copied out of r3 to r6 first, because the calls below reuse those registers.
// PrepareModelDraw must run before the hook so that the hook sees this model's context, and the
// hook runs before ModelDraw so that its changes count for the commands.
TB_GUEST_FUNCTION(DrawModelEntry) {
  const uint32_t context = ctx.r3.u32, header = ctx.r4.u32, mask = ctx.r5.u32, block = ctx.r6.u32;
  slots::PrepareModelDraw.Call(ctx, base, context, header, mask, block);
  slots::RunPreDrawCallback.Call(ctx, base, context);
  slots::ModelDraw.Call(ctx, base, context, header, mask, block);
}

TB_GUEST_SIGNED_FUNCTION(PrepareModelDraw, uint32_t context, uint32_t header, uint32_t, uint32_t block) {
  // The block comes from the model's part list, outside data that may place
  // it anywhere: read as a copy, as the guest's loads read the bytes.
  const auto b = ReadRecord<ModelBlock>(base, block);
  auto& c = View<DrawContext>(base, context);
  const auto h = ReadRecord<ModelHeader>(base, header);
  c.spare_set = b.spare_set;
  c.enabled_set = b.enabled_set;
  // A block without a texture table leaves the context's current table in force instead of
  // clearing it.
  if (b.texture_table != 0) slots::SetDrawTextureTable.Call(ctx, base, context, static_cast<uint32_t>(b.texture_table));
  c.palette_uploaded = 0;
  c.wvp_register = h.wvp_register;
  slots::BeginModelTransforms.Call(ctx, base, context);
  const uint32_t device = c.device;
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, {device, 0});
  const uint32_t joints = h.joint_set;
  // Without a joint set the three joint fields keep the values of an earlier model, so they mean
  // something only when the header names a set.
  if (joints != 0) {
    c.bone_matrices = ReadRecord<ModelBlock>(base, block).bone_matrices;
    const auto set = ReadRecord<JointSet>(base, joints);
    c.joints = set.records;
    c.joint_count = set.count;
  }
  c.model_block = block;
}

TB_GUEST_SIGNED_FUNCTION(RunPreDrawCallback, uint32_t context) {
  const uint32_t dynamic = View<DrawContext>(base, context).dynamic_textures;
  // The main hook wins and receives the context as well; the alternative runs only when no main
  // hook is set and receives just the dynamic textures.
  if (const uint32_t f = Load32(base, kPreDrawCallback); f != 0)
    CallGuestAddress(ctx, base, f, {context, dynamic});
  else if (const uint32_t g = Load32(base, kPreDrawCallbackAlt); g != 0)
    CallGuestAddress(ctx, base, g, {dynamic});
}

// Works in two passes, commands first and callback entries second. Each name is offered to a
// registered resolver, and the alternative resolver is asked only when the main one is absent, not
// when it fails to find the name. The fallback, which may be 0, serves callback entries only.
TB_GUEST_SIGNED_FUNCTION(BindDrawList, uint32_t list, uint32_t fallback) {
  const auto& record = View<DrawListRecord>(base, list);
  const uint32_t names = record.name_table;
  // The first word of the name table is its count; with no table the count is 0 and no command is
  // looked up.
  const uint32_t name_count = names != 0 ? Load32(base, names) : 0;
  GuestFrame frame(ctx, 16);
  // Resolvers write through guest addresses, so the results need guest memory: a takes the form
  // that receives a context, b the plain form.
  const uint32_t a = frame.locals(), b = a + 4, entry = a + 8;
  uint32_t c = record.first_command;
  for (uint32_t done = 0; c != 0 && done < kMaxDrawCommands; ++done) {
    const auto command = ReadRecord<DrawCommand>(base, c);
    const uint32_t length = command.length;
    // A length of 0 would keep the walk on the same command.
    if (length < 4) break;
    const uint8_t op = command.op;
    if (op == kOpEnd) break;
    if (op == kOpCallback) {
      // Before binding, this word is an index into the name table; afterwards the same word holds
      // a function address.
      const uint32_t n = command.word4;
      if (n < name_count) {
        slots::NamedEntryAt.Call(ctx, base, names, n, entry);
        slots::LoadWord.Call(ctx, base, Load32(base, entry), entry);
        const uint32_t name = Load32(base, entry);
        // Cleared for each name so that an earlier result cannot pass for this one. If both stay
        // 0, ModelDraw steps over the command.
        Store32(base, a, 0);
        Store32(base, b, 0);
        if (const uint32_t r = Load32(base, kCommandResolver); r != 0)
          CallGuestAddress(ctx, base, r, {name, a});
        else if (const uint32_t r2 = Load32(base, kCommandResolverAlt); r2 != 0)
          CallGuestAddress(ctx, base, r2, {name, b});
        Store32(base, c + 4, Load32(base, a));
        Store32(base, c + 8, Load32(base, b));
      }
    }
    // Steps by length alone and follows no jumps, so commands inside branches are bound too.
    c += length;
  }
  const uint32_t entries = record.callbacks;
  // RunDrawCallbacks makes the same alignment test, so both agree on which entries exist.
  const uint32_t count = (entries & 3) == 0 ? uint32_t(record.callback_count) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto& e = View<DrawCallbackEntry>(base, entries + 20 * i);
    // An entry that already has its context form is left alone, which makes a second binding of it
    // harmless.
    if (e.context_callback != 0) continue;
    const uint32_t name = e.name;
    Store32(base, a, 0);
    Store32(base, b, 0);
    bool resolved = false;
    if (const uint32_t r = Load32(base, kCallbackResolver); r != 0) {
      CallGuestAddress(ctx, base, r, {name, a});
      resolved = Load32(base, a) != 0;
    } else if (const uint32_t r2 = Load32(base, kCallbackResolverAlt); r2 != 0) {
      CallGuestAddress(ctx, base, r2, {name, b});
      resolved = Load32(base, b) != 0;
    }
    // The fallback gives only the context form, in a; b keeps whatever the alternative resolver
    // left there.
    if (!resolved && fallback != 0) {
      CallGuestAddress(ctx, base, fallback, {name, a});
      resolved = Load32(base, a) != 0;
    }
    // The last resort writes a in either case: an address on a match, otherwise 0.
    if (!resolved) slots::ResolveBuiltInCallback.Call(ctx, base, name, a);
    auto& bound = View<DrawCallbackEntry>(base, entries + 20 * i);
    bound.context_callback = Load32(base, a);
    bound.plain_callback = Load32(base, b);
  }
}

TB_GUEST_SIGNED_FUNCTION(BindDrawListDefault, uint32_t arg1) {
  // The fallback is passed as a guest address because BindDrawList calls it the way it calls a
  // registered resolver.
  slots::BindDrawList.Call(ctx, base, arg1, slots::ResolveDefaultCallback.guest_address());
}

// Tries two names of its own and passes the rest on. A name of 0 also goes on, and
// ResolveBuiltInCallback answers it with 0.
TB_GUEST_SIGNED_FUNCTION(ResolveDefaultCallback, uint32_t name, uint32_t result) {
  if (name != 0 && same_string(base, name, kImageEmptyCallbackName)) {
    Store32(base, result, slots::SharedEmptyRoutine.guest_address());
  } else if (name != 0 && same_string(base, name, kImageVariantCallbackName)) {
    Store32(base, result, slots::WriteDrawVariantCode.guest_address());
  } else {
    slots::ResolveBuiltInCallback.Call(ctx, base, name, result);
  }
}

TB_GUEST_SIGNED_FUNCTION(ResolveBuiltInCallback, uint32_t name, uint32_t result) {
  const bool match = name != 0 && same_string(base, name, kImageDrawWordCallbackName);
  Store32(base, result, match ? slots::WriteDrawWord96.guest_address() : 0);
}

// Called by RunDrawCallbacks, which passes the instance data as arg2 and the entry's first word as
// arg3, here a byte offset. With instance data at 0x1000, an offset of 0x20 and variant 101, it
// stores 6 at 0x1020.
TB_GUEST_SIGNED_FUNCTION(WriteDrawVariantCode, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t variant = View<DrawContext>(base, arg1).draw_variant;
  Store32(base, arg2 + arg3, variant == 100 ? 2u : variant == 101 ? 6u : 0u);
}

TB_GUEST_SIGNED_FUNCTION(WriteDrawWord96, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { Store32(base, arg2 + arg3, View<DrawContext>(base, arg1).word96.get()); }

// Storing 0 here takes the hook away and lets RunPreDrawCallback turn to the alternative one.
TB_GUEST_SIGNED_FUNCTION(SceneGlobalSetD, uint32_t arg1) { Store32(base, kPreDrawCallback, arg1); }
TB_GUEST_SIGNED_FUNCTION(SceneGlobalSetE, uint32_t arg1) { Store32(base, kCommandResolver, arg1); }
TB_GUEST_SIGNED_FUNCTION(SceneGlobalSetF, uint32_t arg1) { Store32(base, kCallbackResolver, arg1); }
