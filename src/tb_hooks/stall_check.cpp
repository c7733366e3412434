// The stall check of the classic render path, its recovery and its dump.
#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "render_front/render_front.h"
#include "rex/memory.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/watchdog.h"

namespace tb::diag {
namespace {

// The dump recognises the render worker among the guest threads by this start address.
constexpr uint32_t kRenderWorkerStart = 0x821A4A68;

// The previous_ fields hold the last check's values, and the _at_start fields those of the first
// stalled check, from which the dump works out what moved during the stall. The write index starts
// at all ones so that the first check does not match an ordinary index.
struct StallState {
  uint32_t previous_swap_count = 0;
  uint32_t previous_write_index = 0xFFFFFFFF;
  uint32_t previous_read_index = 0;
  uint32_t stalled_checks = 0;
  bool recovery_logged = false;
  bool dumped = false;
  uint32_t submit_at_start = 0;
  uint32_t polls_at_start = 0;
  uint32_t swap_count_at_start = 0;
};
StallState g_stall;

// The mask keeps the top seven bits, so addresses from 0x82000000 to 0x83FFFFFF pass.
bool in_image(uint32_t v) { return (v & 0xFE000000u) == 0x82000000u; }

// An unreadable address looks the same as a stored 0, so a zero in the dump may mean either.
uint32_t word_or_zero(uint32_t address) {
  uint32_t v = 0;
  return ReadGuestWord(address, v) ? v : 0;
}

// Reads the aligned word around the address and picks the byte in big-endian order: with
// 0x11223344 in the word, offset 0 gives 0x11 and offset 3 gives 0x44.
uint8_t byte_or_zero(uint32_t address) {
  uint32_t v = 0;
  return ReadGuestWord(address & ~3u, v) ? uint8_t(v >> (8 * (3 - (address & 3)))) : 0;
}

// Logs the counters first, then the guest threads, then samples of the main thread. It blocks its
// caller while it sleeps and samples: 120 ms for the frame counter and, when the main thread is
// found, up to 160 pauses of 2 ms at the end. The guest keeps running, so values on different
// lines need not belong to the same moment.
void dump(const StallState& s, const rex::CommandProcessorCounters& cp, uint32_t swap_count, uint32_t polls,
          uint32_t device, uint32_t id_block, uint32_t submit) {
  auto* log = KernelLog();
  const auto& env = Env();
  // A device or id block of 0 means none has been noted yet, and its values are then logged as 0
  // without a read.
  const uint32_t presented = device ? word_or_zero(device + d3d::kPresentedCount) : 0;
  const uint32_t target = device ? word_or_zero(device + d3d::kIssuedFence) : 0;
  const uint32_t skipbit = device ? byte_or_zero(device + d3d::kWaitFlags) & 2 : 0;
  const uint32_t completed = id_block ? word_or_zero(id_block) : 0;
  if ((log = KernelLog()))
    log->info("TBWATCHDOG STALL: ring rpi={:#x} wpi={:#x} [{}] | present#={} (+{}/stall) | dbgnow_polls={} (+{}/stall) | "
              "submit={} completed={} target={} presented={} skipbit={} | dev={:#x} idblk={:#x}",
              cp.read_index, cp.write_index, cp.read_index == cp.write_index ? "DRAINED" : "PENDING", swap_count,
              swap_count - s.swap_count_at_start, polls, polls - s.polls_at_start, submit, completed, target, presented,
              skipbit, device, id_block);
  if ((log = KernelLog()))
    log->info("TBWATCHDOG -> completion={} | presenting={} | producer={} | polling={}",
              submit > completed ? "GPU BEHIND (completion not delivered)" : "caught up",
              submit > presented ? "frames NOT presenting" : "caught up",
              submit == s.submit_at_start ? "STALLED (not submitting)" : "ALIVE (submitting)",
              polls == s.polls_at_start ? "guest NOT polling" : "guest spinning in sub_82198C28");
  // Bit 2 of this word decides the text: a gate of 1 or 4 is logged as disabled, 2 or 3 as
  // enabled.
  const uint32_t gate = word_or_zero(kRenderMode);
  if ((log = KernelLog()))
    log->info("TBWATCHDOG -> render-gate dword_8242043C={} -> render+present {}", gate,
              (gate & 2) ? "ENABLED" : "DISABLED (frame loop skips render = FREEZE)");
  if (device != 0) {
    if ((log = KernelLog()))
      log->info("TBWATCHDOG -> devflags +21516(VdSwap-skip if !=0)={:#x} | +22280&4(gpu-wait)={} | +22276={:#x} | "
                "+21604={} +21600={} (ring) | +10941={:#x} +10943={:#x}",
                word_or_zero(device + 21516), byte_or_zero(device + 22283) & 4, word_or_zero(device + 22276),
                word_or_zero(device + 21604), word_or_zero(device + 21600), byte_or_zero(device + 10941),
                byte_or_zero(device + 10943));
    const uint32_t fences_read = word_or_zero(device + 16684), fences_write = word_or_zero(device + 16688);
    if ((log = KernelLog()))
      log->info("TBWATCHDOG -> vblank ctx[4133]={} | GPU fences read={} write={} [{}]", word_or_zero(device + 16532),
                fences_read, fences_write, fences_read == fences_write ? "drained" : "PENDING -- fences NOT retiring");
  }
  // Two readings 120 ms apart tell a stopped counter from one that still moves; a single reading
  // could not.
  const uint32_t frame_before = word_or_zero(game_main::kFrameCounter);
  const uint32_t ticks_before = uint32_t(env.guest_ticks());
  env.sleep_ms(120.0);
  const uint32_t frame_after = word_or_zero(game_main::kFrameCounter);
  const uint32_t ticks_after = uint32_t(env.guest_ticks());
  if ((log = KernelLog()))
    log->info("TBWATCHDOG -> frameCounter 0x8308851C {}->{} [{}] | guestTimebase {}->{} [{}]", frame_before, frame_after,
              frame_before == frame_after ? "FROZEN (main thread STUCK in frame-limiter)"
                                          : "ADVANCING (main thread cycles; render skipped after limiter)",
              ticks_before, ticks_after, ticks_before == ticks_after ? "FROZEN" : "advancing");

  // Without a thread source the list is empty, no main thread is found and the dump ends at the
  // check below. That is why main_context can call guest_threads without testing it.
  const auto threads = env.guest_threads ? env.guest_threads() : std::vector<rex::GuestThreadSnapshot>{};
  const rex::GuestThreadSnapshot* main_thread = nullptr;
  for (const auto& t : threads) {
    const auto& c = t.context;
    if ((log = KernelLog()))
      log->info("TBWATCHDOG THREAD start={:#x}{} lr={:#x} ctr={:#x} lastIndTgt={:#x} msr={:#x} | r3={:#x} r11={:#x} "
                "r28={:#x} r29={:#x} r30={:#x} r31={:#x}",
                t.start_address, t.start_address == kRenderWorkerStart ? " [RENDER-WORKER]" : "", uint32_t(c.lr),
                uint32_t(c.ctr), 0u, c.msr, c.r3.u32, c.r11.u32, c.r28.u32, c.r29.u32, c.r30.u32, c.r31.u32);
    std::string text;
    if (StackImageWords(c.r1.u32, 9216, SIZE_MAX, 460, text)) {
      if ((log = KernelLog())) log->info("TBWATCHDOG   STACK start={:#x} sp={:#x}: {}", t.start_address, c.r1.u32, text);
    }
    if (t.start_address == kRenderWorkerStart) {
      const uint32_t record = c.r28.u32;
      // Gives 0xDEADBEEF for an address outside 0x1000 to 0x4FFFFFFF or one that cannot be read.
      // The marker lies outside that range itself, so reading through a failed item gives the
      // marker again and not a stray word.
      auto worker_word = [](uint32_t address) {
        uint32_t v = 0;
        if (address < 0x1000 || address > 0x4FFFFFFF || !ReadGuestWord(address, v)) return 0xDEADBEEFu;
        return v;
      };
      const uint32_t submit_word = worker_word(record + 0x38), processed = worker_word(record + 0x3C);
      const uint32_t signal = worker_word(record + 4), item = worker_word(record);
      const uint32_t item_word = worker_word(item + 368);
      if ((log = KernelLog()))
        log->info("TBWATCHDOG   WORKER a1={:#x} queue Flink/submit={} Blink/proc={} [{}] | SignalState={} v3={:#x} "
                  "*(v3+368)={} -> wait={}",
                  record, submit_word, processed,
                  submit_word == processed ? "EMPTY (producer stopped feeding)" : "PENDING (LOST WAKEUP!)", signal, item,
                  item_word, signal == item_word ? "30ms-timeout" : "INFINITE");
    }
    // The first match is kept. The pointer goes into threads, which must stay unchanged until the
    // dump ends.
    if (t.start_address == MainThreadStart() && !main_thread) main_thread = &t;
  }
  if (!main_thread) return;

  // Where the main thread runs: fresh register reads, not the snapshot.
  auto main_context = [&]() -> std::optional<rex::PPCContext> {
    for (const auto& t : env.guest_threads()) {
      if (t.thread_id == main_thread->thread_id) return t.context;
    }
    return std::nullopt;
  };
  // Collects the distinct return addresses seen in the main thread, in order of first sight. The
  // loop ends at 94 addresses, after 8000 tries, or when the thread is gone.
  std::vector<uint32_t> seen;
  for (int i = 0; i < 8000 && seen.size() < 94; ++i) {
    const auto c = main_context();
    if (!c) break;
    const uint32_t lr = uint32_t(c->lr);
    if (in_image(lr) && std::find(seen.begin(), seen.end(), lr) == seen.end()) seen.push_back(lr);
    env.yield();
  }
  std::string path;
  for (uint32_t lr : seen) {
    // Each entry takes nine characters, so the text stops after 80 addresses, while the count in
    // the log line is of all that were seen.
    if (path.size() >= 720) break;
    path += fmt::format("{:x} ", lr);
  }
  if ((log = KernelLog())) log->info("TBWATCHDOG MAINPATH (unique lr x{}): {}", seen.size(), path);

  // Samples again more slowly, this time with stacks, and logs at most 12. Samples inside the two
  // address ranges are passed over, so they use up a try but not one of the 12 lines.
  int logged = 0;
  for (int i = 0; i < 160 && logged < 12; ++i) {
    const auto c = main_context();
    if (c) {
      const uint32_t lr = uint32_t(c->lr);
      const bool clock = lr >= 0x823B3040 && lr < 0x823B3540;
      const bool frame_wait = lr >= 0x82189DC0 && lr < 0x82189E14;
      if (in_image(lr) && !clock && !frame_wait) {
        std::string text = fmt::format("lr={:x} | ", lr), stack;
        // The lr part is 14 characters long, which leaves 566 of the 580 for the stack.
        if (StackImageWords(c->r1.u32, 10240, SIZE_MAX, 580 - text.size(), stack)) text += stack;
        if ((log = KernelLog())) log->info("TBWATCHDOG FRAMEWORK[{}] {}", logged, text);
        ++logged;
      }
    }
    env.sleep_ms(2.0);
  }
}

}  // namespace

// Compares the counters with those of the check before and acts on the number of stalled checks in
// a row: from the second it releases the waiting word, at the sixth it writes the dump. The
// thresholds count calls, so their length in time depends on how often this is called.
void StallCheck() {
  const auto& env = Env();
  // Both early returns leave the state as it was, so a later check compares with the last one that
  // got this far.
  if (env.native_renderer_active && env.native_renderer_active()) return;
  const auto counters = env.command_processor ? env.command_processor() : std::nullopt;
  if (!counters) return;
  GpuWaitDiagnostics& g = GpuWait();
  const uint32_t swap_count = g.swap_count.load(), polls = g.hook_calls.load();
  const uint32_t device = g.device.load(), id_block = g.id_block.load();
  const uint32_t submit = device ? word_or_zero(device + d3d::kSubmitCount) : 0;
  StallState& s = g_stall;
  // A stall means the swap count moved while both ring indexes stood still. If the swap count
  // stands still too, the check counts as not stalled and the run starts over.
  const bool stalled = swap_count != s.previous_swap_count && counters->write_index == s.previous_write_index &&
                       counters->read_index == s.previous_read_index;
  if (!stalled) {
    s.stalled_checks = 0;
    s.recovery_logged = false;
    s.dumped = false;
  } else {
    // These values must be taken before the count goes up, and only once, or the dump would show
    // growth since the last check and not since the stall began.
    if (s.stalled_checks == 0) {
      s.recovery_logged = false;
      s.submit_at_start = submit;
      s.polls_at_start = polls;
      s.swap_count_at_start = swap_count;
    }
    ++s.stalled_checks;
    // The word is cleared again at each further stalled check, but logged once per stall. This
    // runs before the dump, so the dump's completed value is read after the clearing.
    if (s.stalled_checks >= 2 && device != 0 && id_block >= 1 && id_block <= 0xFFFFFFFDu) {
      if (uint8_t* base = env.guest_base ? env.guest_base() : nullptr) rex::Store32(base, id_block, 0);
      if (!s.recovery_logged) {
        if (auto* log = KernelLog()) log->info("TBWATCHDOG RECOVERY: released CP semaphore (idblk={:#x} := 0)", id_block);
        s.recovery_logged = true;
      }
    }
    if (s.stalled_checks >= 6 && !s.dumped) {
      dump(s, *counters, swap_count, polls, device, id_block, submit);
      s.dumped = true;
    }
  }
  // Saved on both paths, so each check is compared with its direct predecessor.
  s.previous_swap_count = swap_count;
  s.previous_write_index = counters->write_index;
  s.previous_read_index = counters->read_index;
}

void ResetStallCheckForTesting() { g_stall = {}; }

}  // namespace tb::diag
