// The baseline of the session benchmark: the browser itself sends the screen that shows the test
// picture over loopback WebRTC to a second page, which measures it with the same reader as the
// car's page. Runs against the X server at $DISPLAY, where the caller already shows the picture.
//
//   node baseline.mjs '{"width":1280,"height":732,"fps":30,"codec":"VP8","bitrateBps":8000000,
//                       "screen":"Screen 1","windowX":3000,"warmUpS":3,"measureS":10}'
// prints one line of JSON with the figures, or {"error": "..."}.

import {readdirSync, readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from '../../../tests/e2e/node_modules/playwright-core/index.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const settings = JSON.parse(process.argv[2]);
const flags = [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns',
    '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
];

const files = {
    '/baseline.html': [join(here, 'baseline.html'), 'text/html'],
    '/baseline.js': [join(here, 'baseline.js'), 'text/javascript'],
    '/gathering.js': [join(here, '../../../tests/e2e/receiver/gathering.js'), 'text/javascript'],
    '/measure.js': [join(here, '../../../tests/e2e/receiver/measure.js'), 'text/javascript'],
};

const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    if (path === '/clock') {
        response.writeHead(200, {'content-type': 'application/json'});
        response.end(JSON.stringify({now: performance.timeOrigin + performance.now()}));
    } else if (files[path]) {
        response.writeHead(200, {'content-type': files[path][1]});
        response.end(readFileSync(files[path][0]));
    } else {
        response.writeHead(404).end();
    }
});

// CPU seconds of the processes of ours whose command line holds `mark`, with their descendants.
function cpuSeconds(mark) {
    const ticksPerSecond = 100;
    const children = new Map();
    const own = new Map();
    const roots = [];
    for (const name of readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) {
            continue;
        }
        try {
            const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            const parent = Number(fields[1]);
            own.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
            children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
            if (parent === process.pid && readFileSync(`/proc/${name}/cmdline`, 'utf8').includes(mark)) {
                roots.push(Number(name));
            }
        } catch {
            // the process ended meanwhile
        }
    }
    let total = 0;
    const pending = roots;
    while (pending.length > 0) {
        const pid = pending.pop();
        total += own.get(pid) ?? 0;
        pending.push(...(children.get(pid) ?? []));
    }
    return total;
}

const captureFlag = '--auto-select-desktop-capture-source';
const pause = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

async function until(page, expression, timeoutS) {
    await page.waitForFunction(expression, null, {timeout: timeoutS * 1000, polling: 20});
}

async function measure(port) {
    const url = (role) => `http://127.0.0.1:${port}/baseline.html?role=${role}`;
    const sending = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: false,
        args: [...flags, `${captureFlag}=${settings.screen}`,
            `--window-position=${settings.windowX},0`, '--window-size=640,480'],
    });
    const viewing = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        args: ['--headless', ...flags, '--autoplay-policy=no-user-gesture-required'],
    });
    try {
        const sender = await sending.newPage();
        const viewer = await viewing.newPage();
        for (const [name, page] of [['sender', sender], ['viewer', viewer]]) {
            page.on('console', (message) => process.stderr.write(`[${name}] ${message.text()}\n`));
        }
        await Promise.all([sender.goto(url('send')), viewer.goto(url('view'))]);
        const started = performance.timeOrigin + performance.now();
        const offer = await sender.evaluate((s) => window.bench.offer(s), settings);
        const answer = await viewer.evaluate((sdp) => window.bench.answer(sdp), offer);
        await sender.evaluate((sdp) => window.bench.answered(sdp), answer);
        await until(viewer, () => window.bench.shown() !== null, 30);
        const firstFrameMs = (await viewer.evaluate(() => window.bench.shown())) - started;

        await pause(settings.warmUpS);
        const sentBefore = await sender.evaluate(() => window.bench.stats());
        const decodedBefore = await viewer.evaluate(() => window.bench.stats());
        const cpuBefore = cpuSeconds(captureFlag);
        await viewer.evaluate(() => window.bench.reset());
        await pause(settings.measureS);
        const shown = await viewer.evaluate(() => window.bench.figures());
        const cpuAfter = cpuSeconds(captureFlag);
        const sent = await sender.evaluate(() => window.bench.stats());
        const decoded = await viewer.evaluate(() => window.bench.stats());

        // Over the time between the two reports of each page, not the pause between them.
        const seconds = (after, before) => (after.timestamp - before.timestamp) / 1000;
        const perSecond = (count, after, before) =>
            ((after[count] ?? 0) - (before[count] ?? 0)) / seconds(after, before);
        const framesDecoded = decoded.framesDecoded - decodedBefore.framesDecoded;
        const emitted = decoded.jitterBufferEmittedCount - decodedBefore.jitterBufferEmittedCount;
        return {
            ...shown,
            capturedFps: perSecond('sourceFrames', sent, sentBefore),
            sentFps: perSecond('framesSent', sent, sentBefore),
            decodedFps: perSecond('framesDecoded', decoded, decodedBefore),
            cpuMsPerFrame: framesDecoded > 0 ? (1000 * (cpuAfter - cpuBefore)) / framesDecoded : null,
            jitterBufferMs: emitted > 0
                ? (1000 * (decoded.jitterBufferDelay - decodedBefore.jitterBufferDelay)) / emitted
                : null,
            decodeMs: framesDecoded > 0
                ? (1000 * (decoded.totalDecodeTime - decodedBefore.totalDecodeTime)) / framesDecoded
                : null,
            firstFrameMs,
            encoder: sent.encoderImplementation ?? null,
            limitation: sent.qualityLimitationReason ?? null,
            frameWidth: decoded.frameWidth,
            frameHeight: decoded.frameHeight,
        };
    } finally {
        await viewing.close();
        await sending.close();
    }
}

server.listen(0, '127.0.0.1', async () => {
    let result;
    try {
        result = await measure(server.address().port);
    } catch (error) {
        result = {error: String(error?.message ?? error)};
    }
    process.stdout.write(JSON.stringify(result) + '\n');
    server.close();
    process.exit(0);
});
