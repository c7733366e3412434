/*
 * Checks HttpGet and Sha256Hex from the outside, mostly by fetching from a ReleaseServer that runs
 * beside the test on the loopback address. A test first registers an answer with Serve, then asks
 * for its path, then compares the result, the error text and whatever reached the body. The
 * fixture's Get covers downloads into a string; tests that write to a descriptor or need an
 * address of their own call HttpGet directly. Error texts are compared whole, so rewording one in
 * the client means changing it here too.
 */
#include "update/http_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "launcher/update/release_server.h"

namespace tb::launcher {
namespace {

using tb::test::ReleaseServer;
using tb::test::ServedAnswer;

// GoogleTest builds a new fixture for each test, so the served paths and the list of requests
// start afresh and a test may count its own requests.
class HttpGetTest : public ::testing::Test {
 protected:
  bool Get(const std::string& path, std::string* body, std::string& error, const HttpProgress& progress = {}) {
    // A descriptor of -1 means there is no file, and the answer goes into body.
    return HttpGet(server_.Url(path), "Tamberlyn Q88/0.9.7c", body, -1, progress, error);
  }
  ReleaseServer server_;
};

TEST_F(HttpGetTest, FetchesABodyWithTheUserAgentAndAcceptLine) {
  server_.Serve("/latest", {200, "{\"tag_name\":\"v1.0\"}"});
  // The text already there must survive: HttpGet appends to body, so a caller reusing a string has
  // to clear it first.
  std::string body = "kept:";
  std::string error = "old";
  // The answer is registered without the query, so this also relies on the server matching the
  // path alone.
  ASSERT_TRUE(Get("/latest?per_page=1", &body, error)) << error;
  EXPECT_EQ(body, "kept:{\"tag_name\":\"v1.0\"}");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].user_agent, "Tamberlyn Q88/0.9.7c");
  EXPECT_EQ(requests[0].accept, "application/vnd.github+json, application/octet-stream");
}

// 204 is listed because success is narrower than the 2xx range: it fails just as 500 does, with
// its number in the text.
TEST_F(HttpGetTest, StatusTexts) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {403, "GitHub is busy (too many checks), try again in an hour"},
      {429, "GitHub is busy (too many checks), try again in an hour"},
      {404, "no release was found"},
      {500, "the server answered 500"},
      {204, "the server answered 204"},
  };
  for (const Case& c : cases) {
    server_.Serve("/s", {c.status, "a body that is never read"});
    std::string body;
    std::string error;
    EXPECT_FALSE(Get("/s", &body, error)) << c.status;
    EXPECT_EQ(error, c.text);
    EXPECT_TRUE(body.empty());
  }
}

TEST_F(HttpGetTest, AnAnswerCutShortIsARedirectFailureOnlyBelow400) {
  // A 3xx whose connection drops could not be followed: a reach failure; from
  // 400 on the status itself is the answer.
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {399, "could not reach GitHub (no internet connection?)"},
      {400, "the server answered 400"},
      {404, "no release was found"},
  };
  for (const Case& c : cases) {
    ServedAnswer cut;
    cut.status = c.status;
    // With no body set, the server promises 100 bytes and sends none. 399 and 400 stand on either
    // side of the limit where the status starts to count for more than the broken transfer.
    cut.declared_length = 100;
    server_.Serve("/cut", cut);
    std::string body;
    std::string error;
    EXPECT_FALSE(Get("/cut", &body, error)) << c.status;
    EXPECT_EQ(error, c.text) << c.status;
  }
}

TEST_F(HttpGetTest, AnswerWithoutLengthSucceedsAndAShortOneIsIncomplete) {
  std::string content(100000, 'x');
  server_.Serve("/chunked", {200, content, true});
  std::string body;
  std::string error;
  ASSERT_TRUE(Get("/chunked", &body, error)) << error;
  EXPECT_EQ(body, content);

  ServedAnswer short_answer;
  // One byte short of the declared 1000 is enough to fail, even though the status was a success.
  short_answer.body = std::string(999, 'y');
  short_answer.declared_length = 1000;
  server_.Serve("/short", short_answer);
  body.clear();
  EXPECT_FALSE(Get("/short", &body, error));
  EXPECT_EQ(error, "the download was incomplete");
}

// The cap is inclusive: 8 * 1024 * 1024 = 8388608 bytes still pass, and one byte more is refused.
TEST_F(HttpGetTest, BodyIsCappedAtEightMebibytes) {
  server_.Serve("/exact", {200, std::string(8388608, 'a')});
  server_.Serve("/over", {200, std::string(8388609, 'a')});
  std::string body;
  std::string error;
  EXPECT_TRUE(Get("/exact", &body, error)) << error;
  EXPECT_EQ(body.size(), 8388608u);
  body.clear();
  EXPECT_FALSE(Get("/over", &body, error));
  EXPECT_EQ(error, "the answer was too large");
}

