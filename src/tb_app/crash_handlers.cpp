/*
 * Faults, aborts, uncaught exceptions and pure virtual calls each leave one flushed "Game crashed"
 * line in the log. A fault runs tb_crash_filter, which names the code address by module and offset
 * and then gives the signal back to the system. std::terminate goes through std::abort, so both
 * arrive as SIGABRT and share one line, while a pure virtual call logs and exits by itself. A lost
 * graphics device leads to a restart instead, from the presenter's hook or from a fault that
 * follows the loss.
 */
#include "tb_app/crash_handlers.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "rex/logging.h"
#include "rex/ui/presenter.h"
#include "tb_app/app_services.h"
#include "tb_app/event_log_reader.h"

namespace tb {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// The flush matters because the process may end right after the line. The text is an argument of
// "{}", so braces in a module name are not read as a format.
void log_error_flush(const std::string& line) {
  rex::RegisterLogCategory("core");
  if (spdlog::logger* log = rex::GetLoggerRaw("core")) log->error("{}", line);
  rex::FlushLogging();
}

// Windows-style codes keep crash lines comparable across the port's builds.
uint32_t code_for_signal(int signal, int si_code) {
  switch (signal) {
    case SIGSEGV: return 0xC0000005;
    case SIGBUS: return 0xC0000006;
    case SIGILL: return 0xC000001D;
    case SIGFPE: return si_code == FPE_INTDIV ? 0xC0000094 : 0xC0000090;
    default: return 0xC0000001;
  }
}

void tb_crash_filter(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  uint64_t pc = 0;
  int access = 0;
#if defined(__x86_64__)
  pc = uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
  uint64_t err = uint64_t(uc->uc_mcontext.gregs[REG_ERR]);
  // Fetch is tested before write: 0x14 gives 8 (running), 0x6 gives 1 (writing) and 0x4 gives 0
  // (reading).
  access = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;  // page-fault error code: fetch, write
#endif
  Dl_info dl{};
  std::string module = "?";
  uint64_t module_base = 0;
  // Without a known module the name stays "?" and the base 0, so the line carries the full
  // address. With pc 0x7f0000001234 and base 0x7f0000000000 it carries 0x1234, which holds
  // wherever the module was loaded.
  if (pc && dladdr(reinterpret_cast<void*>(pc), &dl) && dl.dli_fname) {
    const char* slash = std::strrchr(dl.dli_fname, '/');
    module = slash ? slash + 1 : dl.dli_fname;
    module_base = uint64_t(dl.dli_fbase);
  }
  uint64_t offset = pc - module_base;
  if (signal == SIGSEGV) {
    log_error_flush(AccessViolationLine(access, uint64_t(info->si_addr), module, offset, CurrentThreadId()));
  } else {
    log_error_flush(ExceptionLine(code_for_signal(signal, info->si_code), module, offset, CurrentThreadId()));
  }
  // A successful restart ends the process here; the reset below is reached when the device was not
  // lost or the start failed.
  auto& services = Services();
  if (services.native_device_removed && services.native_device_removed())
    restart_after_device_loss("a fault while drawing on it");
  // The system's own handling follows: the fault repeats under the default action.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(signal, &dfl, nullptr);
}

void abort_handler(int signal) { tb_abort_signal(signal); }

void terminate_handler() {
  // The abort that follows writes the crash line.
  std::abort();
}

}  // namespace

uint64_t CurrentThreadId() { return uint64_t(syscall(SYS_gettid)); }

std::string AccessViolationLine(int access, uint64_t accessed, const std::string& module, uint64_t offset,
                                uint64_t thread) {
  const char* what = access == 1 ? "writing" : access == 8 ? "running" : "reading";
  return fmt::format("Game crashed: access violation ({} address {:X}) at {}+0x{:X}, thread {}", what, accessed,
                     module, offset, thread);
}

std::string ExceptionLine(uint32_t code, const std::string& module, uint64_t offset, uint64_t thread) {
  return fmt::format("Game crashed: exception {:08X} at {}+0x{:X}, thread {}", code, module, offset, thread);
}

// Returning is enough: abort() still ends the process when its SIGABRT handler returns.
void tb_abort_signal(int) {
  log_error_flush(fmt::format("Game crashed: abort (std::terminate or a failed check), thread {}", CurrentThreadId()));
}

void tb_purecall() {
  log_error_flush(fmt::format("Game crashed: pure virtual call, thread {}", CurrentThreadId()));
  std::_Exit(7);
}

void OnFatalGpuLoss(bool reset_by_bad_command) {
  restart_after_device_loss(reset_by_bad_command ? "reset by a bad command" : "removed");
}

void InstallCrashHandlers() {
  if (auto& enable = Services().enable_device_diagnostics) enable();
  rex::ui::Presenter::SetFatalGpuLossHook(OnFatalGpuLoss);
  std::thread(EventLogThread).detach();

  // Faults of guest code can exhaust the stack; the handler gets its own.
  static std::vector<uint8_t> alt_stack(1 << 16);
  stack_t ss{};
  // The stack memory is static because it stays in use after this function returns.
  ss.ss_sp = alt_stack.data();
  ss.ss_size = alt_stack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction fault {};
  fault.sa_sigaction = tb_crash_filter;
  // SA_SIGINFO selects the three-argument handler, which reads the fault address and registers;
  // SA_ONSTACK runs it on the alternate stack.
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&fault.sa_mask);
  for (int s : kFaultSignals) sigaction(s, &fault, nullptr);
  struct sigaction abrt {};
  abrt.sa_handler = abort_handler;
  sigemptyset(&abrt.sa_mask);
  sigaction(SIGABRT, &abrt, nullptr);
  std::set_terminate(terminate_handler);
}

}  // namespace tb

// The C++ run-time's pure-virtual-call hook: this program's handler in place
// of the library's.
extern "C" void __cxa_pure_virtual() { tb::tb_purecall(); }
