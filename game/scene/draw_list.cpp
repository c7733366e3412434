// The draw-list interpreter: a model's byte-coded commands run once per
// draw. It owns the dispatch, the control flow, streams, indices, draws and
// occlusion queries; state, transform and morph commands go to their
// handlers.
//
// Draw lists are game data: a command shorter than its 4-byte head, a jump
// to address 0 or a branch-table index past the command's own table ends
// the list, and one draw runs at most kMaxDrawCommands commands.
#include <cmath>

#include "rex/logging.h"
#include "core_matrix4/matrix4.h"
#include "record_reads.h"
#include "scene/draw_internal.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Runs a draw list by going from one command address to the next until an address of 0 comes up.
// ModelDraw first calls BeginDrawList, which resets the branch flags and the sampler cache and
// then runs the per-draw callbacks, so a callback can set the flags that opcodes 39 to 41 test.
// Commands handled elsewhere receive the context and the command's address; material commands also
// report the next command through a word in guest memory. The query functions keep their progress
// in the query record, so a begin and its end need no other link.
constexpr uint32_t kCommandHead = 4;

// SetArguments fills the five word arguments, r3 to r7; the stream mask follows by hand in r8
// because it is a 64-bit value.
void set_stream(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t s, uint32_t buffer, uint32_t stride) {
  SetArguments(ctx, {device, s, buffer, 0, stride});
  ctx.r8.u64 = StreamMask(s);
  slots::D3DDevice_SetStreamSource.Call(ctx, base);
}

// Opcodes 10 and 46: streams from stream records chosen by index bytes.
void bind_stream_records(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t c) {
  const auto command = ReadRecord<StreamRecordsCommand>(base, c);
  const uint32_t indexes = command.indexes, records = command.records, count = command.count;
  for (uint32_t s = 0; s < count; ++s) {
    // Stream s takes the record whose number is byte s of the index list, at 16 bytes a record: an
    // index byte of 3 reads records + 48.
    const auto r = ReadRecord<StreamRecord>(base, records + 16 * Load8(base, indexes + s));
    set_stream(ctx, base, device, s, r.buffer, r.stride);
  }
}

// The index buffer has to be bound before the draw, which reads whichever buffer is current. The
// two zeros start it at the first vertex and the first index.
void draw_indexed(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t type, uint32_t count, uint32_t indices) {
  CallGuest(ctx, base, slots::D3DDevice_SetIndices, {device, indices});
  CallGuest(ctx, base, slots::D3DDevice_DrawIndexedVertices, {device, type, 0, 0, count});
}

void draw_index_object(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t block, uint32_t index) {
  // The block holds an array of object addresses, and an empty slot draws nothing.
  const uint32_t o = Load32(base, ReadRecord<ModelBlock>(base, block).index_objects + 4 * index);
  if (o == 0) return;
  const auto object = ReadRecord<IndexObject>(base, o);
  draw_indexed(ctx, base, device, object.primitive, object.count, object.buffer);
}

bool bit_set(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t bit) {
  return slots::BitArrayTest.Call(ctx, base, set, bit) != 0;
}

// A float stored as a 32-bit integer: toward zero, saturating, NaN as the
// most negative value.
uint32_t to_int(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return 0x80000000u;
  // As a float, 2147483647 rounds up to 2147483648, so this test catches exactly the values the
  // cast below could not hold.
  if (v >= 2147483647.0f) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// The target word of a branch table at c + 8; 0 past the command's length.
uint32_t table_target(const uint8_t* base, uint32_t c, uint32_t index) {
  const uint32_t length = Load16(base, c);
  // A command of length 20 has (20 - 8) / 4 = 3 entries: index 2 reads c + 16 and index 3 gives 0,
  // which ends the list. The test against 12 also keeps length - 8 from wrapping below zero.
  if (length < 12 || index >= (length - 8) / 4) return 0;
  return Load32(base, c + 8 + 4 * index);
}

}  // namespace

// Calls the addresses that BindDrawList stored. The context form wins over the plain one, and an
// entry with neither is passed over.
TB_GUEST_SIGNED_FUNCTION(RunDrawCallbacks, uint32_t context, uint32_t list) {
  const auto& record = View<DrawListRecord>(base, list);
  const uint32_t entries = record.callbacks, instance = record.instance_data;
  // Entries off a word boundary are no entries.
  const uint32_t count = (entries & 3) == 0 ? uint32_t(record.callback_count) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& e = View<DrawCallbackEntry>(base, entries + 20 * i);
    const uint32_t first = e.first, second = e.second, argument = e.argument;
    if (e.context_callback != 0)
      CallGuestAddress(ctx, base, e.context_callback, {context, instance, first, second, argument});
    else if (e.plain_callback != 0)
      CallGuestAddress(ctx, base, e.plain_callback, {instance, first, second, argument});
  }
}

