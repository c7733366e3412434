// The interpreter: the owner's list run from its stored offset, command by
// command, until a yield or the end command; the command table; the flow
// commands 0x00 to 0x04.
#include <array>
#include <mutex>
#include <unordered_set>

#include "ai_commands/ai_commands.h"
#include "ai_commands/run_ai_commands.h"
#include "characters/characters.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace {

// A command that nobody installed steps over itself.
AiNext advance_by_length(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The length is asked for at the current list and offset, so the run lands on the next command.
  return AiAdvance(run, CallGuest(ctx, base, slots::AiCommandLength, {run.list, run.offset}));
}

// The table is a local static, filled on first use. A command entered during static initialisation
// therefore finds it ready, whatever order the source files are initialised in.
std::array<AiCommandFn, kAiCommandCount>& command_table() {
  static std::array<AiCommandFn, kAiCommandCount> table = [] {
    std::array<AiCommandFn, kAiCommandCount> t{};
    t.fill(&advance_by_length);
    return t;
  }();
  return table;
}

// The list is stored together with the offset because the run may have switched lists since it
// began. The offset is kept in 16 bits.
void store_position(uint8_t* base, const AiRun& run, uint32_t offset) {
  if (run.character != 0) {
    auto& rec = View<CharacterRecord>(base, run.character);
    rec.ai_list = run.list;
    rec.ai_offset = static_cast<uint16_t>(offset);
  } else {
    Store32(base, run.object() + kObjectAiList, run.list);
    Store16(base, run.object() + kObjectAiOffset, static_cast<uint16_t>(offset));
  }
}

// A list that runs past a budget is reported once, not every frame.
std::mutex reported_mutex;
// Holds list addresses. Both kinds of budget share it, so a list reported for one is not reported
// for the other until ForgetAiBudgetReports empties the set.
std::unordered_set<uint32_t> reported_lists;

void report_budget(uint32_t list, uint32_t offset, const char* what) {
  std::lock_guard<std::mutex> lock(reported_mutex);
  if (!reported_lists.insert(list).second) return;
  rex::GetLogger("game")->warn("AI: the list at {:#010x} {} without yielding; it yields at offset {} and goes on next run",
                               list, what, offset);
}

// Label-scan steps of the run in progress on this thread, counted by the
// label scan; null outside a run.
thread_local uint32_t* run_scan_steps = nullptr;

// The member saved takes the old pointer before the constructor body replaces it. A run started
// inside another thus counts its own steps, and the outer count comes back when it ends.
struct ScanBudgetScope {
  uint32_t steps = 0;
  uint32_t* saved = run_scan_steps;
  ScanBudgetScope() { run_scan_steps = &steps; }
  ~ScanBudgetScope() { run_scan_steps = saved; }
};

thread_local AiRun* current_run = nullptr;

// Lets called routines find the run through CurrentAiRun and restores the outer run at the end.
// The AiRun must outlive this scope, so it is declared first.
struct CurrentRunScope {
  AiRun* saved = current_run;
  explicit CurrentRunScope(AiRun& run) { current_run = &run; }
  ~CurrentRunScope() { current_run = saved; }
};

// Searches from this command onward, while goto_first searches from the start of the list and so
// can reach labels further back.
AiNext goto_forward(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiJump(run, ctx, base, run.offset, AiOperand8(base, run, 1));
}

AiNext goto_first(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiJump(run, ctx, base, 0, AiOperand8(base, run, 1));
}

// Does nothing when reached; it steps over its byte and the label id. The label scan is what looks
// for it.
AiNext label(AiRun& run, PPCContext&, uint8_t*) { return AiAdvance(run, 2); }

// Stores the offset behind this one-byte command. Storing its own offset would make every later
// run yield here again.
AiNext yield(AiRun& run, PPCContext&, uint8_t* base) {
  store_position(base, run, run.offset + 1);
  return AiNext::kYield;
}

