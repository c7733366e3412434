/*
 * Asks the release service for its latest release, picks the archive and signature out of the JSON
 * answer by names built from the version, and orders version texts. CheckForUpdate runs
 * CheckLatestRelease and then compares whatever version it left, because the release is filled
 * step by step and the version is known before the later checks can fail. Both sides of a
 * comparison go through SplitVersion, and natural_compare settles what the plain numbers leave
 * open.
 */
#include "update/release_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "update/http_client.h"
#include "update/json_reader.h"

#ifndef TB_RELEASE_HOST
#define TB_RELEASE_HOST ""
#endif
#ifndef TB_RELEASE_OWNER
#define TB_RELEASE_OWNER ""
#endif

namespace tb::launcher {
namespace {

// Ends in the v that CheckLatestRelease strips from the tag, so the tags "v1.4.0" and "1.4.0" both
// lead to an archive name ending in "-v1.4.0.zip".
constexpr std::string_view kAssetPrefix = "Tamberlyn-Q88-VADE-PC-Vuzizu-v";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The version becomes part of asset names and error texts, so "1.2/3" or "1.2+3" is refused. Empty
// text passes; the caller has to test for it first.
bool version_text_ok(std::string_view version) {
  for (char c : version) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool sha256_text_ok(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (char c : digest) {
    if (!is_digit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

// A published size is taken only when it is a whole byte count that fits;
// negative, NaN and out-of-range values are refused instead of converted.
bool size_from_number(double number, uint64_t& size) {
  // The comparisons are negated so that NaN, for which both are false, is refused. The bound is
  // 2^64, which a double holds exactly; the largest uint64_t would round up to it. 12.5 fails the
  // floor test.
  if (!(number >= 0.0) || !(number < 18446744073709551616.0) || std::floor(number) != number) return false;
  size = static_cast<uint64_t>(number);
  return true;
}

// Digit runs read as numbers (saturating), everything else by character code;
// a proper prefix is older.
int natural_compare(std::string_view a, std::string_view b) {
  // The two indexes move apart when runs differ in length: "01" and "1" count as equal and the
  // comparison goes on behind both. "rc10" is newer than "rc9" because 10 > 9.
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      uint64_t x = 0;
      uint64_t y = 0;
      // The limit leaves room for one more digit of up to 9 without overflow. A run past it sticks
      // at UINT64_MAX, so two such runs count as equal.
      for (; i < a.size() && is_digit(a[i]); ++i) x = x > (UINT64_MAX - 9) / 10 ? UINT64_MAX : x * 10 + (a[i] - '0');
      for (; j < b.size() && is_digit(b[j]); ++j) y = y > (UINT64_MAX - 9) / 10 ? UINT64_MAX : y * 10 + (b[j] - '0');
      if (x != y) return x > y ? 1 : -1;
      continue;
    }
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[j]) ? 1 : -1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

}  // namespace

std::string UpdateUserAgent(std::string_view version) { return "Tamberlyn Q88/" + std::string(version); }

std::string ReleaseAssetName(std::string_view version) {
  return std::string(kAssetPrefix) + std::string(version) + ".zip";
}

std::string ReleaseSignatureName(std::string_view version) { return ReleaseAssetName(version) + ".sig"; }

std::string ReleaseQueryAddress() {
  const char* value = std::getenv("TB_UPDATE_API");
  if (value != nullptr) {
    size_t length = std::string_view(value).size();
    if (length >= 1 && length <= 2047) return value;
  }
  return BuiltInReleaseQuery(TB_RELEASE_HOST, TB_RELEASE_OWNER);
}

std::string BuiltInReleaseQuery(std::string_view host, std::string_view owner) {
  if (host.empty() || owner.empty()) return {};
  return "https://" + std::string(host) + "/repos/" + std::string(owner) +
         "/Tamberlyn-Q88-VADE-PC-Vuzizu/releases/latest";
}

bool CheckLatestRelease(ReleaseInfo& release, const std::string& user_agent, std::string& error) {
  const std::string address = ReleaseQueryAddress();
  if (address.empty()) {
    error = "the update service is not configured";
    return false;
  }
  std::string body;
  if (!HttpGet(address, user_agent, &body, -1, {}, error)) return false;

  JsonValue root;
  const bool readable = ParseJson(body, root);
  if (!readable || root.kind != JsonValue::kObject) {
    error = "GitHub's answer could not be read";
    return false;
  }

  // Reset only once the answer is a readable object; the returns above leave the caller's contents
  // in place.
  release = ReleaseInfo{};
  release.version = root.GetString("tag_name");
  if (!release.version.empty() && (release.version[0] == 'v' || release.version[0] == 'V')) {
    release.version.erase(0, 1);
  }
  release.page_address = root.GetString("html_url");
  if (release.version.empty()) {
    error = "the latest release has no version";
    return false;
  }
  if (!version_text_ok(release.version)) {
    // Cleared so that CheckForUpdate does not compare the unusable text and reports the error
    // instead.
    release.version.clear();
    error = "the latest release's version could not be read";
    return false;
  }

  const std::string wanted = ReleaseAssetName(release.version);
  const std::string wanted_signature = ReleaseSignatureName(release.version);
  bool size_unreadable = false;
  const JsonValue* assets = root.Find("assets");
  if (assets != nullptr && assets->kind == JsonValue::kArray) {
    // The assets may come in either order, and the loop runs to the end, so a later asset of the
    // same name replaces the addresses and checksum of an earlier one.
    for (const JsonValue& asset : assets->elements) {
      if (asset.kind != JsonValue::kObject) continue;
      std::string name = asset.GetString("name");
      if (name == wanted_signature) {
        release.signature_address = asset.GetString("browser_download_url");
        continue;
      }
      if (name != wanted) continue;
      release.asset_name = name;
      release.download_address = asset.GetString("browser_download_url");
      const JsonValue* size = asset.Find("size");
      if (size != nullptr && size->kind == JsonValue::kNumber) {
        size_unreadable = !size_from_number(size->number, release.size);
        // A refused number leaves the size unwritten, so a value from an earlier asset of the same
        // name has to be cleared here.
        if (size_unreadable) release.size = 0;
      }
      std::string digest = lowered(asset.GetString("digest"));
      release.sha256.clear();
      // The prefix has seven characters, hence more than 6. Lowering comes first because
      // sha256_text_ok takes lower case only. A digest without this prefix leaves the checksum
      // empty, which is refused below.
      if (digest.size() > 6 && digest.compare(0, 7, "sha256:") == 0) release.sha256 = digest.substr(7);
    }
  }

  const std::string tag = "release v" + release.version;
  if (release.download_address.empty()) {
    error = tag + " has no Linux download (" + wanted + ")";
    return false;
  }
  if (!sha256_text_ok(release.sha256)) {
    error = tag + " has no checksum, so its download could not be checked";
    return false;
  }
  // Only a number that cannot be a byte count fails here; a size that is missing or not a number
  // is accepted and stays 0.
  if (size_unreadable) {
    error = tag + " names a download size that could not be read";
    return false;
  }
  if (release.signature_address.empty()) {
    error = tag + " has no signature, so its download could not be checked";
    return false;
  }
  return true;
}

int CheckForUpdate(ReleaseInfo& release, const std::string& user_agent, const std::string& current,
                   std::string& error) {
  bool ok = CheckLatestRelease(release, user_agent, error);
  // Compared even after a failed check: a release 1.2.0 without a signature still gives 0 to a
  // 1.2.0 copy, with `error` set. A failed request keeps the version passed in, so pass an empty
  // ReleaseInfo to get -1 for it.
  if (!release.version.empty() && CompareVersions(release.version, current) <= 0) return 0;
  return ok ? 1 : -1;
}

// "v1.10.2b-RC1" gives the components 1, 10, 2, the rest "b" and the prerelease "RC1", whose case
// is kept until CompareVersions lowers it. The dash is cut first, so the rest never holds one.
VersionParts SplitVersion(std::string_view text) {
  VersionParts parts;
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    parts.prerelease = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  size_t i = 0;
  while (i < text.size()) {
    if (is_digit(text[i])) {
      int64_t value = 0;
      for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;  // saturate: a huge run stays the largest
      }
      parts.components.push_back(static_cast<int32_t>(value));
    } else if (text[i] == '.') {
      ++i;
    } else {
      parts.rest = lowered(text.substr(i));
      break;
    }
  }
  return parts;
}

int CompareVersions(std::string_view a, std::string_view b) {
  VersionParts x = SplitVersion(a);
  VersionParts y = SplitVersion(b);
  size_t count = std::max(x.components.size(), y.components.size());
  for (size_t i = 0; i < count; ++i) {
    // Missing components count as 0, so "1.2" equals "1.2.0".
    int32_t p = i < x.components.size() ? x.components[i] : 0;
    int32_t q = i < y.components.size() ? y.components[i] : 0;
    if (p != q) return p > q ? 1 : -1;
  }
  // Text straight after the numbers makes a version newer, while a prerelease makes it older:
  // 1.2-rc1 < 1.2 < 1.2b.
  if (x.rest.empty() && !y.rest.empty()) return -1;
  if (!x.rest.empty() || !y.rest.empty()) {
    int order = natural_compare(x.rest, y.rest);
    if (order != 0) return order;
  }
  if (x.prerelease.empty() && y.prerelease.empty()) return 0;
  if (x.prerelease.empty()) return 1;
  if (y.prerelease.empty()) return -1;
  return natural_compare(lowered(x.prerelease), lowered(y.prerelease));
}

}  // namespace tb::launcher
