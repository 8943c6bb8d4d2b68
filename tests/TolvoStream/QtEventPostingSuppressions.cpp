// Work handed to the main thread travels in a Qt event, posted and taken under Qt's own mutex
// inside the uninstrumented Qt library: ThreadSanitizer sees the work's closure written on the
// posting thread and read on the main thread, but not the lock between. Only races with Qt's
// posting call on one of their stacks are left out.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:invokeMethod\n";
}
