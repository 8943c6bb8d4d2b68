#pragma once

#include <functional>
#include <string>
#include <vector>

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
// The same choice among the elements `installed` says are there (it is asked for GStreamer factory
// names). H264 is sent through OpenH264, as the browsers do, and through x264 without it.
std::vector<VideoCodec> videoCodecsAmong(const std::function<bool(const char *)> &installed);

struct VideoFormat
{
    int width = 1280;
    int height = 720;
    int framesPerSecond = 30;
};

// The encoder's threads for pictures up to `largest` on `cores` cores while `load` tasks (the load
// average) are runnable already: as many as the picture needs, on at most half the cores left
// idle and 4, and one at least.
unsigned encoderThreads(VideoFormat largest, unsigned cores, double load);

// Launch descriptions of the sending branches. The video branch names its appsrc "video-in", its
// videorate "rate", the capsfilter after its scaler "size", its encoder "encoder" and its
// payloader "pay"; the audio branch names its appsrc "audio-in" and its encoder "encoder".
// `largest` is the largest picture the branch will send, which sizes the encoder's threads.
std::string videoBranchDescription(const VideoCodec &codec, VideoFormat largest);
// The encoder and payloader part of it, with settings for a live picture.
std::string videoEncoderDescription(const VideoCodec &codec, VideoFormat largest);
std::string audioBranchDescription();

// Builds a branch into the pipeline and links its output to `sink`. Returns the branch, owned by
// the pipeline. Throws Error.
GstElement *addBranch(GstBin *pipeline, const std::string &description, GstPad *sink);

// A new sink pad of webrtcbin for a sending track, whose transceiver becomes send-only; the
// stream id names the track's stream. Throws Error.
GObjectPtr<GstPad> requestSendingPad(GstElement *webrtcbin, const std::string &streamId, bool nack);

} // namespace rtc
