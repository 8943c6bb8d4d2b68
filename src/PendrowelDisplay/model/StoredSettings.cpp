/*
 * Holds the choices in members filled once by the constructor, so the plain getters never go to
 * the user defaults. Each setter changes the member and then writes the same value under its key,
 * which keeps the two in step. The set-up and soft start flags have no member and are looked up on
 * each call.
 */
#include "StoredSettings.h"

#include <utility>

#include "platform/defaults/UserDefaults.h"

// A missing key takes the default given here, and a stored picture text that does not parse
// becomes automatic. These defaults are not written back, so with no touch choice stored a later
// start follows the touchAllowed it is given then.
StoredSettings::StoredSettings(UserDefaults &defaults, bool touchAllowed)
    : m_defaults(defaults)
    , m_picture(pictureFromRawValue(defaults.get<std::string>(pictureKey).value_or(""))
                    .value_or(PictureSetting::automatic))
    , m_relayOnly(defaults.get<bool>(relayOnlyKey).value_or(false))
    , m_acceptTouch(defaults.get<bool>(touchKey).value_or(touchAllowed))
    , m_matchWindow(defaults.get<bool>(matchWindowKey).value_or(true))
    , m_sound(defaults.get<bool>(soundKey).value_or(false))
    , m_sourceID(defaults.get<std::string>(sourceKey).value_or(""))
    , m_stayReady(defaults.get<bool>(stayReadyKey).value_or(false))
    , m_autoUpdateCheck(defaults.get<bool>(autoUpdateCheckKey).value_or(true))
{}

bool StoredSettings::setupDone() const
{
    return m_defaults.get<bool>(setupDoneKey).value_or(false);
}

bool StoredSettings::softStart() const
{
    return m_defaults.get<bool>(softStartKey).value_or(false);
}

void StoredSettings::setPicture(PictureSetting picture)
{
    m_picture = picture;
    m_defaults.set(pictureKey, std::string(rawValue(picture)));
}

// The field and the key must belong together: a mismatched pair would show the right value now and
// load the wrong one at the next start.
void StoredSettings::store(bool &field, std::string_view key, bool on)
{
    field = on;
    m_defaults.set(key, on);
}

void StoredSettings::setRelayOnly(bool on)
{
    store(m_relayOnly, relayOnlyKey, on);
}

void StoredSettings::setAcceptTouch(bool on)
{
    store(m_acceptTouch, touchKey, on);
}

void StoredSettings::setMatchWindow(bool on)
{
    store(m_matchWindow, matchWindowKey, on);
}

void StoredSettings::setSound(bool on)
{
    store(m_sound, soundKey, on);
}

void StoredSettings::setSourceID(std::string sourceID)
{
    // The argument is empty-handed after the move, so the write below must read the member.
    m_sourceID = std::move(sourceID);
    m_defaults.set(sourceKey, m_sourceID);
}

void StoredSettings::setStayReady(bool on)
{
    store(m_stayReady, stayReadyKey, on);
}

void StoredSettings::setAutoUpdateCheck(bool on)
{
    store(m_autoUpdateCheck, autoUpdateCheckKey, on);
}
