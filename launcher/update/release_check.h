// Asking the release service for the latest release, and comparing versions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::launcher {

struct ReleaseInfo {
  std::string version;           // tag without one leading v/V
  std::string page_address;      // the release's web page
  std::string asset_name;        // the archive chosen among the assets
  std::string download_address;  // where the archive is fetched
  std::string sha256;            // 64 lower-case hex characters
  uint64_t size = 0;             // the archive's size as published, else 0
  std::string signature_address;  // detached Ed25519 signature of the archive
};

// "Tamberlyn Q88/" + version: the user agent of every request to the service.
std::string UpdateUserAgent(std::string_view version);

// The project's release archive and its detached signature beside it.
std::string ReleaseAssetName(std::string_view version);
std::string ReleaseSignatureName(std::string_view version);

// The release query: TB_UPDATE_API when it holds 1 to 2,047 characters, else
// the address built into this copy; empty when the copy was built without a
// release service (no host or no owner) and the variable does not name one.
std::string ReleaseQueryAddress();
// The built-in query for a release service's host and repository owner;
// empty when either is missing.
std::string BuiltInReleaseQuery(std::string_view host, std::string_view owner);

// False with a lower-case error phrase when the answer cannot be used. A
// failed request leaves `release` untouched; later failures leave it reset
// and partly filled (the version in particular).
bool CheckLatestRelease(ReleaseInfo& release, const std::string& user_agent, std::string& error);

// 1 when the latest release is newer than `current` (release filled), 0 when
// it is not (whatever else was wrong with it), -1 with an error otherwise.
int CheckForUpdate(ReleaseInfo& release, const std::string& user_agent, const std::string& current,
                   std::string& error);

struct VersionParts {
  std::vector<int32_t> components;
  std::string rest;         // lower-cased text after the numbers
  std::string prerelease;   // text after the first "-"
};
VersionParts SplitVersion(std::string_view text);

// 1 when a is newer than b, -1 when older, 0 when equal.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace tb::launcher
