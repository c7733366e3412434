/*
 * Counts the game's Direct3D calls per frame by standing in front of them. Installation looks up
 * the guest addresses, keeps each function's former body and puts a hook in its place; a hook
 * counts, hands register values to the capture functions, then runs the body. The swap copies the
 * setting into the flag the hooks test and runs the frame end, which drains the counters through
 * TakeFrameCounts. The counters are relaxed atomics, so counting needs no lock when several
 * threads call.
 */
#include "tb_native_probe/probe.h"

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "rex/cvar.h"
#include "rex/function_table.h"
#include "tb_native_probe/probe_logs.h"

namespace tb::probe {
namespace {

// Written by the settings registry and the swap, read by every hook.
std::atomic<uint8_t> g_setting{0};
// Kept apart from the setting so that a change made in mid-frame waits for the next swap.
std::atomic<uint8_t> g_enabled{0};
std::array<std::atomic<uint32_t>, kD3dEntryCount> g_calls{};

struct Statistics {
  std::atomic<uint32_t> draws{0}, draws_indexed{0}, vertices{0}, indices{0};
  std::array<std::atomic<uint32_t>, 8> buckets{};
  std::atomic<uint32_t> rt_sets{0}, ds_sets{0}, resolves{0}, tiles{0};
  std::atomic<uint32_t> query_begin{0}, query_end{0}, shader_events{0};
};
Statistics g_stats;

void add(std::atomic<uint32_t>& counter, uint32_t n) { counter.fetch_add(n, std::memory_order_relaxed); }
// One exchange rather than a load and a store, so an increment landing between the two is kept for
// the next frame.
uint32_t take(std::atomic<uint32_t>& counter) { return counter.exchange(0, std::memory_order_relaxed); }

bool on() { return (g_enabled.load(std::memory_order_relaxed) & 1) != 0; }

uint32_t reg(rex::PPCContext& ctx, unsigned n) { return ctx.gpr(n).u32; }

void draw(uint32_t type) {
  add(g_stats.draws, 1);
  // The subtraction wraps for type 0, so one comparison covers both ends: type 4 gives 3 and lands
  // in bucket 4, while 0 gives 4294967295 and 8 gives 7, and both land in bucket 0.
  add(g_stats.buckets[type - 1 < 7 ? type : 0], 1);
}

std::string without_underscores(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != '_') out.push_back(c);
  return out;
}

}  // namespace

// Addresses from the table, else from the tree's declaration of the name
// (the tree writes a few names without some of their underscores). One walk
// of the declarations maps both forms of each name, the first declaration
// of a form winning as a walk per name would find it.
std::array<uint32_t, kD3dEntryCount> ResolveEntryAddresses() {
  std::unordered_map<std::string_view, uint32_t> declared;
  std::unordered_map<std::string, uint32_t> placed_plain;
  for (const auto* slot : rex::GuestSlots()) {
    declared.emplace(slot->name(), slot->guest_address());
    // Declarations without an address are left out here, so a later one that has an address can
    // still claim the plain form.
    if (slot->guest_address() != 0) placed_plain.emplace(without_underscores(slot->name()), slot->guest_address());
  }
  std::array<uint32_t, kD3dEntryCount> out{};
  for (size_t i = 0; i < kD3dEntryCount; ++i) {
    out[i] = kD3dNames[i].address;
    if (out[i] != 0) continue;
    // An exact match settles the entry even when its address is 0; the plain form is tried only
    // for names with no exact declaration.
    if (auto it = declared.find(kD3dNames[i].name); it != declared.end()) {
      out[i] = it->second;
    } else if (auto plain = placed_plain.find(without_underscores(kD3dNames[i].name)); plain != placed_plain.end()) {
      out[i] = plain->second;
    }
  }
  return out;
}

namespace {

// Built at the first call and kept, so functions declared after that are not found through it.
const std::array<uint32_t, kD3dEntryCount>& addresses() {
  static const auto table = ResolveEntryAddresses();
  return table;
}

// The body behind each hook. An entry must be filled before its hook is defined, because the hook
// calls through it without a null test.
std::array<rex::PPCFunc*, kD3dEntryCount> g_bodies{};

// The index is a template argument because a plain function pointer has no room to carry one.
// Counting and capture come before the body, so they see the arguments before the body can change
// registers or guest memory.
template <size_t I>
void hooked(rex::PPCContext& ctx, uint8_t* base) {
  if (I == kSwap) {
    SwapHook();
  } else {
    Hook(I, ctx, base);
  }
  g_bodies[I](ctx, base);
}

template <size_t... I>
constexpr std::array<rex::PPCFunc*, kD3dEntryCount> make_hooks(std::index_sequence<I...>) {
  return {&hooked<I>...};
}
constexpr auto kHooks = make_hooks(std::make_index_sequence<kD3dEntryCount>{});

rex::cvar::FlagEntry setting_entry() {
  rex::cvar::FlagEntry e;
  e.name = "tb_native_probe";
  e.type = rex::cvar::FlagType::Bool;
  e.category = "Debug";
  e.description =
      "Native-renderer probe: count the game's Direct3D calls per frame and capture its shaders into "
      "logs/native_probe_<date>_<time>/ beside the program (research aid, slows the game)";
  e.parse = [](std::string_view text) {
    uint8_t value = 0;
    if (!ParseProbeText(text, value)) return false;
    g_setting.store(value, std::memory_order_relaxed);
    return true;
  };
  e.format = [] { return std::string(g_setting.load(std::memory_order_relaxed) == 1 ? "true" : "false"); };
  e.default_value = "false";
  return e;
}
const rex::cvar::FlagRegistrar g_registration{setting_entry()};

}  // namespace

