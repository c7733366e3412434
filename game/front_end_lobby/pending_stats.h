#pragma once
#include "tb_pch.h"

// (status record, entry index, out buffer): the found match's display
// string, 8-bit, into the buffer.
TB_DECLARE_GUEST(StatusEntryDrawValue, 0)
