// The stand-in web service on its own, for running the program on one machine (scripts/run): the
// rendezvous commands, the link calls and the receiver page over HTTPS on 127.0.0.1, without the
// test controls.
//
//   node stand-in.mjs --cert server.pem --key server.key
// prints {"port": N, "spki": "<base64 SHA-256 of the server's public key>"} once it listens, and
// stops on SIGTERM or SIGINT.

import {readFileSync} from 'node:fs';

import {LinkService} from './link-service.mjs';
import {Service} from './service.mjs';
import {serveSite, spkiHash} from './site.mjs';

const argument = (name) => process.argv[process.argv.indexOf(name) + 1];
const cert = readFileSync(argument('--cert'));
const key = readFileSync(argument('--key'));

const server = await serveSite({cert, key, service: new Service(), links: new LinkService()});
const stop = () => {
    server.close();
    process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdout.write(JSON.stringify({port: server.address().port, spki: spkiHash(cert)}) + '\n');
