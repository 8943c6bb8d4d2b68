// One session of the page with the program: answers the offer that comes through the service for
// its room, plays what arrives, opens the "stats" channel and keeps what it saw for the test
// driver. A person's page also reports its figures unasked, as a car's page does, and learns
// when the session is over.

import {Car, rendezvousID} from './car.js';
import {gatheringComplete} from './gathering.js';
import {FrameMeter, hintLowDelay} from './measure.js';
import {PitchMeter} from './pitch.js';

const readEveryMs = 250; // the page's own reading of the statistics, for the test driver
const reportEveryMs = 1000; // a person's page sends the program its figures this often

async function post(command, body) {
    const response = await fetch(`/api/spike/${command}`, {
        method: 'POST',
        headers: {'content-type': 'application/json'},
        body: JSON.stringify(body),
    });
    return response.json();
}

// Chromium announces a channel that the program opened, "open" event included, before its own end of
// the channel is open (a task of its network thread, queued after the announcement), and drops what
// the page sends until then. Its statistics are read on that thread from that end, so they tell.
async function openBelow(connection, channel) {
    while (channel.readyState === 'open') {
        for (const entry of (await connection.getStats()).values()) {
            if (entry.type === 'data-channel' && entry.dataChannelIdentifier === channel.id
                && entry.state === 'open') {
                return true;
            }
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return false;
}

export class Session {
    // room: the rendezvous room; secret: a paired screen's secret (bytes), or null; rid: the
    // rendezvous id to wait under, or null for the secret's own; byHand: a person's page.
    constructor({room, rid, secret, relayOnly, byHand}) {
        this.room = room;
        this.rid = rid;
        this.relayOnly = relayOnly;
        this.byHand = byHand;
        this.seen = {
            code: byHand ? room : null, // the code shown for the program's menu
            error: null,
            answered: false,
            channel: 'none',
            messages: [],
            tracks: [],
            stats: {},
        };
        this.connection = null;
        this.channel = null;
        this.meter = null; // reads the test picture's bar code from every frame shown
        this.pitch = null; // finds the pitch of the sound received
        this.rates = []; // the video's frames per second, one reading per statistics pass
        this.timers = [];
        this.closed = false;
        // Settles once the program said goodbye ("bye") or the connection went ("gone").
        this.over = new Promise((resolve) => {
            this.finish = resolve;
        });
        this.car = new Car(secret, (message) => {
            if (this.channel?.readyState === 'open') {
                this.channel.send(JSON.stringify(message));
            }
        });
        this.car.onBye = () => this.finish('bye');
    }

    async run() {
        const ice = await post('ice', {room: this.room});
        // A paired screen waits under the rendezvous id of its secret.
        const rid = this.rid ?? (this.car.secret && await rendezvousID(this.car.secret));
        this.car.seen.rid = rid;
        const offer = await post('receiver-wait-offer', rid ? {room: this.room, rid} : {room: this.room});
        const connection = new RTCPeerConnection({
            iceServers: ice.iceServers ?? [],
            iceTransportPolicy: this.relayOnly ? 'relay' : 'all',
        });
        this.connection = connection;
        connection.addEventListener('datachannel', (event) => this.watchChannel(event.channel));
        connection.addEventListener('track', (event) => this.play(event));
        connection.addEventListener('connectionstatechange', () => {
            if (connection.connectionState === 'failed' || connection.connectionState === 'closed') {
                this.finish('gone');
            }
        });
        await connection.setRemoteDescription({type: 'offer', sdp: offer.sdp});
        await connection.setLocalDescription(await connection.createAnswer());
        await gatheringComplete(connection); // the exchange has no trickle: answer with every candidate
        this.car.describe(offer.sdp, connection.localDescription.sdp);
        await post('receiver-answer', {room: this.room, sdp: connection.localDescription.sdp});
        this.seen.answered = true;
        if (!this.closed) {
            this.timers.push(setInterval(() => this.readStats(), readEveryMs));
        }
    }

    // Lets go of everything the session holds, and takes its picture and sound off the page.
    close() {
        this.closed = true;
        this.timers.forEach(clearInterval);
        this.meter?.stop();
        this.pitch?.close();
        this.connection?.close();
        for (const id of ['screen', 'sound']) {
            document.getElementById(id).srcObject = null;
        }
        this.car.hideCheckNumber();
    }

    play(event) {
        this.seen.tracks.push({kind: event.track.kind, id: event.track.id, stream: event.streams[0]?.id ?? null});
        const element = document.getElementById(event.track.kind === 'video' ? 'screen' : 'sound');
        element.srcObject = event.streams[0] ?? new MediaStream([event.track]);
        if (event.track.kind === 'video') {
            document.getElementById('room-code')?.remove();
            hintLowDelay(event.receiver);
            this.meter = new FrameMeter(element, 0); // the picture is drawn on this machine's clock
        }
        if (event.track.kind === 'audio') {
            this.pitch = new PitchMeter(element.srcObject);
        }
    }

    watchChannel(channel) {
        this.channel = channel;
        channel.binaryType = 'arraybuffer';
        this.seen.channel = channel.readyState;
        channel.addEventListener('open', async () => {
            this.seen.channel = channel.readyState;
            if (this.byHand && await openBelow(this.connection, channel) && !this.closed) {
                this.car.say('caps');
                this.timers.push(setInterval(() => this.car.say('stats', undefined, this.connection),
                    reportEveryMs));
            }
        });
        channel.addEventListener('close', () => {
            this.seen.channel = channel.readyState;
            this.finish('gone');
        });
        channel.addEventListener('message', (event) => {
            const binary = typeof event.data !== 'string';
            const data = binary ? new TextDecoder().decode(event.data) : event.data;
            this.seen.messages.push({data, binary});
            this.car.hear(data);
        });
    }

    async readStats() {
        const report = await this.connection.getStats();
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
                this.rates.push(entry.framesPerSecond ?? 0);
                stats.frameRates = this.rates.slice(-12);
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
        this.seen.stats = stats;
    }
}
