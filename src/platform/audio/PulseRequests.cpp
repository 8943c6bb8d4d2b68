/*
 * Turns PulseAudio's asynchronous requests into calls that block and return plain values. Each
 * call gives the library a lambda without captures and a pointer to a local result, then sleeps in
 * await(). That pointer stays valid for the callback, because await() returns only once the
 * operation has completed or been cancelled. require() serves requests answered with success or
 * failure, list() those answered item by item.
 */
#include "PulseRequests.h"

#include <algorithm>

#include "PulseConnection.h"

namespace pulse {

namespace {

// Runs a request whose answer is success or failure.
template<class Start>
void require(PulseConnection &connection, const std::string &what, Start start)
{
    // Stays 0 when no callback comes, so that a missing answer counts as failure.
    int success = 0;
    const auto note = [](pa_context *, int succeeded, void *result) {
        *static_cast<int *>(result) = succeeded;
    };
    // Both checks are needed: await() tells that an answer came, `success` whether the server
    // agreed. A null operation from `start` already fails in await().
    if (!connection.await(start(note, &success)) || !success) {
        throw PulseError(connection.lastError(), what);
    }
}

// Runs a request that lists items, turning each into ours while it is valid.
template<class Item, class Info, class Start>
std::vector<Item> list(PulseConnection &connection,
                       const std::string &what,
                       Item (*convert)(const Info &),
                       Start start)
{
    // The callback cannot capture and gets a single data pointer, so the converter travels in one
    // struct with the items and the flag.
    struct Listing
    {
        Item (*convert)(const Info &);
        std::vector<Item> items{};
        bool failed = false;
    } listing{convert};

    const auto collect = [](pa_context *, const Info *info, int end, void *data) {
        auto &into = *static_cast<Listing *>(data);
        // `end` is 0 for an item, positive after the last one and negative on an error. Two sinks
        // thus make three calls: two that append and one that adds nothing.
        if (end < 0) {
            into.failed = true;
        } else if (!end && info) {
            into.items.push_back(into.convert(*info));
        }
    };
    // A listing that failed still completes its operation, so await() alone would not show it. An
    // empty list is a valid result.
    if (!connection.await(start(collect, &listing)) || listing.failed) {
        throw PulseError(connection.lastError(), what);
    }
    // A member is not moved by a plain return; without std::move the whole list would be copied.
    return std::move(listing.items);
}

PulseSink toSink(const pa_sink_info &info)
{
    // Null for a sink without the property. It becomes an empty string below, like the other
    // texts, because a std::string must not be built from null.
    const char *previous = pa_proplist_gets(info.proplist, previousSinkProperty);
    return {info.index,
            info.name ? info.name : "",
            info.monitor_source_name ? info.monitor_source_name : "",
            info.sample_spec.rate,
            info.owner_module,
            previous ? previous : ""};
}

PulsePlayback toPlayback(const pa_sink_input_info &info)
{
    return {info.index, info.sink};
}

std::string toDefaultSink(const pa_server_info &info)
{
    return info.default_sink_name ? info.default_sink_name : "";
}

} // namespace

std::string defaultSinkName(PulseConnection &connection)
{
    struct Answer
    {
        std::string name;
    } answer;

    const auto note = [](pa_context *, const pa_server_info *info, void *data) {
        // The info is valid only during the callback, so the name is copied out. It is empty when
        // the server names no default.
        if (info) {
            static_cast<Answer *>(data)->name = toDefaultSink(*info);
        }
    };
    if (!connection.await(pa_context_get_server_info(connection.context(), note, &answer))) {
        throw PulseError(connection.lastError(), "reading the server's defaults");
    }
    return answer.name;
}

std::vector<PulseSink> sinks(PulseConnection &connection)
{
    return list(connection, "listing the sinks", &toSink, [&](auto collect, void *data) {
        return pa_context_get_sink_info_list(connection.context(), collect, data);
    });
}

std::optional<PulseSink> sinkNamed(PulseConnection &connection, const std::string &name)
{
    // Searching the full list keeps two cases apart: a missing sink gives nullopt, while a failed
    // listing throws.
    auto all = sinks(connection);
    const auto found = std::ranges::find(all, name, &PulseSink::name);
    return found == all.end() ? std::nullopt : std::optional(std::move(*found));
}

std::vector<PulsePlayback> playbacks(PulseConnection &connection)
{
    return list(connection,
                "listing the playing streams",
                &toPlayback,
                [&](auto collect, void *data) {
                    return pa_context_get_sink_input_info_list(connection.context(), collect, data);
                });
}

std::uint32_t
loadModule(PulseConnection &connection, const std::string &name, const std::string &arguments)
{
    // The answer is an index without a success flag. A refusal arrives as PA_INVALID_INDEX, which
    // is also the value kept when no answer comes, so one test covers both.
    std::uint32_t index = PA_INVALID_INDEX;
    const auto note = [](pa_context *, std::uint32_t loaded, void *result) {
        *static_cast<std::uint32_t *>(result) = loaded;
    };
    const bool done = connection.await(pa_context_load_module(connection.context(),
                                                              name.c_str(),
                                                              arguments.c_str(),
                                                              note,
                                                              &index));
    if (!done || index == PA_INVALID_INDEX) {
        throw PulseError(connection.lastError(), "loading " + name);
    }
    return index;
}

void unloadModule(PulseConnection &connection, std::uint32_t module)
{
    require(connection, "unloading a module", [&](auto note, void *result) {
        return pa_context_unload_module(connection.context(), module, note, result);
    });
}

void setDefaultSink(PulseConnection &connection, const std::string &name)
{
    require(connection, "setting the default sink", [&](auto note, void *result) {
        return pa_context_set_default_sink(connection.context(), name.c_str(), note, result);
    });
}

void movePlayback(PulseConnection &connection, std::uint32_t playback, std::uint32_t sink)
{
    // Both numbers are the server's indexes and hold only while the stream and the sink exist. A
    // stream that ended after it was listed makes this throw, so callers in a loop catch the error
    // for each stream.
    require(connection, "moving a stream", [&](auto note, void *result) {
        return pa_context_move_sink_input_by_index(connection.context(),
                                                   playback,
                                                   sink,
                                                   note,
                                                   result);
    });
}

void followPlaybacks(PulseConnection &connection, bool follow)
{
    // The new mask replaces the old one, so the empty mask ends the events. The callback that
    // receives them is set separately, on the context.
    const auto mask = follow ? PA_SUBSCRIPTION_MASK_SINK_INPUT : PA_SUBSCRIPTION_MASK_NULL;
    require(connection, "following the playing streams", [&](auto note, void *result) {
        return pa_context_subscribe(connection.context(), mask, note, result);
    });
}

} // namespace pulse
