// Shader and declaration objects, their binding, and shader constants into
// the device record's shadows with their pending groups.
#include <algorithm>
#include <atomic>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

constexpr uint8_t kContainerTag[3] = {0x10, 0x2A, 0x11};

// A shader made from a function that is no compiled container draws nothing;
// the first such function is warned about, the rest go to the debug level.
std::atomic<bool> g_warned_no_container{false};

bool is_container(const uint8_t* base, uint32_t function) {
  for (unsigned i = 0; i < 3; ++i)
    if (Load8(base, function + i) != kContainerTag[i]) return false;
  return true;
}

// A shader object over `function`, with the container header and the
// microcode copied into the object as the library keeps them: a compiled
// shader's buffer is released once the shader is made.
uint32_t create_shader(uint8_t* base, uint32_t function, bool vertex) {
  auto log = rex::GetLogger("gpu");
  if (function == 0) {
    log->error("{} shader not created: no function given", vertex ? "Vertex" : "Pixel");
    return 0;
  }
  uint32_t header_size = 0;
  if (is_container(base, function)) {
    header_size = Load32(base, function + 4);
    if (header_size < 36 || header_size > 65536) header_size = 0;
  }
  if (header_size == 0 && !g_warned_no_container.exchange(true)) {
    log->warn("{} shader function at {:#010x} is not a compiled container: shaders made from such functions draw "
              "nothing (any further ones are logged at the debug level)",
              vertex ? "Vertex" : "Pixel", function);
  } else if (header_size == 0) {
    log->debug("{} shader function at {:#010x} is not a compiled container", vertex ? "Vertex" : "Pixel", function);
  }
  const uint32_t at = vertex ? kVertexShaderContainer : kPixelShaderContainer;
  const uint32_t code_size = header_size ? Load32(base, function + 8) : 0;
  if (code_size > 65536) {
    log->error("{} shader not created: its container at {:#010x} claims {} bytes of code", vertex ? "Vertex" : "Pixel",
               function, code_size);
    return 0;
  }
  const uint32_t code_at = at + ((std::max(header_size, 36u) + 15) & ~15u);
  const uint32_t object = AllocateGuest(base, code_at + code_size);
  if (object == 0) {
    log->error("Shader not created: out of guest memory");
    return 0;
  }
  auto& shader = View<ShaderObject>(base, object);
  shader.header.common = kShaderResource;
  shader.header.ref_count = 1;
  shader.function = function;
  const uint32_t microcode = header_size ? object + code_at : function;
  if (vertex)
    shader.vertex_microcode = microcode;
  else
    shader.pixel_microcode = microcode;
  if (header_size) {
    CopyGuest(base, object + at, function, header_size);
    CopyGuest(base, object + code_at, function + header_size, code_size);
  }
  return object;
}

void load_constants(uint8_t* base, uint32_t device, uint32_t area, uint32_t pending,
                    uint32_t first, uint32_t data, uint32_t count, uint64_t mask) {
  if (first >= kConstantRegisters || data == 0) return;
  count = std::min(count, kConstantRegisters - first);
  CopyGuest(base, device + area + 16 * first, data, 16 * count);
  MarkPending(base, device, pending, mask);
}

}  // namespace

void ResetShaderWarnings() { g_warned_no_container = false; }

}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(D3DDevice_CreateVertexShader) {
  LogCall("D3DDevice_CreateVertexShader", ctx);
  ctx.r3.u64 = create_shader(base, ctx.r3.u32, true);
}

TB_GUEST_FUNCTION(D3DDevice_CreatePixelShader) {
  LogCall("D3DDevice_CreatePixelShader", ctx);
  ctx.r3.u64 = create_shader(base, ctx.r3.u32, false);
}

