// Measures what a page shows of the test picture. Every frame the video element presents is read
// for the picture's bar code (the low 24 bits of the milliseconds at which it was drawn, white
// for 1, along the bottom edge), and its delay from drawing to display is kept. The drawing
// clock is the machine's wall clock; the page learns its offset from a server that reads it.

const barColumns = 26; // a white one, a black one, then 24 bits
const barBits = 24;
const wrap = 2 ** barBits;

// The page's own time in milliseconds since 1970, finer than Date.now().
const epochNow = () => performance.timeOrigin + performance.now();

// The code of one row of RGBA pixels across the whole picture, or null when it carries none.
export function readBarCode(rgba, width) {
    const white = (column) => {
        const at = 4 * Math.floor(((column + 0.5) * width) / barColumns);
        return 0.299 * rgba[at] + 0.587 * rgba[at + 1] + 0.114 * rgba[at + 2] > 128;
    };
    if (!white(0) || white(1)) {
        return null;
    }
    let bits = 0;
    for (let column = 2; column < barColumns; ++column) {
        bits = bits * 2 + (white(column) ? 1 : 0);
    }
    return bits;
}

// The full time of a code: the one nearest to `nearMs` among those it may stand for.
export function unwrap(code, nearMs) {
    const back = (((nearMs - code) % wrap) + wrap) % wrap;
    return back > wrap / 2 ? nearMs - back + wrap : nearMs - back;
}

// The offset to add to the page's time to read the drawing clock: of several round trips to
// `serverNow` (a promise of the server's milliseconds since 1970), the shortest decides.
export async function clockOffset(serverNow, rounds = 9) {
    let best = {roundTrip: Infinity, offset: 0};
    for (let round = 0; round < rounds; ++round) {
        const sent = epochNow();
        const server = await serverNow();
        const received = epochNow();
        if (received - sent < best.roundTrip) {
            best = {roundTrip: received - sent, offset: server - (sent + received) / 2};
        }
    }
    return best;
}

// The same low-delay hints on every page that measures, so that the receivers compare fairly.
export function hintLowDelay(receiver) {
    if ('jitterBufferTarget' in receiver) {
        receiver.jitterBufferTarget = 0;
    }
    if ('playoutDelayHint' in receiver) {
        receiver.playoutDelayHint = 0;
    }
}

function quantile(sorted, q) {
    if (sorted.length === 0) {
        return null;
    }
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return {median: quantile(sorted, 0.5), p95: quantile(sorted, 0.95)};
}

// Reads every presented frame of `video` until stopped. `offsetMs` turns page time into
// drawing-clock time.
export class FrameMeter {
    constructor(video, offsetMs) {
        this.video = video;
        this.offsetMs = offsetMs;
        this.canvas = document.createElement('canvas');
        this.context = this.canvas.getContext('2d', {willReadFrequently: true});
        this.firstFrameAt = null; // page time of the first frame shown
        this.reset();
        this.running = true;
        this.video.requestVideoFrameCallback((now, frame) => this.onFrame(now, frame));
    }

    // Forgets what was measured so far (the warm-up).
    reset() {
        this.frames = []; // per frame shown: {drawn, shown, received}
        this.unread = 0;
        this.presentedAtReset = null;
        this.lastPresented = null;
    }

    stop() {
        this.running = false;
    }

    onFrame(now, frame) {
        if (!this.running) {
            return;
        }
        this.video.requestVideoFrameCallback((next, nextFrame) => this.onFrame(next, nextFrame));
        this.firstFrameAt ??= epochNow();
        this.presentedAtReset ??= frame.presentedFrames;
        this.lastPresented = frame.presentedFrames;
        const width = frame.width;
        const row = frame.height - 4; // the bar is at least 16 points high
        if (this.canvas.width !== width) {
            this.canvas.width = width;
            this.canvas.height = 1;
        }
        this.context.drawImage(this.video, 0, row, width, 1, 0, 0, width, 1);
        const code = readBarCode(this.context.getImageData(0, 0, width, 1).data, width);
        if (code === null) {
            ++this.unread;
            return;
        }
        const shown = performance.timeOrigin + frame.expectedDisplayTime + this.offsetMs;
        this.frames.push({
            drawn: unwrap(code, shown),
            shown,
            received: frame.receiveTime === undefined
                ? null
                : performance.timeOrigin + frame.receiveTime + this.offsetMs,
        });
    }

    // The figures since the last reset.
    figures() {
        const frames = this.frames;
        const span = frames.length > 1 ? (frames.at(-1).shown - frames[0].shown) / 1000 : 0;
        const received = frames.filter((f) => f.received !== null);
        return {
            framesShown: frames.length,
            framesUnread: this.unread,
            framesPresented: this.lastPresented === null
                ? 0
                : this.lastPresented - this.presentedAtReset,
            pictures: new Set(frames.map((f) => f.drawn)).size,
            shownFps: span > 0 ? (frames.length - 1) / span : 0,
            delayMs: summary(frames.map((f) => f.shown - f.drawn)),
            drawToReceiveMs: summary(received.map((f) => f.received - f.drawn)),
            receiveToShowMs: summary(received.map((f) => f.shown - f.received)),
        };
    }
}
