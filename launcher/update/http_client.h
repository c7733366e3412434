// The launcher's only network operation, and the digest of a downloaded file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tb::launcher {

// Called after every chunk with (bytes so far, expected total or 0 when the
// answer did not say); returning false cancels the transfer.
using HttpProgress = std::function<bool(uint64_t received, uint64_t total)>;

// One GET. HTTPS only; plain HTTP only to 127.0.0.1 (the test service), and
// never after a redirect. With file_fd >= 0 the answer is written there at the
// current position (the file is neither truncated nor closed); otherwise it is
// appended to body when given. True only for status 200 with the whole answer
// delivered; otherwise error holds a lower-case phrase for the player.
bool HttpGet(const std::string& address, const std::string& user_agent, std::string* body,
             int file_fd, const HttpProgress& progress, std::string& error);

// SHA-256 of a file as 64 lower-case hex characters; empty when the file cannot
// be read whole, so it never matches a published digest.
std::string Sha256Hex(const std::filesystem::path& path);

}  // namespace tb::launcher
