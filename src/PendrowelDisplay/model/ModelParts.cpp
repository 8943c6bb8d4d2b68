// How the parts call back into the model, and the model's operations that they carry out.
#include "Model.h"

// Gives each part a set of callbacks into the model and forwards the model's public operations to
// the part that does the work. A part asks for the state through these calls at the moment it
// needs it and reports through the published setters, so the windows hear of it by changed(). The
// parts do not know one another: when a session, an update or an unlinking affects the standby,
// the model passes it to the upkeep. The callbacks capture the model itself, so they must not be
// called once it is gone.
LinkingFlow::Owner Model::linkingCalls()
{
    return {.showCode = [this](std::optional<QImage> code) { setLinkCode(std::move(code)); },
            .showStatus = [this](std::string status) { setLinkStatus(std::move(status)); },
            .showNumber =
                [this](std::optional<std::string> number) { setLinkNumber(std::move(number)); },
            .storeChanged =
                [this] {
                    // Both values are read again from the store, so the same call serves after
                    // linking, a refused number and unlinking.
                    setLinkedCount(static_cast<int>(m_linked.ids().size()));
                    setCanHear(m_linked.channel().has_value());
                },
            .clearRemoved = [this] { setRemoved(false); },
            .words =
                [this](const std::exception_ptr &error) {
                    return words(error, m_services.origin);
                }};
}

void Model::startLinking()
{
    m_linking.start();
}

void Model::finishLinking(bool matches)
{
    m_linking.finish(matches);
}

void Model::cancelLinking()
{
    m_linking.cancel();
}

void Model::unlink()
{
    // The store is emptied and the new count published first; the standby, which belonged to that
    // link, is dropped afterwards.
    m_linking.unlink();
    m_upkeep.dropStandby();
}

SessionControl::Owner Model::sessionCalls()
{
    // The state comes as functions and not as values, so the session control sees the current
    // flags after each suspension. keepStandby and dropStandby reach m_upkeep, which is made after
    // the session control and so is not there during its constructor.
    return {
        .running = [this] { return m_fields.running; },
        .busy = [this] { return m_fields.busy; },
        .updating = [this] { return m_fields.updating; },
        .testPicture = [this] { return m_fields.testPicture; },
        .setRunning = [this](bool running) { setRunning(running); },
        .setBusy = [this](bool busy) { setBusy(busy); },
        .setStatus = [this](std::string status) { setStatus(std::move(status)); },
        .setDetail = [this](std::string detail) { setDetail(std::move(detail)); },
        .setNotice = [this](std::optional<std::string> notice) { setNotice(std::move(notice)); },
        .setCheckNumber =
            [this](std::optional<std::string> number) { setCheckNumber(std::move(number)); },
        .setNumbers = [this](SessionNumbers numbers) { setNumbers(std::move(numbers)); },
        .setSendingDevice =
            [this](std::optional<std::string> name) { setSendingDevice(std::move(name)); },
        .setTouchRefused = [this](bool refused) { setTouchRefused(refused); },
        .startBegan =
            [this] {
                // A session now begins, so the offer of a waiting room and the code entry have
                // served their purpose.
                setWaitingRoom(std::nullopt);
                setShowCodeEntry(false);
            },
        .showSetup = [this] { show(std::string(AppWindows::setupKey)); },
        .keepStandby = [this] { m_upkeep.keepStandby(); },
        .dropStandby = [this] { m_upkeep.dropStandby(); },
        .tell = [this](std::string kind) { tell(std::move(kind)); },
        .words =
            [this](const std::exception_ptr &error) { return words(error, m_services.origin); },
        .log =
            [this](std::string_view line) {
                log(line);
            }};
}

void Model::start(const std::string &room, bool requireProof)
{
    m_sessions.start(room, requireProof);
}

void Model::answer(bool yes)
{
    m_sessions.answer(yes);
}

void Model::stop(const std::string &reason)
{
    m_sessions.stop(reason);
}

UpdateFlow::Owner Model::updateCalls()
{
    // The return type of offered is written out because a lambda would otherwise return a copy of
    // the release and not a reference to the field. An update counts as idle time only when no
    // session is running and none is starting or stopping, hence both flags.
    return {
        .offered = [this]() -> const std::optional<Updater::Release> & { return m_fields.update; },
        .offer = [this](std::optional<Updater::Release> release) { setUpdate(std::move(release)); },
        .showNote = [this](std::string note) { setUpdateNote(std::move(note)); },
        .updating = [this] { return m_fields.updating; },
        .setUpdating = [this](bool updating) { setUpdating(updating); },
        .idle = [this] { return !m_fields.running && !m_fields.busy; },
        .installed = [this] { m_upkeep.dropStandby(); },
        .log =
            [this](std::string_view line) {
                log(line);
            }};
}

QCoro::Task<> Model::checkForUpdate(bool manual)
{
    // Not a coroutine itself: the update flow's task is handed straight to the caller, who awaits
    // or detaches it.
    return m_updates.check(manual);
}

void Model::installUpdate()
{
    m_updates.install();
}

void Model::offerMove()
{
    m_updates.offerMove();
}

Upkeep::Owner Model::upkeepCalls()
{
    // A start from the upkeep goes through the same start() as one by the owner, with requireProof
    // set to true. Update checks run on the upkeep's schedule but in m_updates, which is declared
    // earlier and therefore exists whenever the upkeep does.
    return {
        .running = [this] { return m_fields.running; },
        .busy = [this] { return m_fields.busy; },
        .updating = [this] { return m_fields.updating; },
        .canHear = [this] { return m_fields.canHear; },
        .linkedCount = [this] { return m_fields.linkedCount; },
        .checkForUpdateWhenDue = [this] { return m_updates.checkWhenDue(); },
        .screensChanged =
            [this] {
                // The screens' names are read through the link store.
                setLinkedCount(static_cast<int>(m_linked.ids().size()));
            },
        .removedByPhone =
            [this] {
                // Uses the model's unlink(), so the store, the count, canHear and the standby are
                // all brought up to date before removed is set. The flag stays until the next
                // linking attempt clears it through clearRemoved.
                unlink();
                setRemoved(true);
                setLinkStatus({});
            },
        .setStatus = [this](std::string status) { setStatus(std::move(status)); },
        .setCarLabel = [this](std::optional<std::string> label) { setCarLabel(std::move(label)); },
        .setWaitingRoom =
            [this](std::optional<std::string> room) { setWaitingRoom(std::move(room)); },
        .start = [this](const std::string &room) { start(room, true); },
        .tell = [this](std::string kind) { tell(std::move(kind)); },
        .words =
            [this](const std::exception_ptr &error) { return words(error, m_services.origin); },
        .log =
            [this](std::string_view line) {
                log(line);
            }};
}

QCoro::Task<> Model::watchForCar(CancelToken token)
{
    // The token is moved into the upkeep's task, which is returned as it is; cancelling the token
    // is how the caller ends the search.
    return m_upkeep.watchForCar(std::move(token));
}
