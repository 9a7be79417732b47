// The application library's screens live beside this file.
namespace kestrava {
int appLibraryAnchor() { return 0; }
}  // namespace kestrava
