// The Direct3D objects whose headers lie inside a model's blocks: created at
// load, created again after a device reset, and the declarations released.
#include <cstring>

#include "rex/logging.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// A list that claims more objects than a model holds is refused whole.
constexpr int32_t kMaxObjects = 4096;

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
    Store32(base, Load32(base, l.declaration_slots + 4 * i), declaration);
  }
}

void register_vertex_shaders(PPCContext& ctx, uint8_t* base, const DeviceObjectList& l) {
  for (int32_t i = 0; i < l.vertex_count; ++i) {
    const uint32_t shader = Load32(base, Load32(base, l.vertex_slots + 4 * i));
    CallGuest(ctx, base, slots::XGRegisterVertexShader, {shader, Load32(base, l.vertex_data + 4 * i)});
  }
}

void fill_buffers(PPCContext& ctx, uint8_t* base, const DeviceObjectList& l, bool first) {
  for (int32_t i = 0; i < l.vertex_buffer_count; ++i) {
    const uint32_t e = l.vertex_buffers + 12 * i;
    const uint32_t usage = first && Load8(base, l.vertex_usage + i) == 1 ? 4 : 0;
    CallGuest(ctx, base, slots::FillVertexBufferHeader,
              {Load32(base, e + 8), usage, 0, Load32(base, e + 4), Load32(base, Load32(base, e))});
  }
  for (int32_t i = 0; i < l.index_buffer_count; ++i) {
    const uint32_t e = l.index_buffers + 16 * i;
    CallGuest(ctx, base, slots::FillIndexBufferHeader,
              {Load32(base, e + 8), 0, Load32(base, e + 12), 0, Load32(base, e + 4), Load32(base, e)});
  }
}

}  // namespace

TB_GUEST_FUNCTION(CreateModelDeviceObjects) {
  const auto& l = View<DeviceObjectList>(base, ctx.r3.u32);
  if (!counts_sound(l)) return;
  create_declarations(ctx, base, l);
  register_vertex_shaders(ctx, base, l);
  fill_buffers(ctx, base, l, true);
}

TB_GUEST_FUNCTION(ModelShaderFromData) {
  const auto& l = View<DeviceObjectList>(base, ctx.r3.u32);
  if (!counts_sound(l)) return;
  for (int32_t i = 0; i < l.pixel_count; ++i) {
    const uint32_t shader = Load32(base, Load32(base, l.pixel_slots + 4 * i));
    CallGuest(ctx, base, slots::XGSetPixelShaderHeader, {shader, Load32(base, l.pixel_data + 4 * i)});
  }
  create_declarations(ctx, base, l);
  register_vertex_shaders(ctx, base, l);
}

TB_GUEST_FUNCTION(RestoreModelDeviceObjects) {
  const uint32_t list = ctx.r3.u32;
  const auto& l = View<DeviceObjectList>(base, list);
  if (!counts_sound(l)) return;
  CallGuest(ctx, base, slots::ModelShaderFromData, {list});
  fill_buffers(ctx, base, l, false);
}

TB_GUEST_FUNCTION(ReleaseModelDeclarations) {
  const auto& l = View<DeviceObjectList>(base, ctx.r3.u32);
  if (!counts_sound(l)) return;
  for (int32_t i = 0; i < l.declaration_count; ++i)
    CallGuest(ctx, base, slots::D3DResource_Release, {Load32(base, Load32(base, l.declaration_slots + 4 * i))});
}

TB_GUEST_FUNCTION(ModelDeviceRestoreHandler) {
  const uint32_t record = ctx.r4.u32;
  for (uint32_t i = 0; i < kModelTypeNameCompare; ++i) {
    const uint8_t c = Load8(base, record + kHeaderTypeName + i);
    if (c != Load8(base, kImageModelTypeName + i)) {
      ctx.r3.u64 = 1;
      return;
    }
    if (c == 0) break;
  }
  CallGuest(ctx, base, slots::RestoreModelDeviceObjects, {Load32(base, record + kHeaderDeviceObjects)});
  const uint32_t list = Load32(base, record + kHeaderDrawList);
  if (list != 0) CallGuest(ctx, base, slots::BindDrawListDefault, {list});
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(ModelDeviceReleaseHandler) {
  CallGuest(ctx, base, slots::ReleaseModelDeclarations, {Load32(base, ctx.r3.u32 + kHeaderDeviceObjects)});
}

TB_GUEST_FUNCTION(RestoreShaderPairs) {
  const uint32_t set = ctx.r4.u32;
  const auto count = static_cast<int32_t>(Load32(base, set + 32));
  const uint32_t pairs = Load32(base, set + 36);
  for (int32_t i = 0; i < count && i < kMaxObjects; ++i) {
    const uint32_t e = pairs + 16 * static_cast<uint32_t>(i);
    const uint32_t record = Load32(base, e);
    CallGuest(ctx, base, slots::XGSetPixelShaderHeader, {Load32(base, record + 12), Load32(base, record + 4)});
    CallGuest(ctx, base, slots::XGRegisterVertexShader, {Load32(base, e + 12), Load32(base, e + 8)});
  }
  ctx.r3.u64 = 0;
}
