// The car's side: answers the offer through the service, plays what arrives, opens the "stats"
// channel and keeps what it saw in window.receiver for the test driver. Opened without a room, it
// is a person's page: it shows a code of its own for the program's menu and passes the hand's
// touches and scrolls back.

import {Car, driverRequest, fromBase64, rendezvousID} from './car.js';
import {gatheringComplete} from './gathering.js';
import {clockOffset, FrameMeter, hintLowDelay} from './measure.js';
import {PitchMeter} from './pitch.js';
import {followHand} from './touch.js';

const query = new URLSearchParams(location.search);
const byHand = !query.has('room');
const room = byHand ? newRoomCode() : query.get('room');
const relayOnly = query.get('relay') === '1';
const rid = query.get('rid');
const secret = query.get('secret'); // a paired screen's secret, base64

const seen = {
    code: byHand ? room : null, // the code shown for the program's menu
    error: null,
    answered: false,
    channel: 'none',
    messages: [],
    tracks: [],
    stats: {},
};
let connection = null;
let channel = null;
let meter = null; // reads the test picture's bar code from every frame shown
let pitch = null; // finds the pitch of the sound received
const car = new Car(secret ? fromBase64(secret) : null, (message) => {
    if (channel?.readyState === 'open') {
        channel.send(JSON.stringify(message));
    }
});
const rates = []; // the video's frames per second, one reading per statistics pass

// Six letters and digits, without those a person would mistake for others (0 O 1 I).
function newRoomCode() {
    const alphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
    return Array.from(crypto.getRandomValues(new Uint8Array(6)), (n) => alphabet[n % alphabet.length]).join('');
}

function showCode(code) {
    const shown = document.body.appendChild(document.createElement('div'));
    shown.id = 'room-code';
    shown.style.cssText = 'position: fixed; top: 40%; width: 100%; text-align: center; '
        + 'font: 64px monospace; color: #fff; pointer-events: none;';
    shown.textContent = `${code.slice(0, 3)} ${code.slice(3)}`;
}

async function post(command, body) {
    const response = await fetch(`/api/spike/${command}`, {
        method: 'POST',
        headers: {'content-type': 'application/json'},
        body: JSON.stringify(body),
    });
    return response.json();
}

function watchChannel(opened) {
    channel = opened;
    channel.binaryType = 'arraybuffer';
    seen.channel = channel.readyState;
    const update = () => {
        seen.channel = channel.readyState;
        if (byHand && channel.readyState === 'open') {
            car.say('caps');
        }
    };
    channel.addEventListener('open', update);
    channel.addEventListener('close', update);
    channel.addEventListener('message', (event) => {
        const binary = typeof event.data !== 'string';
        const data = binary ? new TextDecoder().decode(event.data) : event.data;
        seen.messages.push({data, binary});
        car.hear(data);
    });
}

async function readStats() {
    if (!connection) {
        return;
    }
    const report = await connection.getStats();
    const stats = {framesDecoded: 0, audioEnergy: 0};
    let pairId = null;
    report.forEach((entry) => {
        if (entry.type === 'inbound-rtp' && entry.kind === 'video') {
            stats.framesDecoded = entry.framesDecoded ?? 0;
            stats.videoStatsAtMs = entry.timestamp; // when these counts were taken
            stats.frameWidth = entry.frameWidth;
            stats.frameHeight = entry.frameHeight;
            stats.videoBytes = entry.bytesReceived ?? 0;
            stats.jitterBufferDelay = entry.jitterBufferDelay ?? 0;
            stats.jitterBufferEmittedCount = entry.jitterBufferEmittedCount ?? 0;
            stats.totalDecodeTime = entry.totalDecodeTime ?? 0;
            rates.push(entry.framesPerSecond ?? 0);
            stats.frameRates = rates.slice(-12);
        } else if (entry.type === 'inbound-rtp' && entry.kind === 'audio') {
            stats.audioEnergy = entry.totalAudioEnergy ?? 0;
            stats.audioLevel = entry.audioLevel ?? 0;
            stats.audioPackets = entry.packetsReceived ?? 0;
        } else if (entry.type === 'transport') {
            pairId = entry.selectedCandidatePairId;
        }
    });
    const pair = pairId ? report.get(pairId) : null;
    if (pair) {
        stats.localCandidate = report.get(pair.localCandidateId)?.candidateType;
        stats.remoteCandidate = report.get(pair.remoteCandidateId)?.candidateType;
    }
    seen.stats = stats;
}

async function run() {
    if (byHand) {
        showCode(room);
        followHand(document.getElementById('screen'), (message) => car.send(message));
    }
    const ice = await post('ice', {room});
    // A paired screen waits under the rendezvous id of its secret.
    car.seen.rid = rid ?? (car.secret && await rendezvousID(car.secret));
    const offer = await post('receiver-wait-offer',
        car.seen.rid ? {room, rid: car.seen.rid} : {room});
    connection = new RTCPeerConnection({
        iceServers: ice.iceServers ?? [],
        iceTransportPolicy: relayOnly ? 'relay' : 'all',
    });
    connection.addEventListener('datachannel', (event) => watchChannel(event.channel));
    connection.addEventListener('track', (event) => {
        seen.tracks.push({kind: event.track.kind, id: event.track.id, stream: event.streams[0]?.id ?? null});
        const element = document.getElementById(event.track.kind === 'video' ? 'screen' : 'sound');
        element.srcObject = event.streams[0] ?? new MediaStream([event.track]);
        if (event.track.kind === 'video') {
            document.getElementById('room-code')?.remove();
            hintLowDelay(event.receiver);
            meter = new FrameMeter(element, 0); // the picture is drawn on this machine's clock
        }
        if (event.track.kind === 'audio') {
            pitch = new PitchMeter(element.srcObject);
        }
    });
    await connection.setRemoteDescription({type: 'offer', sdp: offer.sdp});
    await connection.setLocalDescription(await connection.createAnswer());
    await gatheringComplete(connection); // the exchange has no trickle: answer with every candidate
    car.describe(offer.sdp, connection.localDescription.sdp);
    await post('receiver-answer', {room, sdp: connection.localDescription.sdp});
    seen.answered = true;
    setInterval(readStats, 250);
}

window.receiver = {
    snapshot() {
        return {
            ...seen,
            ice: connection?.iceConnectionState ?? 'none',
            connection: connection?.connectionState ?? 'none',
            car: car.seen,
            // The first frame shown, and the latest one that carried the test picture's code.
            picture: {firstFrameAt: meter?.firstFrameAt ?? null, latest: meter?.frames.at(-1) ?? null},
            pitch: pitch?.reading() ?? null,
        };
    },
    // A reading of the picture: "start" learns the offset to the clock of the machine that draws
    // it, known to within half the shortest round trip, and measures anew; "figures" gives what
    // was shown since.
    async measure(action) {
        if (action === 'start') {
            const {offset, roundTrip} = await clockOffset(async () =>
                (await (await fetch('/test/clock', {method: 'POST'})).json()).now);
            meter.offsetMs = offset;
            meter.reset();
            return {offsetMs: offset, uncertaintyMs: roundTrip / 2};
        }
        return meter.figures();
    },
    send(text, binary) {
        channel.send(binary ? new TextEncoder().encode(text) : text);
    },
    car(request) {
        return driverRequest(car, connection, request);
    },
};

run().catch((error) => { seen.error = String(error); });
