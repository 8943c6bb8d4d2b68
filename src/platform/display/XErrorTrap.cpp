/*
 * Traps of one thread form a stack linked through m_outer, so they must end in the reverse order
 * of their creation. Each XSync brings pending errors to the handler before the stack changes or
 * the result is read.
 */
#include "XlibHandles.h"

namespace {

// The innermost trap of this thread; Xlib's handler takes no context.
thread_local XErrorTrap *innermost = nullptr;

} // namespace

XErrorTrap::XErrorTrap(Display *display)
    : m_display(display)
    , m_outer(innermost)
    , m_previous(nullptr)
{
    XSync(m_display, False); // earlier requests' errors are not ours
    innermost = this;
    m_previous = XSetErrorHandler(&XErrorTrap::record);
}

XErrorTrap::~XErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
    innermost = m_outer;
}

bool XErrorTrap::failed()
{
    XSync(m_display, False);
    return m_failed;
}

int XErrorTrap::record(Display *display, XErrorEvent *error)
{
    for (XErrorTrap *trap = innermost; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            trap->m_failed = true;
            return 0;
        }
    }
    // An inner trap's m_previous is `record` itself, and calling it would recurse without end.
    XErrorTrap *outermost = innermost;
    while (outermost && outermost->m_outer) {
        outermost = outermost->m_outer;
    }
    const XErrorHandler previous = outermost ? outermost->m_previous : nullptr;
    return previous ? previous(display, error) : 0;
}
