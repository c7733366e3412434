// The session service's share of the frame tick: its running requests take
// one poll a frame, so an overlapped record completes frames after it started.
#include "consolelib/session_service.h"
#include "tb_hooks/host_tick.h"

namespace tb::hooks {
namespace {

const bool g_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext&, uint8_t* base) { sessions::Pump(base); });
  return true;
}();

}  // namespace
}  // namespace tb::hooks
