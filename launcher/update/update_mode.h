// Update mode: the update window, one per session.
//
// The start-up takes the installation's lock (LockInstallation, a file in
// resources every session and user sees) and, holding it, calls
// RunUpdateMode (declared in app/modes.h). When another launcher holds it,
// the start-up calls BringUpdateWindowForward (the open window of this
// session answers the knock, its doorbell named kUpdateMutexName, by coming
// forward), says which work holds the installation and returns kExitBusy:
// nothing was updated. RunLockedUpdateMode does both steps for a caller that
// does not take the lock itself.
#pragma once

#include "app/modes.h"

namespace tb::launcher {

// Asks the open update window of this session to come forward; false when
// none answered.
bool BringUpdateWindowForward();

// The whole update mode: the lock, then the window (without the lock when it
// cannot be made at all). kExitBusy at once when another launcher holds it.
int RunLockedUpdateMode(const Paths& paths);

}  // namespace tb::launcher
