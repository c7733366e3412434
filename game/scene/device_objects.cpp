// The Direct3D objects whose headers lie inside a model's blocks: created at
// load, created again after a device reset, and the declarations released.
#include <cstring>

#include "rex/logging.h"
#include "record_reads.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// A list that claims more objects than a model holds is refused whole.
constexpr int32_t kMaxObjects = 4096;

// Each caller asks this before its first device call, so a refused list leaves nothing half made.
// Exactly 4096 passes; a negative count passes too, and the signed loops then run zero times.
bool counts_sound(const DeviceObjectList& l) {
  for (int32_t n : {int32_t(l.pixel_count), int32_t(l.vertex_count), int32_t(l.declaration_count),
                    int32_t(l.vertex_buffer_count), int32_t(l.index_buffer_count)})
    if (n > kMaxObjects) {
      rex::GetLogger("render")->error("Model: a device object list of {} objects is refused", n);
      return false;
    }
  return true;
}

void create_declarations(PPCContext& ctx, uint8_t* base, const DeviceObjectList& l) {
  for (int32_t i = 0; i < l.declaration_count; ++i) {
    const uint32_t elements = Load32(base, l.element_lists + 4 * i);
    const uint32_t declaration = CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {elements});
    // The slot table holds addresses, not declarations: entry i says where the declaration made
    // from element list i is stored.
    Store32(base, Load32(base, l.declaration_slots + 4 * i), declaration);
  }
}

void register_vertex_shaders(PPCContext& ctx, uint8_t* base, const DeviceObjectList& l) {
  for (int32_t i = 0; i < l.vertex_count; ++i) {
    // Two loads: the inner one finds the slot's address, the outer one the shader kept in it.
    // Shader and data are paired by index.
    const uint32_t shader = Load32(base, Load32(base, l.vertex_slots + 4 * i));
    CallGuest(ctx, base, slots::XGRegisterVertexShader, {shader, Load32(base, l.vertex_data + 4 * i)});
  }
}

void fill_buffers(PPCContext& ctx, uint8_t* base, const DeviceObjectList& l, bool first) {
  for (int32_t i = 0; i < l.vertex_buffer_count; ++i) {
    const auto e = ReadRecord<VertexBufferEntry>(base, l.vertex_buffers + 12 * i);
    // The usage byte counts only at first creation, and only when it is exactly 1; a refill after
    // a reset passes 0 for every buffer.
    const uint32_t usage = first && Load8(base, l.vertex_usage + i) == 1 ? 4 : 0;
    // A vertex entry's header field is followed through one more load, while the index entries
    // below pass theirs as it is. The entries are 12 and 16 bytes apart.
    CallGuest(ctx, base, slots::FillVertexBufferHeader,
              {e.length, usage, 0, e.data, Load32(base, e.header)});
  }
  for (int32_t i = 0; i < l.index_buffer_count; ++i) {
    const auto e = ReadRecord<IndexBufferEntry>(base, l.index_buffers + 16 * i);
    CallGuest(ctx, base, slots::FillIndexBufferHeader, {e.length, 0, e.format, 0, e.data, e.header});
  }
}

}  // namespace

// Pixel shader headers are not set on this path, though their count is still checked;
// ModelShaderFromData sets them.
TB_GUEST_SIGNED_FUNCTION(CreateModelDeviceObjects, uint32_t l_address) {
  const auto& l = View<DeviceObjectList>(base, l_address);
  if (!counts_sound(l)) return;
  create_declarations(ctx, base, l);
  register_vertex_shaders(ctx, base, l);
  fill_buffers(ctx, base, l, true);
}

TB_GUEST_SIGNED_FUNCTION(ModelShaderFromData, uint32_t l_address) {
  const auto& l = View<DeviceObjectList>(base, l_address);
  if (!counts_sound(l)) return;
  for (int32_t i = 0; i < l.pixel_count; ++i) {
    const uint32_t shader = Load32(base, Load32(base, l.pixel_slots + 4 * i));
    CallGuest(ctx, base, slots::XGSetPixelShaderHeader, {shader, Load32(base, l.pixel_data + 4 * i)});
  }
  create_declarations(ctx, base, l);
  register_vertex_shaders(ctx, base, l);
}

TB_GUEST_SIGNED_FUNCTION(RestoreModelDeviceObjects, uint32_t list) {
  const auto& l = View<DeviceObjectList>(base, list);
  // Needed although the next call checks again: that call returns no result, so a refusal there
  // would not stop the buffers from being filled.
  if (!counts_sound(l)) return;
  slots::ModelShaderFromData.Call(ctx, base, list);
  fill_buffers(ctx, base, l, false);
}

// Must run before a restore: create_declarations overwrites the slots without releasing what they
// hold.
TB_GUEST_SIGNED_FUNCTION(ReleaseModelDeclarations, uint32_t arg1) {
  const auto& l = View<DeviceObjectList>(base, arg1);
  if (!counts_sound(l)) return;
  for (int32_t i = 0; i < l.declaration_count; ++i)
    CallGuest(ctx, base, slots::D3DResource_Release, {Load32(base, Load32(base, l.declaration_slots + 4 * i))});
}

// Returns 1 and changes nothing when the record's type name is not a model's, 0 once the model is
// restored.
TB_GUEST_SIGNED_FUNCTION(ModelDeviceRestoreHandler, uint32_t, uint32_t record) {
  const auto header = ReadRecord<ModelHeader>(base, record);
  for (uint32_t i = 0; i < kModelTypeNameCompare; ++i) {
    const uint8_t c = Load8(base, record + kHeaderTypeName + i);
    if (c != Load8(base, kImageModelTypeName + i)) {
      return 1;
    }
    // Both names ended together, so they match; bytes after the terminator are not compared.
    // Longer names match on their first kModelTypeNameCompare bytes.
    if (c == 0) break;
  }
  slots::RestoreModelDeviceObjects.Call(ctx, base, static_cast<uint32_t>(header.device_objects));
  const uint32_t list = header.draw_list;
  if (list != 0) slots::BindDrawListDefault.Call(ctx, base, list);
  return 0;
}

// No type name is compared here, so arg1 must already be a model's record.
TB_GUEST_SIGNED_FUNCTION(ModelDeviceReleaseHandler, uint32_t arg1) {
  slots::ReleaseModelDeclarations.Call(ctx, base,
                                       static_cast<uint32_t>(ReadRecord<ModelHeader>(base, arg1).device_objects));
}

TB_GUEST_SIGNED_FUNCTION(RestoreShaderPairs, uint32_t, uint32_t set) {
  const auto s = ReadRecord<ShaderPairSet>(base, set);
  const int32_t count = s.count;
  const uint32_t pairs = s.pairs;
  // An oversized set is cut short rather than refused: a count of 5000 restores the first 4096
  // pairs. Zero or a negative count restores none.
  for (int32_t i = 0; i < count && i < kMaxObjects; ++i) {
    const auto e = ReadRecord<ShaderPair>(base, pairs + 16 * static_cast<uint32_t>(i));
    // The pixel side is reached through a record of its own, while the vertex shader and its data
    // sit in the pair itself.
    const auto pixel = ReadRecord<PixelShaderRecord>(base, e.pixel);
    CallGuest(ctx, base, slots::XGSetPixelShaderHeader, {pixel.shader, pixel.data});
    CallGuest(ctx, base, slots::XGRegisterVertexShader, {e.vertex_shader, e.vertex_data});
  }
  return 0;
}
