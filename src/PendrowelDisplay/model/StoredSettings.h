#pragma once

#include <string>
#include <string_view>

#include "PictureSetting.h"

class UserDefaults;

// The owner's choices kept between runs: read once from the user defaults when made, each written
// back when set. Main thread only; the defaults must outlive it.
class StoredSettings
{
public:
    static constexpr std::string_view pictureKey = "picture";
    static constexpr std::string_view relayOnlyKey = "relayOnly";
    static constexpr std::string_view touchKey = "touch";
    static constexpr std::string_view matchWindowKey = "matchWindow";
    static constexpr std::string_view soundKey = "sound";
    static constexpr std::string_view sourceKey = "source";
    static constexpr std::string_view stayReadyKey = "stayReady";
    static constexpr std::string_view autoUpdateCheckKey = "autoUpdateCheck";
    // Read where they are used, never cached here: set-up writes the first, and a developer may
    // set the second by hand between starts.
    static constexpr std::string_view setupDoneKey = "setupDone";
    static constexpr std::string_view softStartKey = "softStart";

    // `touchAllowed` is taken when no choice of touch is stored.
    StoredSettings(UserDefaults &defaults, bool touchAllowed);

    PictureSetting picture() const { return m_picture; }

    bool relayOnly() const { return m_relayOnly; }

    bool acceptTouch() const { return m_acceptTouch; }

    bool matchWindow() const { return m_matchWindow; }

    bool sound() const { return m_sound; }

    const std::string &sourceID() const { return m_sourceID; }

    bool stayReady() const { return m_stayReady; }

    bool autoUpdateCheck() const { return m_autoUpdateCheck; }

    bool setupDone() const;
    bool softStart() const;

    void setPicture(PictureSetting picture);
    void setRelayOnly(bool on);
    void setAcceptTouch(bool on);
    void setMatchWindow(bool on);
    void setSound(bool on);
    void setSourceID(std::string sourceID);
    void setStayReady(bool on);
    void setAutoUpdateCheck(bool on);

private:
    void store(bool &field, std::string_view key, bool on);

    UserDefaults &m_defaults;
    PictureSetting m_picture = PictureSetting::automatic;
    bool m_relayOnly = false;
    bool m_acceptTouch = false;
    bool m_matchWindow = true;
    bool m_sound = false;
    std::string m_sourceID;
    bool m_stayReady = false;
    bool m_autoUpdateCheck = true;
};
