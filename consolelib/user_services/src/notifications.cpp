// The system notification listener.
#include "consolelib/user_services.h"

TB_GUEST_FUNCTION(__imp__XamNotifyCreateListener) { ctx.r3.u64 = tb::user_services::kListenerHandle; }
