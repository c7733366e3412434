// The frame diagnostics' hooks in the Direct3D stand-in, set before the
// game's first frame.
#include "consolelib/d3d/device_record.h"
#include "tb_hooks/frame_statistics.h"

namespace tb::diag {
namespace {

const bool g_hooked = [] {
  d3d::SetGpuWaitHooks(tb_dbg_now, tb_diag_vdswap);
  return true;
}();

}  // namespace
}  // namespace tb::diag
