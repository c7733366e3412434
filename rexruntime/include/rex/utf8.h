#pragma once
// UTF-8 checks for text read from files the player can edit.
#include <cstddef>
#include <string_view>

namespace rex {

// Length of the valid UTF-8 sequence at `i` (1 to 4), 0 when the bytes there
// are not one: overlong forms, surrogates and code points past U+10FFFF are
// not valid.
size_t Utf8SequenceLength(std::string_view text, size_t i);
bool IsValidUtf8(std::string_view text);

}  // namespace rex