std::atomic<uint8_t>& SettingValue() { return g_setting; }
uint8_t ProbeEnabled() { return g_enabled.load(std::memory_order_relaxed); }

bool ParseProbeText(std::string_view text, uint8_t& value) {
  const auto on = rex::cvar::ReadBoolText(text);
  if (!on) return false;
  value = *on ? 1 : 0;
  return true;
}

void Hook(size_t index, rex::PPCContext& ctx, const uint8_t* base) {
  if (!on() || index >= kD3dEntryCount) return;
  add(g_calls[index], 1);
  if (!on()) return;
  switch (index) {
    case kSetRenderTarget:
      // Values 0 to 3 in register 4 count as render target sets, anything higher as a
      // depth-stencil set.
      add(reg(ctx, 4) < 4 ? g_stats.rt_sets : g_stats.ds_sets, 1);
      break;
    case kSetDepthStencilSurface:
      add(g_stats.ds_sets, 1);
      break;
    case kBeginVertices:
      draw(reg(ctx, 4));
      add(g_stats.vertices, reg(ctx, 5));
      break;
    case kDrawVertices:
      draw(reg(ctx, 4));
      add(g_stats.vertices, reg(ctx, 6));
      break;
    case kDrawIndexedVertices:
    case kDrawIndexedTessellatedVertices:
      draw(reg(ctx, 4));
      add(g_stats.draws_indexed, 1);
      add(g_stats.indices, reg(ctx, 7));
      break;
    case kBeginTiling:
      add(g_stats.tiles, reg(ctx, 5));
      break;
    case kResolve:
      add(g_stats.resolves, 1);
      if (base) CaptureResolve(base, reg(ctx, 4), reg(ctx, 5), reg(ctx, 6), reg(ctx, 7), reg(ctx, 8), reg(ctx, 9));
      break;
    case kQueryIssue:
      // The two bits are tested separately, so flags of 3 count both a begin and an end.
      if (reg(ctx, 4) & 2) add(g_stats.query_begin, 1);
      if (reg(ctx, 4) & 1) add(g_stats.query_end, 1);
      if (base) CaptureQueryIssue(base, reg(ctx, 3), reg(ctx, 4));
      break;
    case kSetPixelShaderHeader:
    case kRegisterVertexShader:
      add(g_stats.shader_events, 1);
      if (base) CaptureRegisterShader(base, index == kSetPixelShaderHeader ? 0 : 1, reg(ctx, 3), reg(ctx, 4));
      break;
    case kSetPixelShader:
    case kSetVertexShader:
      if (base) CaptureSetShader(base, index == kSetPixelShader ? 0 : 1, reg(ctx, 4));
      break;
    case kCreatePixelShader:
    case kCreateVertexShader:
      add(g_stats.shader_events, 1);
      if (base) CaptureCreateShader(base, index == kCreatePixelShader ? 0 : 1, reg(ctx, 3));
      break;
    case kCompileShader:
      add(g_stats.shader_events, 1);
      if (base) CaptureCompileShader(base, reg(ctx, 3), reg(ctx, 4), reg(ctx, 7), reg(ctx, 8));
      break;
    case kSetTexture:
      if (base) CaptureSetTexture(base, reg(ctx, 3), reg(ctx, 4), reg(ctx, 5));
      break;
    default:
      break;
  }
}

bool SwapHook() {
  const uint8_t value = g_setting.load(std::memory_order_relaxed);
  // Stored before the test below, so a swap with the setting off also stops the other hooks.
  g_enabled.store(value, std::memory_order_relaxed);
  if (value != 1) return false;
  // Counted before the frame end, so the swap belongs to the frame it closes.
  add(g_calls[kSwap], 1);
  return WriteFrameEnd();
}

// The counters are drained one after another, not as one snapshot, so a call made meanwhile on
// another thread can be split between two frames.
FrameCounts TakeFrameCounts() {
  FrameCounts out;
  for (size_t i = 0; i < kD3dEntryCount; ++i) out.calls[i] = take(g_calls[i]);
  auto& s = out.statistics;
  s.draws = take(g_stats.draws);
  s.draws_indexed = take(g_stats.draws_indexed);
  s.vertices = take(g_stats.vertices);
  s.indices = take(g_stats.indices);
  for (size_t b = 0; b < 8; ++b) s.buckets[b] = take(g_stats.buckets[b]);
  s.rt_sets = take(g_stats.rt_sets);
  s.ds_sets = take(g_stats.ds_sets);
  s.resolves = take(g_stats.resolves);
  s.tiles = take(g_stats.tiles);
  s.query_begin = take(g_stats.query_begin);
  s.query_end = take(g_stats.query_end);
  s.shader_events = take(g_stats.shader_events);
  return out;
}

uint32_t EntryAddress(size_t index) { return index < kD3dEntryCount ? addresses()[index] : 0; }

size_t InstallProbeHooks() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  size_t hooked_count = 0;
  for (size_t i = 0; i < kD3dEntryCount; ++i) {
    const uint32_t address = addresses()[i];
    auto* slot = address != 0 ? rex::FindGuestSlot(address) : nullptr;
    if (slot == nullptr || slot->implementation() == nullptr) continue;
    // On a repeated run the slot already holds this hook; saving it as the body would make the
    // hook call itself without end.
    if (slot->implementation() != kHooks[i]) {
      g_bodies[i] = slot->implementation();
      rex::DefineGuestFunction(*slot, kHooks[i], rex::FunctionKind::kTranslated);
    }
    ++hooked_count;
  }
  return hooked_count;
}

}  // namespace tb::probe
