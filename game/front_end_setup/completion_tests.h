#pragma once
// Tests over the local users' stage completions that the start-up sequence
// and the character presentation ask.
#include "tb_pch.h"

// () -> 1 when some user 0..3 has a player slot that passes the completion test.
TB_DECLARE_GUEST(AnyLocalUserPassesCompletionTest, 0)
// () -> true when some local user's slot passes the first / second progress test.
TB_DECLARE_GUEST(AnyLocalUserProgressTestA, 0)
TB_DECLARE_GUEST(AnyLocalUserProgressTestB, 0)
