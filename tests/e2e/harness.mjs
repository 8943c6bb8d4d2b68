// The browser test harness: the stand-in service over HTTPS on loopback, the receiver page, and a
// headless Chromium that the C++ tests drive through /test/… requests.
//
//   node harness.mjs --cert server.pem --key server.key [--port N]
// prints {"port": N} once it listens (on N when given, else on a port of the system's choosing),
// and stops (closing the browser) on SIGTERM or when its standard input closes.

import {readFileSync} from 'node:fs';

import {chromium} from 'playwright-core';

import {openAgenda} from './agenda.mjs';
import {LinkService} from './link-service.mjs';
import {Service} from './service.mjs';
import {serveSite, spkiHash} from './site.mjs';

const argument = (name) => process.argv[process.argv.indexOf(name) + 1];
const option = (name) => (process.argv.includes(name) ? argument(name) : undefined);
const cert = readFileSync(argument('--cert'));
const key = readFileSync(argument('--key'));

// Chromium trusts exactly this server key, by the hash of its public key.
const spki = spkiHash(cert);

const chromiumFlags = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns',
    '--autoplay-policy=no-user-gesture-required', `--ignore-certificate-errors-spki-list=${spki}`,
];

const service = new Service();
const links = new LinkService();
const servedWaiters = new Set();
const releases = {folder: null, served: [], onServed: () => servedWaiters.forEach((wake) => wake())};
let browser = null;
let page = null;
let port = 0;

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
    async removeMac(body) {
        links.removeMac(body.mailbox);
        return {};
    },
    // The updater's side: the folder served under /mac/ from now on.
    async releases(body) {
        releases.folder = body.folder ?? null;
        releases.served = [];
        return {};
    },
    // Waits until `body.path` of that folder ("/mac/latest.json") has been served.
    async waitServed(body) {
        const served = await new Promise((resolve) => {
            const finish = (result) => {
                clearTimeout(timer);
                servedWaiters.delete(wake);
                resolve(result);
            };
            const wake = () => releases.served.includes(body.path) && finish(true);
            const timer = setTimeout(() => finish(false), body.timeoutMs ?? 20000);
            servedWaiters.add(wake);
            wake();
        });
        return {served};
    },
    async open(body) {
        browser ??= await chromium.launch({executablePath: '/usr/bin/chromium', args: chromiumFlags});
        await page?.close();
        page = await browser.newPage();
        page.on('console', (message) => process.stderr.write(`[page] ${message.text()}\n`));
        // Without a room the page is a person's: it shows a code of its own.
        const query = new URLSearchParams({relay: body.relayOnly ? '1' : '0'});
        if (body.room !== undefined) {
            query.set('room', body.room);
        }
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
    // A hand on the page: a press, or a wheel turn of `wheel` pixels, at a fraction of the page.
    async hand(body) {
        const {width, height} = page.viewportSize();
        await page.mouse.move(body.x * width, body.y * height);
        if (body.wheel !== undefined) {
            await page.mouse.wheel(0, body.wheel);
        } else {
            await page.mouse.down();
            await page.mouse.up();
        }
        return {};
    },
    // `count` copies of the text, one right after the other (one when not given).
    async send(body) {
        await page.evaluate(({text, binary, count}) => {
            for (let sent = 0; sent < (count ?? 1); ++sent) {
                window.receiver.send(text, binary);
            }
        }, body);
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

const server = await serveSite({cert, key, service, links, controls, releases, port: Number(option('--port') ?? 0)});
port = server.address().port;

async function stop() {
    server.close();
    await browser?.close().catch(() => {});
    process.exit(0);
}
process.on('SIGTERM', stop);
process.stdin.on('end', stop);
process.stdin.resume();

process.stdout.write(JSON.stringify({port}) + '\n');
