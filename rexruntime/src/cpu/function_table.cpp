/*
 * Keeps track of guest function slots and gets calls from translated code to the right host
 * function. Slots enter a mutex-guarded registry when defined. BuildFunctionTable turns the
 * registered slots, plus pairs from the caller, into a sorted table, SetFunctionTable publishes
 * it, and FillIndirectTable copies it into the per-address entries beside guest memory. An
 * indirect call with no usable entry goes through CallUnresolved, which tries the slot at that
 * address, then the published table, and otherwise throws GuestCallStopped. Installing or clearing
 * a double updates both the slot and its indirect entry.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "rex/function_table.h"
#include "rex/indirect_check.h"
#include "rex/logging.h"

namespace rex {
namespace {

// The mutex is not recursive, so code holding it must not call FindGuestSlot, RegisterGuestSlot or
// another function here that locks it. Slots are held as raw pointers and never removed, so a
// registered slot must outlive all lookups.
struct SlotRegistry {
  std::mutex mutex;
  std::vector<GuestFunctionSlot*> slots;
  // Holds both declared guest addresses and those handed out by GuestRoutineAddress. The first
  // slot entered for an address keeps it.
  std::unordered_map<uint32_t, GuestFunctionSlot*> by_address;
  std::vector<std::function<void(PPCContext&, uint8_t*)>*> doubles_in_use;
  std::unordered_map<const GuestFunctionSlot*, uint32_t> routine_addresses;
};

SlotRegistry& registry() {
  static SlotRegistry* instance = new SlotRegistry;  // used during static init and exit
  return *instance;
}

// The port's routines by their address from kPortRoutineBase, read without
// the registry's lock: class tables and hooks call them on every message.
constexpr uint32_t kPortRoutineSpan = 1u << 14;
std::array<std::atomic<GuestFunctionSlot*>, kPortRoutineSpan>& port_routines() {
  static auto* table = new std::array<std::atomic<GuestFunctionSlot*>, kPortRoutineSpan>{};
  return *table;
}
GuestFunctionSlot* port_routine(uint32_t target) {
  // Unsigned subtraction lets one comparison check both ends: a target below the base wraps to a
  // huge offset and fails the span test. A target of kPortRoutineBase + 12 reads index 3.
  const uint32_t offset = target - kPortRoutineBase;
  if ((offset & 3) != 0 || offset / 4 >= kPortRoutineSpan) return nullptr;
  // Acquire pairs with the release store in GuestRoutineAddress, so a thread that sees the pointer
  // also sees the writes made before it was published.
  return port_routines()[offset / 4].load(std::memory_order_acquire);
}

std::atomic<const GuestFunctionPair*> g_function_table{nullptr};
// Null until FillIndirectTable runs; until then write_indirect_entry does nothing, so doubles may
// be set earlier.
std::atomic<uint8_t*> g_indirect_base{nullptr};

bool is_function_start(uint32_t guest) { return (guest & 3) == 0; }

void write_indirect_entry(uint8_t* base, uint32_t guest, PPCFunc* fn) {
  if (!base || guest - kCodeBase >= kIndirectSpan || !is_function_start(guest)) return;
  std::memcpy(base + IndirectEntryOffset(guest), &fn, sizeof fn);
}

[[noreturn]] void stop_missing(const char* name, uint32_t guest) {
  if (guest)
    GetLogger("cpu")->error("Call to {} (guest 0x{:08X}), which is not built; guest call stopped",
                            name, guest);
  else
    GetLogger("cpu")->error("Call to {}, which is not built; guest call stopped", name);
  throw GuestCallStopped{name, guest};
}

}  // namespace

// The double is tried first. Without one the call cannot be served here, and stop_missing throws
// instead of returning.
void GuestFunctionSlot::CallSlow(PPCContext& ctx, uint8_t* base) const {
  if (double_) {
    (*double_)(ctx, base);
    return;
  }
  stop_missing(name_, guest_address_);
}

// Bypasses both replacement_ and double_, so either of them can call the implementation without
// coming back to itself.
void GuestFunctionSlot::CallOriginal(PPCContext& ctx, uint8_t* base) const {
  if (implementation_) {
    implementation_(ctx, base);
    return;
  }
  stop_missing(name_, guest_address_);
}

// Must follow every change to implementation_, replacement_ or double_, since target_ is a cached
// result. It stays null while a double is set, so the cached pointer cannot bypass the double.
void GuestFunctionSlot::Retarget() { target_ = double_ ? nullptr : resolved(); }

void RegisterGuestSlot(GuestFunctionSlot& slot) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // Registering the same slot again is a no-op, which lets DefineGuestFunction run once for the
  // implementation and again for the replacement.
  if (std::find(reg.slots.begin(), reg.slots.end(), &slot) != reg.slots.end()) return;
  reg.slots.push_back(&slot);
  if (slot.guest_address()) {
    auto [it, inserted] = reg.by_address.emplace(slot.guest_address(), &slot);
    if (!inserted && it->second != &slot) {
      GetLogger("cpu")->error("Guest 0x{:08X} declared twice, as {} and {}", slot.guest_address(),
                              it->second->name(), slot.name());
    }
  }
}

void DefineGuestFunction(GuestFunctionSlot& slot, PPCFunc* fn, FunctionKind kind) {
  RegisterGuestSlot(slot);
  if (kind == FunctionKind::kReplacement)
    slot.replacement_ = fn;
  else
    slot.implementation_ = fn;
  slot.Retarget();
}

// Returns a view into the registry's vector without locking. Registering another slot can
// reallocate that vector and invalidate the span.
std::span<GuestFunctionSlot* const> GuestSlots() { return registry().slots; }

GuestFunctionSlot* FindGuestSlot(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (auto* slot : reg.slots)
    if (name == slot->name()) return slot;
  return nullptr;
}

// Gives a slot without a guest address a stable one, assigned on first request: the first such
// slot gets kPortRoutineBase, the third kPortRoutineBase + 8. Later calls return the same value.
uint32_t GuestRoutineAddress(GuestFunctionSlot& slot) {
  if (slot.guest_address()) return slot.guest_address();
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto [it, inserted] = reg.routine_addresses.emplace(&slot, 0);
  if (inserted) {
    // The new entry is already counted, hence the minus one.
    const uint32_t index = static_cast<uint32_t>(reg.routine_addresses.size() - 1);
    it->second = kPortRoutineBase + 4 * index;
    reg.by_address.emplace(it->second, &slot);
    // Routines past the span still get an address, but are found only through by_address and its
    // lock.
    if (index < kPortRoutineSpan) port_routines()[index].store(&slot, std::memory_order_release);
  }
  return it->second;
}

GuestFunctionSlot* FindGuestSlot(uint32_t guest_address) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.by_address.find(guest_address);
  return it == reg.by_address.end() ? nullptr : it->second;
}

void SetDouble(GuestFunctionSlot& slot, std::function<void(PPCContext&, uint8_t*)> fn) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // An existing double is assigned in place, so the pointer recorded in doubles_in_use stays
  // valid.
  if (!slot.double_) {
    slot.double_ = new std::function<void(PPCContext&, uint8_t*)>(std::move(fn));
    reg.doubles_in_use.push_back(slot.double_);
  } else {
    *slot.double_ = std::move(fn);
  }
  slot.Retarget();
  // A zero entry sends indirect calls to the resolver, which finds the slot.
  write_indirect_entry(g_indirect_base.load(), slot.guest_address(), nullptr);
}

void ClearDouble(GuestFunctionSlot& slot) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (!slot.double_) return;
  std::erase(reg.doubles_in_use, slot.double_);
  delete slot.double_;
  slot.double_ = nullptr;
  slot.Retarget();
  // Puts the direct pointer back, undoing the zero entry SetDouble wrote.
  write_indirect_entry(g_indirect_base.load(), slot.guest_address(), slot.resolved());
}

// Takes no lock itself, because ClearDouble locks the same mutex for each slot.
void ClearAllDoubles() {
  for (auto* slot : GuestSlots())
    if (slot->has_double()) ClearDouble(*slot);
}

// The returned vector owns the table, while SetFunctionTable stores only a pointer, so the caller
// must keep the vector alive and unchanged while it is published.
std::vector<GuestFunctionPair> BuildFunctionTable(std::span<const GuestFunctionPair> extra) {
  std::vector<GuestFunctionPair> pairs(extra.begin(), extra.end());
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (auto* slot : reg.slots) {
      if (!slot->guest_address() || !slot->resolved()) continue;
      pairs.push_back({slot->guest_address(), reinterpret_cast<uint64_t>(slot->resolved())});
    }
  }
  auto log = GetLogger("cpu");
  std::erase_if(pairs, [&](const GuestFunctionPair& p) {
    // Pairs with a null host are dropped as well, so no entry before the end can look like the
    // terminator.
    bool outside = p.guest < kCodeBase || p.guest >= kCodeEnd || p.host == 0;
    if (outside) log->error("Function table: guest 0x{:08X} lies outside the code range", p.guest);
    bool misaligned = !outside && !is_function_start(static_cast<uint32_t>(p.guest));
    if (misaligned) log->error("Function table: guest 0x{:08X} is not word-aligned", p.guest);
    return outside || misaligned;
  });
  // Stability matters: it keeps equal addresses in insertion order, which the removal of
  // duplicates below relies on.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.guest < b.guest; });
  // The first pair of an address wins: extra pairs (import stubs handed in by
  // the caller) come before slots, and a slot already holds its replacement.
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const auto& a, const auto& b) { return a.guest == b.guest; }),
              pairs.end());
  // The all-zero pair marks the end for LookupFunction and FillIndirectTable, which receive no
  // length.
  pairs.push_back({0, 0});
  return pairs;
}

void SetFunctionTable(const GuestFunctionPair* table) { g_function_table.store(table); }
const GuestFunctionPair* CurrentFunctionTable() { return g_function_table.load(); }

// Needs a table sorted by guest address and closed by a zero pair. It walks the whole table to
// find the end before the binary search, so its cost grows with the table's size.
PPCFunc* LookupFunction(const GuestFunctionPair* table, uint32_t guest_address) {
  if (!table) return nullptr;
  size_t count = 0;
  while (table[count].guest != 0 || table[count].host != 0) ++count;
  const GuestFunctionPair* end = table + count;
  const GuestFunctionPair* it = std::lower_bound(
      table, end, guest_address, [](const GuestFunctionPair& p, uint64_t g) { return p.guest < g; });
  // lower_bound stops at the next higher address when the wanted one is absent, so the match must
  // be checked.
  if (it == end || it->guest != guest_address) return nullptr;
  return reinterpret_cast<PPCFunc*>(it->host);
}

namespace runtime {
PPCFunc* ResolveIndirectFunction(uint32_t guest_address) {
  return LookupFunction(g_function_table.load(), guest_address);
}
}  // namespace runtime

void FillIndirectTable(uint8_t* base, const GuestFunctionPair* table) {
  // Stored before the entries are written, so that later SetDouble and ClearDouble calls can
  // update them.
  g_indirect_base.store(base);
  for (const GuestFunctionPair* p = table; p && (p->guest || p->host); ++p) {
    auto guest = static_cast<uint32_t>(p->guest);
    PPCFunc* fn = reinterpret_cast<PPCFunc*>(p->host);
    // A doubled slot keeps a zero entry, so its calls reach the double.
    if (GuestFunctionSlot* slot = FindGuestSlot(guest); slot && slot->has_double()) fn = nullptr;
    write_indirect_entry(base, guest, fn);
  }
}

namespace {

// The function a call is written in, from the compiler's name of it:
// "void tb::Name(rex::PPCContext&, uint8_t*)" (or a lambda inside it) gives
// "Name". The parameter list is the first parenthesis outside template
// brackets: a typed body's result type, "tb::GuestFn<void(unsigned int)>::
// Result", holds one inside them.
std::string_view function_of(const char* pretty) {
  // The result is a view into the given text and lives only as long as it does. A bare name with
  // no parenthesis or separator comes back whole, so DescribeStop can pass a slot's name too.
  std::string_view s(pretty ? pretty : "");
  size_t open = s.size(), depth = 0;
  for (size_t i = 0; i < s.size() && open == s.size(); ++i) {
    if (s[i] == '<') ++depth;
    else if (s[i] == '>' && depth > 0) --depth;
    else if (s[i] == '(' && depth == 0) open = i;
  }
  s = s.substr(0, open);
  // Cuts after the last colon or space: "void tb::Name" leaves "Name".
  if (size_t cut = s.find_last_of(": "); cut != std::string_view::npos) s.remove_prefix(cut + 1);
  return s;
}

// The slot of the routine a call is written in. A routine with a typed
// signature does its work in <Name>Body, whose result type is the
// signature's Result; that body stands for the routine.
GuestFunctionSlot* slot_of_function(const char* pretty) {
  const std::string_view name = function_of(pretty);
  const std::string_view whole(pretty ? pretty : "");
  constexpr std::string_view kBody = "Body";
  const size_t at = whole.find(name);
  // "tb::GuestFn<void(unsigned int)>::Result tb::FooBody(...)" looks up "Foo". Without "::Result "
  // ahead of the name, a routine whose own name ends in Body is looked up unchanged.
  const bool typed_body = at != std::string_view::npos && whole.substr(0, at).find("::Result ") != std::string_view::npos &&
                          name.size() > kBody.size() && name.substr(name.size() - kBody.size()) == kBody;
  if (typed_body) return FindGuestSlot(name.substr(0, name.size() - kBody.size()));
  return FindGuestSlot(name);
}

// The stop of an indirect call, naming the translated routine that made it
// when the call is written in one.
GuestCallStopped indirect_stop(uint32_t target, const SourceLocation& where) {
  // The source location fills the caller first, so a call outside any registered slot can still be
  // reported by function, file and line.
  GuestCallStopped stop{"(indirect)", target};
  stop.caller = where.function_name();
  stop.file = where.file_name();
  stop.line = where.line();
  if (GuestFunctionSlot* slot = slot_of_function(where.function_name())) {
    stop.caller = slot->name();
    stop.caller_address = slot->guest_address();
  }
  return stop;
}

}  // namespace

std::string DescribeStop(const GuestCallStopped& stop) {
  // A stop thrown by stop_missing carries no caller, so the function that was called is described
  // instead.
  if (!stop.caller)
    return fmt::format("{} (guest 0x{:08X}), which is not built", stop.function ? stop.function : "?",
                       stop.guest_address);
  std::string who(function_of(stop.caller));
  if (stop.caller_address != 0) {
    who += fmt::format(" (guest 0x{:08X})", stop.caller_address);
  } else {
    std::string_view file(stop.file ? stop.file : "");
    if (size_t slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    who += fmt::format(" ({}:{})", file, stop.line);
  }
  return fmt::format("{}, whose indirect call to guest 0x{:08X} reaches no function", who, stop.guest_address);
}

namespace {

// The slot declared at an address, for indirect calls the table does not
// answer (port routines, doubled slots): an address's slot never changes
// once declared, so each thread keeps the ones it met, and the registry's
// lock is taken once per address.
GuestFunctionSlot* slot_at(uint32_t target) {
  if (GuestFunctionSlot* slot = port_routine(target)) return slot;
  struct Seen {
    uint32_t address = 0;
    GuestFunctionSlot* slot = nullptr;
  };
  thread_local std::array<Seen, 256> seen{};
  // Direct-mapped by word address: targets 1024 bytes apart, such as 0x1000 and 0x1400, share an
  // entry and displace each other.
  Seen& s = seen[(target >> 2) & 255];
  // The slot test keeps an unused entry, whose address is 0, from matching target 0.
  if (s.slot && s.address == target) return s.slot;
  GuestFunctionSlot* slot = FindGuestSlot(target);
  // Misses are not remembered, so a slot registered later is still found.
  if (slot) s = {target, slot};
  return slot;
}

}  // namespace

// Follows the same order as CallUnresolved without calling anything; the two must change together.
bool IndirectTargetResolves(const uint8_t* base, uint32_t target) {
  if (!is_function_start(target)) return false;
  const uint32_t offset = target - kCodeBase;
  if (offset < kIndirectSpan) {
    PPCFunc* f;
    std::memcpy(&f, base + IndirectEntryOffset(target), sizeof f);
    // A zero entry proves nothing, since a doubled slot has one too, so the search goes on.
    if (f) return true;
  }
  GuestFunctionSlot* slot = slot_at(target);
  // A slot at the address settles the answer; the function table is not consulted after it, just
  // as in CallUnresolved.
  if (slot) return slot->resolved() != nullptr || slot->has_double();
  return runtime::ResolveIndirectFunction(target) != nullptr;
}

void CallUnresolved(PPCContext& ctx, uint8_t* base, uint32_t target, SourceLocation where) {
  if (!is_function_start(target)) {
    const GuestCallStopped stop = indirect_stop(target, where);
    GetLogger("cpu")->error(
        "Indirect call to guest 0x{:08X}, which is not a function's start, in {}; guest call stopped",
        target, function_of(stop.caller));
    throw stop;
  }
  GuestFunctionSlot* slot = slot_at(target);
  if (slot) {
    slot->Call(ctx, base);
    return;
  }
  // Reaches table entries that have no slot, such as pairs passed to BuildFunctionTable as extra.
  if (PPCFunc* fn = runtime::ResolveIndirectFunction(target)) {
    fn(ctx, base);
    return;
  }
  const GuestCallStopped stop = indirect_stop(target, where);
  GetLogger("cpu")->error("Indirect call to guest 0x{:08X}, which has no function, in {}; guest call stopped",
                          target, function_of(stop.caller));
  throw stop;
}

}  // namespace rex
