// The state commands of model draw lists: shaders, shader constants, render
// and sampler states, textures with their sampler blocks, material passes,
// and the three small default textures.
#include "rex/logging.h"
#include "core_matrix4/startup_2d.h"
#include "record_reads.h"
#include "render_device/render_device.h"
#include "scene/draw_internal.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

// The record struct and the byte-offset constants describe one layout; moving a field in only one
// of them stops the build here.
static_assert(offsetof(TextureRecord, kind) == kTextureKind && offsetof(TextureRecord, texture) == kTextureObject);

namespace {

// Fewer than the 32 fetch samplers: samplers 20 to 31 have no cache word, and their blocks are
// applied again on each command.
constexpr uint32_t kSamplerCacheEntries = 20;
constexpr uint32_t kFetchSamplers = 32;
constexpr uint32_t kConstantRegisters = 256;
// Cache value for a sampler whose state matches no block. A real block with this number would be
// taken for already loaded, so the number must stay unused.
constexpr uint32_t kNoBlock = 0xFFFF;

void set_texture(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t sampler, uint32_t texture) {
  SetArguments(ctx, {device, sampler, texture});
  // The mask is 64 bits wide and is therefore written to its register whole, after the ordinary
  // arguments. It names the one sampler that changes.
  ctx.r6.u64 = SamplerMask(sampler);
  slots::D3DDevice_SetTexture.Call(ctx, base);
}

void pixel_constants(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t first, uint32_t data,
                     uint32_t count) {
  SetArguments(ctx, {device, first, data, count});
  // Here the mask covers the groups that the registers from first on, count of them, fall into.
  ctx.r7.u64 = ConstantGroupMask(first, count);
  slots::D3DDevice_SetPixelShaderConstantFN.Call(ctx, base);
}

// The device's own setters, by identifier (a byte offset into its tables).
void render_state(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t id, uint32_t value) {
  CallRoutine(ctx, base, Load32(base, device + kDeviceRenderStateSetters + id), {device, value});
}
void sampler_state(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t sampler, uint32_t id,
                   uint32_t value) {
  CallRoutine(ctx, base, Load32(base, device + kDeviceSamplerStateSetters + id), {device, sampler, value});
}

// The sampler cache word of sampler s; samplers past the cache are never
// cached.
uint32_t cached_block(const uint8_t* base, uint32_t context, uint32_t s) {
  return s < kSamplerCacheEntries ? View<DrawContext>(base, context).sampler_cache[s].get() : 0xFFFFFFFFu;
}
void set_cached_block(uint8_t* base, uint32_t context, uint32_t s, uint32_t b) {
  if (s < kSamplerCacheEntries) View<DrawContext>(base, context).sampler_cache[s] = b;
}

// Sends a block's list of 8-byte pairs, identifier then value, through the device's setters,
// stopping at 256 pairs. It leaves the cache alone, so the caller must record the block afterwards
// or it will be applied again.
void apply_sampler_block(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t table, uint32_t s,
                         uint32_t b) {
  const auto block = ReadRecord<SamplerBlock>(base, Load32(base, table + 4 * b));
  const uint32_t entries = block.entries, count = block.count;
  for (uint32_t i = 0; i < count && i < 256; ++i)
    sampler_state(ctx, base, device, s, Load32(base, entries + 8 * i), Load32(base, entries + 8 * i + 4));
}

// Bits of sampler s's fetch-constant word `word`, with its dirty bit.
void fetch_bits(uint8_t* base, uint32_t device, uint32_t s, uint32_t word, unsigned shift, uint32_t mask,
                uint32_t value) {
  // A sampler past the last one would write beyond the fetch constants.
  if (s >= kFetchSamplers) return;
  const uint32_t at = device + kDeviceFetchConstants + 24 * s + 4 * word;
  // Replaces one field and keeps its neighbours. With shift 10, mask 7 and value 2, bits 10 to 12
  // are cleared and bit 11 is set.
  Store32(base, at, (Load32(base, at) & ~(mask << shift)) | ((value & mask) << shift));
  // The word was changed behind the device's setters, so the sampler has to be marked as pending
  // by hand.
  Store64(base, device + kDeviceFetchPending, Load64(base, device + kDeviceFetchPending) | SamplerMask(s));
}

// Three 3-bit fields side by side in word 0: u 1, v 2 and w 0 give 0x4400.
void address_modes(uint8_t* base, uint32_t device, uint32_t s, uint32_t u, uint32_t v, uint32_t w) {
  fetch_bits(base, device, s, 0, 10, 7, u);
  fetch_bits(base, device, s, 0, 13, 7, v);
  fetch_bits(base, device, s, 0, 16, 7, w);
}

void sampler_setter(PPCContext& ctx, uint8_t* base, rex::GuestFunctionSlot& slot, uint32_t device, uint32_t s,
                    uint32_t value) {
  CallGuest(ctx, base, slot, {device, s, value});
}

// The Direct3D texture of a texture record at a frame, 0 when the record
// gives none (kind 6, or no record).
uint32_t texture_frame(const uint8_t* base, uint32_t record, uint32_t frame) {
  if (record == 0) return 0;
  const auto r = ReadRecord<TextureRecord>(base, record);
  const uint32_t kind = r.kind;
  if (kind == kTextureKindNone) return 0;
  // For this kind the field holds the address of an array of textures, so frame 2 is read at
  // offset 8. The frame is not checked against a length here.
  if (kind == kTextureKindFrames) return Load32(base, r.texture + 4 * frame);
  return r.texture;
}

// A missing table yields record 0, which texture_frame turns into texture 0, and the callers then
// bind the missing texture.
uint32_t table_record(const uint8_t* base, uint32_t table, uint32_t index) {
  return table != 0 ? Load32(base, table + 4 * index) : 0;
}

void table_texture(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t command, uint32_t block,
                   bool with_frame) {
  const auto& dc = View<DrawContext>(base, context);
  const auto c = ReadRecord<StateCommand>(base, command);
  const uint32_t device = dc.device;
  const uint32_t s = c.sampler;
  const uint32_t record = table_record(base, dc.texture_records, c.word4);
  uint32_t frame = 0;
  const uint32_t frames = with_frame ? c.word8.get() : 0;
  // The command gives an offset into the block; 12 bytes past it lies the address of a byte array
  // with one frame number per sampler. An offset of 0 means frame 0.
  if (frames != 0) frame = Load8(base, Load32(base, block + frames + 12) + s);
  uint32_t texture = texture_frame(base, record, frame);
  if (texture == 0) texture = Load32(base, kMissingTexture);
  set_texture(ctx, base, device, s, texture);
}

}  // namespace

