// The car's side of the session protocol on the "stats" channel: the proof of a paired screen,
// the check number, and the car's messages. Rules and labels are the program's own.

import {labels} from './labels.js';

const encoder = new TextEncoder();
const newline = /\r\n|[\n\v\f\r\u0085\u2028\u2029]/;
const blanks = /^[\t\p{Zs}]+|[\t\p{Zs}]+$/gu;
const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
const asciiUpper = (text) => text.replace(/[a-z]/g, (c) => c.toUpperCase());

function base64(bytes) {
    return btoa(String.fromCharCode(...new Uint8Array(bytes)));
}

export function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

async function hkdf(secret, info, bytes) {
    const key = await crypto.subtle.importKey('raw', secret, 'HKDF', false, ['deriveBits']);
    return crypto.subtle.deriveBits(
        {name: 'HKDF', hash: 'SHA-256', salt: new Uint8Array(), info: encoder.encode(info)},
        key, bytes * 8);
}

// The value of the first "a=fingerprint:sha-256 " line, trimmed and upper-cased.
export function fingerprint(sdp) {
    const prefix = 'a=fingerprint:sha-256 ';
    const line = sdp.split(newline)
        .find((l) => l && asciiLower(l.slice(0, prefix.length)) === prefix);
    return line === undefined ? null : asciiUpper(line.slice(prefix.length).replace(blanks, ''));
}

function fingerprints(offer, answer) {
    const offered = fingerprint(offer);
    const answered = fingerprint(answer);
    return offered === null || answered === null ? null : `${offered}|${answered}`;
}

