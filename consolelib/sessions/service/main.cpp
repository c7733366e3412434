// The session service program: one directory for the game programs of this
// machine, reached over TCP on loopback (another address only when --bind
// says so), statistics kept in a SQLite file. Each connection sends request
// lines and reads one answer line per request; a request that breaks the
// protocol's limits is answered "ERR bad", dropped and counted.
//   tb-session-service [--port N] [--bind ADDRESS] [--db FILE]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <spdlog/spdlog.h>

#include "consolelib/session_directory.h"

namespace {

// The signal handlers do nothing but set this flag, and the poll loop tests it once a round. That
// loop waits at most 500 ms, so a stop is noticed soon even when no client sends.
volatile std::sig_atomic_t g_stop = 0;

struct Options {
  uint16_t port = 31000;  // the online settings' default port
  std::string bind = "127.0.0.1";
  std::string db = "sessions.sqlite";
};

// Options come as name and value pairs, so a name at the end without a value fails, as does an
// unknown name; main then prints the usage and exits with 2.
bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--port") {
      char* end = nullptr;
      const unsigned long p = std::strtoul(v.c_str(), &end, 10);
      // Text after the digits, as in "80x", and numbers past 65535 fail. Port 0 passes: the system
      // then picks a free port, which main reads back and prints.
      if (*end != 0 || p > 65535) return false;
      o.port = static_cast<uint16_t>(p);
    } else if (a == "--bind") {
      o.bind = v;
    } else if (a == "--db") {
      o.db = v;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: tb-session-service [--port N] [--bind ADDRESS] [--db FILE]\n");
    return 2;
  }
  auto store = tb::sessions::StatsStore::Open(options.db);
  if (!store) return 1;
  auto directory = tb::sessions::MakeLocalDirectory(std::move(store));

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.port);
  if (listener < 0 || inet_pton(AF_INET, options.bind.c_str(), &address.sin_addr) != 1 ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
    spdlog::error("session service cannot listen on {}:{}: {}", options.bind, options.port, std::strerror(errno));
    return 1;
  }
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  std::signal(SIGINT, [](int) { g_stop = 1; });
  // Writing to a connection whose client has gone would otherwise end the program by signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("listening on %u\n", ntohs(address.sin_port));
  // Without the flush, a program reading this line through a pipe would wait, since piped output
  // is buffered.
  std::fflush(stdout);

  std::map<int, std::string> clients;  // fd -> bytes not yet a whole line
  uint64_t dropped = 0;
  while (!g_stop) {
    // The list is rebuilt each round with the listener at index 0 and the clients after it. A
    // connection accepted in this round is first polled in the next one.
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& [fd, _] : clients) fds.push_back({fd, POLLIN, 0});
    // A timeout and a poll interrupted by a signal both come back here, so the stop flag is tested
    // again.
    if (poll(fds.data(), fds.size(), 500) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) clients[fd];
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int fd = fds[i].fd;
      std::string& pending = clients[fd];
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      // recv gives 0 when the client closed the connection and a negative number on an error.
      bool drop = n <= 0;
      if (!drop) pending.append(buffer, static_cast<size_t>(n));
      size_t newline;
      // TCP keeps no line borders, so one read may hold several requests or part of one. With
      // "A\nB\nC" pending, A and B are answered in order and C waits for more bytes.
      while (!drop && (newline = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        auto answer = tb::sessions::HandleLine(*directory, line);
        if (!answer) {
          ++dropped;
          spdlog::warn("session service dropped a bad request ({} so far)", dropped);
          answer = "ERR bad";
        }
        *answer += "\n";
        // A partly sent answer also drops the client, since the rest is not kept and the next
        // answer would run into it.
        drop = send(fd, answer->data(), answer->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer->size());
      }
      // Whole lines are already taken out here, so this measures the unfinished rest: 16384 bytes
      // may wait, one more drops the client.
      if (!drop && pending.size() > tb::sessions::kMostLineBytes) {
        ++dropped;
        spdlog::warn("session service dropped an over-long request ({} so far)", dropped);
        drop = true;
      }
      // The map entry goes last, because pending refers to the string inside it.
      if (drop) {
        close(fd);
        clients.erase(fd);
      }
    }
  }
  for (const auto& [fd, _] : clients) close(fd);
  close(listener);
  spdlog::info("session service stopped; {} bad requests dropped", dropped);
  return 0;
}
