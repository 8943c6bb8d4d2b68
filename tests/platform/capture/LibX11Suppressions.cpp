// When the connection breaks and the exit handler returns, libX11 unlocks the display twice: once
// in _XIOError and once more in the call that met the break (XPending, XSync ...). glibc's plain
// mutexes take the second unlock without harm; ThreadSanitizer reports it.
extern "C" const char *__tsan_default_suppressions()
{
    return "mutex:libX11.so\n";
}
