#!/usr/bin/env python3
"""Prints the known answers of the sealed agenda that EndToEndTest.cpp pins, computed with the
cryptography package, independently of the C++ code: one screen's wrapped content key and the
agenda box of an empty agenda, both under a fixed nonce of twelve 0x07 bytes."""
import base64

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

SCREEN_KEY_INFO = b"tolvo/agenda/v2/screen-key"
KEY_AAD = b"tolvo/agenda/v2/key"
AGENDA_AAD = b"tolvo/agenda/v2/box"

secret = bytes(range(32))
content_key = bytes(0xC0 + i % 16 for i in range(32))
nonce = bytes([7] * 12)
plain = b'{"events":[],"sentAt":"2026-01-01T00:00:00Z"}'

wrapping_key = HKDF(algorithm=hashes.SHA256(), length=32, salt=None, info=SCREEN_KEY_INFO).derive(secret)
wrapped = nonce + AESGCM(wrapping_key).encrypt(nonce, content_key, KEY_AAD)
sealed = nonce + AESGCM(content_key).encrypt(nonce, plain, AGENDA_AAD)
print("key entry:", base64.b64encode(wrapped).decode())
print("sealed:   ", base64.b64encode(sealed).decode())
