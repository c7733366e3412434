// The directory of the service program, one loopback connection per request
// so a restarted service is reached again at the next call. A call that
// cannot reach the service, or gets no answer in time, answers kUnreachable.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "consolelib/session_directory.h"
#include "wire_text.h"

namespace tb::sessions {
namespace {

using namespace wire;

// Turns each call it implements into one request line, sends it over a fresh TCP connection and
// reads one line back. The methods build the text with the wire helpers, ask carries it, and
// status or value interprets simple replies; replies with records or lists are parsed in the
// method itself. Only the host and port are kept between calls, so there is no shared state to
// lock. The small owner struct closes the descriptor on every way out of ask.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

class RemoteDirectory final : public Directory {
 public:
  RemoteDirectory(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

  Answer Create(const SessionEntry& e) override {
    return status(ask("CREATE " + HexBytes(e.id.data(), 8) + " " + HexBytes(e.key.data(), 16) + " " + HexBytes(e.host.data(), 36) +
                      " " + HexNumber(e.flags) + " " + HexNumber(e.public_slots) + " " + HexNumber(e.private_slots)));
  }
  std::optional<SessionEntry> Find(const SessionId& id) override {
    auto line = ask("FIND " + HexBytes(id.data(), 8));
    // A lost connection and a session the service does not know both end as nullopt, so the caller
    // cannot tell them apart here.
    if (!line) return std::nullopt;
    const auto w = Split(*line);
    SessionEntry e;
    e.id = id;
    size_t n = 0;
    uint8_t play = 0;
    // The order matters: the size test comes first because it protects w[1] to w[7], and the exact
    // count comes last because n is parsed just before it. "OK", the six fixed fields and the
    // count make 8 tokens, so a session with 2 members must have 10.
    if (w.size() < 8 || w[0] != "OK" || !ParseHexBytes(w[1], e.key.data(), 16) || !ParseHexBytes(w[2], e.host.data(), 36) ||
        !ParseHex(w[3], e.flags) || !ParseHex(w[4], e.public_slots) || !ParseHex(w[5], e.private_slots) || !ParseHex(w[6], play) ||
        !ParseHex(w[7], n) || w.size() != 8 + n)
      return std::nullopt;
    e.in_play = play != 0;
    for (size_t i = 0; i < n; ++i) {
      const std::string_view m = w[8 + i];
      const size_t colon = m.find(':');
      Member member;
      // One malformed member rejects the whole answer, so a caller never gets a session with part
      // of its members.
      if (colon == std::string_view::npos || !ParseHex(m.substr(0, colon), member.xuid)) return std::nullopt;
      member.private_slot = m.substr(colon + 1) == "1";
      e.members.push_back(member);
    }
    return e;
  }
  Answer Delete(const SessionId& id) override { return status(ask("DELETE " + HexBytes(id.data(), 8))); }
  Answer Join(const SessionId& id, const std::vector<Member>& members) override {
    // The count goes ahead of the members so that the service can compare it with the number of
    // tokens that follow.
    std::string line = "JOIN " + HexBytes(id.data(), 8) + " " + HexNumber(members.size());
    for (const Member& m : members) line += " " + HexNumber(m.xuid) + (m.private_slot ? ":1" : ":0");
    return status(ask(line));
  }
  Answer Leave(const SessionId& id, const std::vector<uint64_t>& xuids) override {
    std::string line = "LEAVE " + HexBytes(id.data(), 8) + " " + HexNumber(xuids.size());
    for (uint64_t x : xuids) line += " " + HexNumber(x);
    return status(ask(line));
  }
  Answer Modify(const SessionId& id, uint32_t flags, uint32_t pub, uint32_t priv) override {
    return status(ask("MODIFY " + HexBytes(id.data(), 8) + " " + HexNumber(flags) + " " + HexNumber(pub) + " " + HexNumber(priv)));
  }
  Answer SetPlay(const SessionId& id, bool in_play) override {
    return status(ask("PLAY " + HexBytes(id.data(), 8) + (in_play ? " 1" : " 0")));
  }
  Answer SetContext(uint64_t xuid, uint32_t context, uint32_t value) override {
    return status(ask("CONTEXT " + HexNumber(xuid) + " " + HexNumber(context) + " " + HexNumber(value)));
  }
  Answer SetProperty(uint64_t xuid, uint32_t property, const std::vector<uint8_t>& value) override {
    return status(ask("PROPERTY " + HexNumber(xuid) + " " + HexNumber(property) + " " + HexBytes(value.data(), value.size())));
  }
  std::optional<uint32_t> Context(uint64_t xuid, uint32_t context) override {
    return value<uint32_t>(ask("GETCONTEXT " + HexNumber(xuid) + " " + HexNumber(context)));
  }
  std::optional<std::vector<uint8_t>> Property(uint64_t xuid, uint32_t property) override {
    auto line = ask("GETPROPERTY " + HexNumber(xuid) + " " + HexNumber(property));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "NONE" and errors fail it.
    if (!line || line->rfind("OK ", 0) != 0) return std::nullopt;
    std::string_view text = std::string_view(*line).substr(3);
    std::vector<uint8_t> out;
    // A dash is a value that was set but has no bytes: the result is an empty vector, not nullopt.
    if (text == "-") return out;
    out.resize(text.size() / 2);
    if (!ParseHexBytes(text, out.data(), out.size())) return std::nullopt;
    return out;
  }
  Answer WriteStats(const SessionId& id, uint64_t xuid, const std::vector<StatView>& views) override {
    std::string line = "STATS " + HexBytes(id.data(), 8) + " " + HexNumber(xuid) + " " + HexNumber(views.size());
    for (const StatView& v : views) {
      // Each view carries its own count of values, which lets the service find where the next view
      // begins without a separator.
      line += " " + HexNumber(v.view) + " " + HexNumber(v.values.size());
      for (const StatValue& s : v.values) line += " " + HexNumber(s.property) + ":" + HexNumber(s.type) + ":" + HexNumber(s.value);
    }
    return status(ask(line));
  }
  std::optional<uint64_t> StatValueOf(uint64_t xuid, uint32_t view, uint32_t property) override {
    return value<uint64_t>(ask("STAT " + HexNumber(xuid) + " " + HexNumber(view) + " " + HexNumber(property)));
  }
  std::vector<BoardRow> Board(uint32_t view) override {
    const auto line = ask("BOARD " + HexNumber(view));
    if (!line || line->rfind("OK ", 0) != 0) return {};
    // With "OK " cut off, t[0] is the row count and the rows start at t[1].
    const auto t = Split(std::string_view(*line).substr(3));
    size_t n = 0;
    // An answer that breaks the limits is no board at all.
    if (t.empty() || !ParseHex(t[0], n) || n > kMostBoardRows || t.size() != n + 1) return {};
    std::vector<BoardRow> rows;
    for (size_t i = 1; i <= n; ++i) {
      const size_t colon = t[i].find(':');
      uint64_t rating = 0;
      BoardRow r;
      if (colon == std::string_view::npos || !ParseHex(t[i].substr(0, colon), r.xuid) ||
          !ParseHex(t[i].substr(colon + 1), rating))
        return {};
      // The rating travels as unsigned 64-bit two's complement, and the cast restores the sign:
      // sixteen hex digits f become -1.
      r.rating = static_cast<int64_t>(rating);
      rows.push_back(r);
    }
    return rows;
  }

 private:
  static Answer status(const std::optional<std::string>& line) {
    if (!line) return Answer::kUnreachable;
    if (*line == "OK") return Answer::kOk;
    uint32_t code = 0;
    // The code is held between 1 and kUnreachable before the cast. "ERR 0", larger codes and any
    // other text fall through to kRefused, so a garbled answer is never taken for success.
    if (line->rfind("ERR ", 0) == 0 && ParseHex(std::string_view(*line).substr(4), code) && code != 0 &&
        code <= static_cast<uint32_t>(Answer::kUnreachable))
      return static_cast<Answer>(code);
    return Answer::kRefused;
  }
  // T sets the width that is parsed. No answer, "NONE", an error and a number that does not parse
  // all become nullopt.
  template <typename T>
  static std::optional<T> value(const std::optional<std::string>& line) {
    T v{};
    if (!line || line->rfind("OK ", 0) != 0 || !ParseHex(std::string_view(*line).substr(3), v)) return std::nullopt;
    return v;
  }

  std::optional<std::string> ask(const std::string& request) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0 || !found) return std::nullopt;
    Socket s;
    s.fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Two seconds for each blocking call, not for the whole exchange. The options are set before
    // connect because on Linux the send timeout bounds connecting too.
    timeval timeout{2, 0};
    bool ok = s.fd >= 0 && setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
              setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0 &&
              connect(s.fd, found->ai_addr, found->ai_addrlen) == 0;
    // Freed only after connect has read the address, and before the test below so that failure
    // releases it as well.
    freeaddrinfo(found);
    if (!ok) return std::nullopt;
    const std::string line = request + "\n";
    size_t sent = 0;
    // A stream socket may take only part of the line, so the rest is sent until all of it is out.
    while (sent < line.size()) {
      // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE, which would by
      // default end the process.
      const ssize_t n = send(s.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return std::nullopt;
      sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
      const ssize_t n = recv(s.fd, buffer, sizeof buffer, 0);
      // Zero means the service closed before ending its line, and a negative result includes the
      // timeout. The size is tested before the append, so the text can pass the limit by at most
      // one buffer, 4096 bytes.
      if (n <= 0 || answer.size() > kMostLineBytes) return std::nullopt;
      answer.append(buffer, static_cast<size_t>(n));
    }
    // Cuts the newline and anything received after it.
    answer.resize(answer.find('\n'));
    return answer;
  }

  std::string host_;
  uint16_t port_;
};

}  // namespace

std::unique_ptr<Directory> MakeRemoteDirectory(std::string host, uint16_t port) {
  return std::make_unique<RemoteDirectory>(std::move(host), port);
}

}  // namespace tb::sessions
