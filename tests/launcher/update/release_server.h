// A release service on 127.0.0.1 for the updater's tests: answers are set
// per path, and every request is recorded. Started and stopped by the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tb::test {

struct ServedAnswer {
  int status = 200;
  std::string body;
  bool chunked = false;        // no Content-Length
  size_t declared_length = 0;  // a Content-Length larger than the body, then the connection drops
  std::string location;        // a Location header (for redirects)
};

struct SeenRequest {
  std::string path;
  std::string user_agent;
  std::string accept;
};

class ReleaseServer {
 public:
  // tls: serve HTTPS with a freshly made self-signed certificate.
  explicit ReleaseServer(bool tls = false);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (https for a TLS server).
  std::string Url(const std::string& path) const;
  void Serve(const std::string& path, ServedAnswer answer);
  std::vector<SeenRequest> Requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  std::string cert_folder_;
  mutable std::mutex mutex_;
  std::map<std::string, ServedAnswer> answers_;
  std::vector<SeenRequest> requests_;
};

// Ed25519 key pair for signing test releases.
struct SigningKey {
  std::vector<uint8_t> public_key;  // 32 raw bytes
  std::vector<uint8_t> private_der;
};
SigningKey MakeSigningKey();
std::string Sign(const SigningKey& key, const std::vector<uint8_t>& message);

}  // namespace tb::test