TEST_F(HttpGetTest, ProgressSeesEveryChunkAndCanCancel) {
  std::string content(300000, 'z');
  server_.Serve("/big", {200, content});
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  std::string body;
  std::string error;
  ASSERT_TRUE(Get("/big", &body, error, [&](uint64_t done, uint64_t total) {
    calls.emplace_back(done, total);
    return true;
  }));
  ASSERT_GE(calls.size(), 2u);
  // The first number is a running total, not the size of one chunk, so the last call must report
  // all 300000 bytes. The second is the full size from the first call on.
  EXPECT_EQ(calls.back().first, content.size());
  for (auto& call : calls) EXPECT_EQ(call.second, content.size());

  int seen = 0;
  // Without this the 300000 bytes of the first download would still be here, and the last check of
  // this test would hold even if nothing had been delivered.
  body.clear();
  // The comma counts the call and then returns false, which asks for the stop; a count of 1 shows
  // that no further chunk is reported after that.
  EXPECT_FALSE(Get("/big", &body, error, [&](uint64_t, uint64_t) { return ++seen, false; }));
  EXPECT_EQ(error, "cancelled");
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(body.empty());  // the first chunk was delivered before the cancel
}

TEST_F(HttpGetTest, WritesIntoAnOpenFileAtItsPosition) {
  std::string content(150000, 'q');
  server_.Serve("/file", {200, content});
  auto path = std::filesystem::temp_directory_path() / ("tb-http-" + std::to_string(::getpid()));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Leaves the file position at 4, so the download has to continue from there, neither rewinding
  // nor truncating the file.
  ASSERT_EQ(::write(fd, "head", 4), 4);
  std::string body;
  std::string error;
  EXPECT_TRUE(HttpGet(server_.Url("/file"), "ua", &body, fd, {}, error)) << error;
  ::close(fd);
  // When both a descriptor and a string are given, the file alone receives the content.
  EXPECT_TRUE(body.empty());
  std::ifstream in(path, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "head" + content);
  std::filesystem::remove(path);
}

// A file that takes no more stops the transfer at once, and says so.
TEST_F(HttpGetTest, AFullDiskStopsTheDownload) {
  server_.Serve("/file", {200, std::string(150000, 'q')});
  // On Linux this device opens normally and fails each write with "no space left", so the error
  // arises in the middle of a transfer and not at the start.
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "this machine has no /dev/full";
  std::string body = "kept";
  std::string error;
  int calls = 0;
  // The callback always agrees to go on, so only the failed write can end the transfer.
  EXPECT_FALSE(HttpGet(server_.Url("/file"), "ua", &body, full, [&](uint64_t, uint64_t) { return ++calls, true; },
                       error));
  ::close(full);
  EXPECT_EQ(error, "could not write the download (disk full?)");
  EXPECT_EQ(calls, 0) << "a chunk that was not written was counted";
  EXPECT_EQ(body, "kept");
}

TEST_F(HttpGetTest, RedirectsMayOnlyLeadToHttps) {
  // The loopback exception holds for the address given, never for a redirect.
  server_.Serve("/target", {200, "secret"});
  ServedAnswer redirect;
  redirect.status = 302;
  redirect.location = server_.Url("/target");
  server_.Serve("/moved", redirect);
  std::string body;
  std::string error;
  EXPECT_FALSE(Get("/moved", &body, error));
  // A redirect that is not followed is reported by its own status.
  EXPECT_EQ(error, "the server answered 302");
  EXPECT_TRUE(body.empty());
  // An empty body would not prove enough: the target must not even have been asked.
  for (const auto& request : server_.Requests()) EXPECT_NE(request.path, "/target");
}

