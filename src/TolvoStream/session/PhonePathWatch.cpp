/*
 * Counts the readings on the relay and decides from that count when to offer another candidate and
 * when to tell the owner; a direct path ends the count.
 */
#include "PhonePathWatch.h"

#include <cstdint>

#include "SessionTexts.h"
#include "TolvoStream/start/PhoneHub.h"

namespace {

// On the relay this many readings in a row, the owner hears why the phone's path is gone.
constexpr int relayedReadingsToTell = 3;

} // namespace

PhonePathWatch::PhonePathWatch(const network::InterfaceAddresses &interfaces, Reports reports)
    : m_interfaces(interfaces)
    , m_reports(std::move(reports))
{}

void PhonePathWatch::follow(const std::string &path)
{
    if (!m_mid) {
        return;
    }
    if (path.find("relay") != std::string::npos) {
        ++m_tries;
        // Odd counts offer a candidate: the 1st, 3rd and 5th reading. m_retries is not reset with
        // m_tries, so a later stretch goes on with new numbers.
        if (m_tries % 2 == 1) {
            ++m_retries;
            m_reports.addCandidate({PhoneHub::retry(std::uint32_t(m_retries)), 0, m_mid});
        }
        // Tested for equality, so a long stretch on the relay is told once.
        if (m_tries == relayedReadingsToTell) {
            if (PhoneHub::onHotspot(m_interfaces)) {
                m_reports.log(sessionTexts::relayedOnHotspot);
            } else {
                m_reports.log(sessionTexts::relayedOffHotspot);
                m_reports.notice(sessionTexts::hotspotLeft);
            }
        }
    } else if (!path.empty()) {
        // An empty path does not get here and leaves the count standing. The return is logged only
        // if the loss was.
        if (m_tries >= relayedReadingsToTell) {
            m_reports.log(sessionTexts::phonePathAgain);
        }
        m_tries = 0;
    }
}
