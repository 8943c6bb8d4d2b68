// The agenda push: the calendar's meetings to the service for the paired screens.

#include <QTimeZone>

#include "PhoneTexts.h"
#include "SyncEngine.h"
#include "platform/crypto/Random.h"
#include "platform/defaults/UserDefaults.h"

QCoro::Task<bool> SyncEngine::sync(bool interactive)
{
    // A token that cannot be read (a locked keychain) is no more sent than a missing one.
    const std::optional<std::string> token = m_store.pushToken().value;
    if (!token) {
        co_return false;
    }
    assign(m_isPaired, true, Property::isPaired);
    if (m_screens.empty()) {
        loadSavedScreens();
        refreshEndToEnd();
    }
    if (m_isSyncing) {
        assign(m_resyncNeeded, true, Property::resyncNeeded);
        co_return false;
    }
    assign(m_isSyncing, true, Property::isSyncing);
    const QPointer<SyncEngine> self(this);
    const bool applied = co_await pushAgenda(interactive, *token, m_screensEpoch);
    if (!self) {
        co_return false;
    }
    finishSync();
    co_return applied;
}

void SyncEngine::finishSync()
{
    assign(m_isSyncing, false, Property::isSyncing);
    if (m_resyncNeeded) {
        assign(m_resyncNeeded, false, Property::resyncNeeded);
        later("the sync asked for during another",
              [](SyncEngine &engine) { return engine.sync(false); });
    }
}

QCoro::Task<bool> SyncEngine::pushAgenda(bool interactive, std::string token, std::int64_t epoch)
{
    const QPointer<SyncEngine> self(this);
    CalendarAccess access = m_calendar.access();
    if (interactive) {
        access = co_await m_calendar.requestAccess();
        if (!self) {
            co_return false;
        }
    }
    assign(m_calendarAccess, access, Property::calendarAccess);
    // Once access is gone, the agenda the service still holds is replaced by an empty one.
    const bool clearing = access == CalendarAccess::denied && m_lastCount.value_or(0) > 0;
    const SystemTime now = m_clock.wallNow();
    std::vector<AgendaEvent> meetings;
    if (access == CalendarAccess::granted) {
        meetings = m_calendar.upcomingMeetings(now, m_share.skipUnanswered);
    } else if (!clearing) {
        co_return false;
    }
    assign(m_joinable,
           AgendaEvent::joinable(meetings, now, joinableWindowSeconds, joinableLimit),
           Property::joinable);
    const std::vector<AgendaEvent> outgoing =
        m_share.outgoing(std::move(meetings), now, QTimeZone::systemTimeZone());
    const bool tipDone = m_defaults.get<bool>(PhoneStore::tipPromptDoneKey).value_or(false);
    // One screen without a secret makes the whole push plain: that screen could not open it.
    // A secret that cannot be read now makes no push at all, never a plain one.
    const SecretLookup<EndToEnd::ScreenSecrets> keys = secretsForAllScreens();
    if (keys.unavailable) {
        co_return false;
    }
    const std::optional<EndToEnd::ScreenSecrets> &secrets = keys.value;

    std::optional<PushResult> reply;
    std::optional<TolvoError> failure;
    try {
        if (secrets) {
            EndToEnd::SealedPush sealed =
                EndToEnd::seal(outgoing,
                               *secrets,
                               now,
                               crypto::randomBytes(EndToEnd::contentKeySize));
            if (tipDone) {
                sealed.tipDone = true;
            }
            reply = co_await m_api.push(std::move(sealed), token);
        } else {
            reply = co_await m_api.push(outgoing, tipDone, token);
        }
    } catch (const TolvoError &error) {
        failure = error;
    } catch (const std::exception &) {
        // The key or the box could not be made (the body of a plain push always can be).
        failure = TolvoError::server(std::string(phoneTexts::couldNotEncrypt));
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        if (failure->kind() == TolvoError::Case::unauthorized) {
            if (m_store.pushToken().value != token) {
                co_return false; // an older pairing's token was refused; the newer one stands
            }
            clearLocalPairing();
        }
        setLastError(failure->errorDescription());
        co_return false;
    }
    if (m_store.pushToken().value != token) {
        co_return false; // unpaired or paired anew meanwhile: the reply is about another pairing
    }

    const SystemTime appliedAt = m_clock.wallNow();
    assign(m_lastSync, std::optional(appliedAt), Property::lastSync);
    assign(m_lastCount,
           std::optional(reply->withLink.value_or(std::int64_t(outgoing.size()))),
           Property::lastCount);
    assign(m_lastError, {}, Property::lastError);
    if (reply->carJoins && *reply->carJoins > m_carJoins) {
        assign(m_carJoins, *reply->carJoins, Property::carJoins);
        m_defaults.set(PhoneStore::carJoinsKey, m_carJoins);
    }
    // A pairing or a removal during the push has a newer list than this reply.
    if (reply->screens && m_screensEpoch == epoch) {
        assign(m_screens, std::move(*reply->screens), Property::screens);
        saveScreens();
    }
    refreshEndToEnd();
    assign(m_lastSendSealed, secrets.has_value(), Property::lastSendSealed);
    m_defaults.set(PhoneStore::lastSyncKey, appliedAt);
    m_defaults.set(PhoneStore::lastCountKey, *m_lastCount);
    m_defaults.set(PhoneStore::lastSendSealedKey, m_lastSendSealed);
    co_return !clearing;
}
