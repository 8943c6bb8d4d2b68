#include "MeetingLink.h"

#include <array>

#include <QRegularExpression>
#include <QString>

#include "UriReference.h"
#include "core/Text.h"

namespace {

enum class HostRule {
    exactHost, // exactly `host`
    domainAndSubdomains, // `host` or any subdomain of it
    twoExactHosts, // exactly `host`, or `host` with its middle label replaced by `otherMiddle`
};

struct Provider
{
    std::string_view service;
    HostRule rule;
    std::string_view host;
    std::string_view otherMiddle{}; // twoExactHosts only
};

// The hosts are a setting of this table, now fixed: they decide which meetings leave the phone.
// Tried in order.
constexpr std::array providers = {
    Provider{"Google Meet", HostRule::exactHost, "meet.google.com"},
    Provider{"Zoom", HostRule::domainAndSubdomains, "zoom.us"},
    Provider{"Microsoft Teams", HostRule::twoExactHosts, "teams.microsoft.com", "live"},
    Provider{"Webex", HostRule::domainAndSubdomains, "webex.com"},
    Provider{"Gong", HostRule::domainAndSubdomains, "gong.io"},
    Provider{"Whereby", HostRule::domainAndSubdomains, "whereby.com"},
    Provider{"Around", HostRule::domainAndSubdomains, "around.co"},
};

QString escaped(std::string_view text)
{
    return QRegularExpression::escape(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// Anchored at both ends of the host: \A and \z, since $ would also match before a final newline.
QString hostPattern(const Provider &provider)
{
    switch (provider.rule) {
    case HostRule::exactHost:
        return QStringLiteral("\\A") + escaped(provider.host) + QStringLiteral("\\z");
    case HostRule::domainAndSubdomains:
        return QStringLiteral("(?:\\A|\\.)") + escaped(provider.host) + QStringLiteral("\\z");
    case HostRule::twoExactHosts: {
        const std::string_view host = provider.host;
        const std::size_t firstDot = host.find('.');
        const std::size_t lastDot = host.rfind('.');
        return QStringLiteral("\\A") + escaped(host.substr(0, firstDot)) + QStringLiteral("\\.(?:")
            + escaped(host.substr(firstDot + 1, lastDot - firstDot - 1)) + QStringLiteral("|")
            + escaped(provider.otherMiddle) + QStringLiteral(")\\.")
            + escaped(host.substr(lastDot + 1)) + QStringLiteral("\\z");
    }
    }
    return {};
}

struct CompiledProvider
{
    std::string service;
    QRegularExpression pattern;
};

// One set per thread: Qt promises a regular expression to one thread at a time only.
const std::vector<CompiledProvider> &compiledProviders()
{
    thread_local const std::vector<CompiledProvider> compiled = [] {
        std::vector<CompiledProvider> list;
        for (const Provider &provider : providers) {
            list.push_back(
                {std::string(provider.service), QRegularExpression(hostPattern(provider))});
        }
        return list;
    }();
    return compiled;
}

// Unicode-aware, so that \s also stops a link at a no-break space or a line separator. One per
// thread, as the providers.
const QRegularExpression &linkExpression()
{
    thread_local const QRegularExpression expression(
        QStringLiteral("https://[^\\s<>\"']+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

QString withoutClosingPunctuation(QString link)
{
    while (!link.isEmpty() && QStringView(u"),.;").contains(link.back())) {
        link.chop(1);
    }
    return link;
}

} // namespace

namespace MeetingLink {

std::optional<std::string> provider(std::string_view link)
{
    const std::optional<UriReference> uri = readUri(link);
    if (!uri || asciiLower(uri->scheme) != "https" || uri->hasUserInfo || !uri->host
        || uri->host->empty()) {
        return std::nullopt;
    }
    const QString host = QString::fromStdString(asciiLower(*uri->host));
    for (const CompiledProvider &candidate : compiledProviders()) {
        if (candidate.pattern.match(host).hasMatch()) {
            return candidate.service;
        }
    }
    return std::nullopt;
}

std::optional<std::string> find(const std::vector<std::optional<std::string>> &texts)
{
    const QRegularExpression &expression = linkExpression();
    if (!expression.isValid()) {
        return std::nullopt;
    }
    for (const std::optional<std::string> &text : texts) {
        if (!text) {
            continue;
        }
        QRegularExpressionMatchIterator matches =
            expression.globalMatch(QString::fromStdString(*text));
        while (matches.hasNext()) {
            const std::string link =
                withoutClosingPunctuation(matches.next().captured()).toStdString();
            if (provider(link)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

} // namespace MeetingLink
