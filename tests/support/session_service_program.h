#pragma once
// The session service program started for one test on a loopback port (an
// ephemeral one by default) with the statistics file given; stopped (SIGTERM)
// when it goes.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace tb::test {

class SessionServiceProgram {
 public:
  explicit SessionServiceProgram(const std::string& database, uint16_t port = 0);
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

}  // namespace tb::test
