// HTTP GET over libcurl and SHA-256 of a file over OpenSSL.
//
// The loopback exception exists for the test release service only: a plain
// HTTP address is taken when its host is literally 127.0.0.1, and redirects
// may only lead to HTTPS, so a loopback answer can never hand the transfer to
// another plain-text host. Certificates are checked against the system store.
#include "update/http_client.h"

#include "platform/files.h"
#include "platform/sha256.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tb::launcher {
namespace {

// These limits are exclusive: a host of 255 characters passes, one of 256 is refused.
constexpr size_t kHostLimit = 256;
constexpr size_t kPathLimit = 4096;
// Bounds answers gathered in memory; a download written to a file has no such limit.
constexpr size_t kBodyLimit = 8u * 1024 * 1024;
constexpr long kChunkSize = 65536;
constexpr const char* kAcceptHeader = "Accept: application/vnd.github+json, application/octet-stream";
constexpr const char* kReachText = "could not reach GitHub (no internet connection?)";
constexpr const char* kCertificateText =
    "the server's certificate could not be verified (is the computer's date right, or is something "
    "intercepting the connection?)";
constexpr const char* kCertificateStoreText = "the system's certificates could not be read";

// Set when the connection failed on the certificate check rather than on
// reaching the server; the player must not be sent to look at the network.
const char* certificate_problem(CURLcode result) {
  // Null for every other result, CURLE_OK included, so HttpGet can go on to judge the status.
  switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return kCertificateText;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
      return kCertificateStoreText;
    default:
      return nullptr;
  }
}

// Only text is folded to lower case, so prefix must be given in lower case or its capitals will
// not match.
bool ascii_iequal_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// The address must name 127.0.0.1 itself right after the scheme: no user
// part, no other spelling of the loopback address.
bool is_literal_loopback(std::string_view address) {
  constexpr std::string_view kPrefix = "http://127.0.0.1";
  if (!ascii_iequal_prefix(address, kPrefix)) return false;
  if (address.size() == kPrefix.size()) return true;
  char next = address[kPrefix.size()];
  return next == ':' || next == '/' || next == '?' || next == '#';
}

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlEasyFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Gives an empty string both for a missing part and for a failure. HttpGet relies on this: an
// address without a query passes the length limit, one without a host is refused. The text belongs
// to libcurl and must go back through curl_free.
std::string url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string result(text);
  curl_free(text);
  return result;
}

// State of one HttpGet call, shared by on_header and on_body through libcurl's user pointer. It
// lives on HttpGet's stack, which works because curl_easy_perform returns only when the transfer
// has ended. The body, file and progress callback stay the caller's.
struct Transfer {
  std::string* body = nullptr;
  int file_fd = -1;
  const HttpProgress* progress = nullptr;
  // Stays 0 until a status line was read, which HttpGet takes as no answer at all.
  long status = 0;
  std::string content_length;
  bool body_started = false;
  uint64_t expected = 0;
  uint64_t received = 0;
  const char* stop_reason = nullptr;  // set when we abort the transfer ourselves
};

// Gives 0, meaning unknown, for text without leading digits and for a number that does not fit.
uint64_t parse_length(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, since the product would wrap. With value 1844674407370955161, a
    // digit 5 still fits and gives UINT64_MAX, while for 6 the bound drops to 1844674407370955160
    // and the length is refused.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
    any = true;
  }
  return any ? value : 0;
}

// libcurl passes one header line per call, without a terminating zero, so the line is read by its
// length. Returning less than that length would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  std::string_view line(data, length);
  if (ascii_iequal_prefix(line, "http/")) {
    // A new answer (the first, or the one after a redirect) starts here.
    transfer.status = 0;
    // The length of a redirect's own answer must not be compared with the bytes of the file it
    // leads to.
    transfer.content_length.clear();
    size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      long status = 0;
      // "HTTP/1.1 404 Not Found" goes 4, 40, 404 and ends at the space. Stopping above 999 keeps a
      // long run of digits from overflowing.
      for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
        if (status > 999) break;
      }
      transfer.status = status;
    }
  } else if (ascii_iequal_prefix(line, "content-length:")) {
    // 15 is the length of "content-length:"; blanks before the number are left for parse_length to
    // skip.
    std::string_view value = line.substr(15);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    transfer.content_length.assign(value.substr(0, 64));
  }
  return length;
}

// A single write may take fewer bytes than asked, so the rest is offered again. An interrupted
// call is retried; a write of 0 bytes counts as failure, or the loop might never end.
bool write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  // Taking 0 bytes makes libcurl stop with CURLE_WRITE_ERROR. No stop_reason is set, so HttpGet
  // goes on to report the status instead.
  if (transfer.status != 200) return 0;  // other answers are never read
  if (!transfer.body_started) {
    transfer.body_started = true;
    // By the first chunk of the body the headers of this answer are complete, so its length is
    // final.
    transfer.expected = parse_length(transfer.content_length);
  }
  if (transfer.file_fd >= 0) {
    if (!write_all(transfer.file_fd, data, length)) {
      transfer.stop_reason = "could not write the download (disk full?)";
      return 0;
    }
  } else if (transfer.body != nullptr) {
    transfer.body->append(data, length);
    // Checked after appending, so body can end up over the limit by part of a chunk, and whatever
    // it held before the call counts too.
    if (transfer.body->size() > kBodyLimit) {
      transfer.stop_reason = "the answer was too large";
      return 0;
    }
  }
  transfer.received += length;
  // An empty std::function would throw when called, hence the test of the function itself besides
  // the pointer.
  if (transfer.progress != nullptr && *transfer.progress &&
      !(*transfer.progress)(transfer.received, transfer.expected)) {
    transfer.stop_reason = "cancelled";
    return 0;
  }
  return length;
}

