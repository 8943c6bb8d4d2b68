#include "Figures.h"

#include <cstdio>

namespace {

std::optional<double> number(const Json &json, const Json::json_pointer &at)
{
    if (!json.contains(at) || !json.at(at).is_number()) {
        return std::nullopt;
    }
    return json.at(at).get<double>();
}

struct Row
{
    const char *name;
    std::optional<double> Figures::*figure;
};

constexpr Row rows[] = {
    {"delay median (ms)", &Figures::delayMedianMs},
    {"delay 95th percentile (ms)", &Figures::delayP95Ms},
    {"  drawn to received, median (ms)", &Figures::drawToReceiveMedianMs},
    {"  received to shown, median (ms)", &Figures::receiveToShowMedianMs},
    {"captured fps", &Figures::capturedFps},
    {"sent fps", &Figures::sentFps},
    {"decoded fps", &Figures::decodedFps},
    {"shown fps (read bar codes)", &Figures::shownFps},
    {"sender CPU per decoded frame (ms)", &Figures::cpuMsPerFrame},
    {"start to first frame (ms)", &Figures::firstFrameMs},
    {"frames shown and read", &Figures::framesShown},
    {"frames shown, unreadable", &Figures::framesUnread},
};

std::optional<double> figure(const Measured &side, std::optional<double> Figures::*member)
{
    return side.figures ? (*side.figures).*member : std::nullopt;
}

std::string cell(std::optional<double> value)
{
    char text[32] = "-";
    if (value) {
        std::snprintf(text, sizeof text, "%.1f", *value);
    }
    return text;
}

std::string ratio(std::optional<double> ours, std::optional<double> baseline)
{
    char text[32] = "-";
    if (ours && baseline && *baseline != 0) {
        std::snprintf(text, sizeof text, "%.2f", *ours / *baseline);
    }
    return text;
}

} // namespace

Figures Figures::fromJson(const Json &json)
{
    return {
        number(json, "/delayMs/median"_json_pointer),
        number(json, "/delayMs/p95"_json_pointer),
        number(json, "/drawToReceiveMs/median"_json_pointer),
        number(json, "/receiveToShowMs/median"_json_pointer),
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

void printComparison(const std::string &label, const Measured &ours, const Measured &baseline)
{
    std::printf("== %s\n", label.c_str());
    std::printf("%-34s %10s %10s %8s\n", "", "ours", "baseline", "ratio");
    for (const Row &row : rows) {
        const auto mine = figure(ours, row.figure);
        const auto theirs = figure(baseline, row.figure);
        std::printf("%-34s %10s %10s %8s\n",
                    row.name,
                    cell(mine).c_str(),
                    cell(theirs).c_str(),
                    ratio(mine, theirs).c_str());
    }
    for (const auto &[name, side] : {std::pair{"ours", &ours}, std::pair{"baseline", &baseline}}) {
        if (!side->figures) {
            std::printf("%s: not measured: %s\n", name, side->missing.c_str());
        } else if (!side->notes.empty()) {
            std::printf("%s: %s\n", name, side->notes.c_str());
        }
    }
    std::fflush(stdout);
}
