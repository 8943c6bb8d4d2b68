#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>

#include <qcoro/qcorotask.h>

#include "TolvoKit/MacLink.h"
#include "core/Bytes.h"

class LinkAttempt;
class LinkService;
class LinkedScreens;

// Linking this computer with the phone: one attempt at a time, from its QR code to the owner's
// answer to the check number, storing what arrived, and forgetting the link. What it shows goes
// to the model through the owner's calls. Main thread only.
class LinkingFlow
{
public:
    // What the flow asks of the model.
    struct Owner
    {
        std::function<void(std::optional<QImage> code)> showCode;
        std::function<void(std::string status)> showStatus;
        std::function<void(std::optional<std::string> number)> showNumber;
        // The link store changed: the count of screens and whether the phone can be heard.
        std::function<void()> storeChanged;
        // A fresh attempt: a removal by the phone is no longer news.
        std::function<void()> clearRemoved;
        std::function<std::string(const std::exception_ptr &error)> words;
    };

    // The services and the store must outlive the flow.
    LinkingFlow(LinkService &links, LinkedScreens &linked, std::string computerName, Owner owner);
    ~LinkingFlow();

    LinkingFlow(const LinkingFlow &) = delete;
    LinkingFlow &operator=(const LinkingFlow &) = delete;

    // Opens an attempt, unless one is under way.
    void start();
    // The owner's answer: a match stores what arrived; the attempt ends either way.
    void finish(bool matches);
    void cancel();
    // Forgets every screen and the channel.
    void unlink();

    // The attempt under way; null when none is.
    const LinkAttempt *attempt() const { return m_attempt.get(); }

    // The QR code of a text, shown at 220 × 220 points; none when the text does not fit.
    static std::optional<QImage> qr(const std::string &text);

private:
    QCoro::Task<> run(std::shared_ptr<LinkAttempt> attempt);

    LinkService &m_links;
    LinkedScreens &m_linked;
    const std::string m_computerName;
    Owner m_owner;
    std::shared_ptr<LinkAttempt> m_attempt; // shared with the attempt's own task
    std::optional<MacLink::Secrets> m_pending;
    std::optional<Bytes> m_pendingChannel;
    MacLink::Names m_pendingNames;
    // Its tasks end without a trace once the flow is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