TB_GUEST_SIGNED_FUNCTION(BeginDrawList, uint32_t context, uint32_t list) {
  auto& record = View<DrawListRecord>(base, list);
  // Sets bits 0 and 1, so opcodes 39 and 40 let the list go on unless a callback clears a bit.
  // This must come before the callbacks, or their choice would be overwritten.
  record.branch_flags = 3;
  record.branch_index = 0;
  slots::RunDrawCallbacks.Call(ctx, base, context, list);
  auto& c = View<DrawContext>(base, context);
  // Every draw starts with the cache refilled, so no value cached during an earlier model carries
  // over.
  for (auto& cached : c.sampler_cache) cached = 0xFFFFFFFFu;
  // Read after the callbacks, so a change they make to the field is picked up here.
  c.sampler_blocks = View<DrawListRecord>(base, list).sampler_blocks;
}

// Chooses per pass between a tessellated and a plain draw of the same indices; the index buffer is
// bound once for both.
TB_GUEST_FUNCTION(DrawIndexedMaybeTessellated) {
  const auto& context = View<DrawContext>(base, ctx.r3.u32);
  const auto c = ReadRecord<IndexedDrawCommand>(base, ctx.r4.u32);
  const uint32_t device = context.device;
  const uint32_t type = c.type, count = c.count;
  CallGuest(ctx, base, slots::D3DDevice_SetIndices, {device, c.indices});
  // Follows the guest's shift, which uses six bits of the count and gives 0 for 32 to 63; in C++
  // such a shift of a 32-bit value is undefined, hence the test. With pass 3, a bit word of 0x8
  // selects tessellation.
  const uint32_t n = context.pass_index % 64;
  if (n < 32 && (c.bit >> n) & 1) {
    uint32_t passed;
    if (type == 4) {
      // Rounds down to whole groups of three indices, so 10 becomes 9.
      passed = count / 3 * 3;
    } else {
      const uint32_t a = ImageWord(base, kImageTessellationTable + 8 * type);
      const uint32_t b = ImageWord(base, kImageTessellationTable + 8 * type + 4);
      // The other types take a factor and an addend from an 8-byte table row. A row of 1 and 2,
      // for example, would turn 10 indices into 1 * 8 + 2 = 10.
      passed = a * (count - 2) + b;
    }
    CallGuest(ctx, base, slots::D3DDevice_DrawIndexedTessellatedVertices, {device, type, 0, 0, passed});
  } else {
    CallGuest(ctx, base, slots::D3DDevice_DrawIndexedVertices, {device, type, 0, 0, count});
  }
}

// A query goes from ready to begun to ended, and each step returns at once in any other state, so
// a repeated begin issues nothing. The 2 passed to the query is Direct3D's begin flag.
TB_GUEST_SIGNED_FUNCTION(BeginOcclusionQuery, uint32_t at) {
  const auto q = ReadRecord<OcclusionQuery>(base, at);
  if (q.state != kQueryReady) return;
  CallGuest(ctx, base, slots::D3DQuery_Issue, {q.query, 2});
  Store32(base, at + 4, kQueryBegun);
}

TB_GUEST_SIGNED_FUNCTION(EndOcclusionQuery, uint32_t at) {
  const auto q = ReadRecord<OcclusionQuery>(base, at);
  if (q.state != kQueryBegun) return;
  // The 1 is Direct3D's end flag. Only a begun query gets here, so an end without its begin is
  // ignored.
  CallGuest(ctx, base, slots::D3DQuery_Issue, {q.query, 1});
  Store32(base, at + 4, kQueryEnded);
}

