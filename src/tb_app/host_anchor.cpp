// Keeps the host-code library non-empty while its folders fill.
namespace tb {
int HostLibraryAnchor() { return 0; }
}  // namespace tb
