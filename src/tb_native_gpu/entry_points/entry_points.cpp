// The replaced Direct3D entry points. Arguments are read from the registers
// before the library's function runs, since it may change them.
#include "tb_native_gpu/entry_points/entry_points.h"

#include <fmt/format.h>

#include <mutex>

#include "console_d3d/console_d3d.h"
#include "consolelib/d3d/device_record.h"
// Declares the game's mode step, so its slot exists before the replacements install.
#include "render_front/render_front.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/diagnostics/capture_hook.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "render_draw/graphics_mode.h"

namespace tb::native {
namespace {

using rex::PPCContext;

auto log() { return rex::GetLogger("krnl"); }

std::function<void(uint32_t, PPCContext&, uint8_t*)> g_test_original;
NativeDrawFn g_draw;

// The wrappers reach the library through here, so a function set by testing::SetOriginal takes the
// place of the library for all of them.
void run_original(const rex::GuestFunctionSlot& slot, PPCContext& ctx, uint8_t* base) {
  if (g_test_original) {
    g_test_original(slot.guest_address(), ctx, base);
    return;
  }
  slot.CallOriginal(ctx, base);
}

// An unset renderer_active counts as inactive. The wrappers then capture nothing and draw nothing,
// but still run the library's function.
bool active() {
  auto& f = Host().renderer_active;
  return f && f();
}

// Stores the guest memory base as a side effect. The draw wrappers call this and drop the result,
// because NativeDraw reaches the state through State() and needs the base to be there.
NativeRendererState& state_for(uint8_t* base) {
  auto& s = State();
  s.base = base;
  return s;
}

// The shader as made is kept and handed to translation; one without code is
// never drawn with, so it is not translated either.
void register_shader(NativeRendererState& s, uint8_t* base, uint32_t object, uint8_t kind) {
  std::vector<uint8_t> blob;
  if (!GatherShaderBlob(s, base, object, kind, blob)) return;
  // A copy is kept, since the blob itself is moved into the translation pool below.
  s.shaders->made_from[object] = blob;
  if (!HasShaderCode(blob)) return;
  // The key comes from the shader's bytes, not its guest address, and must be computed before the
  // blob is moved away.
  uint64_t key = Fnv1a64(blob);
  if (auto& submit = Translation().pool_submit) submit(key, std::move(blob));
}

void set_texture(PPCContext& ctx, uint8_t* base) {
  // Runs even while the renderer is inactive. The result goes back into r5, so the library and the
  // captured state see the same texture.
  if (auto& fix = Host().fix_texture) {
    uint32_t texture = ctx.r5.u32;
    fix(texture);  // may put another texture in place
    ctx.r5.u64 = texture;
  }
  uint32_t sampler = ctx.r4.u32, texture = ctx.r5.u32;
  // Samplers above 31 are not captured, which keeps the index inside the array, but the library
  // still gets the call.
  if (active() && sampler <= 31) state_for(base).device_state->textures[sampler] = texture;
  run_original(slots::D3DDevice_SetTexture, ctx, base);
}

void reheader(const rex::GuestFunctionSlot& library, uint32_t kind, PPCContext& ctx, uint8_t* base) {
  // Taken before the library runs, since r3 also carries the return value and would no longer name
  // the object.
  uint32_t object = ctx.r3.u32;
  if (active()) {
    auto& s = state_for(base);
    // What was known about a shader at this address no longer holds once it gets a new header, so
    // the three tables forget it first.
    s.shaders->records.erase(object);
    s.shaders->objects.erase(object);
    s.shaders->made_from.erase(object);
  }
  run_original(library, ctx, base);
  if (active() && object != 0) {
    auto& s = state_for(base);
    // The entry notes the kind and the current frame. An object has at most one entry: a second
    // call before the first is dealt with replaces it in place, with the newer frame.
    PendingReheader entry{kind, 0, s.frame_number.load()};
    auto it = std::find_if(s.shaders->reheaders.begin(), s.shaders->reheaders.end(), [object](auto& e) { return e.first == object; });
    if (it != s.shaders->reheaders.end()) it->second = entry;
    else s.shaders->reheaders.emplace_back(object, entry);
  }
}
void xg_set_pixel_shader_header(PPCContext& ctx, uint8_t* base) { reheader(slots::XGSetPixelShaderHeader, 0, ctx, base); }
void xg_register_vertex_shader(PPCContext& ctx, uint8_t* base) { reheader(slots::XGRegisterVertexShader, 1, ctx, base); }

void create_shader(const rex::GuestFunctionSlot& library, uint8_t kind, PPCContext& ctx, uint8_t* base) {
  // r3 has two meanings here: the shader container before the call and the created object after
  // it.
  uint32_t container = ctx.r3.u32;
  run_original(library, ctx, base);
  uint32_t object = ctx.r3.u32;
  if (!active() || object == 0) return;
  auto& s = state_for(base);
  s.shaders->objects[object] = container;
  // The guest may reuse the address of a freed shader. The old entries go before register_shader
  // runs, because it can return without writing new ones.
  s.shaders->made_from.erase(object);
  s.shaders->records.erase(object);
  register_shader(s, base, object, kind);
}
void create_pixel_shader(PPCContext& ctx, uint8_t* base) { create_shader(slots::D3DDevice_CreatePixelShader, 0, ctx, base); }
void create_vertex_shader(PPCContext& ctx, uint8_t* base) { create_shader(slots::D3DDevice_CreateVertexShader, 1, ctx, base); }

void set_stream_source(PPCContext& ctx, uint8_t* base) {
  uint32_t stream = ctx.r4.u32;
  // The limit matches the 16 streams that element_source accepts. The three values are what it
  // later reads as buffer, offset and stride.
  if (active() && stream <= 15) state_for(base).device_state->streams[stream] = {ctx.r5.u32, ctx.r6.u32, ctx.r7.u32};
  run_original(slots::D3DDevice_SetStreamSource, ctx, base);
}

void set_gamma_ramp(PPCContext& ctx, uint8_t* base) {
  uint32_t ramp = ctx.r5.u32;
  if (active() && ramp != 0) {
    auto& s = state_for(base);
    // 768 entries of 16 bits, 1536 bytes in all, as three runs of 256. The log line below samples
    // the first run, red, where entry 255 lies at ramp + 510.
    for (uint32_t i = 0; i < 768; ++i) s.device_state->gamma_ramp[i] = rex::Load16(base, ramp + 2 * i);
    s.device_state->gamma_changes += 1;
    log()->info("TBNATIVE gamma ramp set: R 8:{:04X} 64:{:04X} 128:{:04X} 192:{:04X} 255:{:04X}", s.device_state->gamma_ramp[8],
                s.device_state->gamma_ramp[64], s.device_state->gamma_ramp[128], s.device_state->gamma_ramp[192], s.device_state->gamma_ramp[255]);
  }
  run_original(slots::D3DDevice_SetGammaRamp, ctx, base);
}

// Only the current surfaces are recorded here; resolves and target copies
// belong to the resolve path.
void set_render_target(PPCContext& ctx, uint8_t* base) {
  // Both registers are read before the call, which may change them. Only index 0 is recorded
  // afterwards; other targets just go to the library.
  uint32_t index = ctx.r4.u32, surface = ctx.r5.u32;
  run_original(slots::D3DDevice_SetRenderTarget, ctx, base);
  if (active() && index == 0) state_for(base).targets->colour_surface = surface;
}
void set_depth_stencil_surface(PPCContext& ctx, uint8_t* base) {
  uint32_t surface = ctx.r4.u32;
  run_original(slots::D3DDevice_SetDepthStencilSurface, ctx, base);
  if (active()) state_for(base).targets->depth_surface = surface;
}

void resolve(PPCContext& ctx, uint8_t* base) {
  // The native copy comes first, while r4 and r6 still hold the caller's arguments.
  if (active()) NativeResolve(state_for(base), ctx.r4.u32, ctx.r6.u32);
  run_original(slots::D3DDevice_Resolve, ctx, base);
}

void clear(PPCContext& ctx, uint8_t* base) {
  // Copied up front, although the native work precedes the library here, so the registers stay
  // untouched for the library's own clear.
  uint32_t flags = ctx.r6.u32, colour = ctx.r7.u32, stencil = ctx.r9.u32;
  double depth = ctx.f1.f64;
  if (active()) {
    auto& s = state_for(base);
    // Without a device the native clear is left out and the library's function still runs.
    if (EnsureDevice(s)) {
      BeginFrame(s);
      // Must come before the clears: they act on the bound target, and bound_is_scene below
      // describes the target bound here.
      BindRenderTarget(s);
      s.frame_has_draws = true;
      // A clear changes the target like a draw: the next colour resolve into
      // the same destination must copy again.
      s.draw->drawn_since_colour_resolve = true;
      // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000
      // gives red 1.0, green and blue 0 and alpha 128 / 255 = 0.502.
      if (flags & 1) {
        s.frame.command_list->ClearColor(0, {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                                       float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f});
      }
      // Either of the two bits clears depth and stencil together, and only on the scene's target.
      // The fields set below must change along with the clear, since they describe what the depth
      // now holds.
      if ((flags & 0x30) && s.targets->bound_is_scene) {
        // Every owed depth copy is taken before the depth it copies is gone.
        RefreshPendingResolves(s, kAllPending);
        s.frame.command_list->ClearDepthStencil(true, true, float(depth), stencil & 0xFF);
        s.targets->last_depth_clear = float(depth);
        s.targets->scene_depth_drawn = false;
        s.targets->depth_generation += 1;
      }
      ProfileMark(s, fmt::format("clear {:X}", flags));
      if (IsTracedFrame(s.frame_number.load()))
        log()->info("TBNATIVE trace clear flags {:X} color {:08X} z {}", flags, colour, depth);
    }
  }
  run_original(slots::D3DDevice_Clear, ctx, base);
}

void begin_vertices(PPCContext& ctx, uint8_t* base) {
  uint32_t primitive = ctx.r4.u32, count = ctx.r5.u32, stride = ctx.r6.u32;
  run_original(slots::D3DDevice_BeginVertices, ctx, base);
  // The library runs first because the pointer to the vertex memory is its return value in r3. The
  // guest fills that memory afterwards, so nothing can be drawn until end_vertices.
  if (active()) state_for(base).device_state->immediate = {primitive, count, stride, ctx.r3.u32};
}

void end_vertices(PPCContext& ctx, uint8_t* base) {
  if (active()) {
    auto& s = state_for(base);
    auto& p = s.device_state->immediate;
    // A non-zero pointer marks an open begin. It is zeroed after the draw, so a second end without
    // a new begin draws nothing.
    if (p.pointer != 0) {
      NativeDraw({ctx.r3.u32, p.primitive, p.count, 0, 0, p.pointer, p.stride, true, 0, false});
      p.pointer = 0;
    }
  }
  run_original(slots::D3DDevice_EndVertices, ctx, base);
}

void draw_vertices_up(PPCContext& ctx, uint8_t* base) {
  NativeDrawArgs args{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, 0, 0, ctx.r6.u32, ctx.r7.u32, true, 0, false};
  if (active()) {
    state_for(base);
    // Drawn before the library's function, while the caller's vertex data is as it was passed in.
    NativeDraw(args);
  }
  run_original(slots::D3DDevice_DrawVerticesUP, ctx, base);
  // Should the library's function have gone through begin_vertices, a captured pointer would be
  // left behind, and a later end_vertices would draw the same data again.
  State().device_state->immediate.pointer = 0;
}

void draw_vertices(PPCContext& ctx, uint8_t* base) {
  // The registers are not in the order of draw_vertices_up: here r5 is the start vertex and r6 the
  // count.
  NativeDrawArgs args{ctx.r3.u32, ctx.r4.u32, ctx.r6.u32, 0, ctx.r5.u32, 0, 0, true, 0, false};
  if (active()) {
    state_for(base);
    NativeDraw(args);
  }
  run_original(slots::D3DDevice_DrawVertices, ctx, base);
}

void draw_indexed_vertices(PPCContext& ctx, uint8_t* base) {
  uint32_t device = ctx.r3.u32, primitive = ctx.r4.u32, base_vertex = ctx.r5.u32;
  uint32_t start = ctx.r6.u32, count = ctx.r7.u32;
  // Nothing is drawn natively when no index buffer is bound or the count is 0. The index width is
  // passed twice, negated in the eighth field and as it is in the last.
  if (active()) {
    state_for(base);
    // The high-range shift is applied where the address is read.
    if (const auto indices = d3d::BoundIndices(base, device, start); indices && count != 0)
      NativeDraw({device, primitive, count, base_vertex, 0, 0, 0, !indices->wide, indices->address, indices->wide});
  }
  run_original(slots::D3DDevice_DrawIndexedVertices, ctx, base);
}

// The library's Swap first, then the native frame ends and is shown.
void swap(PPCContext& ctx, uint8_t* base) {
  auto& s = State();
  double start = MonotonicMs();
  // The first swap has no predecessor, so its interval is 0. The time is stored even while
  // inactive, so the interval stays right when the renderer starts later.
  double interval = s.end->last_swap_ms > 0.0 ? start - s.end->last_swap_ms : 0.0;
  s.end->last_swap_ms = start;
  // Asked once, so the whole swap follows one answer even if the renderer's state changes during
  // the library's call.
  bool native = active();
  // The game's device record carries this renderer's flag in its wait flags.
  if (const uint32_t device = ctx.r3.u32; native && device != 0)
    rex::Store8(base, device + d3d::kWaitFlags, rex::Load8(base, device + d3d::kWaitFlags) | d3d::kWaitsSkipHook);
  // Read before the library's Swap, which may change r4, and stored before PresentFrame runs.
  if (native) s.end->front_buffer = ctx.r4.u32;
  run_original(slots::D3DDevice_Swap, ctx, base);
  if (native) {
    PresentFrame(state_for(base));
    RunWarmUpRule(s, ReadGameWord(base, Words().current_stage));
  }
  // The renderer's device is a Vulkan one: a capture is the tool's next presented frame.
  CaptureTick(LoadedCaptureTool(), *s.capture, cfg::rdc_capture, native, nullptr);
  s.end->stats.long_frame_ms = cfg::long_frame_ms;
  // The last argument is the time spent in this function up to here, with the library's Swap and
  // the native present in it.
  CountSwap(s.end->stats, s.end->presents, s.end->pacing, cfg::frame_stats, native, interval, MonotonicMs() - start);
}

struct Replacement {
  rex::GuestFunctionSlot* slot;
  rex::PPCFunc* function;
};
// The one list behind both installation and ReplacementFor. A new wrapper takes effect only once
// it has a row here.
constexpr Replacement kReplacements[] = {
    {&slots::D3DDevice_SetTexture, set_texture},
    {&slots::XGSetPixelShaderHeader, xg_set_pixel_shader_header},
    {&slots::XGRegisterVertexShader, xg_register_vertex_shader},
    {&slots::D3DDevice_CreatePixelShader, create_pixel_shader},
    {&slots::D3DDevice_CreateVertexShader, create_vertex_shader},
    {&slots::D3DDevice_SetStreamSource, set_stream_source},
    {&slots::D3DDevice_SetGammaRamp, set_gamma_ramp},
    {&slots::D3DDevice_SetRenderTarget, set_render_target},
    {&slots::D3DDevice_SetDepthStencilSurface, set_depth_stencil_surface},
    {&slots::D3DDevice_Clear, clear},
    {&slots::D3DDevice_Resolve, resolve},
    {&slots::D3DDevice_BeginVertices, begin_vertices},
    {&slots::D3DDevice_EndVertices, end_vertices},
    {&slots::D3DDevice_DrawVerticesUP, draw_vertices_up},
    {&slots::D3DDevice_DrawVertices, draw_vertices},
    {&slots::D3DDevice_DrawIndexedVertices, draw_indexed_vertices},
    {&slots::D3DDevice_Swap, swap},
    {&slots::OptionBit19ForStage, WarmModeFlip},
};

// Each function gets its replacement at start-up.
uint32_t install_replacements() {
  uint32_t installed = 0;
  for (const auto& r : kReplacements) {
    rex::DefineGuestFunction(*r.slot, r.function, rex::FunctionKind::kReplacement);
    ++installed;
  }
  return installed;
}
// The initialiser does the installing, before main runs. The table is constexpr and therefore
// ready by then, whatever the order of the other initialisers.
const uint32_t g_installed = install_replacements();

}  // namespace

// The game's mode step, then the other mode while warm-up frames are drawn
// hidden, so their pipelines exist before the player switches.
void WarmModeFlip(PPCContext& ctx, uint8_t* base) {
  // The game's step comes first because it stores the mode byte; a flip made before it would be
  // overwritten. The XOR changes only the lowest bit: 0 becomes 1 and 1 becomes 0.
  run_original(slots::OptionBit19ForStage, ctx, base);
  if (active() && State().end->hidden_frames >= 1)
    rex::Store8(base, kGraphicsModeByte, rex::Load8(base, kGraphicsModeByte) ^ 1);
}

// An empty function brings SubmitDraw back as the draw path.
void SetNativeDraw(NativeDrawFn draw) { g_draw = std::move(draw); }

void NativeDraw(const NativeDrawArgs& args) {
  if (g_draw) {
    g_draw(args);
    return;
  }
  SubmitDraw(State(), args);
}

// Compares the address with each row's slot, so only the exact start address of a replaced
// function is found.
rex::PPCFunc* ReplacementFor(uint32_t address) {
  for (const auto& r : kReplacements)
    if (r.slot->guest_address() == address) return r.function;
  return nullptr;
}

uint32_t InstalledReplacementCount() { return g_installed; }

namespace testing {
// An empty function gives the calls back to the library.
void SetOriginal(std::function<void(uint32_t, PPCContext&, uint8_t*)> original) {
  g_test_original = std::move(original);
}
}  // namespace testing

}  // namespace tb::native
