// Text forms of numbers that do not follow the user's locale: a settings file
// written under a comma-decimal locale must read back the same anywhere.
#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "rex/cvar.h"

namespace rex::cvar {
namespace {

locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::optional<int32_t> ParseInt32Prefix(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const size_t first_digit = i;
  int64_t value = 0;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > limit) return std::nullopt;
    ++i;
  }
  if (i == first_digit) return std::nullopt;
  return static_cast<int32_t>(negative ? -value : value);
}

std::optional<double> ParseDoubleText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = strtod_l(copy.c_str(), &end, c_locale());
  // A NUL inside the text ends the conversion early and so counts as left over.
  if (end == copy.c_str() || static_cast<size_t>(end - copy.c_str()) != copy.size())
    return std::nullopt;
  return value;
}

std::string FormatDouble(double value) {
  const locale_t previous = uselocale(c_locale());
  char small[64];
  int size = std::snprintf(small, sizeof small, "%f", value);
  std::string result;
  if (size >= 0 && static_cast<size_t>(size) < sizeof small) {
    result.assign(small, static_cast<size_t>(size));
  } else if (size > 0) {
    result.resize(static_cast<size_t>(size) + 1);
    std::snprintf(result.data(), result.size(), "%f", value);
    result.resize(static_cast<size_t>(size));
  }
  uselocale(previous);
  return result;
}

}  // namespace rex::cvar