TB_GUEST_FUNCTION(RunMaterialCommand) {
  // All arguments are taken out of the registers first, because the calls below load their own
  // arguments into the same ones.
  const uint32_t context = ctx.r3.u32, c = ctx.r4.u32, block = ctx.r5.u32, samplers = ctx.r6.u32;
  const uint32_t instance = ctx.r7.u32, current = ctx.r8.u32;
  const uint32_t device = View<DrawContext>(base, context).device;
  const auto command = ReadRecord<StateCommand>(base, c);
  const uint8_t op = command.op;
  const uint32_t first = command.registers.first, count = command.registers.count;
  switch (op) {
    case 2:
      CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, command.word4});
      break;
    // Commands 3 to 5 set vertex constants and 6 to 8 pixel constants, each from the same three
    // sources in turn: the data behind the command's 12-byte header, the instance, and the block.
    case 3:
      UploadVertexConstants(ctx, base, device, first, c + 12, count);
      break;
    case 4:
      UploadVertexConstants(ctx, base, device, first, instance + command.word4, count);
      break;
    case 5:
      UploadVertexConstants(ctx, base, device, first, block + command.word4, count);
      break;
    case 6:
      pixel_constants(ctx, base, device, first, c + 12, count);
      break;
    case 7:
      pixel_constants(ctx, base, device, first, instance + command.word4, count);
      break;
    case 8:
      pixel_constants(ctx, base, device, first, block + command.word4, count);
      break;
    case 9:
      CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, command.word4});
      CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, command.word8});
      break;
    case 12:
      render_state(ctx, base, device, command.word4, command.word8);
      break;
    // As command 12, but the value is fetched from the instance, so one list can serve instances
    // with different states.
    case 13:
      render_state(ctx, base, device, command.word4, Load32(base, instance + command.word8));
      break;
    case 14: {
      const uint32_t s = command.sampler;
      sampler_state(ctx, base, device, s, command.word4, command.word8);
      // After a single state change the sampler no longer matches its block. If the cache still
      // named it, the next command 15 for that block would be skipped and the changed state would
      // remain.
      set_cached_block(base, context, s, kNoBlock);
      break;
    }
    case 15: {
      const uint32_t b = command.sampler_block.block, s = command.sampler_block.sampler;
      if (cached_block(base, context, s) == b) break;
      apply_sampler_block(ctx, base, device, samplers, s, b);
      set_cached_block(base, context, s, b);
      break;
    }
    case 42:
      CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, 0});
      break;
    case 44:
      table_texture(ctx, base, context, c, block, true);
      break;
    case 45:
      CallGuest(ctx, base, slots::BindTextureSet, {context, c, block, samplers});
      break;
    case 51:
      CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device, command.word4});
      break;
    case 53:
      table_texture(ctx, base, context, c, block, false);
      break;
    // Unknown commands do nothing but are still stepped over below.
    default:
      break;
  }
  // The caller's position in the list moves by the command's own length, whatever the command did.
  // A length of 0 would leave it on the same command.
  Store32(base, current, Load32(base, current) + command.length);
}

