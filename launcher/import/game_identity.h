// Constants of the game that this build was made for: they come from the
// player's own package and are set when the launcher is configured
// (TB_TITLE_ID, TB_PACKAGE_PREFIX, TB_EXPECTED_XEX_DIGEST).
#pragma once

#include <cstdint>
#include <string>

namespace tb::launcher {

struct GameIdentity {
  uint32_t titleId = 0;
  std::string packagePrefix;      // first eight characters of the package's file name
  std::string expectedXexDigest;  // SHA-256 of default.xex, 64 upper-case hex digits
  bool configured() const { return titleId != 0 && expectedXexDigest.size() == 64; }
};

// The build's identity unless replaced (tests build with their fixture's).
const GameIdentity& Game();
void SetGameIdentity(const GameIdentity& identity);

// What the player reads from a launcher built without the identity.
inline constexpr const char* kNoIdentityText =
    "This launcher was built without the game's identity, so it cannot check your package. Nothing was changed. "
    "Build it with the identity of your game: scripts/run.sh takes the environment variables TB_TITLE_ID, "
    "TB_PACKAGE_PREFIX and TB_EXPECTED_XEX_DIGEST, cmake the options -DTB_TITLE_ID, -DTB_PACKAGE_PREFIX and "
    "-DTB_EXPECTED_XEX_DIGEST (the README's \"Importing your game\").";

// Exactly the 64 characters of the expected digest, letter case counts.
bool MatchesExpectedDigest(const std::string& digest);

}  // namespace tb::launcher