TB_GUEST_FUNCTION(D3DDevice_CreateVertexDeclaration) {
  LogCall("D3DDevice_CreateVertexDeclaration", ctx);
  const uint32_t elements = ctx.r3.u32;
  ctx.r3.u64 = 0;
  if (elements == 0) {
    rex::GetLogger("gpu")->error("Vertex declaration not created: no element list given");
    return;
  }
  // Elements up to the end element (stream 0xFF); a list without one is cut.
  uint32_t count = 0;
  while (count < kDeclarationMaxElements - 1 && Load16(base, elements + 12 * count) != 0xFF)
    ++count;
  const uint32_t object = AllocateGuest(base, kDeclarationElements + 12 * (count + 1));
  if (object == 0) {
    rex::GetLogger("gpu")->error("Vertex declaration not created: out of guest memory");
    return;
  }
  Store32(base, object, kDeclarationResource);
  Store32(base, object + 4, 1);
  Store32(base, object + kDeclarationCount, count);
  CopyGuest(base, object + kDeclarationElements, elements, 12 * count);
  const uint32_t end = object + kDeclarationElements + 12 * count;
  Store16(base, end, 0xFF);
  Store32(base, end + 4, 0xFFFFFFFFu);  // unused type, as the list ends
  ctx.r3.u64 = object;
}

TB_GUEST_FUNCTION(D3DDevice_SetVertexShader) {
  if (!LiveDevice("D3DDevice_SetVertexShader", ctx)) return;
  Store32(base, ctx.r3.u32 + kVertexShader, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DDevice_SetPixelShader) {
  if (!LiveDevice("D3DDevice_SetPixelShader", ctx)) return;
  Store32(base, ctx.r3.u32 + kPixelShader, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DDevice_SetVertexDeclaration) {
  if (!LiveDevice("D3DDevice_SetVertexDeclaration", ctx)) return;
  Store32(base, ctx.r3.u32 + kVertexDeclaration, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DDevice_SetVertexShaderConstantFN) {
  if (!LiveDevice("D3DDevice_SetVertexShaderConstantFN", ctx)) return;
  load_constants(base, ctx.r3.u32, kVertexConstants, kVertexPending, ctx.r4.u32, ctx.r5.u32,
                 ctx.r6.u32, ctx.r7.u64);
}

TB_GUEST_FUNCTION(D3DDevice_SetPixelShaderConstantFN) {
  if (!LiveDevice("D3DDevice_SetPixelShaderConstantFN", ctx)) return;
  load_constants(base, ctx.r3.u32, kPixelConstants, kPixelPending, ctx.r4.u32, ctx.r5.u32,
                 ctx.r6.u32, ctx.r7.u64);
}

TB_GUEST_FUNCTION(D3DDevice_SetVertexShaderConstantF) {
  if (!LiveDevice("D3DDevice_SetVertexShaderConstantF", ctx)) return;
  load_constants(base, ctx.r3.u32, kVertexConstants, kVertexPending, ctx.r4.u32, ctx.r5.u32,
                 ctx.r6.u32, ConstantGroupBits(ctx.r4.u32, ctx.r6.u32));
}

TB_GUEST_FUNCTION(D3DDevice_SetPixelShaderConstantF) {
  if (!LiveDevice("D3DDevice_SetPixelShaderConstantF", ctx)) return;
  load_constants(base, ctx.r3.u32, kPixelConstants, kPixelPending, ctx.r4.u32, ctx.r5.u32,
                 ctx.r6.u32, ConstantGroupBits(ctx.r4.u32, ctx.r6.u32));
}

TB_GUEST_FUNCTION(D3DDevice_SetPixelShaderConstantB) {
  if (!LiveDevice("D3DDevice_SetPixelShaderConstantB", ctx)) return;
  const uint32_t device = ctx.r3.u32, first = ctx.r4.u32, data = ctx.r5.u32;
  // 128 booleans, bit n of word n / 32 counted from the low bit.
  for (uint32_t i = 0; i < ctx.r6.u32 && first + i < 128; ++i) {
    const uint32_t n = first + i;
    SetDeviceBits(base, device, kPixelBoolConstants + 4 * (n / 32), n % 32, 1,
                  Load32(base, data + 4 * i) != 0);
  }
}

TB_GUEST_FUNCTION(D3DCommandPacketWriter) {
  if (!LiveDevice("D3DCommandPacketWriter", ctx)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t device = ctx.r3.u32, bank = ctx.r4.u32, first = ctx.r5.u32, count = ctx.r6.u32;
  // The packet's data area is the constant shadow itself, so the floats the
  // caller stores reach the next draw like any other constant load.
  if (bank > 1 || first + count > kConstantRegisters) {
    ctx.r3.u64 = 0;
    return;
  }
  MarkPending(base, device, bank ? kPixelPending : kVertexPending, ConstantGroupBits(first, count));
  ctx.r3.u64 = device + (bank ? kPixelConstants : kVertexConstants) + 16 * first;
}
