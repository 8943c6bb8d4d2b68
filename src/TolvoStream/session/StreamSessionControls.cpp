// The owner's controls of a live session: the picture setting, touch on or off and the screen
// lock; and the listening to what the car says.
#include "CarListener.h"
#include "Link.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/VirtualDisplay.h"

void StreamSession::listenToCar()
{
    if (m_held.link) {
        m_car.listen(weak_from_this(), *m_held.link);
    }
}

QCoro::Task<> StreamSession::setPicture(int scale, int level, bool adapt)
{
    if (!m_isRunning) {
        co_return;
    }
    // Held across the waits below; the owner may stop and let go of the session meanwhile.
    const std::shared_ptr<StreamSession> self = shared_from_this();
    m_picture.setAdapting(adapt);
    if (!co_await m_watch.rescale(scale)) {
        co_return;
    }
    m_picture.restartLadder(level, sessionTexts::pictureSettingChanged);
    m_numbers.level = m_picture.level();
    changed();
}

bool StreamSession::setTouch(bool on)
{
    const std::shared_ptr<VirtualDisplay> &display = m_watch.display();
    if (!m_isRunning || !display) {
        return false;
    }
    if (!on) {
        m_car.touchOff();
    } else if (!m_car.touching() && !m_car.touchOn(display->displayID())) {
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
