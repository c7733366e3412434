// Random bytes for the game, from the host's kernel source.
#include <sys/random.h>

#include <cerrno>
#include <vector>

#include "consolelib/user_services.h"
#include "rex/logging.h"

namespace tb::user_services {

// Fills a host buffer from getrandom, looping because a call may deliver fewer bytes than asked or
// be interrupted by a signal, and copies it to the guest once complete; on failure guest memory
// stays untouched.
bool RandomBytes(uint8_t* base, uint32_t buffer, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(bytes.data() + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      rex::GetLogger("system")->error("No random bytes from the host: errno {}", errno);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  rex::WriteBytes(base, buffer, bytes.data(), size);
  return true;
}

}  // namespace tb::user_services