// Stores nothing, so the next run starts again from the position that was stored last.
AiNext end(AiRun& run, PPCContext&, uint8_t*) {
  rex::GetLogger("game")->debug("AI: end of the list at {:#010x} reached at offset {}", run.list, run.offset);
  return AiNext::kEnd;
}

TB_AI_COMMAND(0x00, goto_forward)
TB_AI_COMMAND(0x01, goto_first)
TB_AI_COMMAND(0x02, label)
TB_AI_COMMAND(0x03, yield)
TB_AI_COMMAND(0x04, end)

}  // namespace

void tb::ForgetAiBudgetReports() {
  std::lock_guard<std::mutex> lock(reported_mutex);
  reported_lists.clear();
}

namespace {
// Initialised with a constant, so it is already 0 when commands are entered during static
// initialisation.
uint32_t entered_twice = 0;
}  // namespace

// Counts a byte that already had a handler of its own, but still replaces it: the last entry wins.
void tb::RegisterAiCommand(uint8_t byte, AiCommandFn fn) {
  if (byte < kAiCommandCount && command_table()[byte] != &advance_by_length) ++entered_twice;
  SetAiCommand(byte, fn);
}

uint32_t tb::AiCommandsEnteredTwice() { return entered_twice; }

AiCommandFn tb::GetAiCommand(uint8_t byte) {
  return byte < kAiCommandCount ? command_table()[byte] : &advance_by_length;
}

// Returns the handler that was there, so a caller can put it back later. A null function restores
// the default stepper; a byte outside the table changes nothing and returns null.
AiCommandFn tb::SetAiCommand(uint8_t byte, AiCommandFn fn) {
  if (byte >= kAiCommandCount) return nullptr;
  AiCommandFn previous = command_table()[byte];
  command_table()[byte] = fn != nullptr ? fn : &advance_by_length;
  return previous;
}

tb::AiRunBudgets& tb::AiBudgets() {
  static AiRunBudgets budgets;
  return budgets;
}

AiNext tb::AiAdvance(AiRun& run, uint32_t length) {
  run.offset += length;
  return AiNext::kGoOn;
}

AiNext tb::AiJump(AiRun& run, PPCContext& ctx, uint8_t* base, uint32_t start, uint32_t label) {
  // The scan may have been cut short by the budget, so its target is used only after the test
  // below.
  const uint32_t target = slots::AiGotoLabel.Call(ctx, base, run.list, start, label);
  if (run_scan_steps != nullptr && *run_scan_steps > AiBudgets().scan_steps) {
    // Keeps the position of the jump itself, so the next run repeats the search with a fresh step
    // count.
    store_position(base, run, run.offset);
    report_budget(run.list, run.offset, "scanned too far for its labels");
    return AiNext::kYield;
  }
  run.offset = target;
  return AiNext::kGoOn;
}

// Returns false once the budget is exceeded: with a budget of 10 the tenth step still passes and
// the eleventh does not. That leaves the count at 11, which AiJump recognises as too far. Outside
// a run nothing is counted.
bool tb::AiCountScanStep() {
  if (run_scan_steps == nullptr) return true;
  return ++*run_scan_steps <= AiBudgets().scan_steps;
}

// Relies on each condition having its label id as the last byte, at +2 in a command of three
// bytes. The label is searched from the current command onward; if the condition fails, the run
// steps to the next command.
AiNext tb::AiCondition(AiRun& run, PPCContext& ctx, uint8_t* base, bool holds) {
  const uint32_t length = AiCommandTableLength(Load8(base, run.command()));
  if (!holds) return AiAdvance(run, length);
  return AiJump(run, ctx, base, run.offset, Load8(base, run.command() + length - 1));
}

uint32_t tb::AiOperand16(const uint8_t* base, const AiRun& run, uint32_t at) {
  return Load16(base, run.command() + at);
}

