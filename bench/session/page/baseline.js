// The baseline's two pages: the browser itself sends the screen that shows the test picture
// (role "send"), and a second page receives and measures it as the car's page measures ours
// (role "view"). The runner carries the descriptions between them.

import {gatheringComplete} from '/gathering.js';
import {clockOffset, FrameMeter, hintLowDelay} from '/measure.js';

const role = new URLSearchParams(location.search).get('role');
let connection = null;

async function described(peer) {
    await gatheringComplete(peer); // no trickle: every candidate goes with the description
    return peer.localDescription.sdp;
}

async function serverNow() {
    return (await (await fetch('/clock')).json()).now;
}

// The video statistics of one kind ("outbound-rtp" or "inbound-rtp"), with the media source's.
async function videoStats(kind) {
    const stats = {};
    (await connection.getStats()).forEach((entry) => {
        if (entry.type === kind && entry.kind === 'video') {
            Object.assign(stats, entry);
        } else if (entry.type === 'media-source' && entry.kind === 'video') {
            stats.sourceFrames = entry.frames;
        }
    });
    return stats;
}

const sender = {
    async offer({width, height, fps, codec, bitrateBps}) {
        const stream = await navigator.mediaDevices.getDisplayMedia({
            // The monitor has the extra display's pixels; the limits scale it to the size sent.
            video: {width: {max: width}, height: {max: height}, frameRate: {max: fps}},
            audio: false,
        });
        // Like the session's encoder: real-time settings for a moving picture, at full size.
        stream.getVideoTracks()[0].contentHint = 'motion';
        connection = new RTCPeerConnection();
        const transceiver = connection.addTransceiver(stream.getVideoTracks()[0], {
            direction: 'sendonly',
            streams: [stream],
            sendEncodings: [{maxFramerate: fps, maxBitrate: bitrateBps}],
        });
        const wanted = `video/${codec}`.toLowerCase();
        const codecs = RTCRtpSender.getCapabilities('video').codecs
            .filter((c) => c.mimeType.toLowerCase() === wanted);
        if (codecs.length === 0) {
            throw new Error(`this browser cannot send ${codec}`);
        }
        transceiver.setCodecPreferences(codecs);
        const parameters = transceiver.sender.getParameters();
        parameters.degradationPreference = 'maintain-resolution';
        await transceiver.sender.setParameters(parameters);
        await connection.setLocalDescription(await connection.createOffer());
        return described(connection);
    },
    async answered(sdp) {
        await connection.setRemoteDescription({type: 'answer', sdp});
    },
    stats: () => videoStats('outbound-rtp'),
};

const viewer = {
    meter: null,
    async answer(sdp) {
        const video = document.getElementById('screen');
        const {offset} = await clockOffset(serverNow);
        connection = new RTCPeerConnection();
        connection.addEventListener('track', (event) => {
            hintLowDelay(event.receiver);
            video.srcObject = event.streams[0] ?? new MediaStream([event.track]);
            viewer.meter = new FrameMeter(video, offset);
        });
        await connection.setRemoteDescription({type: 'offer', sdp});
        await connection.setLocalDescription(await connection.createAnswer());
        return described(connection);
    },
    shown: () => viewer.meter?.firstFrameAt ?? null,
    reset: () => viewer.meter.reset(),
    figures: () => viewer.meter.figures(),
    stats: () => videoStats('inbound-rtp'),
};

window.bench = role === 'send' ? sender : viewer;