// Binds two lists of 8-byte entries stored one after the other behind the command's 12-byte
// header: first textures from the context's dynamic table, then textures from its texture records.
TB_GUEST_FUNCTION(BindTextureSet) {
  const uint32_t context = ctx.r3.u32, c = ctx.r4.u32, block = ctx.r5.u32, samplers = ctx.r6.u32;
  const auto& dc = View<DrawContext>(base, context);
  const auto command = ReadRecord<StateCommand>(base, c);
  const uint32_t device = dc.device;
  // The field names mislead here: count is the length of the first list and first that of the
  // second. With two entries in the first list, the second begins at c + 28.
  const uint32_t second = command.registers.first, first = command.registers.count;
  const uint32_t dynamic = dc.dynamic_textures;
  for (uint32_t i = 0; i < first; ++i) {
    const auto e = ReadRecord<TextureSetEntry>(base, c + 12 + 8 * i);
    const uint32_t index = e.index, s = e.sampler, b = e.block;
    if (cached_block(base, context, s) != b) {
      apply_sampler_block(ctx, base, device, samplers, s, b);
      set_cached_block(base, context, s, b);
    }
    // Without a dynamic table the sampler is bound to texture 0; the missing texture is not used
    // in this list.
    set_texture(ctx, base, device, s, dynamic != 0 ? Load32(base, dynamic + 4 * index) : 0);
  }
  for (uint32_t i = 0; i < second; ++i) {
    const auto e = ReadRecord<TextureSetEntry>(base, c + 12 + 8 * (first + i));
    const uint32_t index = e.index, s = e.sampler, b = e.block;
    // This list reads a block by position and ignores the identifiers, unlike apply_sampler_block.
    // Its blocks must therefore hold at least nine pairs in exactly this order: three address
    // modes, maximum mip level, minifying filter, mip filter, magnifying filter, level bias,
    // anisotropy.
    if (cached_block(base, context, s) != b) {
      const uint32_t entries = Load32(base, Load32(base, samplers + 4 * b));
      // Skips the identifier of pair k: value(4) is the word at entries + 36.
      const auto value = [&](uint32_t k) { return Load32(base, entries + 8 * k + 4); };
      address_modes(base, device, s, value(0), value(1), value(2));
      sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MaxMipLevel, device, s, value(3));
      sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, device, s, value(4));
      fetch_bits(base, device, s, 3, 23, 3, value(5));
      sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, device, s, value(6));
      sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MipMapLodBias, device, s, value(7));
      sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MaxAnisotropy, device, s, value(8));
      set_cached_block(base, context, s, b);
    }
    const uint32_t record = table_record(base, dc.texture_records, index);
    uint32_t frame = 0;
    // The block's frame numbers are looked up only for records with several frames; for others the
    // address is not followed.
    if (record != 0 && ReadRecord<TextureRecord>(base, record).kind == kTextureKindFrames)
      frame = Load8(base, Load32(base, block + command.word4 + 12) + s);
    uint32_t texture = texture_frame(base, record, frame);
    if (texture == 0) texture = Load32(base, kMissingTexture);
    set_texture(ctx, base, device, s, texture);
  }
}

