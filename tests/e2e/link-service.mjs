// The web service's link calls, answered as the service answers them: link slots that the
// computer opens and takes the phone's hand-over from, and that the phone puts it into
// ("/api/link/open", "put", "take"); mailboxes that keep the latest note said to them
// ("/api/link/say", "hear"); and the display status ("/api/display/status"), which says whether
// the phone removed a computer. Error replies carry a "message", as the service's do. With no
// phone about, a link opened here waits as a real one does until the computer gives up on it.

const maxIdCharacters = 64; // link ids and mailbox ids are 22
const maxKept = 1000; // link slots and mailboxes each; the oldest go first

// Keeps `value` under `key`, dropping the oldest entry when the map is full.
function keep(map, key, value) {
    map.delete(key);
    if (map.size >= maxKept) {
        map.delete(map.keys().next().value);
    }
    map.set(key, value);
}

export class LinkService {
    constructor() {
        this.links = new Map(); // link id → the phone's hand-over {eph, sealed}, or null till then
        this.mailboxes = new Map(); // mailbox id → the latest sealed note said to it
        this.removedMacs = new Set(); // mailbox ids of the computers the phone removed
    }

    // The phone removed the computer of that mailbox: its status says so from now on.
    removeMac(mailbox) {
        this.removedMacs.add(mailbox);
    }

    // The reply to a call at `path` with the request's JSON `body`: [status, reply object].
    answer(path, body) {
        const fields = body !== null && typeof body === 'object' ? body : {};
        const text = (key) => (typeof fields[key] === 'string' ? fields[key] : '');

        if (path === '/api/display/status') {
            return [200, {removed: this.removedMacs.has(text('mac'))}];
        }
        const id = text('id');
        if (id === '' || id.length > maxIdCharacters) {
            return [400, {message: 'an id is needed'}];
        }
        switch (path) {
        case '/api/link/open':
            if (this.links.has(id)) {
                return [409, {message: 'that link is open already'}];
            }
            keep(this.links, id, null);
            return [200, {ok: true}];
        case '/api/link/put':
            if (!this.links.has(id)) {
                return [404, {message: 'no such link'}];
            }
            this.links.set(id, {eph: text('eph'), sealed: text('sealed')});
            return [200, {ok: true}];
        case '/api/link/take': {
            if (!this.links.has(id)) {
                return [404, {message: 'no such link'}];
            }
            const handOver = this.links.get(id);
            if (handOver === null) {
                return [200, {status: 'waiting'}];
            }
            this.links.delete(id);
            return [200, {status: 'ready', ...handOver}];
        }
        case '/api/link/say':
            keep(this.mailboxes, id, text('sealed'));
            return [200, {ok: true}];
        case '/api/link/hear':
            if (!this.mailboxes.has(id)) {
                return [200, {status: 'empty'}];
            }
            return [200, {status: 'ready', sealed: this.mailboxes.get(id)}];
        default:
            return [404, {message: 'no such call'}];
        }
    }
}
