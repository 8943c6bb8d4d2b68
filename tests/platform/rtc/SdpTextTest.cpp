/*
 * Checks the SDP text helpers and the certificate fingerprint on fixed inputs, without opening a
 * connection. Most tests are tables of text and expected result, with the input printed on
 * failure. The track naming test compares the whole output text, so a line that is lost, moved or
 * added anywhere makes it fail.
 */
#include <QCryptographicHash>
#include <QSslCertificate>

#include <gtest/gtest.h>

#include "harness/TestCertificates.h"
#include "platform/rtc/CertificateFingerprint.h"
#include "platform/rtc/SdpText.h"
#include "support/TurkishLocale.h"

using namespace rtc;

namespace {

// Has the form of a SHA-256 digest: 32 bytes as upper-case hex pairs joined by colons. It is
// spliced into both the input and the expected text below, so the two cannot drift apart.
constexpr const char *fingerprint = "A0:90:8D:0E:9C:79:DC:78:4B:7B:22:6E:F6:96:59:68:12:81:9A:7C:"
                                    "5C:C2:D6:48:62:0E:CA:9A:5E:C0:DA:17";

TEST(Sha256Fingerprint, TheFirstSha256LineTrimmedAndUpperCased)
{
    // In the first case two SHA-256 lines compete: the first wins, and its trailing space and tab
    // are cut off. The second shows that upper-case names and a bare line feed are accepted. A
    // SHA-1 line is passed over, giving nothing when it stands alone and CD when a SHA-256 line
    // follows. A line without a value counts as none. Values as short as AB show that the length
    // is not checked.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"v=0\r\na=fingerprint:sha-256 a0:90 \t\r\na=fingerprint:sha-256 FF:FF\r\n", "A0:90"},
        {"A=FINGERPRINT:SHA-256 ab:cd \n", "AB:CD"},
        {"a=fingerprint:sha-1 AB:CD\r\n", std::nullopt},
        {"a=fingerprint:sha-1 AB\r\na=fingerprint:sha-256 CD\r\n", "CD"},
        {"a=fingerprint:sha-256\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[sdp, expected] : cases) {
        EXPECT_EQ(sha256Fingerprint(sdp), expected) << sdp;
    }
}

// Under a Turkish single-byte locale 'I' does not lower to 'i'; the line is found all the same.
TEST(Sha256Fingerprint, IsReadTheSameUnderASingleByteLocale)
{
    const TurkishLocale turkish;
    if (!turkish.active()) {
        GTEST_SKIP() << "no " << TurkishLocale::name << " locale on this system";
    }
    EXPECT_EQ(sha256Fingerprint("A=FINGERPRINT:SHA-256 ab:cd\r\n"), "AB:CD");
    // In ISO 8859-9 these two bytes are lower-case letters, c with cedilla and dotless i, which a
    // locale-aware upper-casing would change.
    EXPECT_EQ(sha256Fingerprint("a=fingerprint:sha-256 \xE7\xFD\r\n"), "\xE7\xFD")
        << "bytes beyond ASCII keep their case";
}

TEST(NameTracks, NamesEachSendingSectionAndLeavesTheRestAsItWas)
{
    // The sections differ on purpose. Video has no msid line, so one is added after its mid line,
    // and the msid inside its ssrc line is rewritten. Audio has an old msid before its mid line,
    // which is dropped and replaced after it. The names go by section order, the first pair to
    // video and the second to audio, and the port of 0 does not keep audio from being named. The
    // application section stays as it was.
    const std::string offer = std::string("v=0\r\n"
                                          "a=group:BUNDLE video0 audio1 application2\r\n"
                                          "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
                                          "a=sendonly\r\n"
                                          "a=mid:video0\r\n"
                                          "a=ssrc:1111 msid:user1 webrtctransceiver0\r\n"
                                          "a=fingerprint:sha-256 ")
        + fingerprint
        + "\r\n"
          "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n"
          "a=msid:old old\r\n"
          "a=mid:audio1\r\n"
          "m=application 0 UDP/DTLS/SCTP webrtc-datachannel\r\n"
          "a=mid:application2\r\n";
    const std::string named = nameTracks(offer, {{"tolvo", "screen"}, {"sound", "sound"}});
    EXPECT_EQ(named,
              std::string("v=0\r\n"
                          "a=group:BUNDLE video0 audio1 application2\r\n"
                          "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
                          "a=sendonly\r\n"
                          "a=mid:video0\r\n"
                          "a=msid:tolvo screen\r\n"
                          "a=ssrc:1111 msid:tolvo screen\r\n"
                          "a=fingerprint:sha-256 ")
                  + fingerprint
                  + "\r\n"
                    "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n"
                    "a=mid:audio1\r\n"
                    "a=msid:sound sound\r\n"
                    "m=application 0 UDP/DTLS/SCTP webrtc-datachannel\r\n"
                    "a=mid:application2\r\n");
    EXPECT_EQ(sha256Fingerprint(named), sha256Fingerprint(offer)) << "the proof inputs stay";
    // With no names to give, even the old msid of the audio section stays.
    EXPECT_EQ(nameTracks(offer, {}), offer);
}

// The peer's candidate texts: only the fields webrtcbin needs, in their places, pass.
TEST(IceCandidateText, PassesOnlyTheFieldsOfACandidateLine)
{
    // The order is foundation, component, transport, priority, address, port, the word typ and the
    // type. Further fields may follow, as raddr and rport do in the second case. Each refused text
    // breaks one point: the a= prefix, a missing typ, a priority that is no number, a negative
    // port, a misspelt keyword, or no text at all.
    const struct
    {
        const char *text;
        bool candidate;
    } cases[] = {
        {"candidate:1 1 UDP 2122260223 192.168.1.4 51234 typ host", true},
        {"candidate:842163049 1 udp 1677729535 203.0.113.7 3478 typ srflx raddr 0.0.0.0 rport 0",
         true},
        {"candidate:1  1 UDP 2122260223  192.168.1.4 51234 typ host", true}, // doubled spaces
        {"a=candidate:1 1 UDP 2122260223 192.168.1.4 51234 typ host", false},
        {"candidate:1 1 UDP 2122260223 192.168.1.4 51234 host", false},
        {"candidate:1 1 UDP high 192.168.1.4 51234 typ host", false},
        {"candidate:1 1 UDP 2122260223 192.168.1.4 -5 typ host", false},
        {"candidate:1 1 UDP 2122260223 192.168.1.4 51234 type host", false},
        {"", false},
    };

    for (const auto &[text, candidate] : cases) {
        EXPECT_EQ(looksLikeIceCandidate(text), candidate) << text;
    }
}

TEST(CertificateFingerprint, IsTheSha256OfTheDerInTheSdpForm)
{
    const QSslCertificate certificate = TestCertificates::make().server;
    // Qt works out the expected value on its own: toHex(':') puts a colon between the bytes but
    // writes lower case, while the SDP form is upper case.
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    EXPECT_EQ(certificateFingerprint(certificate.toPem().toStdString()), digest.toStdString());
    EXPECT_EQ(certificateFingerprint("not a certificate"), std::nullopt);
}

} // namespace
