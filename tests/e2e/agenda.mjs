// The car screen's reading of a sealed agenda push, in Node's own crypto: unwrap the content key
// from the screen's entry of "keys" with the key derived from the screen's pairing secret, then
// open "sealed" with it. Boxes are AES-256-GCM: 12-byte nonce, ciphertext, 16-byte tag.

import {createDecipheriv, hkdfSync} from 'node:crypto';

import {labels} from './receiver/labels.js';

const nonceBytes = 12;
const tagBytes = 16;

function openBox(key, boxBase64, aad) {
    const box = Buffer.from(boxBase64, 'base64');
    if (box.length < nonceBytes + tagBytes) {
        throw new Error('the box is too short');
    }
    const decipher = createDecipheriv('aes-256-gcm', key, box.subarray(0, nonceBytes));
    decipher.setAAD(Buffer.from(aad, 'utf8'));
    decipher.setAuthTag(box.subarray(box.length - tagBytes));
    return Buffer.concat([decipher.update(box.subarray(nonceBytes, box.length - tagBytes)), decipher.final()]);
}

// push: the sealed push body; screen: the screen id; secret: its 32-byte secret, standard base64.
// Gives {sentAt, events}; throws when a box does not open.
export function openAgenda(push, screen, secret) {
    if (push.v !== 2 || typeof push.keys?.[screen] !== 'string') {
        throw new Error(`no sealed agenda for screen ${screen}`);
    }
    const wrappingKey = Buffer.from(hkdfSync('sha256', Buffer.from(secret, 'base64'), Buffer.alloc(0),
                                             Buffer.from(labels.screenKeyInfo, 'utf8'), 32));
    const contentKey = openBox(wrappingKey, push.keys[screen], labels.keyAAD);
    const plain = JSON.parse(openBox(contentKey, push.sealed, labels.agendaAAD).toString('utf8'));
    return {sentAt: plain.sentAt, events: plain.events};
}