TEST(HttpGetAddressTest, RefusesWhatItMayNotFetch) {
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"http://example.invalid/x", "only HTTPS addresses are allowed"},
      {"http://localhost:1/x", "only HTTPS addresses are allowed"},
      {"http://127.0.0.2:1/x", "only HTTPS addresses are allowed"},
      {"http://127.1:1/x", "only HTTPS addresses are allowed"},
      {"http://127.0.0.1@example.invalid/x", "only HTTPS addresses are allowed"},
      {"ftp://127.0.0.1/x", "only HTTPS addresses are allowed"},
      {"not an address", "bad address"},
      {"", "bad address"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(HttpGet(c.address, "ua", nullptr, -1, {}, error)) << c.address;
    EXPECT_EQ(error, c.text) << c.address;
  }
  // The loopback address alone, or followed by a query or a fragment, is let
  // through to the connection.
  for (const char* address : {"http://127.0.0.1", "http://127.0.0.1?q", "http://127.0.0.1#f", "HTTP://127.0.0.1"}) {
    std::string error;
    // The result is ignored because it depends on what listens on this machine's port 80; only the
    // reason for a refusal matters.
    HttpGet(address, "ua", nullptr, -1, {}, error);
    EXPECT_NE(error, "only HTTPS addresses are allowed") << address;
  }
  // The host is 308 characters long and the scheme is permitted, so only the length can be at
  // fault.
  std::string long_host = "https://" + std::string(300, 'a') + ".invalid/";
  std::string error;
  EXPECT_FALSE(HttpGet(long_host, "ua", nullptr, -1, {}, error));
  EXPECT_EQ(error, "bad address");

  // Each part on both sides of its limit: one under it gets past the address
  // check (and is then refused for its scheme), one at it is a bad address.
  auto host_of = [](size_t size) {
    // Builds a host of exactly size characters. A dot at every 50th place keeps the labels at 49,
    // below the 63 that DNS permits, and the final h keeps the host from ending in a dot.
    std::string host;
    while (host.size() + 1 < size) host += host.size() % 50 == 49 ? '.' : 'h';
    return host + "h";
  };
  // The path counts its leading slash and the query leaves out its question mark, so both pass at
  // 4095 characters and fail at 4096; the host passes at 255 and fails at 256.
  struct Limit {
    std::string address;
    const char* text;
  } limits[] = {
      {"http://" + host_of(255) + "/", "only HTTPS addresses are allowed"},
      {"http://" + host_of(256) + "/", "bad address"},
      {"http://a.invalid/" + std::string(4094, 'p'), "only HTTPS addresses are allowed"},
      {"http://a.invalid/" + std::string(4095, 'p'), "bad address"},
      {"http://a.invalid/?" + std::string(4095, 'q'), "only HTTPS addresses are allowed"},
      {"http://a.invalid/?" + std::string(4096, 'q'), "bad address"},
  };
  for (const Limit& c : limits) {
    // Keeps the text of the previous round from satisfying this one.
    error.clear();
    EXPECT_FALSE(HttpGet(c.address, "ua", nullptr, -1, {}, error)) << c.address.size();
    EXPECT_EQ(error, c.text) << c.address.size();
  }
}

TEST(HttpGetReachTest, UnreachableServerAndUntrustedCertificate) {
  int port = 0;
  {
    ReleaseServer closed;  // a port that nobody listens on once this one is gone
    // The number has to be read while the server still exists; the end of this block then frees
    // the port.
    port = closed.port();
  }
  std::string error;
  EXPECT_FALSE(HttpGet("http://127.0.0.1:" + std::to_string(port) + "/", "ua", nullptr, -1, {}, error));
  EXPECT_EQ(error, "could not reach GitHub (no internet connection?)");

  // A certificate no trusted authority signed is a certificate problem, also
  // when a redirect leads to it.
  ReleaseServer tls(true);
  tls.Serve("/latest", {200, "{}"});
  ReleaseServer plain;
  // This redirect leads to HTTPS, so unlike one to plain HTTP it is followed, and the failure
  // reported is that of the second connection, not the 302.
  plain.Serve("/moved", {302, "", false, 0, tls.Url("/latest")});
  for (const std::string& address : {tls.Url("/latest"), plain.Url("/moved")}) {
    std::string body;
    EXPECT_FALSE(HttpGet(address, "ua", &body, -1, {}, error)) << address;
    EXPECT_EQ(error,
              "the server's certificate could not be verified (is the computer's date right, or is something "
              "intercepting the connection?)")
        << address;
    EXPECT_TRUE(body.empty());
  }
}

TEST(Sha256HexTest, DigestsOfFiles) {
  auto folder = std::filesystem::temp_directory_path() / ("tb-sha-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "empty").close();
  // The temporary stream closes at the end of the statement, so the three bytes, with no newline,
  // are on file before they are hashed.
  std::ofstream(folder / "abc") << "abc";
  EXPECT_EQ(Sha256Hex(folder / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex(folder / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Failure is an empty string, which cannot be confused with an empty file: that one has a full
  // digest of 64 digits.
  EXPECT_EQ(Sha256Hex(folder / "missing"), "");
  EXPECT_EQ(Sha256Hex(folder), "");  // a folder cannot be read
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tb::launcher
