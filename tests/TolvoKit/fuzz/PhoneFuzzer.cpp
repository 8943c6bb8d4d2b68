// libFuzzer target for what the phone-side engine reads from outside: the service's replies to
// its nine calls, the records it keeps (read back from storage), agenda events as decoded, and
// scanned or typed pairing texts. The first byte picks the reader; for a reply the second picks
// the call and the third the HTTP status, and the rest is the reply body. Built only by
// scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QTimeZone>

#include "TolvoKit/LinkedMac.h"
#include "TolvoKit/MeetingLink.h"
#include "TolvoKit/PairingLink.h"
#include "TolvoKit/PairingPhrase.h"
#include "TolvoKit/ShareSettings.h"
#include "TolvoKit/TolvoAPI.h"
#include "core/Text.h"
#include "platform/http/HttpTransport.h"

namespace {

constexpr std::string_view origin = "https://pendrowel.example";

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// Answers every request at once with the reply under test.
class ReplyTransport final : public HttpTransport
{
public:
    HttpResponse reply;

    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest) override { co_return reply; }

    QCoro::Task<HttpOutcome<DownloadResponse>>
    download(HttpRequest, std::filesystem::path, std::uint64_t) override
    {
        co_return HttpError{HttpError::Kind::network, "no downloads here"};
    }
};

// Runs a call that the transport answers at once; a TolvoError is the only failure it may end
// with, and one with words.
template<class T>
void call(QCoro::Task<T> task)
{
    bool ended = false;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const TolvoError &error) {
            require(!error.errorDescription().empty());
        } catch (...) {
            std::abort();
        }
        ended = true;
    };
    auto running = driver();
    require(ended);
}

void readReply(std::uint8_t which, int status, std::string body)
{
    static ReplyTransport transport;
    transport.reply = {status, std::move(body)};
    const TolvoAPI api(std::string(origin), transport);
    switch (which % 9) {
    case 0:
        call(api.completePairing("ABCDEFGH", std::nullopt, std::nullopt, "production"));
        break;
    case 1:
        call(api.push(std::vector<AgendaEvent>{}, false, "token"));
        break;
    case 2:
        call(api.push(EndToEnd::seal({}, {}, SystemTime(), Bytes(32, 1)), "token"));
        break;
    case 3:
        call(api.removeScreen("garage", "token"));
        break;
    case 4:
        call(api.linkPut("id", "eph", "sealed"));
        break;
    case 5:
        call(api.linkSay("id", "sealed", 0));
        break;
    case 6:
        call(api.linkHear("id"));
        break;
    case 7:
        call(api.deleteDevice("token"));
        break;
    case 8:
        call(api.registerAPNs("apns", "production", "token"));
        break;
    }
}

// A record that reads writes itself back to something that reads the same.
template<class Record>
void readRecord(const Json &json)
{
    if (const std::optional<Record> record = Record::fromJson(json)) {
        require(Record::fromJson(record->toJson()) == record);
    }
}

void readRecords(std::string_view text)
{
    const std::optional<Json> json = parseJson(text); // unbounded: the readers copy no nesting
    if (!json) {
        return;
    }
    readRecord<PushResult>(*json);
    readRecord<PairedScreen>(*json);
    readRecord<LinkedMac>(*json);
    if (const auto reply = TolvoAPI::CompleteReply::fromJson(*json)) { // only ever read
        require(!reply->screens || reply->screens->size() <= json->at("screens").size());
    }
}

void readAgendaEvent(std::string_view text)
{
    const std::optional<Json> json = parseJson(text);
    const std::optional<AgendaEvent> event = json ? AgendaEvent::fromJson(*json) : std::nullopt;
    if (!event) {
        MeetingLink::find({std::string(text)});
        return;
    }
    require(AgendaEvent::fromJson(event->toJson()) == event);
    const std::vector<AgendaEvent> events{*event};
    require(AgendaEvent::joinable(events, SystemTime(), 43200, 3).size() <= 1);
    const ShareSettings share{.hideTitles = true, .todayOnly = true};
    require(share.outgoing(events, SystemTime(), QTimeZone::utc()).size() <= 1);
    if (const auto found = MeetingLink::find({event->title, event->url})) {
        require(MeetingLink::provider(*found).has_value());
    }
}

void readPairingText(std::string_view text)
{
    static const std::set<std::string> hosts = PairingLink::hosts(origin);
    const std::optional<std::string> code = PairingLink::code(text, hosts);
    if (code) {
        require(code->size() == PairingLink::codeLength
                && code->find_first_not_of(PairingLink::alphabet) == std::string::npos);
        require(PairingLink::code(*code, hosts) == code);
    }
    const std::optional<Bytes> secret = PairingLink::secret(text, hosts);
    require(!secret || (code && secret->size() == PairingLink::secretSize));
    const std::string phrase = PairingPhrase::phrase(text);
    require(phrase.find(' ') != std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        constexpr int statuses[] = {0, 200, 204, 302, 401, 404, 429, 500};
        readReply(data[1], statuses[data[2] % std::size(statuses)], std::string(input.substr(2)));
        break;
    }
    case 1:
        readRecords(input);
        break;
    case 2:
        readAgendaEvent(input);
        break;
    case 3:
        readPairingText(input);
        break;
    }
    return 0;
}
