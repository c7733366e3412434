// Keeps the launcher library non-empty while its folders fill.
namespace tb::launcher {
int LauncherLibraryAnchor() { return 0; }
}  // namespace tb::launcher
