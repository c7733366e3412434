# The synthetic game's identity, as a player's build is configured with the
# real game's: its title ID (from its console package's header, also the
# package-name prefix) and the SHA-256 of its default.xex. The tool writes the
# same game on every run, so the launcher built with this header imports the
# package any later run writes. Rewrites OUT only when the identity changed.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${SYNTH} ${WORK}/game --package ${WORK}/package RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the synthetic game was not written: ${made_err}")
endif()
file(READ ${WORK}/package title_id OFFSET 864 LIMIT 4 HEX)
string(TOUPPER ${title_id} title_id)
file(SHA256 ${WORK}/game/default.xex digest)
string(TOUPPER ${digest} digest)
file(REMOVE_RECURSE ${WORK})
set(text "// The synthetic game's identity, written by synthetic_identity.cmake.
#pragma once
#include <cstdint>
inline constexpr uint32_t kSyntheticTitleId = 0x${title_id};
inline constexpr const char* kSyntheticPackagePrefix = \"${title_id}\";
inline constexpr const char* kSyntheticXexDigest = \"${digest}\";
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
