// The published fields: each setter announces the change, also when the value stays the same.
#include "Model.h"

// Stores the new value and then emits changed() without arguments, so a listener has to read back
// the accessors it cares about. T is deduced from both arguments, so a setter must pass exactly
// the field's type: a plain std::string would not compile for an optional field.
template<class T>
void Model::publish(T &field, T value)
{
    // Stored before the signal, because a directly connected slot runs inside the emit and would
    // otherwise read the old value.
    field = std::move(value);
    // A slot that answers by calling a setter comes back here before the first setter returns; as
    // equal values are announced too, doing so unconditionally would recurse without end.
    Q_EMIT changed();
}

const std::string &Model::room() const
{
    return m_fields.room;
}

// Takes text of any length; SessionControl::start() is what refuses a room that is not six
// characters long.
void Model::setRoom(std::string room)
{
    publish(m_fields.room, std::move(room));
}

// Comes from the stored settings rather than m_fields, so the publish() calls here do not cover
// its changes; the same holds for the other accessors here that read m_stored.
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
    return m_fields.testPicture;
}

void Model::setTestPicture(bool on)
{
    publish(m_fields.testPicture, on);
}

// The owner's wish, which can be on while touchRefused() says that the system does not permit it.
bool Model::acceptTouch() const
{
    return m_stored.acceptTouch();
}

bool Model::touchRefused() const
{
    return m_fields.touchRefused;
}

void Model::setTouchRefused(bool refused)
{
    publish(m_fields.touchRefused, refused);
}

bool Model::matchWindow() const
{
    return m_stored.matchWindow();
}

bool Model::sound() const
{
    return m_stored.sound();
}

const std::string &Model::sourceID() const
{
    return m_stored.sourceID();
}

const std::vector<DeviceSource::Device> &Model::captureDevices() const
{
    return m_fields.captureDevices;
}

void Model::setCaptureDevices(std::vector<DeviceSource::Device> devices)
{
    publish(m_fields.captureDevices, std::move(devices));
}

// Has a value when a capture device is the source; SessionControl::start() clears it for a session
// that sends the screen.
const std::optional<std::string> &Model::sendingDevice() const
{
    return m_fields.sendingDevice;
}

void Model::setSendingDevice(std::optional<std::string> name)
{
    publish(m_fields.sendingDevice, std::move(name));
}

// A reference into the model: the next setNumbers() changes what it shows, so copy the numbers to
// compare old with new.
const SessionNumbers &Model::numbers() const
{
    return m_fields.numbers;
}

void Model::setNumbers(SessionNumbers numbers)
{
    publish(m_fields.numbers, std::move(numbers));
}

bool Model::showDetails() const
{
    return m_fields.showDetails;
}

void Model::setShowDetails(bool show)
{
    publish(m_fields.showDetails, show);
}

bool Model::showCodeEntry() const
{
    return m_fields.showCodeEntry;
}

void Model::setShowCodeEntry(bool show)
{
    publish(m_fields.showCodeEntry, show);
}

bool Model::running() const
{
    return m_fields.running;
}

void Model::setRunning(bool running)
{
    publish(m_fields.running, running);
}

// Covers the stretches while a session is starting or stopping; SessionControl::start() refuses a
// new one during them.
bool Model::busy() const
{
    return m_fields.busy;
}

void Model::setBusy(bool busy)
{
    publish(m_fields.busy, busy);
}

const std::string &Model::status() const
{
    return m_fields.status;
}

void Model::setStatus(std::string status)
{
    publish(m_fields.status, std::move(status));
}

const std::string &Model::detail() const
{
    return m_fields.detail;
}

void Model::setDetail(std::string detail)
{
    publish(m_fields.detail, std::move(detail));
}

// No value means there is no notice, which is different from a notice with empty text.
const std::optional<std::string> &Model::notice() const
{
    return m_fields.notice;
}

void Model::setNotice(std::optional<std::string> notice)
{
    publish(m_fields.notice, std::move(notice));
}

const std::optional<std::string> &Model::checkNumber() const
{
    return m_fields.checkNumber;
}

void Model::setCheckNumber(std::optional<std::string> number)
{
    publish(m_fields.checkNumber, std::move(number));
}

bool Model::canHear() const
{
    return m_fields.canHear;
}

void Model::setCanHear(bool canHear)
{
    publish(m_fields.canHear, canHear);
}

bool Model::stayReady() const
{
    return m_stored.stayReady();
}

bool Model::removed() const
{
    return m_fields.removed;
}

void Model::setRemoved(bool removed)
{
    publish(m_fields.removed, removed);
}

const std::optional<std::string> &Model::carLabel() const
{
    return m_fields.carLabel;
}

void Model::setCarLabel(std::optional<std::string> label)
{
    publish(m_fields.carLabel, std::move(label));
}

const std::optional<std::string> &Model::waitingRoom() const
{
    return m_fields.waitingRoom;
}

void Model::setWaitingRoom(std::optional<std::string> room)
{
    publish(m_fields.waitingRoom, std::move(room));
}

int Model::linkedCount() const
{
    return m_fields.linkedCount;
}

void Model::setLinkedCount(int count)
{
    publish(m_fields.linkedCount, count);
}

const std::optional<QImage> &Model::linkCode() const
{
    return m_fields.linkCode;
}

void Model::setLinkCode(std::optional<QImage> code)
{
    publish(m_fields.linkCode, std::move(code));
}

const std::string &Model::linkStatus() const
{
    return m_fields.linkStatus;
}

void Model::setLinkStatus(std::string status)
{
    publish(m_fields.linkStatus, std::move(status));
}

const std::optional<std::string> &Model::linkNumber() const
{
    return m_fields.linkNumber;
}

void Model::setLinkNumber(std::optional<std::string> number)
{
    publish(m_fields.linkNumber, std::move(number));
}

const std::optional<Updater::Release> &Model::update() const
{
    return m_fields.update;
}

void Model::setUpdate(std::optional<Updater::Release> release)
{
    publish(m_fields.update, std::move(release));
}

const std::string &Model::updateNote() const
{
    return m_fields.updateNote;
}

void Model::setUpdateNote(std::string note)
{
    publish(m_fields.updateNote, std::move(note));
}

bool Model::updating() const
{
    return m_fields.updating;
}

void Model::setUpdating(bool updating)
{
    publish(m_fields.updating, updating);
}

bool Model::autoUpdateCheck() const
{
    return m_stored.autoUpdateCheck();
}