// walks bytes: a 24-bit operand of the command stream
uint32_t tb::AiOperand24(const uint8_t* base, const AiRun& run, uint32_t at) {
  const uint32_t a = run.command() + at;
  // The first byte is the highest: 01 02 03 gives 0x010203. Reading single bytes needs no
  // alignment and does not touch a fourth one.
  return (uint32_t{Load8(base, a)} << 16) | (uint32_t{Load8(base, a + 1)} << 8) | Load8(base, a + 2);
}

uint32_t tb::AiOperand32(const uint8_t* base, const AiRun& run, uint32_t at) {
  return Load32(base, run.command() + at);
}

float tb::AiScaled(const uint8_t* base, uint32_t value, uint32_t constant) {
  return static_cast<float>(value) * ImageFloat(base, constant);
}

AiRun* tb::CurrentAiRun() { return current_run; }

// Actions 4, 5 and 7 cannot be interrupted, and action 6 only when the flag allows it. Every other
// action counts as free.
bool tb::CharacterFreeForAction(const uint8_t* base, uint32_t character) {
  const auto& rec = View<CharacterRecord>(base, character);
  const int8_t action = rec.action;
  if (action == 4 || action == 5 || action == 7) return false;
  return action != 6 || (rec.flags20.get() & kMayLeaveFlinch) != 0;
}

// Picks up the owner's stored list and offset and runs commands until one stops it. Owners of
// another kind, and those without a list, return before any scope is set up.
TB_GUEST_FUNCTION(RunAiCommands) {
  const uint32_t owner = ctx.r3.u32, kind = ctx.r4.u32;
  AiRun run;
  if (kind == kAiOwnerCharacter) {
    const auto& rec = View<CharacterRecord>(base, owner);
    run.character = owner;
    run.list = rec.ai_list;
    run.offset = rec.ai_offset;
  } else if (kind == kAiOwnerObject) {
    const uint8_t object_kind = View<ObjectRecord>(base, owner).kind;
    if (object_kind == kAiObjectKindA) {
      run.object39 = owner;
    } else if (object_kind == kAiObjectKindB) {
      run.object40 = owner;
    } else {
      return;
    }
    // Kinds 39 and 40 keep their list at the same place.
    const auto& scripted = View<VehicleRecord>(base, owner);
    run.list = scripted.ai_list;
    run.offset = scripted.ai_offset;
  } else {
    return;
  }
  if (run.list == 0) return;

  ScanBudgetScope scans;
  CurrentRunScope current(run);
  for (uint32_t executed = 0;; ++executed) {
    if (run.list == 0) {
      // A switch to an id that names no list: nothing to read, the stored
      // position stays where the last yield left it.
      rex::GetLogger("game")->warn("AI: a list switch named no list; the run stops");
      return;
    }
    // Ends a run whose offset has left the allowed span before anything is read there. The stored
    // position is not changed.
    if (run.offset > kAiListSpan) {
      rex::GetLogger("game")->warn("AI: the list at {:#010x} runs past its last offset; the run stops", run.list);
      return;
    }
    // Tested before the command is read, so with a budget of N exactly N commands run, and the
    // next run begins with the one that was due.
    if (executed == AiBudgets().commands) {
      store_position(base, run, run.offset);
      report_budget(run.list, run.offset, "ran its command budget");
      return;
    }
    const uint8_t byte = Load8(base, run.command());
    // Unknown bytes are stepped over, but they still count against the budget because continue
    // goes through the loop's increment.
    if (byte >= kAiCommandCount) {
      run.offset += CallGuest(ctx, base, slots::AiCommandLength, {run.list, run.offset});
      continue;
    }
    // A handler that yields has stored the position itself, so nothing is saved here.
    if (command_table()[byte](run, ctx, base) != AiNext::kGoOn) return;
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_run_ai_commands{tb::ActiveObjectsCallsUp().run_ai_commands, tb::slots::RunAiCommands};
}  // namespace
