// The leak check that ends every test program built with AddressSanitizer.
//
// Allocations that LeakSanitizer reports at exit although nothing leaks while the program runs:
// - libcrypto: Qt's network thread frees OpenSSL's per-thread state after QThread::wait() has
//   returned, so a test that ends right after closing a transport can exit before that.
// - GLib and GStreamer keep their type system, plugin registry and thread pools for the life of
//   the process by design.
// - Qt's Wayland platform keeps the protocol objects of outputs that a compositor removed until
//   the process ends; a toolkit window's look-ups on the session bus (libdbus) keep theirs too.
// - QtDBus frees a connection's private data on its own thread, which ends after main returns.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n"
           "leak:libwayland-client.so\n"
           "leak:libdbus-1.so\n"
           "leak:libQt6DBus.so\n";
}

#ifdef PENDROWEL_SYMBOLIZER
#define SYMBOLIZER_OPTION ":external_symbolizer_path=" PENDROWEL_SYMBOLIZER
#else
#define SYMBOLIZER_OPTION ""
#endif

// The sanitizer runtime of GCC 12 takes a thread-local block of a loaded library for one with a
// pre-2.25 glibc header whenever the block starts 16 bytes into a page, which ASan's allocator
// hands out for small blocks now and then. The leak check then scans the two words before it as a
// range and its tracer dies at exit ("Tracer caught signal 11") after every test passed. Without
// the interception, such blocks are still found from the thread's own TLS, so no leak goes unseen.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0" SYMBOLIZER_OPTION;
}
