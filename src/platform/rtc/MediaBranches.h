#pragma once

#include <string>

#include "platform/rtc/GstMediaTracks.h"
#include "platform/rtc/GstSupport.h"

namespace rtc {

// The encoder and payloader of each video codec this layer sends, in order of preference; a codec
// whose elements are missing is left out.
struct VideoCodec
{
    const char *name; // "VP8"
    const char *encoder; // GStreamer factory of the encoder
    const char *payloader;
};

const std::vector<VideoCodec> &availableVideoCodecs();

// Adds a sending branch to the pipeline and links it to a new sink pad of webrtcbin; the branch
// belongs to the pipeline. The transceiver it gets is send-only. The video branch takes the
// source's format and frames. Throws Error.
void addVideoBranch(GstBin *pipeline,
                    GstElement *webrtcbin,
                    const VideoCodec &codec,
                    GstVideoSource &source,
                    const std::string &streamId);
void addAudioBranch(GstBin *pipeline, GstElement *webrtcbin, const std::string &streamId);

} // namespace rtc