std::string status_text(long status) {
  if (status == 403 || status == 429) return "GitHub is busy (too many checks), try again in an hour";
  if (status == 404) return "no release was found";
  return "the server answered " + std::to_string(status);
}

void global_init() {
  static std::once_flag once;
  // The first calls may come from several threads at once; call_once makes the others wait until
  // libcurl is set up.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool HttpGet(const std::string& address, const std::string& user_agent, std::string* body,
             int file_fd, const HttpProgress& progress, std::string& error) {
  global_init();
  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  // c_str() ends at the first zero byte, so an address holding one would be parsed as a shorter
  // one. CURLU_NON_SUPPORT_SCHEME lets unknown schemes through here, so that they get the HTTPS
  // message below.
  if (!url || address.find('\0') != std::string::npos ||
      curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    error = "bad address";
    return false;
  }
  std::string scheme = url_part(url.get(), CURLUPART_SCHEME);
  std::string host = url_part(url.get(), CURLUPART_HOST);
  if (host.empty() || host.size() >= kHostLimit || url_part(url.get(), CURLUPART_PATH).size() >= kPathLimit ||
      url_part(url.get(), CURLUPART_QUERY).size() >= kPathLimit) {
    error = "bad address";
    return false;
  }
  bool loopback_http = scheme == "http" && host == "127.0.0.1" && is_literal_loopback(address);
  if (scheme != "https" && !loopback_http) {
    error = "only HTTPS addresses are allowed";
    return false;
  }

  std::unique_ptr<CURL, CurlEasyFree> curl(curl_easy_init());
  if (!curl) {
    error = "networking could not start";
    return false;
  }
  // libcurl keeps a pointer to this list rather than a copy, so it has to live until the transfer
  // is over. A failed allocation is caught together with the options below.
  std::unique_ptr<curl_slist, CurlSlistFree> headers(curl_slist_append(nullptr, kAcceptHeader));
  Transfer transfer;
  transfer.body = body;
  transfer.file_fd = file_fd;
  transfer.progress = &progress;

  CURL* handle = curl.get();
  // One refused option fails the whole call, so no transfer starts with a protocol or certificate
  // rule missing. There is no limit on the total time: a slow download may go on, but one that
  // stays under 1 byte per second for 30 seconds is dropped. NOSIGNAL keeps libcurl from using
  // signals, which matters when transfers run outside the main thread.
  bool ok = curl_easy_setopt(handle, CURLOPT_CURLU, url.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, loopback_http ? "http,https" : "https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 30000L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kChunkSize) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (!ok || !headers) {
    error = "networking could not start";
    return false;
  }

  CURLcode result = curl_easy_perform(handle);
  // Comes first because libcurl reports a stop from on_body merely as a write error, whether the
  // disk was full or the player cancelled.
  if (transfer.stop_reason != nullptr) {
    error = transfer.stop_reason;
    return false;
  }
  // Must precede the status checks: if the host behind a 302 fails its certificate check, status
  // is still 302 and the player would be told that there is no connection.
  if (const char* problem = certificate_problem(result)) {
    error = problem;
    return false;
  }
  if (transfer.status == 200) {
    if (result == CURLE_PARTIAL_FILE) {
      error = "the download was incomplete";
      return false;
    }
    if (result != CURLE_OK) {
      error = "the download was interrupted";
      return false;
    }
    // Compares the counted bytes with the announced length; 0 means none was usable, so there is
    // nothing to compare.
    if (transfer.expected != 0 && transfer.expected != transfer.received) {
      error = "the download was incomplete";
      return false;
    }
    return true;
  }
  if (transfer.status == 0) {
    error = kReachText;
    return false;
  }
  // A redirect that could not be followed reports the redirect itself; one
  // whose next hop could not be reached is a connection failure.
  bool redirect = transfer.status >= 300 && transfer.status < 400;
  // A 302 to a host that refuses the connection gives the network message. A 302 to a plain HTTP
  // address ends in CURLE_UNSUPPORTED_PROTOCOL and is reported as "the server answered 302".
  if (redirect && result != CURLE_OK && result != CURLE_UNSUPPORTED_PROTOCOL &&
      result != CURLE_TOO_MANY_REDIRECTS && result != CURLE_WRITE_ERROR) {
    error = kReachText;
    return false;
  }
  error = status_text(transfer.status);
  return false;
}

// Reads in pieces of 1 MiB, so memory use does not grow with the file. An empty file still gets a
// proper digest, unlike one that cannot be opened.
std::string Sha256Hex(const std::filesystem::path& path) {
  platform::InFile file;
  if (!file.Open(path, true)) return {};
  platform::Sha256Hasher hash;
  std::vector<unsigned char> buffer(1024 * 1024);
  while (true) {
    int64_t got = file.Read(buffer.data(), buffer.size());
    if (got < 0) return {};  // a read error is no digest, never a partial one
    if (got == 0) break;
    hash.Add(buffer.data(), static_cast<size_t>(got));
  }
  std::string text = hash.HexDigest();
  // Keeps the promised lower case whichever case HexDigest uses.
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace tb::launcher
