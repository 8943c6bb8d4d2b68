// The owner's controls of what the car is told on a live session: touch on or off, and the
// screen lock; and the listening to what the car says.
#include "CarListener.h"
#include "Link.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/VirtualDisplay.h"

void StreamSession::listenToCar()
{
    if (m_link) {
        m_car.listen(weak_from_this(), *m_link);
    }
}

bool StreamSession::setTouch(bool on)
{
    if (!m_isRunning || !m_display) {
        return false;
    }
    if (!on) {
        m_car.touchOff();
    } else if (!m_car.touching() && !m_car.touchOn(m_display->displayID())) {
        log(sessionTexts::touchNotAllowed);
    }
    const bool touchOn = m_car.touching();
    send(ToCar::touchOk, touchOn);
    return touchOn;
}

void StreamSession::setLocked(bool locked)
{
    log(locked ? sessionTexts::lockedTold : sessionTexts::unlockedTold);
    send(ToCar::locked, locked);
}
