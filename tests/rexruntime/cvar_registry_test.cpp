/*
 * Drives the setting registry through its calls by name and checks what lands in the variables
 * behind the settings. Each test declares its variable first and the registrar after it: the
 * registrar then ends first and takes the setting out while the storage that parse and format
 * refer to still exists. The registry is shared by the whole process, so a setting left behind
 * would clash with a later test using the same name. Values reach a setting from a direct set, the
 * command line or the environment, and listeners hear of the changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rexruntime/cvar_test_entries.h"

namespace {

using namespace tb::test;
using rex::cvar::FlagRegistrar;

// Given values are held in process-wide state that outlives a test's registrars, so the fixture
// clears it on both sides of each test.
class CvarRegistryTest : public ::testing::Test {
 protected:
  // A value left waiting by an earlier test would otherwise be applied as soon as a setting of the
  // same name registers here.
  void SetUp() override { rex::cvar::testing::ClearPendingValues(); }
  // Tests without this fixture register settings too, so nothing given here may stay behind for
  // them.
  void TearDown() override { rex::cvar::testing::ClearPendingValues(); }
};

// An empty name marks a registrar that owns nothing. The final lookup gives "1", the text of
// `first`, so neither the refusal of the duplicate nor the end of its registrar touched the
// setting already there.
TEST_F(CvarRegistryTest, RefusesDuplicateAndIncompleteSettings) {
  int32_t first = 1, second = 2;
  FlagRegistrar a(TestIntEntry("t_dup", first));
  EXPECT_EQ(a.name(), "t_dup");
  {
    FlagRegistrar b(TestIntEntry("t_dup", second));
    EXPECT_TRUE(b.name().empty());
  }  // the refused registrar unregisters nothing
  EXPECT_EQ(rex::cvar::GetFlagByName("t_dup"), "1");

  auto incomplete = TestIntEntry("t_incomplete", first);
  // An entry without a parse function cannot take a value, so registration gives no result and the
  // name stays unknown.
  incomplete.parse = nullptr;
  EXPECT_FALSE(rex::cvar::RegisterFlag(std::move(incomplete)).has_value());
  EXPECT_FALSE(rex::cvar::GetFlagByName("t_incomplete").has_value());
}

TEST_F(CvarRegistryTest, RegistrarUnregistersAndUnknownNamesAreHarmless) {
  int32_t value = 0;
  {
    FlagRegistrar r(TestIntEntry("t_scoped", value));
    EXPECT_TRUE(rex::cvar::GetFlagByName("t_scoped").has_value());
  }
  EXPECT_FALSE(rex::cvar::GetFlagByName("t_scoped").has_value());
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_scoped", "3"));
  // There is no result to check here; the call only has to return normally for a name the registry
  // does not know.
  rex::cvar::UnregisterFlag("t_never_registered");
}

// A registrar moved onto another gives up the other's setting and takes the
// moved one's, which lives until the registrar it moved to ends; a
// lifecycle set through the registrar reaches the setting.
TEST_F(CvarRegistryTest, AMovedRegistrarOwnsOneSettingAndItsLifecycle) {
  int32_t first = 1, second = 2;
  {
    FlagRegistrar a(TestIntEntry("t_move_first", first));
    // The temporary registrar ends with this statement, so the move has to leave it owning
    // nothing; otherwise its end would unregister the setting, and the assertion below would fail.
    FlagRegistrar b = std::move(FlagRegistrar(TestIntEntry("t_move_second", second))
                                    .lifecycle(rex::cvar::Lifecycle::kRequiresRestart));
    ASSERT_TRUE(rex::cvar::GetFlagInfo("t_move_second"));
    EXPECT_EQ(rex::cvar::GetFlagInfo("t_move_second")->lifecycle, rex::cvar::Lifecycle::kRequiresRestart);
    // From here `b` owns nothing, and the end of the block must remove the second setting through
    // `a` alone.
    a = std::move(b);
    EXPECT_FALSE(rex::cvar::GetFlagByName("t_move_first")) << "the setting it held goes";
    EXPECT_EQ(rex::cvar::GetFlagByName("t_move_second"), "2");
    EXPECT_EQ(a.name(), "t_move_second");
  }
  EXPECT_FALSE(rex::cvar::GetFlagByName("t_move_second"));
}

TEST_F(CvarRegistryTest, ListsSettingsInRegistrationOrder) {
  int32_t a = 0, b = 0, c = 0;
  // The order c, a, b matches neither the sorted nor the reversed order of the names, so a list
  // sorted by name could not pass.
  FlagRegistrar ra(TestIntEntry("t_order_c", c));
  FlagRegistrar rb(TestIntEntry("t_order_a", a));
  FlagRegistrar rc(TestIntEntry("t_order_b", b));
  std::vector<std::string> names;
  // The list covers the whole registry, so the prefix keeps settings registered elsewhere out of
  // the comparison.
  for (auto& info : rex::cvar::ListFlags())
    if (info.name.rfind("t_order_", 0) == 0) names.push_back(info.name);
  EXPECT_EQ(names, (std::vector<std::string>{"t_order_c", "t_order_a", "t_order_b"}));
}

TEST_F(CvarRegistryTest, SetByNameGoesThroughParseAndTellsListenersOfChanges) {
  int32_t value = 5;
  FlagRegistrar r(TestIntEntry("t_listen", value));
  std::vector<std::string> seen;
  // The callback holds a reference to `seen`, so it is unregistered before `seen` ends.
  const uint64_t id = rex::cvar::RegisterChangeCallback(
      "t_listen", [&](std::string_view t) { seen.emplace_back(t); });
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_listen", "7"));
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_listen", "7"));  // unchanged: no call
  // A refused text leaves the value at 7 and calls no listener.
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_listen", "seven"));
  EXPECT_EQ(value, 7);
  rex::cvar::UnregisterChangeCallback(id);
  // This is a real change, from 7 to 8, but it comes after the callback is gone, so `seen` still
  // holds the single "7".
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_listen", "8"));
  EXPECT_EQ(seen, std::vector<std::string>{"7"});

  // The entry's own notify is told the same way.
  int32_t other = 5;
  std::vector<std::string> told;
  auto entry = TestIntEntry("t_notify", other);
  // The notify function has to be in place before the entry is moved into the registrar.
  entry.notify = [&](std::string_view t) { told.emplace_back(t); };
  FlagRegistrar n(std::move(entry));
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_notify", "7"));
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_notify", "7"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_notify", "seven"));
  EXPECT_EQ(told, std::vector<std::string>{"7"});
}

TEST_F(CvarRegistryTest, BoundsAndAllowedTextsAreAppliedByTheRegistry) {
  int32_t pads = 1;
  double sens = 1.0;
  std::string mode = "auto";
  FlagRegistrar rp = std::move(FlagRegistrar(TestIntEntry("t_pads", pads)).range(1, 4));
  FlagRegistrar rs = std::move(FlagRegistrar(TestDoubleEntry("t_sens", sens)).range(0.05, 20));
  FlagRegistrar rm =
      std::move(FlagRegistrar(TestStringEntry("t_mode", mode)).allowed({"auto", "vulkan"}));

  // A number outside the bounds is not refused: 9 is brought down to 4 and the set succeeds.
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_pads", "9"));
  EXPECT_EQ(pads, 4);
  // Reading and bounding work together: the leading part of "-3x" gives -3, which is then raised
  // to 1.
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_pads", "-3x"));
  EXPECT_EQ(pads, 1);
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_sens", "100"));
  EXPECT_EQ(rex::cvar::GetFlagByName("t_sens"), "20.000000");
  // Text that is no number has no nearest bound, so it is refused, as is a text outside the
  // allowed list; the earlier value stays.
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_sens", "fast"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_mode", "d3d"));
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_mode", "vulkan"));
  EXPECT_EQ(mode, "vulkan");

  auto info = rex::cvar::GetFlagInfo("t_sens");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->min, 0.05);
  EXPECT_EQ(info->max, 20.0);
  EXPECT_EQ(info->default_value, "1.000000");
  // The bounds are told in short form, unlike the six decimals of the value and the default.
  EXPECT_EQ(rex::cvar::AllowedText(*info), "a number from 0.05 to 20");
  // One bound alone, either one, is told as the only one.
  rex::cvar::FlagInfo one;
  one.type = rex::cvar::FlagType::Int32;
  // Only `max` is set here, which gives "at most"; below it is reset and `min` set, which gives
  // "at least".
  one.max = 5;
  EXPECT_EQ(rex::cvar::AllowedText(one), "a whole number of at most 5");
  one.max.reset();
  one.min = 1;
  EXPECT_EQ(rex::cvar::AllowedText(one), "a whole number of at least 1");
}

// The program's own settings come from these builders: each registers its
// type and its starting value as the default, and nothing for `takes`, so the
// usage text says what its type takes.
TEST_F(CvarRegistryTest, TheBuildersGiveTheTypeAndTheStartingValueAsTheDefault) {
  std::string text = "abc";
  int32_t number = 36000;
  bool on = true;
  FlagRegistrar rs(rex::cvar::StringFlag("t_built_text", "Cat", "a text", text));
  FlagRegistrar ri(rex::cvar::Int32Flag("t_built_number", "Cat", "a number", number));
  FlagRegistrar rb(rex::cvar::BoolFlag("t_built_switch", "Cat", "a switch", on));
  struct Row {
    const char* name;
    rex::cvar::FlagType type;
    const char* description;
    const char* default_value;
    const char* allowed;
  };
  const Row rows[] = {
      {"t_built_text", rex::cvar::FlagType::String, "a text", "abc", "any text"},
      {"t_built_number", rex::cvar::FlagType::Int32, "a number", "36000", "a whole number"},
      {"t_built_switch", rex::cvar::FlagType::Bool, "a switch", "true", "true or false"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto info = rex::cvar::GetFlagInfo(row.name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, row.type);
    EXPECT_EQ(info->category, "Cat");
    EXPECT_EQ(info->description, row.description);
    EXPECT_EQ(info->default_value, row.default_value);
    // Nothing has set the settings yet, so the current value and the default are the same text.
    EXPECT_EQ(info->value, row.default_value);
    EXPECT_EQ(info->takes, "");
    EXPECT_EQ(rex::cvar::AllowedText(*info), row.allowed);
  }
  // The digits before the "x" are enough, giving 12; the next text has no leading digits, so it is
  // refused and 12 stays.
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_built_number", "12x"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_built_number", "x"));
  EXPECT_EQ(number, 12);
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_built_switch", "OFF"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("t_built_switch", "maybe"));
  EXPECT_FALSE(on);
  // An empty text is a value like others for a text setting, not a refusal.
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_built_text", ""));
  EXPECT_EQ(text, "");
  EXPECT_EQ(rex::cvar::GetFlagInfo("t_built_number")->default_value, "36000")
      << "the default stays the starting value";
}

TEST_F(CvarRegistryTest, CommandLineGivesOptionsAndPositionalArguments) {
  int32_t width = 0;
  bool full = false;
  std::string name = "x";
  FlagRegistrar rw(TestIntEntry("t_width", width));
  FlagRegistrar rf(TestBoolEntry("t_full", full));
  FlagRegistrar rn(TestStringEntry("t_name", name));
  // "--t_width" takes the next argument, 1920, but the switch "--t_full" does not take "first",
  // which stays positional. The later 1280 replaces 1920, and everything after the bare "--" is
  // positional even when it looks like an option.
  const char* argv[] = {"prog",     "--t_width",      "1920", "--t_full",    "first", "",
                        "--t_name", "--t_width=1280", "--",   "--t_width=5", nullptr};
  // The count of 10 leaves out the closing null pointer.
  auto positional = rex::cvar::Init(10, argv);
  EXPECT_EQ(positional, (std::vector<std::string>{"first", "", "--t_width=5"}));
  EXPECT_EQ(width, 1280);
  EXPECT_TRUE(full);
  EXPECT_EQ(name, "true") << "a bare option followed by another option sets true";
  // Only the first "=" separates name and value; the second belongs to the value.
  const char* again[] = {"prog", "--t_name=a=b"};
  rex::cvar::Init(2, again);
  EXPECT_EQ(name, "a=b");
  // The shortest option is "--" and one letter; "--=..." names nothing; an
  // option that takes a value but ends the line is set true.
  bool q = false;
  FlagRegistrar rq(TestBoolEntry("q", q));
  // With a count of 5, "--t_name" is the last argument. The setting held "a=b" until now, so
  // reading "true" afterwards shows that this line set it.
  const char* last[] = {"prog", "--=5", "-q", "--q", "--t_name", nullptr};
  EXPECT_EQ(rex::cvar::Init(5, last), (std::vector<std::string>{"--=5", "-q"}));
  EXPECT_TRUE(q);
  EXPECT_EQ(name, "true");
}

TEST_F(CvarRegistryTest, ValuesForLaterSettingsWaitForTheirRegistration) {
  const char* argv[] = {"prog", "--t_later=7", "--t_later_sens=100"};
  // Neither name is registered yet, so both values are held.
  rex::cvar::Init(3, argv);
  int32_t later = 0;
  double sens = 1.0;
  // Registering applies the held 7 at once, before the next line reads the variable.
  FlagRegistrar r(TestIntEntry("t_later", later));
  EXPECT_EQ(later, 7);
  // The bounds arrive after the value: it is brought inside them then.
  FlagRegistrar rs =
      std::move(FlagRegistrar(TestDoubleEntry("t_later_sens", sens)).range(0.05, 20));
  EXPECT_EQ(sens, 20.0);
}

TEST_F(CvarRegistryTest, EnvironmentAppliesBelowTheCommandLine) {
  int32_t a = 0, b = 0, z = 0;
  FlagRegistrar ra(TestIntEntry("t_env_a", a));
  FlagRegistrar rz(TestIntEntry("t_env_z", z));
  FlagRegistrar rb(TestIntEntry("t_env_b", b));
  // The command line gives 1 before the environment offers 2, and 1 stays: the source decides, not
  // which came last.
  const char* argv[] = {"prog", "--t_env_a=1"};
  rex::cvar::Init(2, argv);
  setenv("REX_T_ENV_A", "2", 1);
  // The part after "REX_" may also be written in lower case, just as the setting is named.
  setenv("REX_t_env_b", "3", 1);
  setenv("REX_T_ENV_Z", "4", 1);  // the last capital letter is lowered too
  rex::cvar::ApplyEnvironment();
  // The process environment outlives the test, so the variables are removed before a later read
  // could pick them up.
  unsetenv("REX_T_ENV_A");
  unsetenv("REX_t_env_b");
  unsetenv("REX_T_ENV_Z");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(z, 4);
}

TEST_F(CvarRegistryTest, ChangesFromManyThreadsAllArrive) {
  int32_t value = 0;
  FlagRegistrar r(TestIntEntry("t_threads", value));
  // The callback may run on several threads at once, so the count is atomic.
  std::atomic<int> calls{0};
  const uint64_t id =
      rex::cvar::RegisterChangeCallback("t_threads", [&](std::string_view) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Thread `t` sets t * 1000 + 1 to t * 1000 + 200, so thread 2 gives 2001 to 2200. The ranges
      // do not overlap and leave out the starting 0, so every set is a change in whatever order
      // the threads run, which makes 4 * 200 = 800 calls.
      for (int i = 1; i <= 200; ++i)
        rex::cvar::SetFlagByName("t_threads", std::to_string(t * 1000 + i));
    });
  // All threads must be done before the callback is unregistered, or late changes would go
  // uncounted.
  for (auto& thread : threads) thread.join();
  rex::cvar::UnregisterChangeCallback(id);
  EXPECT_EQ(calls.load(), 800);
}

}  // namespace
