#pragma once
// An orderly end of a guest thread asked for by the host.

namespace rex {

// Thrown on a guest thread to end it at the host's request (a scripted run
// that is over): it unwinds as a stop does, so the frames it passes keep the
// same rules, but the thread ends as one that was told to, not as a failure.
struct GuestThreadExit {};

}  // namespace rex
