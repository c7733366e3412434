// Keeps the stand-in library non-empty while its folders fill.
namespace tb::consolelib {
int ConsoleLibraryAnchor() { return 0; }
}  // namespace tb::consolelib
