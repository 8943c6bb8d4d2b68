// The car's side: answers the offer through the service, plays what arrives, opens the "stats"
// channel and keeps what it saw in window.receiver for the test driver (see session.js). Opened
// without a room, it is a person's page: it shows a code of its own for the program's menu,
// passes the hand's touches and scrolls back, and once a session is over takes its picture away
// and shows a new code for the next one.

import {driverRequest, fromBase64} from './car.js';
import {clockOffset} from './measure.js';
import {Session} from './session.js';
import {followHand} from './touch.js';

const query = new URLSearchParams(location.search);
const byHand = !query.has('room');
const secret = query.get('secret'); // a paired screen's secret, base64

let session = null;
const ended = []; // how each session of a person's page ended: "bye" or "gone"

// Six letters and digits, without those a person would mistake for others (0 O 1 I).
function newRoomCode() {
    const alphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
    return Array.from(crypto.getRandomValues(new Uint8Array(6)), (n) => alphabet[n % alphabet.length]).join('');
}

function showCode(code) {
    document.getElementById('room-code')?.remove();
    const shown = document.body.appendChild(document.createElement('div'));
    shown.id = 'room-code';
    shown.style.cssText = 'position: fixed; top: 40%; width: 100%; text-align: center; '
        + 'font: 64px monospace; color: #fff; pointer-events: none;';
    shown.textContent = `${code.slice(0, 3)} ${code.slice(3)}`;
}

function start(room) {
    session = new Session({
        room,
        rid: query.get('rid'),
        secret: secret ? fromBase64(secret) : null,
        relayOnly: query.get('relay') === '1',
        byHand,
    });
    const started = session;
    started.run().catch((error) => { started.seen.error = String(error); });
    if (byHand) {
        showCode(room);
        started.over.then((how) => {
            ended.push(how);
            started.close();
            start(newRoomCode());
        });
    }
}

const text = (id) => document.getElementById(id)?.textContent ?? null;

window.receiver = {
    snapshot() {
        const video = document.getElementById('screen');
        return {
            ...session.seen,
            ice: session.connection?.iceConnectionState ?? 'none',
            connection: session.connection?.connectionState ?? 'none',
            car: session.car.seen,
            // The first frame shown, and the latest one that carried the test picture's code.
            picture: {
                firstFrameAt: session.meter?.firstFrameAt ?? null,
                latest: session.meter?.frames.at(-1) ?? null,
            },
            pitch: session.pitch?.reading() ?? null,
            // What a person sees on the page.
            shown: {code: text('room-code'), checkNumber: text('check-number'), picture: video.srcObject !== null},
            ended,
        };
    },
    // A reading of the picture: "start" learns the offset to the clock of the machine that draws
    // it, known to within half the shortest round trip, and measures anew; "figures" gives what
    // was shown since.
    async measure(action) {
        const meter = session.meter;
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
        session.channel.send(binary ? new TextEncoder().encode(text) : text);
    },
    car(request) {
        return driverRequest(session.car, session.connection, request);
    },
};

if (byHand) {
    followHand(document.getElementById('screen'), (message) => session.car.send(message));
}
start(byHand ? newRoomCode() : query.get('room'));
