// Settings of the console stand-in that the port's menus and hooks read and
// write by name: sound, the online service and presentation.
#include <string>

#include "rex/cvar.h"
#include "rex/rex_app.h"

namespace rex {
namespace {

double g_master_volume = 1.0;
std::string g_username;
std::string g_online_server = "127.0.0.1";
int32_t g_online_port = 31000;
bool g_online_enable = false;
int32_t g_present_aspect_x = 0;
int32_t g_present_aspect_y = 0;
bool g_present_letterbox = true;

cvar::FlagEntry double_flag(std::string name, std::string category, std::string description, double& storage) {
  cvar::FlagEntry e;
  e.name = std::move(name);
  e.type = cvar::FlagType::Double;
  e.category = std::move(category);
  e.description = std::move(description);
  e.parse = [&storage](std::string_view text) {
    auto v = cvar::ParseDoubleText(text);
    if (v) storage = *v;
    return v.has_value();
  };
  e.format = [&storage] { return cvar::FormatDouble(storage); };
  e.notify = [](std::string_view) {};
  e.default_value = e.format();
  return e;
}

cvar::FlagEntry internal(cvar::FlagEntry entry) {
  entry.internal = true;
  return entry;
}

}  // namespace

// A static library keeps only what is reached: the program reaches these
// through this call.
void RegisterHostSettings() {
  static cvar::FlagRegistrar flags[] = {
    std::move(cvar::FlagRegistrar(double_flag("master_volume", "Audio", "Master volume (0..1)", g_master_volume))
                  .range(0, 1)),
    cvar::FlagRegistrar(cvar::StringFlag("tb_username", "Online", "Player name shown to others (15 characters)",
                                         g_username)),
    cvar::FlagRegistrar(cvar::StringFlag("tb_online_server", "Online", "Address of the online server",
                                         g_online_server)),
    // No range: the menu shows a port outside 1..65535 as the default.
    cvar::FlagRegistrar(cvar::Int32Flag("tb_online_port", "Online", "Port of the online server", g_online_port)),
    // The game program turns it off at every start, whatever it was.
    cvar::FlagRegistrar(cvar::BoolFlag("tb_online_enable", "Online",
                                       "Play online through the server (the game program turns it off at every "
                                       "start)",
                                       g_online_enable)),
    // The screen ratio's picture aspect, which the ratio step writes.
    cvar::FlagRegistrar(internal(cvar::Int32Flag(
        "present_aspect_x", "Display", "Picture aspect numerator; with the denominator 0 the output is 16:9",
        g_present_aspect_x))),
    cvar::FlagRegistrar(internal(cvar::Int32Flag("present_aspect_y", "Display", "Picture aspect denominator",
                                                 g_present_aspect_y))),
    cvar::FlagRegistrar(cvar::BoolFlag("present_letterbox", "Display",
                                       "Keep the picture's aspect with bars around it", g_present_letterbox)),
  };
  (void)flags;
}

}  // namespace rex
