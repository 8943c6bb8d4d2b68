// How the parts call back into the model, and the model's operations that they carry out.
#include "Model.h"

// The lambdas hold a plain this, with no check that the model still exists, so the flow must not
// call them after the model is gone.
LinkingFlow::Owner Model::linkingCalls()
{
    return {.showCode = [this](std::optional<QImage> code) { setLinkCode(std::move(code)); },
            .showStatus = [this](std::string status) { setLinkStatus(std::move(status)); },
            .showNumber =
                [this](std::optional<std::string> number) { setLinkNumber(std::move(number)); },
            .storeChanged =
                [this] {
                    // The callback carries no values: count and channel are read afresh from the
                    // store, so it has to be called after the store has changed.
                    setLinkedCount(static_cast<int>(m_linked.ids().size()));
                    setCanHear(m_linked.channel().has_value());
                },
            .clearRemoved = [this] { setRemoved(false); },
            .words =
                [](const std::exception_ptr &error) {
                    return words(error);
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
    m_linking.unlink();
    // The calls handed to the linking flow include none for standby, so it is dropped here.
    standby.reset();
}

// The return type of offered is spelled out because a lambda would otherwise return a copy, not
// the field itself. idle needs both flags: while a session connects, m_running may still be false
// but m_busy is true.
UpdateFlow::Owner Model::updateCalls()
{
    return {
        .offered = [this]() -> const std::optional<Updater::Release> & { return m_update; },
        .offer = [this](std::optional<Updater::Release> release) { setUpdate(std::move(release)); },
        .showNote = [this](std::string note) { setUpdateNote(std::move(note)); },
        .updating = [this] { return m_updating; },
        .setUpdating = [this](bool updating) { setUpdating(updating); },
        .idle = [this] { return !m_running && !m_busy; },
        .installed = [this] { standby.reset(); },
        .log =
            [this](std::string_view line) {
                log(line);
            }};
}

// Hands the task to the caller, who decides whether to await it or detach it.
QCoro::Task<> Model::checkForUpdate(bool manual)
{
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
