// Races ThreadSanitizer reports inside the uninstrumented libraries every test program may load.
// They live here, in every test program, because a program holds one list and a test does not
// know which library code its fixtures reach. Each entry names library code only; the code under
// test never runs there.
// - Qt's toolkit X event thread (QXcbEventQueue) hands events to the main thread and wakes it
//   through Qt's own locks: TSan sees the event memory and the wait condition used on both
//   threads but not the locks between (the condition's end at exit included).
// - Work handed to the main thread travels in a Qt event, posted and taken under Qt's own mutex:
//   TSan sees the work's closure written on the posting thread and read on the main thread, but
//   not the lock between. Only races with Qt's posting call on one of their stacks are left out.
// - When the X connection breaks and the exit handler returns, libX11 unlocks the display twice:
//   once in _XIOError and once more in the call that met the break (XPending, XSync ...). glibc's
//   plain mutexes take the second unlock without harm; TSan reports it.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6XcbQpa.so\n"
           "race:QWaitCondition::~QWaitCondition\n"
           "race:invokeMethod\n"
           "mutex:libX11.so\n";
}

// Suppressions that name a function match only a symbolized report.
#ifdef PENDROWEL_SYMBOLIZER
extern "C" const char *__tsan_default_options()
{
    return "external_symbolizer_path=" PENDROWEL_SYMBOLIZER;
}
#endif