// The mask selects what this draw covers: opcodes 21 and 26 compare it with a command's own bits,
// and one of its bits turns occlusion queries on. The dc view refers to guest memory, so changes
// made by handlers and callbacks are seen by later commands.
TB_GUEST_SIGNED_FUNCTION(ModelDraw, uint32_t context, uint32_t header, uint32_t mask, uint32_t block) {
  const uint32_t list = ReadRecord<ModelHeader>(base, header).draw_list;
  const auto& record = View<DrawListRecord>(base, list);
  const uint32_t samplers = record.sampler_blocks, instance = record.instance_data;
  const uint32_t flags = list + offsetof(DrawListRecord, branch_flags);
  slots::BeginDrawList.Call(ctx, base, context, list);
  auto& dc = View<DrawContext>(base, context);
  const uint32_t device = dc.device;
  GuestFrame frame(ctx, 32);
  // Handlers need guest addresses, so the command word and the four-float point live in a guest
  // frame, not in C++ locals.
  const uint32_t current = frame.locals(), point = current + 16;
  uint32_t c = record.first_command;
  // Each command's operands follow its length and opcode, laid out per
  // opcode (walks bytes).
  for (uint32_t done = 0; c != 0; ++done) {
    if (done == kMaxDrawCommands) {
      rex::GetLogger("render")->error("Model: a draw list ran {} commands without its end; stopped", done);
      break;
    }
    Store32(base, current, c);
    const uint32_t length = Load16(base, c);
    if (length < kCommandHead) break;
    const uint8_t op = Load8(base, c + 2);
    // The following command is the default; branching cases replace it, and 0 ends the list.
    uint32_t next = c + length;
    switch (op) {
      case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 15:
      case 42: case 44: case 45: case 51: case 53:
        CallGuest(ctx, base, slots::RunMaterialCommand, {context, c, block, samplers, instance, current});
        // The handler decides where to go on. The word was primed with this command's own address,
        // so a handler that left it alone would have the same command run again.
        next = Load32(base, current);
        break;
      case 1:
        draw_indexed(ctx, base, device, Load32(base, c + 4), Load32(base, c + 8), Load32(base, c + 12));
        break;
      case 10:
        bind_stream_records(ctx, base, device, c);
        break;
      case 11:
        slots::BindMorphStreams.Call(ctx, base, context, c, block);
        break;
      case 18: {
        const uint32_t skin = Load32(base, c + 4), count = Load16(base, c + 8);
        slots::ComputeSkinPalette.Call(ctx, base, context, count, skin);
        dc.skin_list = skin;
        dc.skin_count = count;
        break;
      }
      case 19:
        CallGuest(ctx, base, slots::UploadSkinPalette, {context, c});
        break;
      case 20: {
        // Selectors 0, 1 and 2 name the view-projection, world and palette registers and others
        // are ignored. The register is stored as a float: selector 1 with 12.0 moves the world
        // register to 12.
        const uint8_t selector = Load8(base, c + 8);
        const uint32_t targets[3] = {kCtxViewProjectionRegister, kCtxWorldRegister, kCtxPaletteRegister};
        if (selector < 3) Store32(base, context + targets[selector], to_int(LoadF32(base, c + 4)));
        break;
      }
      case 21:
        // Every bit of the mask must be present in the command: mask 6 against a word of 2 jumps,
        // while a mask of 0 goes straight on.
        if ((Load32(base, c + 8) & mask) != mask) next = Load32(base, c + 4);
        break;
      case 22:
        next = table_target(base, c, dc.pass_index);
        break;
      case 23:
      case 24:
        // A clear bit jumps over the guarded commands; opcodes 27 and 28 make the same test but
        // end the list.
        if (!bit_set(ctx, base, op == 23 ? dc.enabled_set : dc.spare_set, Load32(base, c + 4)))
          next = Load32(base, c + 8);
        break;
      case 25:
        next = Load32(base, c + 4);
        break;
      case 26:
        if ((Load32(base, c + 4) & mask) != mask) next = 0;
        break;
      case 27:
      case 28:
        if (!bit_set(ctx, base, op == 27 ? dc.enabled_set : dc.spare_set, Load32(base, c + 4)))
          next = 0;
        break;
      case kOpEnd:
        next = 0;
        break;
      case kOpCallback:
        // These two words are the ones BindDrawList filled. The callback also receives the address
        // of the branch flags, so it can steer a later opcode 39, 40 or 41.
        if (const uint32_t f = Load32(base, c + 4); f != 0)
          CallGuestAddress(ctx, base, f, {context, c + 16, block, instance, flags});
        else if (const uint32_t g = Load32(base, c + 8); g != 0)
          CallGuestAddress(ctx, base, g, {c + 16, block, instance, flags});
        break;
      case 33:
        CallGuest(ctx, base, slots::SetNodeTransform, {context, c, block});
        break;
      case 35:
        // The result is not looked at: when the stack refuses the push, the list carries on with
        // the entry it had.
        PushTransform(base, context);
        break;
      case 36:
        // Drops the entry without touching the shader constants; opcode 38 is the form that also
        // uploads the restored transforms.
        DropTransform(base, context);
        break;
      case 37:
        CallGuest(ctx, base, slots::PopNodeTransform, {context, c});
        break;
      case 38:
        // A refused drop changed nothing, so the constants already on the device still stand and
        // no upload is made.
        if (DropTransform(base, context)) UploadTransforms(ctx, base, context);
        break;
      case 39:
        if (!(Load8(base, flags) & 1)) next = Load32(base, c + 4);
        break;
      case 40:
        if (!(Load8(base, flags) & 2)) next = 0;
        break;
      case 41:
        // The table index is the byte right after the flags, whereas opcode 22 indexes its table
        // by pass.
        next = table_target(base, c, Load8(base, flags + 1));
        break;
      case 43:
        CallGuest(ctx, base, slots::DrawIndexedMaybeTessellated, {context, c});
        break;
      case 46:
        // Opcode 10 with two more operands: the vertex declaration and the shader that go with
        // these streams.
        bind_stream_records(ctx, base, device, c);
        CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, Load32(base, c + 16)});
        CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, Load32(base, c + 20)});
        break;
      case 47:
        slots::BindMorphStreamsWithShader.Call(ctx, base, context, c, block);
        break;
      case 48:
      case 49:
        if (bit_set(ctx, base, op == 48 ? dc.enabled_set : dc.spare_set, Load32(base, c + 16)))
          draw_indexed(ctx, base, device, Load32(base, c + 4), Load32(base, c + 8), Load32(base, c + 12));
        break;
      case 50: {
        // The command gives an index into the block's array of material addresses; an empty slot
        // keeps the material already applied.
        const uint32_t material = Load32(base, Load32(base, block + 40) + 4 * Load32(base, c + 4));
        if (material != 0)
          slots::ApplyMaterial.Call(ctx, base, material, device, static_cast<uint32_t>(dc.texture_records), 0u);
        break;
      }
      case 52:
        CallGuest(ctx, base, slots::SetJointTransform, {context, c});
        break;
      case 54: {
        const uint32_t indexes = Load32(base, c + 4), count = Load16(base, c + 8);
        const uint32_t objects = Load32(base, block + 48);
        for (uint32_t s = 0; s < count; ++s) {
          // Indexes are whole words here, not bytes. An empty object leaves stream s as it was,
          // and later streams keep their own numbers.
          const uint32_t o = Load32(base, objects + 4 * Load32(base, indexes + 4 * s));
          if (o != 0) set_stream(ctx, base, device, s, Load32(base, o + kStreamObjectBuffer), Load32(base, o + kStreamObjectStride));
        }
        break;
      }
      case 55:
        slots::BindMorphStreamObjects.Call(ctx, base, context, c, block);
        break;
      case 56:
        draw_index_object(ctx, base, device, block, Load32(base, c + 12));
        break;
      case 57:
      case 58:
        if (bit_set(ctx, base, op == 57 ? dc.enabled_set : dc.spare_set, Load32(base, c + 16)))
          draw_index_object(ctx, base, device, block, Load32(base, c + 12));
        break;
      case 59:
      case 60: {
        Store32(base, current, c + length);
        const uint32_t queries = Load32(base, block + 56);
        // Without the mask bit or a query array both opcodes do nothing, and the draws between
        // them still run.
        if (!(mask & kDrawMaskQueries) || queries == 0) break;
        const uint32_t q = queries + kQueryRecordSize * Load32(base, c + 4);
        if (op == 60) {
          slots::EndOcclusionQuery.Call(ctx, base, q);
          break;
        }
        slots::BeginOcclusionQuery.Call(ctx, base, q);
        // The command's three floats and a constant fourth are transformed in place by the model
        // matrix, and the resulting z goes into the query record. This happens even when
        // BeginOcclusionQuery found the query not ready.
        for (uint32_t i = 0; i < 3; ++i) Store32(base, point + 4 * i, Load32(base, c + 8 + 4 * i));
        Store32(base, point + 12, ImageWord(base, kConstA80));
        slots::Matrix4TransformVec4.Call(ctx, base, context + kCtxModelMatrix, point, point);
        Store32(base, q + 16, Load32(base, point + 8));
        break;
      }
      default:
        // An unknown opcode is stepped over by its length.
        break;
    }
    c = next;
  }
}
