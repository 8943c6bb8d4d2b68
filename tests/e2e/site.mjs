// The stand-in web service as a site: the receiver page and its scripts, the rendezvous commands,
// the link calls, and the releases of a folder under /mac/ (the updater's manifest and archives),
// over HTTPS. The browser harness adds its test controls under /test/; the run command
// (scripts/run) serves it as it stands.

import {createHash, X509Certificate} from 'node:crypto';
import {createReadStream, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:https';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

const files = {
    '/display': ['receiver/display.html', 'text/html'],
    '/receiver.js': ['receiver/receiver.js', 'text/javascript'],
    '/session.js': ['receiver/session.js', 'text/javascript'],
    '/car.js': ['receiver/car.js', 'text/javascript'],
    '/labels.js': ['receiver/labels.js', 'text/javascript'],
    '/gathering.js': ['receiver/gathering.js', 'text/javascript'],
    '/measure.js': ['receiver/measure.js', 'text/javascript'],
    '/pitch.js': ['receiver/pitch.js', 'text/javascript'],
    '/touch.js': ['receiver/touch.js', 'text/javascript'],
};

const maxBodyBytes = 1 << 20; // an offer or answer with every candidate is a few kilobytes

// The base64 SHA-256 of a certificate's public key, as Chromium's
// --ignore-certificate-errors-spki-list takes it.
export function spkiHash(cert) {
    return createHash('sha256')
        .update(new X509Certificate(cert).publicKey.export({type: 'spki', format: 'der'}))
        .digest('base64');
}

export function reply(response, status, body) {
    response.writeHead(status, {'content-type': 'application/json'});
    response.end(JSON.stringify(body));
}

async function readBody(request) {
    const chunks = [];
    let size = 0;
    for await (const chunk of request) {
        size += chunk.length;
        if (size > maxBodyBytes) {
            return {};
        }
        chunks.push(chunk);
    }
    const text = Buffer.concat(chunks).toString('utf8');
    try {
        return JSON.parse(text || '{}');
    } catch {
        return {};
    }
}

// The file of `folder` at the path under /mac/, or null: only plain names, never "..".
function releaseFile(folder, path) {
    const parts = path.split('/');
    if (!folder || parts.some((part) => part === '' || part.startsWith('.'))) {
        return null;
    }
    const file = join(folder, ...parts);
    try {
        return statSync(file).isFile() ? file : null;
    } catch {
        return null;
    }
}

// Serves `service` (see service.mjs) and `links` (see link-service.mjs) on 127.0.0.1 at `port`, by
// default one of the system's choosing; `controls` are the POST /test/<name> handlers, each taking the request's JSON and
// giving the reply's; `releases.folder`, when set, holds what GET /mac/… serves ("latest.json",
// "download/<archive>"), and each such request is added to `releases.served`, then told to
// `releases.onServed`. Resolves to the listening server once it accepts connections.
export function serveSite({cert, key, service, links, controls = {}, releases = {folder: null}, port = 0}) {
    const server = createServer({cert, key}, async (request, response) => {
        const url = new URL(request.url, 'https://127.0.0.1');
        try {
            if (request.method === 'GET' && Object.hasOwn(files, url.pathname)) {
                const [file, type] = files[url.pathname];
                response.writeHead(200, {'content-type': type});
                response.end(readFileSync(join(here, file)));
            } else if (request.method === 'GET' && url.pathname.startsWith('/mac/')) {
                const file = releaseFile(releases.folder, url.pathname.slice('/mac/'.length));
                if (!file) {
                    return reply(response, 404, {message: 'no such release'});
                }
                (releases.served ??= []).push(url.pathname);
                releases.onServed?.();
                response.writeHead(200, {'content-type': 'application/octet-stream'});
                createReadStream(file).pipe(response);
            } else if (request.method === 'POST' && url.pathname.startsWith('/api/spike/')) {
                await service.handle(url.pathname.slice('/api/spike/'.length), await readBody(request), response);
            } else if (request.method === 'POST' && (url.pathname.startsWith('/api/link/')
                || url.pathname === '/api/display/status')) {
                reply(response, ...links.answer(url.pathname, await readBody(request)));
            } else if (request.method === 'POST' && url.pathname.startsWith('/test/')) {
                const name = url.pathname.slice('/test/'.length);
                if (!Object.hasOwn(controls, name)) {
                    return reply(response, 404, {message: 'no such control'});
                }
                reply(response, 200, await controls[name](await readBody(request)));
            } else {
                reply(response, 404, {message: 'not found'});
            }
        } catch (error) {
            reply(response, 500, {message: String(error?.message ?? error)});
        }
    });
    return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}
