/*
 * Holds one process-wide game identity, filled from build-time macros on first use;
 * SetGameIdentity overwrites it in place, so references from Game() see the new values.
 */
#include "import/game_identity.h"

#include <cstdlib>

namespace tb::launcher {

namespace {

#ifndef TB_TITLE_ID
#define TB_TITLE_ID ""
#endif
#ifndef TB_PACKAGE_PREFIX
#define TB_PACKAGE_PREFIX ""
#endif
#ifndef TB_EXPECTED_XEX_DIGEST
#define TB_EXPECTED_XEX_DIGEST ""
#endif

GameIdentity built_in() {
  GameIdentity id;
  // Read as hexadecimal: "10" gives 16. Text without leading hex digits gives 0, which
  // configured() rejects.
  id.titleId = static_cast<uint32_t>(std::strtoul(TB_TITLE_ID, nullptr, 16));
  id.packagePrefix = TB_PACKAGE_PREFIX;
  id.expectedXexDigest = TB_EXPECTED_XEX_DIGEST;
  return id;
}

GameIdentity& identity() {
  static GameIdentity id = built_in();
  return id;
}

}  // namespace

const GameIdentity& Game() { return identity(); }

void SetGameIdentity(const GameIdentity& id) { identity() = id; }

bool MatchesExpectedDigest(const std::string& digest) {
  const std::string& expected = Game().expectedXexDigest;
  // An expected digest of another length matches nothing, even an identical string.
  return expected.size() == 64 && digest == expected;
}

}  // namespace tb::launcher
