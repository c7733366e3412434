#pragma once
// The session service program started for one test on a loopback port (an
// ephemeral one by default) with the statistics file given and the options
// after them; stopped (SIGTERM) when it goes.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

class SessionServiceProgram {
 public:
  explicit SessionServiceProgram(const std::string& database, uint16_t port = 0,
                                 const std::vector<std::string>& options = {});
  ~SessionServiceProgram();
  SessionServiceProgram(const SessionServiceProgram&) = delete;
  SessionServiceProgram& operator=(const SessionServiceProgram&) = delete;
  void Stop();
  // 0 when the program did not start listening.
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// The program run with these options alone to its end (options it refuses
// end it at once): its exit code and what it wrote to stderr.
struct SessionServiceEnd {
  int code = -1;
  std::string errors;
};
SessionServiceEnd RunSessionServiceToItsEnd(const std::vector<std::string>& options);

}  // namespace tb::test