export async function rendezvousID(secret) {
    if (secret.length !== 32) {
        return null;
    }
    const id = base64(await hkdf(secret, labels.rendezvous, 16));
    return id.replace(/\+/g, '-').replace(/\//g, '_').replace(/=/g, '');
}

// role: "mac" or "car".
export async function authTag(secret, role, offer, answer) {
    const bound = fingerprints(offer, answer);
    if (secret.length !== 32 || bound === null) {
        return null;
    }
    const proofKey = await hkdf(secret, labels.proofKey, 32);
    const key = await crypto.subtle.importKey(
        'raw', proofKey, {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']);
    const message = encoder.encode(`${labels.proofPrefix}${role}|${bound}`);
    return base64(await crypto.subtle.sign('HMAC', key, message));
}

export async function checkNumber(offer, answer) {
    const bound = fingerprints(offer, answer);
    if (bound === null) {
        return null;
    }
    const input = encoder.encode(labels.checkNumber + bound);
    const digest = await crypto.subtle.digest('SHA-256', input);
    const digits = String(new DataView(digest).getUint32(0, false) % 1000000).padStart(6, '0');
    return `${digits.slice(0, 3)} ${digits.slice(3)}`;
}

// One session seen from the car. `send` takes an object and puts it on the channel; the
// descriptions are set once the answer is made. What the Mac said and what the car did are kept
// in `seen` for the test driver.
export class Car {
    constructor(secret, send) {
        this.secret = secret; // Uint8Array, or null for a screen that was never paired
        this.send = send;
        this.offer = null;
        this.answer = null;
        this.behaviour = {auth: 'answer', pong: true}; // auth: "answer", "refuse" or "silent"
        this.seen = {proof: null, checkNumber: null, heard: []};
        this.onBye = () => {}; // the Mac said goodbye
    }

    describe(offer, answer) {
        this.offer = offer;
        this.answer = answer;
    }

    async hear(text) {
        let message;
        try {
            message = JSON.parse(text);
        } catch {
            return;
        }
        if (message === null || typeof message !== 'object' || Array.isArray(message)) {
            return;
        }
        this.seen.heard.push(message);
        if (Array.isArray(message.auth)) {
            await this.prove(message.auth);
        }
        if (message.sasAsk === true) {
            this.showCheckNumber(await checkNumber(this.offer, this.answer));
        }
        if (message.sasOk === true) {
            this.hideCheckNumber(); // the owner compared it, or the screen proved itself
        }
        if (typeof message.ping === 'string' && this.behaviour.pong) {
            this.send({pong: message.ping, ct: Date.now()});
        }
        if (message.viewAsk === true) {
            this.say('view');
        }
        if (message.bye === true) {
            this.onBye();
        }
    }

    // Answers "auth" with the car's tag when one of the Mac's tags is the one this screen expects.
    async prove(macTags) {
        if (this.behaviour.auth === 'silent') {
            this.seen.proof = 'silent';
            return;
        }
        const expected = this.secret && await authTag(this.secret, 'mac', this.offer, this.answer);
        if (this.behaviour.auth === 'answer' && expected && macTags.includes(expected)) {
            this.seen.proof = 'proved';
            this.send({authOk: await authTag(this.secret, 'car', this.offer, this.answer)});
        } else {
            this.seen.proof = 'refused';
            this.send({authNo: true});
        }
    }

    showCheckNumber(number) {
        this.seen.checkNumber = number;
        let shown = document.getElementById('check-number');
        if (!shown) {
            shown = document.body.appendChild(document.createElement('div'));
            shown.id = 'check-number';
            shown.style.cssText = 'position: fixed; top: 40%; width: 100%; text-align: center; '
                + 'font: 64px monospace; color: #fff;';
        }
        shown.textContent = number;
    }

    hideCheckNumber() {
        document.getElementById('check-number')?.remove();
    }

    // Sends one message under `key`: `value` as given, or what the car would say by itself.
    async say(key, value, connection) {
        this.send({[key]: value !== undefined ? value : await this.natural(key, connection)});
    }

    async natural(key, connection) {
        switch (key) {
        case 'view':
            return {w: window.innerWidth, h: window.innerHeight};
        case 'stats':
            return statistics(connection);
        case 'sound':
            return document.getElementById('sound')?.paused === false ? 'playing' : 'blocked';
        case 'caps':
            return ['touch', 'scroll', 'sound'];
        default:
            return true;
        }
    }
}

// The receiver's figures in the keys the Mac reads, from the video's inbound statistics.
async function statistics(connection) {
    const stats = {};
    if (!connection) {
        return stats;
    }
    (await connection.getStats()).forEach((entry) => {
        if (entry.type !== 'inbound-rtp' || entry.kind !== 'video') {
            return;
        }
        const perFrame = (total, count) => (count ? (total / count) * 1000 : 0);
        const emitted = entry.jitterBufferEmittedCount ?? 0;
        Object.assign(stats, {
            fps: entry.framesPerSecond ?? 0,
            jitterBufferMs: perFrame(entry.jitterBufferDelay ?? 0, emitted),
            bufferNowMs: perFrame(entry.jitterBufferDelay ?? 0, emitted),
            bufferTargetMs: perFrame(entry.jitterBufferTargetDelay ?? 0, emitted),
            bufferFloorMs: perFrame(entry.jitterBufferMinimumDelay ?? 0, emitted),
            freezes: entry.freezeCount ?? 0,
            dropped: entry.framesDropped ?? 0,
            decoded: entry.framesDecoded ?? 0,
            decodeMs: perFrame(entry.totalDecodeTime ?? 0, entry.framesDecoded ?? 0),
            lost: entry.packetsLost ?? 0,
            at: entry.timestamp,
            w: entry.frameWidth ?? 0,
            h: entry.frameHeight ?? 0,
            surface: 'video element',
        });
    });
    return stats;
}

// What the test driver asks of the car: {say: key, value?}, {behave: {...}}, or
// {derive: {secret, offer, answer}} for the values this page computes from them.
export async function driverRequest(car, connection, request) {
    if (request.say) {
        await car.say(request.say, request.value, connection);
        return {};
    }
    if (request.behave) {
        Object.assign(car.behaviour, request.behave);
        return {};
    }
    const {secret, offer, answer} = request.derive;
    const bytes = fromBase64(secret);
    return {
        rendezvousID: await rendezvousID(bytes),
        macTag: await authTag(bytes, 'mac', offer, answer),
        carTag: await authTag(bytes, 'car', offer, answer),
        checkNumber: await checkNumber(offer, answer),
    };
}