// Takes the address of a record whose first word is the mode. Modes 1 and 3 differ only in the
// destination factor; 0 and 2 leave the blend factors as they were set before.
TB_GUEST_SIGNED_FUNCTION(ApplyBlendMode, uint32_t arg1, uint32_t arg2) {
  const uint32_t mode = Load32(base, arg1), device = arg2;
  if (mode == 1 || mode == 3) {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_BlendOp, {device, 0});
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, {device, 6});
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, {device, mode == 1 ? 7u : 1u});
  }
  // Modes above 3 change nothing at all.
  if (mode <= 3) CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, {device, 0});
}

TB_GUEST_SIGNED_FUNCTION(ApplyMaterial, uint32_t arg1, uint32_t device, uint32_t arg3, uint32_t pass) {
  const auto material = ReadRecord<MaterialRecord>(base, arg1);
  uint32_t table = arg3;
  // A table given by the caller wins. The material's own is used only if word44 is also nonzero;
  // with neither, the stages that index the table get the missing texture.
  if (table == 0 && material.texture_table != 0 && material.word44 != 0) table = material.texture_table;
  const auto q = ReadRecord<MaterialPass>(base, material.passes + 16 * pass);
  const uint32_t shader = q.shader;
  slots::ApplyBlendMode.Call(ctx, base, shader, device);
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device, ReadRecord<MaterialShader>(base, shader).pixel_shader});
  const auto stage = ReadRecord<MaterialStage>(base, q.stage);
  const uint32_t constants = stage.constants, stages = stage.samplers;
  const uint32_t constant_count = stage.constant_count, stage_count = stage.sampler_count;
  for (uint32_t i = 0; i < constant_count; ++i) {
    const auto e = ReadRecord<PixelConstantEntry>(base, constants + 20 * i);
    const uint32_t reg = e.reg;
    // An entry with a register past the last one is skipped, as it would be written outside the
    // device's constants.
    if (reg >= kConstantRegisters) continue;
    for (uint32_t k = 0; k < 4; ++k)
      Store32(base, device + kDevicePixelConstants + 16 * reg + 4 * k, e.value[k]);
    // The values were stored straight into the device's copy, four words a register, so their
    // group must be marked as pending here.
    Store64(base, device + kDevicePixelPending,
            Load64(base, device + kDevicePixelPending) | ConstantGroupMask(reg, 1));
  }
  // The stage's position in the list is its sampler number, hence the limit.
  for (uint32_t k = 0; k < stage_count && k < kFetchSamplers; ++k) {
    const auto g = ReadRecord<SamplerStage>(base, stages + 36 * k);
    const uint32_t index = g.texture_index;
    uint32_t texture = 0;
    // Indices below 0xFFFF select a texture record; from there on the index is handed to the
    // callback, which supplies the texture itself. With no callback set, texture 0 is bound.
    if (index < 0xFFFF) {
      // A stage whose record gives no texture binds the missing texture.
      texture = texture_frame(base, table_record(base, table, index), 0);
      if (texture == 0) texture = Load32(base, kMissingTexture);
    } else if (const uint32_t callback = Load32(base, kDynamicTextureCallback); callback != 0) {
      GuestFrame frame(ctx, 16);
      // Cleared first, so that a callback that writes nothing gives texture 0 and not an old stack
      // word.
      Store32(base, frame.locals(), 0);
      CallGuestAddress(ctx, base, callback, {index, frame.locals()});
      texture = Load32(base, frame.locals());
    }
    set_texture(ctx, base, device, k, texture);
    address_modes(base, device, k, g.address_u, g.address_v, g.address_w);
    const uint32_t filter = g.filter;
    sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MaxMipLevel, device, k, 0);
    // One filter value serves both minifying and magnifying; the mip filter has its own field.
    sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, device, k, filter);
    fetch_bits(base, device, k, 3, 23, 3, g.mip_filter);
    sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, device, k, filter);
    sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MipMapLodBias, device, k, g.lod_bias);
    sampler_setter(ctx, base, slots::D3DDevice_SetSamplerState_MaxAnisotropy, device, k, g.max_anisotropy);
  }
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device, q.vertex_shader});
}

