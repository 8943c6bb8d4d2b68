// The published fields: each setter announces the change, also when the value stays the same.
#include "Model.h"

// Returns the field itself, not a copy, so a caller that must keep the value across a later
// setRoom has to copy it.
const std::string &Model::room() const
{
    return m_room;
}

void Model::setRoom(std::string room)
{
    publish(m_room, std::move(room));
}

// Comes from m_stored, as do the other settings read through it below; they have no field of their
// own here to fall out of step.
Model::Picture Model::picture() const
{
    return m_stored.picture();
}

bool Model::relayOnly() const
{
    return m_stored.relayOnly();
}

bool Model::testPicture() const
{
    return m_testPicture;
}

// Kept in a field of the model, not in m_stored. start() copies it into the session's options, so
// a change made later does not alter those options.
void Model::setTestPicture(bool on)
{
    publish(m_testPicture, on);
}

bool Model::acceptTouch() const
{
    return m_stored.acceptTouch();
}

bool Model::touchRefused() const
{
    return m_touchRefused;
}

// Worked out afresh by start(), so a permission granted since then shows only after another start.
void Model::setTouchRefused(bool refused)
{
    publish(m_touchRefused, refused);
}

bool Model::matchWindow() const
{
    return m_stored.matchWindow();
}

bool Model::sound() const
{
    return m_stored.sound();
}

// Empty stands for the Mac's own screen; otherwise start() looks for a capture device with exactly
// this id.
const std::string &Model::sourceID() const
{
    return m_stored.sourceID();
}

const std::vector<DeviceSource::Device> &Model::captureDevices() const
{
    return m_captureDevices;
}

void Model::setCaptureDevices(std::vector<DeviceSource::Device> devices)
{
    publish(m_captureDevices, std::move(devices));
}

const std::optional<std::string> &Model::sendingDevice() const
{
    return m_sendingDevice;
}

// Empty when the Mac's screen is sent, so a start without a device also clears the name left by an
// earlier one.
void Model::setSendingDevice(std::optional<std::string> name)
{
    publish(m_sendingDevice, std::move(name));
}

const SessionNumbers &Model::numbers() const
{
    return m_numbers;
}

// start() publishes empty numbers first, so that those of the previous session do not show for the
// new one.
void Model::setNumbers(SessionNumbers numbers)
{
    publish(m_numbers, std::move(numbers));
}

bool Model::showDetails() const
{
    return m_showDetails;
}

void Model::setShowDetails(bool show)
{
    publish(m_showDetails, show);
}

bool Model::showCodeEntry() const
{
    return m_showCodeEntry;
}

void Model::setShowCodeEntry(bool show)
{
    publish(m_showCodeEntry, show);
}

bool Model::running() const
{
    return m_running;
}

// Tested by start() and by the updater's idle check, so a value left true would block both.
void Model::setRunning(bool running)
{
    publish(m_running, running);
}

bool Model::busy() const
{
    return m_busy;
}

// True from the beginning of a start or stop until its coroutine or sessionEnded clears it. A path
// that forgets to clear it would make start() return silently.
void Model::setBusy(bool busy)
{
    publish(m_busy, busy);
}

const std::string &Model::status() const
{
    return m_status;
}

void Model::setStatus(std::string status)
{
    publish(m_status, std::move(status));
}

const std::string &Model::detail() const
{
    return m_detail;
}

void Model::setDetail(std::string detail)
{
    publish(m_detail, std::move(detail));
}

const std::optional<std::string> &Model::notice() const
{
    return m_notice;
}

void Model::setNotice(std::optional<std::string> notice)
{
    publish(m_notice, std::move(notice));
}

const std::optional<std::string> &Model::checkNumber() const
{
    return m_checkNumber;
}

// Holds a number while askOwner waits. answer() and sessionEnded withdraw it, so that no number
// stays up without a question behind it.
void Model::setCheckNumber(std::optional<std::string> number)
{
    publish(m_checkNumber, std::move(number));
}

bool Model::canHear() const
{
    return m_canHear;
}

// Mirrors whether the link store has a channel. It does not follow the store by itself, so code
// that changes the store must set it again.
void Model::setCanHear(bool canHear)
{
    publish(m_canHear, canHear);
}

bool Model::stayReady() const
{
    return m_stored.stayReady();
}

bool Model::removed() const
{
    return m_removed;
}

void Model::setRemoved(bool removed)
{
    publish(m_removed, removed);
}

const std::optional<std::string> &Model::carLabel() const
{
    return m_carLabel;
}

void Model::setCarLabel(std::optional<std::string> label)
{
    publish(m_carLabel, std::move(label));
}

const std::optional<std::string> &Model::waitingRoom() const
{
    return m_waitingRoom;
}

void Model::setWaitingRoom(std::optional<std::string> room)
{
    publish(m_waitingRoom, std::move(room));
}

int Model::linkedCount() const
{
    return m_linkedCount;
}

// Also a mirror of the store, taken from the number of ids, and to be refreshed together with
// canHear.
void Model::setLinkedCount(int count)
{
    publish(m_linkedCount, count);
}

const std::optional<QImage> &Model::linkCode() const
{
    return m_linkCode;
}

void Model::setLinkCode(std::optional<QImage> code)
{
    publish(m_linkCode, std::move(code));
}

const std::string &Model::linkStatus() const
{
    return m_linkStatus;
}

void Model::setLinkStatus(std::string status)
{
    publish(m_linkStatus, std::move(status));
}

const std::optional<std::string> &Model::linkNumber() const
{
    return m_linkNumber;
}

// Present between the phone's hand-over and the owner's answer; starting or cancelling an attempt
// empties it too.
void Model::setLinkNumber(std::optional<std::string> number)
{
    publish(m_linkNumber, std::move(number));
}

const std::optional<Updater::Release> &Model::update() const
{
    return m_update;
}

// The update flow reads this field by reference through its offered call, so a reference it still
// holds sees the new release, or none.
void Model::setUpdate(std::optional<Updater::Release> release)
{
    publish(m_update, std::move(release));
}

const std::string &Model::updateNote() const
{
    return m_updateNote;
}

void Model::setUpdateNote(std::string note)
{
    publish(m_updateNote, std::move(note));
}

bool Model::updating() const
{
    return m_updating;
}

// While true, start() refuses to begin a session, so it must return to false when an update fails.
void Model::setUpdating(bool updating)
{
    publish(m_updating, updating);
}

bool Model::autoUpdateCheck() const
{
    return m_stored.autoUpdateCheck();
}
