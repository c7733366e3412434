/*
 * Pins how numbers are read from and written to setting texts, including the limits of a 32-bit
 * integer, very long doubles and a locale with decimal commas. The tables pair a text with its
 * expected value, where no value means refusal. Most checks call the conversion functions
 * directly; the locale test also takes a value through a settings file and back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "rex/cvar.h"
#include "rexruntime/cvar_test_entries.h"
#include "support/scratch_folder.h"

namespace {

TEST(CvarValueText, Int32PrefixRules) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Reading starts at the first character, so a space or a plus sign refuses the text, while
  // anything after the digits is ignored. A number past either 32-bit limit is refused rather than
  // cut to the limit.
  const Case cases[] = {
      {"12abc", 12},
      {"1920x", 1920},
      {"-3", -3},
      {"007", 7},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"wide", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rex::cvar::ParseInt32Prefix(c.text), c.value) << c.text;
}

TEST(CvarValueText, DoubleFollowsStrtodAndMustUseTheWholeText) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // A leading space is accepted but a trailing one is not, as the whole text has to be used up.
  const Case cases[] = {
      {"0.25", 0.25},     {"2.5", 2.5},          {"1e3", 1000.0},     {" 2", 2.0},
      {"+1.5", 1.5},      {"0x10", 16.0},        {"-0.1", -0.1},      {"1.5x", std::nullopt},
      {"", std::nullopt}, {"1,5", std::nullopt}, {"x", std::nullopt}, {"2 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rex::cvar::ParseDoubleText(c.text), c.value) << c.text;
  // The explicit length of 3 keeps the zero byte inside the text; a reader that stopped there
  // would accept "1". The literal is in two pieces because "\05" would be a single octal escape.
  EXPECT_FALSE(
      rex::cvar::ParseDoubleText(std::string_view("1\0"
                                                  "5",
                                                  3)));
}

TEST(CvarValueText, DoubleTextHasSixDecimals) {
  EXPECT_EQ(rex::cvar::FormatDouble(0.25), "0.250000");
  EXPECT_EQ(rex::cvar::FormatDouble(1.0), "1.000000");
  EXPECT_EQ(rex::cvar::FormatDouble(-0.5), "-0.500000");
  EXPECT_EQ(rex::cvar::FormatDouble(0.12), "0.120000");
  // Large values are written out in full, without an exponent.
  EXPECT_EQ(rex::cvar::FormatDouble(1e20), "100000000000000000000.000000");
  // 63 characters fit the first buffer; 64 and more take a second one.
  EXPECT_EQ(rex::cvar::FormatDouble(std::ldexp(1.0, 183)),
            "12259964326927110866866776217202473468949912977468817408.000000");
  // 2^187 has 57 digits before the point; with the point and six decimals that makes 64
  // characters, one more than the case above.
  EXPECT_EQ(rex::cvar::FormatDouble(std::ldexp(1.0, 187)),
            "196159429230833773869868419475239575503198607639501078528.000000");
  const std::string huge = rex::cvar::FormatDouble(std::ldexp(1.0, 1000));
  // 302 digits, the point and six decimals make 309.
  EXPECT_EQ(huge.size(), 309u);
  EXPECT_TRUE(huge.starts_with("10715086071862673209")) << huge;
  EXPECT_TRUE(huge.ends_with("69376.000000")) << huge;
}

// Builds a German locale (comma decimals) in a scratch folder; none when the
// system cannot.
bool use_comma_locale(const tb::test::ScratchFolder& folder) {
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // A missing tool also ends with a non-zero status, so the caller then skips the test.
  if (std::system(command.c_str()) != 0) return false;
  // The C library has to know the folder before setlocale looks for the locale in it.
  setenv("LOCPATH", folder.path().c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(CvarValueText, CommaDecimalLocaleChangesNothing) {
  tb::test::ScratchFolder folder;
  if (!use_comma_locale(folder)) GTEST_SKIP() << "no comma-decimal locale can be built here";
  char printed[32];
  // The probe runs while the locale is in force, but its result is checked only after the locale
  // is put back.
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  const bool comma = std::string(printed) == "0,5";
  EXPECT_EQ(rex::cvar::FormatDouble(0.25), "0.250000");
  EXPECT_EQ(rex::cvar::ParseDoubleText("2.5"), 2.5);
  EXPECT_FALSE(rex::cvar::ParseDoubleText("2,5"));
  {
    double value = 1.0;
    rex::cvar::FlagRegistrar registrar(tb::test::TestDoubleEntry("t_locale", value));
    const auto file = folder.Write("tb.toml", "t_locale = 2.5\n");
    EXPECT_TRUE(rex::cvar::LoadConfig(file));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(rex::cvar::SetFlagByName("t_locale", "0.25"));
    EXPECT_TRUE(rex::cvar::SaveConfig(file));
    EXPECT_NE(tb::test::ScratchFolder::Read(file).find("t_locale = 0.250000\n"), std::string::npos);
  }
  // Locale and environment belong to the whole process, so they are put back for later tests. The
  // checks above are EXPECTs, which let a failing run still get here.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_TRUE(comma) << "the locale did not switch to comma decimals";
}

}  // namespace