TB_GUEST_FUNCTION(CreateDefaultTextures) {
  // The missing texture's global also serves as the mark that the work is done. If its creation
  // failed it is still 0, and a later call starts over.
  if (Load32(base, kMissingTexture) != 0) return;
  GuestFrame frame(ctx, 96);
  // The frame's 96 bytes hold the lock result in the first 16 and then the image, 16 texels of 4
  // bytes, ending at byte 80.
  const uint32_t locked = frame.locals(), image = locked + 16;
  const uint32_t globals[3] = {kMissingTexture, kClearTexture, kWhiteTexture};
  const uint32_t texels[2] = {kMissingTexel, 0};
  for (uint32_t t = 0; t < 3; ++t) {
    SetArguments(ctx, {4, 4, 1, 1, 0, kDefaultTextureFormat, 1, 3});
    slots::D3DDevice_CreateTexture.Call(ctx, base);
    const uint32_t texture = ctx.r3.u32;
    Store32(base, globals[t], texture);
    if (texture == 0) {
      rex::GetLogger("render")->error("Model: default texture {} could not be created", t);
      // One failed texture does not keep the others from being made; its global stays 0.
      continue;
    }
    auto& rect = View<LockedRect>(base, locked);
    // Cleared before the lock, so that a lock that fails without writing its result leaves bits at
    // 0 and the fill is skipped.
    rect.pitch = 0;
    rect.bits = 0;
    CallGuest(ctx, base, slots::D3DTexture_LockRect, {texture, 0, locked, 0, 0});
    const uint32_t pitch = rect.pitch, bits = rect.bits;
    if (bits != 0) {
      if (t < 2) {
        // These two are drawn in plain row order, 16 bytes a row, and then rearranged into the
        // texture's tiled layout.
        for (uint32_t i = 0; i < 16; ++i) Store32(base, image + 4 * i, texels[t]);
        CallGuest(ctx, base, slots::XGTileSurface, {bits, 4, 4, image, 16, 4});
      } else {
        // Every byte is the same, so the layout does not matter and the four rows are filled
        // directly: a pitch of 16 gives 64 bytes.
        for (uint32_t i = 0; i < pitch * 4; ++i) Store8(base, bits + i, 0xFF);
      }
    }
    CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {texture, 0});
  }
}

// The three getters store a texture address through the caller's pointer; it is 0 until
// CreateDefaultTextures has made that texture.
TB_GUEST_SIGNED_FUNCTION(SceneGlobalGetA, uint32_t arg1) { Store32(base, arg1, Load32(base, kMissingTexture)); }
TB_GUEST_SIGNED_FUNCTION(SceneGlobalGetB, uint32_t arg1) { Store32(base, arg1, Load32(base, kClearTexture)); }
TB_GUEST_SIGNED_FUNCTION(SceneGlobalGetC, uint32_t arg1) { Store32(base, arg1, Load32(base, kWhiteTexture)); }
