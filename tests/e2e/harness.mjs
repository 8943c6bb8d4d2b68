// The browser test harness: the stand-in service over HTTPS on loopback, the receiver page, and a
// headless Chromium that the C++ tests drive through /test/… requests.
//
//   node harness.mjs --cert server.pem --key server.key
// prints {"port": N} once it listens, and stops (closing the browser) on SIGTERM or when its
// standard input closes.

import {createHash, X509Certificate} from 'node:crypto';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:https';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {openAgenda} from './agenda.mjs';
import {Service} from './service.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const argument = (name) => process.argv[process.argv.indexOf(name) + 1];
const cert = readFileSync(argument('--cert'));
const key = readFileSync(argument('--key'));

// Chromium trusts exactly this server key, by the hash of its public key.
const spki = createHash('sha256')
    .update(new X509Certificate(cert).publicKey.export({type: 'spki', format: 'der'}))
    .digest('base64');

const chromiumFlags = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns',
    '--autoplay-policy=no-user-gesture-required', `--ignore-certificate-errors-spki-list=${spki}`,
];

const service = new Service();
let browser = null;
let page = null;
let port = 0;

const files = {
    '/display': ['receiver/display.html', 'text/html'],
    '/receiver.js': ['receiver/receiver.js', 'text/javascript'],
    '/car.js': ['receiver/car.js', 'text/javascript'],
    '/labels.js': ['receiver/labels.js', 'text/javascript'],
    '/gathering.js': ['receiver/gathering.js', 'text/javascript'],
    '/measure.js': ['receiver/measure.js', 'text/javascript'],
    '/pitch.js': ['receiver/pitch.js', 'text/javascript'],
};

async function readBody(request) {
    const chunks = [];
    for await (const chunk of request) {
        chunks.push(chunk);
    }
    const text = Buffer.concat(chunks).toString('utf8');
    try {
        return JSON.parse(text || '{}');
    } catch {
        return {};
    }
}

function reply(response, status, body) {
    response.writeHead(status, {'content-type': 'application/json'});
    response.end(JSON.stringify(body));
}

// What the C++ tests ask of the harness.
const controls = {
    async script(body) {
        service.script(body.command, body.behaviour ?? {});
        return {};
    },
    async ice(body) {
        service.iceServers = body.iceServers ?? [];
        service.relay = body.relay === true;
        return {};
    },
    async requests() {
        return {requests: service.requests};
    },
    async open(body) {
        browser ??= await chromium.launch({executablePath: '/usr/bin/chromium', args: chromiumFlags});
        await page?.close();
        page = await browser.newPage();
        page.on('console', (message) => process.stderr.write(`[page] ${message.text()}\n`));
        const query = new URLSearchParams({room: body.room, relay: body.relayOnly ? '1' : '0'});
        if (body.rid) {
            query.set('rid', body.rid);
        }
        if (body.secret) {
            query.set('secret', body.secret);
        }
        await page.goto(`https://127.0.0.1:${port}/display?${query}`);
        return {};
    },
    async close() {
        await page?.close();
        page = null;
        return {};
    },
    async state() {
        return page ? await page.evaluate(() => window.receiver.snapshot()) : {};
    },
    // Waits until the page's expression (over `r`, the receiver snapshot) is true.
    async wait(body) {
        await page.waitForFunction(
            (expression) => new Function('r', `return (${expression});`)(window.receiver.snapshot()),
            body.expression,
            {timeout: body.timeoutMs ?? 20000, polling: 50});
        return await page.evaluate(() => window.receiver.snapshot());
    },
    async send(body) {
        await page.evaluate(({text, binary}) => window.receiver.send(text, binary), body);
        return {};
    },
    // The machine's wall clock, for the page's offset to it (milliseconds since 1970).
    async clock() {
        return {now: performance.timeOrigin + performance.now()};
    },
    // A benchmark's reading of the test picture: see measure in receiver/receiver.js.
    async measure(body) {
        return await page.evaluate((action) => window.receiver.measure(action), body.action);
    },
    // The car's side of the protocol: see driverRequest in receiver/car.js.
    async car(body) {
        return await page.evaluate((request) => window.receiver.car(request), body);
    },
    // A car screen opening a sealed agenda push with its secret; no browser needed.
    async agenda(body) {
        return openAgenda(body.push, body.screen, body.secret);
    },
};

const server = createServer({cert, key}, async (request, response) => {
    const url = new URL(request.url, 'https://127.0.0.1');
    try {
        if (request.method === 'GET' && files[url.pathname]) {
            const [file, type] = files[url.pathname];
            response.writeHead(200, {'content-type': type});
            response.end(readFileSync(join(here, file)));
        } else if (request.method === 'POST' && url.pathname.startsWith('/api/spike/')) {
            await service.handle(url.pathname.slice('/api/spike/'.length), await readBody(request), response);
        } else if (request.method === 'POST' && url.pathname.startsWith('/test/')) {
            const control = controls[url.pathname.slice('/test/'.length)];
            if (!control) {
                return reply(response, 404, {message: 'no such control'});
            }
            reply(response, 200, await control(await readBody(request)));
        } else {
            reply(response, 404, {message: 'not found'});
        }
    } catch (error) {
        reply(response, 500, {message: String(error?.message ?? error)});
    }
});

async function stop() {
    server.close();
    await browser?.close().catch(() => {});
    process.exit(0);
}
process.on('SIGTERM', stop);
process.stdin.on('end', stop);
process.stdin.resume();

server.listen(0, '127.0.0.1', () => {
    port = server.address().port;
    process.stdout.write(JSON.stringify({port}) + '\n');
});
