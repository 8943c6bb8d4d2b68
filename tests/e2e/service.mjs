// The stand-in web service: the rendezvous commands the program sends, the receiver's side of
// them, and switches that make a command misbehave for a test.

const json = (response, status, body) => {
    response.writeHead(status, {'content-type': 'application/json'});
    response.end(JSON.stringify(body));
};

export class Service {
    constructor() {
        this.rooms = new Map();
        this.requests = [];
        this.behaviours = new Map(); // command → behaviour for its next calls
        this.iceServers = [];
        this.relay = false;
    }

    room(name) {
        if (!this.rooms.has(name)) {
            this.rooms.set(name, {offer: null, answer: null, offerWaiters: [], rid: null});
        }
        return this.rooms.get(name);
    }

    // Behaviour of a command: {delayMs, status, message, body, expired, tamperFingerprint, never, times}.
    script(command, behaviour) {
        this.behaviours.set(command, behaviour);
    }

    reset() {
        this.rooms.clear();
        this.requests = [];
        this.behaviours.clear();
    }

    async handle(command, body, response) {
        this.requests.push({command, body});
        const behaviour = this.behaviours.get(command);
        if (behaviour) {
            if (behaviour.times !== undefined && --behaviour.times <= 0) {
                this.behaviours.delete(command);
            }
            if (behaviour.never) {
                return; // the reply never comes; the client's own time-out ends the call
            }
            if (behaviour.delayMs) {
                await new Promise((resolve) => setTimeout(resolve, behaviour.delayMs));
            }
            if (behaviour.status) {
                if (behaviour.body !== undefined) {
                    response.writeHead(behaviour.status, {'content-type': 'text/html'});
                    response.end(behaviour.body);
                } else {
                    json(response, behaviour.status, behaviour.message !== undefined ? {message: behaviour.message} : {});
                }
                return;
            }
            if (behaviour.body !== undefined) {
                response.writeHead(200, {'content-type': 'text/plain'});
                response.end(behaviour.body);
                return;
            }
        }
        this.answer(command, body, behaviour ?? {}, response);
    }

    answer(command, body, behaviour, response) {
        const room = typeof body.room === 'string' ? this.room(body.room) : null;
        switch (command) {
        case 'knock':
            return json(response, 200, {});
        case 'ice':
            return json(response, 200, {relay: this.relay, iceServers: this.iceServers});
        case 'offer':
            if (!room || typeof body.sdp !== 'string') {
                return json(response, 400, {message: 'room and sdp are needed'});
            }
            room.offer = body.sdp;
            room.answer = null;
            room.offerWaiters.splice(0).forEach((wake) => wake());
            return json(response, 200, {});
        case 'answer-poll':
            if (behaviour.expired) {
                return json(response, 200, {status: 'expired'});
            }
            if (room && room.answer) {
                const answer = behaviour.tamperFingerprint ? tamperFingerprint(room.answer) : room.answer;
                return json(response, 200, {answer});
            }
            return json(response, 200, {status: 'waiting'});
        case 'find': {
            const rids = Array.isArray(body.rids) ? body.rids : [];
            const waiting = [...this.rooms.entries()]
                .filter(([, value]) => value.rid && rids.includes(value.rid) && !value.offer)
                .map(([name, value]) => ({rid: value.rid, room: name}));
            return json(response, 200, {waiting});
        }
        // The receiver page's side.
        case 'receiver-wait-offer':
            if (!room) {
                return json(response, 400, {message: 'room is needed'});
            }
            if (typeof body.rid === 'string') {
                room.rid = body.rid;
            }
            if (room.offer) {
                return json(response, 200, {sdp: room.offer});
            }
            room.offerWaiters.push(() => json(response, 200, {sdp: room.offer}));
            return;
        case 'receiver-answer':
            if (!room || typeof body.sdp !== 'string') {
                return json(response, 400, {message: 'room and sdp are needed'});
            }
            room.answer = body.sdp;
            return json(response, 200, {});
        default:
            return json(response, 404, {message: 'no such command'});
        }
    }
}

// Changes one hex digit of every sha-256 fingerprint, as a party in the middle would have to.
export function tamperFingerprint(sdp) {
    return sdp.replace(/(a=fingerprint:sha-256 )([0-9A-Fa-f])/g, (match, prefix, digit) =>
        prefix + (digit.toUpperCase() === 'A' ? 'B' : 'A'));
}
