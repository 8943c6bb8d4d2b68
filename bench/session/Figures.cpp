/*
 * Maps the JSON of a measuring run onto Figures and names each figure for the printed tables. Both
 * lists refer to the same struct, so a new figure needs a member, a line in fromJson and a row
 * here.
 */
#include "Figures.h"

namespace {

// The check comes first because at() throws on a missing path; a null or a string also gives an
// empty figure.
std::optional<double> number(const Json &json, const Json::json_pointer &at)
{
    if (!json.contains(at) || !json.at(at).is_number()) {
        return std::nullopt;
    }
    return json.at(at).get<double>();
}

// The order here is the printed order. Leading spaces in a name indent it under the delay rows.
constexpr FigureRow rows[] = {
    {"delay median (ms)", &Figures::delayMedianMs},
    {"delay 95th percentile (ms)", &Figures::delayP95Ms},
    {"  drawn to received, median (ms)", &Figures::drawToReceiveMedianMs},
    {"  received to shown, median (ms)", &Figures::receiveToShowMedianMs},
    {"  jitter buffer per frame (ms)", &Figures::jitterBufferMs},
    {"  decoding per frame (ms)", &Figures::decodeMs},
    {"captured fps", &Figures::capturedFps},
    {"sent fps", &Figures::sentFps},
    {"decoded fps", &Figures::decodedFps},
    {"shown fps (read bar codes)", &Figures::shownFps},
    {"sender CPU per decoded frame (ms)", &Figures::cpuMsPerFrame},
    {"start to first frame (ms)", &Figures::firstFrameMs},
    {"frames shown and read", &Figures::framesShown},
    {"frames shown, unreadable", &Figures::framesUnread},
};

} // namespace

Figures Figures::fromJson(const Json &json)
{
    // Filled by position, so the order must match the members' declaration. They all have one
    // type, so a swap would compile and mislabel figures.
    return {
        number(json, "/delayMs/median"_json_pointer),
        number(json, "/delayMs/p95"_json_pointer),
        number(json, "/drawToReceiveMs/median"_json_pointer),
        number(json, "/receiveToShowMs/median"_json_pointer),
        number(json, "/jitterBufferMs"_json_pointer),
        number(json, "/decodeMs"_json_pointer),
        number(json, "/capturedFps"_json_pointer),
        number(json, "/sentFps"_json_pointer),
        number(json, "/decodedFps"_json_pointer),
        number(json, "/shownFps"_json_pointer),
        number(json, "/cpuMsPerFrame"_json_pointer),
        number(json, "/firstFrameMs"_json_pointer),
        number(json, "/framesShown"_json_pointer),
        number(json, "/framesUnread"_json_pointer),
    };
}

// The span points at a static array and stays valid for the whole run.
std::span<const FigureRow> figureRows()
{
    return rows;
}
