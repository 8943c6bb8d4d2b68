// The toolkit's X event thread (QXcbEventQueue) hands events to the main thread and wakes it
// through Qt's own locks, inside the uninstrumented Qt libraries, so ThreadSanitizer sees the
// event memory and the wait condition used on both threads but not the locks between. Only
// races with the toolkit's X event code on a stack, and the condition's end at exit, are left
// out; the code under test never runs there.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6XcbQpa.so\n"
           "race:QWaitCondition::~QWaitCondition\n";
}
