/*
 * Tests the release query from the HTTP answer to the update decision, and the version comparison
 * behind it. The fixture runs a local server and points TB_UPDATE_API at it, so CheckLatestRelease
 * and CheckForUpdate read answers that the helpers Asset, Answer and GoodAssets put together as
 * JSON text. The last two tests need no server: one covers the choice of query address, the other
 * how versions are split and ordered.
 */
#include "update/release_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "launcher/update/release_server.h"

namespace tb::launcher {
namespace {

using tb::test::ReleaseServer;

// Sixty-four lower-case hex digits, the length of a SHA-256 digest, in the form the release record
// is expected to hold.
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The extra text goes in verbatim before the closing brace, so it must start with its own comma.
// Names are not escaped and must not contain quotes or backslashes.
std::string Asset(const std::string& name, const std::string& extra = "") {
  return R"({"name":")" + name + R"(","browser_download_url":"https://example.invalid/)" + name + "\"" + extra + "}";
}

std::string Answer(const std::string& tag, const std::string& assets) {
  return R"({"tag_name":")" + tag + R"(","html_url":"https://example.invalid/page","assets":[)" + assets + "]}";
}

// Gives the pair a usable release needs: the archive with size and digest, and its signature under
// the same name plus .sig. The version is passed without the v, which the file name adds; the
// digest carries its algorithm prefix.
std::string GoodAssets(const std::string& version, const std::string& digest = std::string("sha256:") + kDigest) {
  std::string zip = "Tamberlyn-Q88-VADE-PC-Vuzizu-v" + version + ".zip";
  return Asset(zip, R"(,"size":1234,"digest":")" + digest + "\"") + "," + Asset(zip + ".sig");
}

class ReleaseCheckTest : public ::testing::Test {
 protected:
  // The server is a member, so it exists before its address is asked for. The variable belongs to
  // the whole process and has to be removed afterwards, or later tests would query a server that
  // is gone.
  void SetUp() override { ::setenv("TB_UPDATE_API", server_.Url("/latest").c_str(), 1); }
  void TearDown() override { ::unsetenv("TB_UPDATE_API"); }
  bool Check(const std::string& body, ReleaseInfo& release, std::string& error) {
    server_.Serve("/latest", {200, body});
    return CheckLatestRelease(release, "Tamberlyn Q88/0.9.7c", error);
  }
  ReleaseServer server_;
};

TEST_F(ReleaseCheckTest, FillsTheReleaseFromTheMatchingAsset) {
  // The first asset differs from the wanted name only in .ZIP and has no digest, so picking it
  // would fail the check. The bare string among the assets must be skipped, and the upper-case
  // digest must come out in lower case to equal kDigest.
  std::string assets = Asset("Tamberlyn-Q88-VADE-PC-Vuzizu-v1.2.3.ZIP") + ",\"not an object\"," +
                       GoodAssets("1.2.3", "SHA256:0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
  ReleaseInfo release;
  std::string error;
  // White space after the answer is allowed, unlike the trailing x in ErrorTexts.
  ASSERT_TRUE(Check(Answer("v1.2.3", assets) + "\r\n", release, error)) << error;
  EXPECT_EQ(release.version, "1.2.3");
  EXPECT_EQ(release.page_address, "https://example.invalid/page");
  EXPECT_EQ(release.asset_name, "Tamberlyn-Q88-VADE-PC-Vuzizu-v1.2.3.zip");
  EXPECT_EQ(release.download_address, "https://example.invalid/Tamberlyn-Q88-VADE-PC-Vuzizu-v1.2.3.zip");
  EXPECT_EQ(release.sha256, kDigest);
  EXPECT_EQ(release.size, 1234u);
  EXPECT_EQ(release.signature_address, "https://example.invalid/Tamberlyn-Q88-VADE-PC-Vuzizu-v1.2.3.zip.sig");
}

TEST_F(ReleaseCheckTest, ErrorTexts) {
  // The cases follow the order of the checks: readable JSON object, version, archive, checksum,
  // signature. The version is stored once it has been read, so later failures still report 2.0,
  // while an unreadable answer stores nothing, even with a valid tag in front of the bad number. A
  // digest counts only with the sha256 prefix and full length; 63 digits are one short.
  struct Case {
    std::string body;
    std::string error;
    std::string version;  // what the record keeps
  } cases[] = {
      {Answer("v1.0", GoodAssets("1.0")) + "x", "GitHub's answer could not be read", ""},
      {"[1]", "GitHub's answer could not be read", ""},
      {"", "GitHub's answer could not be read", ""},
      {R"({"tag_name":"v2.0","size":---})", "GitHub's answer could not be read", ""},
      {Answer("V", GoodAssets("")), "the latest release has no version", ""},
      {R"({"assets":[]})", "the latest release has no version", ""},
      {Answer("v1.0 beta", ""), "the latest release's version could not be read", ""},
      {Answer("v1.0+1", ""), "the latest release's version could not be read", ""},
      {Answer("v2.0", GoodAssets("1.0")),
       "release v2.0 has no Linux download (Tamberlyn-Q88-VADE-PC-Vuzizu-v2.0.zip)", "2.0"},
      {Answer("v2.0", GoodAssets("2.0", "md5:0123")), "release v2.0 has no checksum, so its download could not be checked",
       "2.0"},
      {Answer("v2.0", GoodAssets("2.0", std::string("sha256:") + std::string(63, 'a'))),
       "release v2.0 has no checksum, so its download could not be checked", "2.0"},
      {Answer("v2.0", Asset("Tamberlyn-Q88-VADE-PC-Vuzizu-v2.0.zip", std::string(R"(,"digest":"sha256:)") + kDigest + "\"")),
       "release v2.0 has no signature, so its download could not be checked", "2.0"},
  };
  for (const Case& c : cases) {
    ReleaseInfo release;
    std::string error;
    EXPECT_FALSE(Check(c.body, release, error)) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
    EXPECT_EQ(release.version, c.version) << c.body;
  }
}

TEST_F(ReleaseCheckTest, VersionsTakeLettersDigitsDotsDashesAndUnderscoresOnly) {
  // Each end of each range, and the character just past it.
  for (const char* version : {"2.0-AZaz09_", "2.0-@", "2.0-[", "2.0-`", "2.0-{", "2.0-/", "2.0-:"}) {
    ReleaseInfo release;
    std::string error;
    EXPECT_FALSE(Check(Answer(std::string("v") + version, GoodAssets("1.0")), release, error));
    // The check fails for the readable version too, because the assets are those of 1.0. What
    // tells the cases apart is therefore the error text and whether the version was stored.
    const bool readable = std::string(version) == "2.0-AZaz09_";
    EXPECT_EQ(error == "the latest release's version could not be read", !readable) << version;
    EXPECT_EQ(release.version, readable ? version : "") << version;
  }
}

TEST_F(ReleaseCheckTest, ImpossibleSizesAreRefusedNotConverted) {
  // These are valid JSON numbers, so the parse succeeds and the size check has to refuse them: one
  // is negative, one is far beyond 64 bits and one has a fraction. Digest and signature are in
  // order, which leaves the size as the sole reason to fail.
  for (const char* size : {"-1", "1e30", "12.5"}) {
    std::string zip = "Tamberlyn-Q88-VADE-PC-Vuzizu-v2.0.zip";
    std::string assets = Asset(zip, std::string(R"(,"size":)") + size + R"(,"digest":"sha256:)" + kDigest + "\"") +
                         "," + Asset(zip + ".sig");
    ReleaseInfo release;
    std::string error;
    bool ok = Check(Answer("v2.0", assets), release, error);
    EXPECT_FALSE(ok) << size;
    EXPECT_EQ(error, "release v2.0 names a download size that could not be read") << size;
    EXPECT_EQ(release.size, 0u);
  }
}

TEST_F(ReleaseCheckTest, AFailedRequestLeavesTheRecordAlone) {
  server_.Serve("/latest", {404, ""});
  ReleaseInfo release;
  // A value set beforehand shows that a failed request does not even clear the record.
  release.version = "kept";
  std::string error;
  EXPECT_FALSE(CheckLatestRelease(release, "ua", error));
  EXPECT_EQ(error, "no release was found");
  EXPECT_EQ(release.version, "kept");
}

// CheckForUpdate answers 1 for a newer release, 0 for none and -1 for a failure with its text in
// error. A missing checksum matters only once the release is newer: 0.9.7c against itself gives 0,
// while v1.0 with the same gap gives -1.
TEST_F(ReleaseCheckTest, UpdateDecision) {
  ReleaseInfo release;
  std::string error;
  server_.Serve("/latest", {200, Answer("v0.9.8", GoodAssets("0.9.8"))});
  EXPECT_EQ(CheckForUpdate(release, "ua", "0.9.7c", error), 1);
  // Not newer: no update, even though the archive has no checksum.
  server_.Serve("/latest", {200, Answer("v0.9.7c", Asset("Tamberlyn-Q88-VADE-PC-Vuzizu-v0.9.7c.zip"))});
  error.clear();
  EXPECT_EQ(CheckForUpdate(release, "ua", "0.9.7c", error), 0);
  server_.Serve("/latest", {200, Answer("v1.0", Asset("Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip"))});
  EXPECT_EQ(CheckForUpdate(release, "ua", "0.9.7c", error), -1);
  EXPECT_EQ(error, "release v1.0 has no checksum, so its download could not be checked");
  server_.Serve("/latest", {500, ""});
  EXPECT_EQ(CheckForUpdate(release, "ua", "0.9.7c", error), -1);
  EXPECT_EQ(error, "the server answered 500");
}

TEST(ReleaseQueryAddressTest, EnvironmentValueIsUsedOnlyWhenItFits) {
  EXPECT_EQ(BuiltInReleaseQuery("api.example", "owner"),
            "https://api.example/repos/owner/Tamberlyn-Q88-VADE-PC-Vuzizu/releases/latest");
  EXPECT_EQ(BuiltInReleaseQuery("", "owner"), "");
  EXPECT_EQ(BuiltInReleaseQuery("api.example", ""), "");
  ::unsetenv("TB_UPDATE_API");
  // With the variable unset this is the address fixed at build time, which may be empty. The
  // comparisons below use it as the fallback, so they hold for both kinds of build.
  std::string built_in = ReleaseQueryAddress();
  if (built_in.empty()) {
    // Built without a release service: nothing is asked.
    ReleaseInfo release;
    release.version = "kept";
    std::string error;
    EXPECT_FALSE(CheckLatestRelease(release, "ua", error));
    EXPECT_EQ(error, "the update service is not configured");
    EXPECT_EQ(release.version, "kept");
  } else {
    EXPECT_NE(built_in.find("/Tamberlyn-Q88-VADE-PC-Vuzizu/releases/latest"), std::string::npos);
  }
  ::setenv("TB_UPDATE_API", "", 1);
  // An empty variable counts as unset. The longest value accepted is 2047 characters; one of 2048
  // is passed over in favour of the built-in address, not cut short.
  EXPECT_EQ(ReleaseQueryAddress(), built_in);
  ::setenv("TB_UPDATE_API", std::string(2048, 'a').c_str(), 1);
  EXPECT_EQ(ReleaseQueryAddress(), built_in);
  ::setenv("TB_UPDATE_API", std::string(2047, 'a').c_str(), 1);
  EXPECT_EQ(ReleaseQueryAddress(), std::string(2047, 'a'));
  ::unsetenv("TB_UPDATE_API");
}

TEST(CompareVersionsTest, OrdersVersions) {
  // A letter suffix makes a version later (0.9.7c is after 0.9.7), a dash suffix makes it earlier
  // (1.0.0-beta is before 1.0.0). Digit runs compare as numbers, so rc.2 comes before rc.10.
  // Missing components count as zero and empty ones are dropped, which makes 1..2 equal to 1.2. In
  // the last rows 18446744073709551619 is past the 64-bit maximum ending in 615, so it ranks above
  // the one ending in 609 but equals the run of nines.
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"0.9.8", "0.9.7c", 1},         {"0.9.7c", "0.9.7", 1},           {"0.9.7d", "0.9.7c", 1},
      {"1.2", "1.2.0", 0},            {"v1.0", "1.0", 0},               {"1.0.0-beta", "1.0.0", -1},
      {"1.0.0-rc.2", "1.0.0-rc.10", -1}, {"1.0.0-RC.1", "1.0.0-rc.1", 0}, {"1.0rc2", "1.0rc10", -1},
      {"0.9.7", "0.9.7c", -1},        {"2", "10", -1},                  {"1..2", "1.2", 0},
      {"99999999999999.0", "1.0", 1},  {"2147483646", "2147483647", -1},
      // Letters compare without case, and only letters: the neighbours of A and Z stay apart.
      {"1.0A", "1.0a", 0},            {"1.0Z", "1.0z", 0},              {"1.0@", "1.0`", -1},
      {"1.0[", "1.0{", -1},
      // A digit run reads exactly up to the last ten's step below the most a
      // word holds, and saturates past it.
      {"1.0-rc.18446744073709551600", "1.0-rc.18446744073709551609", -1},
      {"1.0-rc.18446744073709551619", "1.0-rc.18446744073709551609", 1},
      {"1.0-rc.18446744073709551619", "1.0-rc.99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // Swapping the two sides must negate the result, so each row tests both directions.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
  }
  // The leading V is dropped and the dash ends the rest. The rest is put into lower case here, but
  // the prerelease keeps its own, so the comparison itself must ignore case there for RC.1 to
  // equal rc.1.
  VersionParts parts = SplitVersion("V1.2.3RC-Beta.1");
  EXPECT_EQ(parts.components, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(parts.rest, "rc");
  EXPECT_EQ(parts.prerelease, "Beta.1");
}

}  // namespace
}  // namespace tb::launcher
