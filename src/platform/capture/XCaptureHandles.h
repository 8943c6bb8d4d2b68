#pragma once

// Private to the capture backend's .cpp files, and included last there: Xlib's macros (None,
// Bool, Status, Success ...) break Qt and the standard library.

// Xlib's own header, which the extensions' headers need first, comes with the shared owners.
#include "platform/display/XlibHandles.h"

#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

using XCursorImagePtr = XFreePtr<XFixesCursorImage>;
using XRectanglesPtr = XFreePtr<XRectangle>;

// A server-side object of one connection, destroyed with the given request.
template<class Id, auto destroy>
class XServerObject
{
public:
    XServerObject(Display *display, Id id)
        : m_display(display)
        , m_id(id)
    {}

    ~XServerObject()
    {
        if (m_id) {
            destroy(m_display, m_id);
        }
    }

    XServerObject(const XServerObject &) = delete;
    XServerObject &operator=(const XServerObject &) = delete;

    Id get() const { return m_id; }

private:
    Display *m_display;
    Id m_id;
};

using XDamageObject = XServerObject<Damage, XDamageDestroy>;
using XFixesRegionObject = XServerObject<XserverRegion, XFixesDestroyRegion>;
