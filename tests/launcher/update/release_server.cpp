/*
 * Runs an HTTP or HTTPS server on its own thread inside the test process, and makes the Ed25519
 * keys and signatures its answers can carry. One catch-all handler notes each request, looks its
 * path up among the set answers and replies whole, in chunks or with a body cut short. Tests set
 * answers and read the notes from their own thread while the handler runs on the server's threads,
 * so both collections share one mutex. The destructor stops the server and joins its thread before
 * the members go.
 */
#include "launcher/update/release_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace tb::test {
namespace {

// A self-signed certificate for 127.0.0.1, trusted by nobody.
void write_self_signed(const std::string& folder) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes it self-signed. X509_sign comes last because the signature
  // covers the fields set above it.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  FILE* file = std::fopen((folder + "/cert.pem").c_str(), "wb");
  PEM_write_X509(file, cert);
  std::fclose(file);
  file = std::fopen((folder + "/key.pem").c_str(), "wb");
  PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace

ReleaseServer::ReleaseServer(bool tls) : tls_(tls) {
  if (tls) {
    char pattern[] = "/tmp/tb-release-tls-XXXXXX";
    cert_folder_ = ::mkdtemp(pattern);
    write_self_signed(cert_folder_);
    server_ = std::make_unique<httplib::SSLServer>((cert_folder_ + "/cert.pem").c_str(),
                                                   (cert_folder_ + "/key.pem").c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
    ServedAnswer answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Noted before the lookup, so a request answered with 404 shows up in Requests too.
      requests_.push_back({request.path, request.get_header_value("User-Agent"), request.get_header_value("Accept")});
      auto found = answers_.find(request.path);
      if (found == answers_.end()) {
        response.status = 404;
        return;
      }
      // A copy, so the lock is not held while the body is sent and a later Serve cannot change a
      // reply under way.
      answer = found->second;
    }
    response.status = answer.status;
    if (!answer.location.empty()) response.set_header("Location", answer.location);
    // The providers below run after this handler has returned; the shared pointer they capture
    // keeps the body alive.
    auto body = std::make_shared<std::string>(answer.body);
    if (answer.chunked) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [body](size_t offset, httplib::DataSink& sink) {
                                              if (offset < body->size()) {
                                                // A body of 10000 bytes goes out as 4096, 4096 and
                                                // 1808; the next call finds the offset at the end
                                                // and finishes.
                                                size_t n = std::min<size_t>(body->size() - offset, 4096);
                                                sink.write(body->data() + offset, n);
                                              } else {
                                                sink.done();
                                              }
                                              return true;
                                            });
    } else if (answer.declared_length > answer.body.size()) {
      // With a 10-byte body and a declared length of 100, the first call sends 10 bytes and the
      // second, at offset 10, returns false, which ends the connection 90 bytes short.
      response.set_content_provider(answer.declared_length, "application/octet-stream",
                                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= body->size()) return false;  // drop the connection
                                      sink.write(body->data() + offset, body->size() - offset);
                                      return true;
                                    });
    } else {
      response.set_content(answer.body, "application/octet-stream");
    }
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test release service could not bind");
  // The wait after this returns only when the server is running, so requests can follow at once
  // and the destructor's stop() meets a live server.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReleaseServer::~ReleaseServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
  if (!cert_folder_.empty()) {
    // The error_code overload keeps a failed delete from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(cert_folder_, ignored);
  }
}

std::string ReleaseServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void ReleaseServer::Serve(const std::string& path, ServedAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<SeenRequest> ReleaseServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

SigningKey MakeSigningKey() {
  SigningKey result;
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  size_t length = 32;
  result.public_key.resize(length);
  EVP_PKEY_get_raw_public_key(key, result.public_key.data(), &length);
  // A null pointer makes i2d_PrivateKey allocate the buffer, so it is released with OPENSSL_free
  // once copied.
  unsigned char* der = nullptr;
  int der_length = i2d_PrivateKey(key, &der);
  result.private_der.assign(der, der + der_length);
  OPENSSL_free(der);
  EVP_PKEY_free(key);
  return result;
}

std::string Sign(const SigningKey& key, const std::vector<uint8_t>& message) {
  const unsigned char* der = key.private_der.data();
  EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &der, static_cast<long>(key.private_der.size()));
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // No digest is named, since Ed25519 hashes internally and signs the whole message in one call.
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pkey);
  std::string signature(64, '\0');
  size_t length = signature.size();
  // An empty vector may have a null data(), so a real address is passed instead, still with length
  // 0.
  static const uint8_t kEmpty = 0;
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 message.empty() ? &kEmpty : message.data(), message.size());
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  signature.resize(length);
  return signature;
}

}  // namespace tb::test
