#!/usr/bin/env python3
"""Known answers for the receiver's verification, computed apart from the program's own code.

Writes verification.json beside this script: for each case a screen secret, an offer and an
answer, and the rendezvous id, the Mac's and the car's proof tags and the check number that both
the program and the receiver page must derive from them. Three cases are searched for so that
their check numbers are 000 042, 000 000 and 999 999. Run it again only when a rule or a label
changes; the output is committed.
"""

import base64
import hashlib
import hmac
import json
import re
import unicodedata
from pathlib import Path

# The labels, copied here on purpose: the vectors check that every peer uses the same bytes.
LABELS = {
    "rendezvous": "tolvo/display/rendezvous/v1",
    "proofKey": "tolvo/display/proofkey/v1",
    "proofPrefix": "tolvo/display/proof/v1",
    "checkNumber": "tolvo/display/code/v1",
}
LENGTHS = {"rendezvous": 27, "proofKey": 25, "proofPrefix": 22, "checkNumber": 21}
assert all(len(LABELS[name]) == length for name, length in LENGTHS.items())

NEWLINES = re.compile("\r\n|[\n\x0b\x0c\r\x85\u2028\u2029]")
# Trimmed from the fingerprint: the tab and the space separators.
BLANKS = "\t" + "".join(chr(c) for c in range(0x3001) if unicodedata.category(chr(c)) == "Zs")


def hkdf_sha256(key: bytes, info: bytes, length: int) -> bytes:
    """RFC 5869 with an empty salt, which stands for 32 zero bytes."""
    prk = hmac.new(b"\x00" * 32, key, hashlib.sha256).digest()
    okm, block, counter = b"", b"", 1
    while len(okm) < length:
        block = hmac.new(prk, block + info + bytes([counter]), hashlib.sha256).digest()
        okm += block
        counter += 1
    return okm[:length]


def fingerprint(sdp: str):
    prefix = "a=fingerprint:sha-256 "
    for line in NEWLINES.split(sdp):
        if line and line[: len(prefix)].lower() == prefix:
            return line[len(prefix):].strip(BLANKS).upper()
    return None


def rendezvous_id(secret: bytes) -> str:
    derived = hkdf_sha256(secret, LABELS["rendezvous"].encode(), 16)
    return base64.urlsafe_b64encode(derived).decode().rstrip("=")


def auth_tag(secret: bytes, role: str, offer: str, answer: str) -> str:
    key = hkdf_sha256(secret, LABELS["proofKey"].encode(), 32)
    message = f"{LABELS['proofPrefix']}{role}|{fingerprint(offer)}|{fingerprint(answer)}"
    return base64.b64encode(hmac.new(key, message.encode(), hashlib.sha256).digest()).decode()


def check_value(offer_fingerprint: str, answer_fingerprint: str) -> int:
    data = f"{LABELS['checkNumber']}{offer_fingerprint}|{answer_fingerprint}".encode()
    return int.from_bytes(hashlib.sha256(data).digest()[:4], "big") % 1_000_000


def check_number(offer: str, answer: str) -> str:
    digits = f"{check_value(fingerprint(offer), fingerprint(answer)):06d}"
    return f"{digits[:3]} {digits[3:]}"


def colon_hex(data: bytes) -> str:
    return ":".join(f"{byte:02X}" for byte in data)


def secret(seed: str) -> bytes:
    return hashlib.sha256(seed.encode()).digest()


def session(fingerprint_line: str, setup: str, newline: str = "\r\n") -> str:
    lines = [
        "v=0",
        "o=- 4611731400430051336 2 IN IP4 127.0.0.1",
        "s=-",
        "t=0 0",
        "a=group:BUNDLE 0 1",
        "m=video 9 UDP/TLS/RTP/SAVPF 96",
        "c=IN IP4 0.0.0.0",
        "a=mid:0",
        fingerprint_line,
        f"a=setup:{setup}",
        "a=rtpmap:96 VP8/90000",
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
        "a=mid:1",
        fingerprint_line,
        "",
    ]
    return newline.join(lines)


def answer_for(offer_fingerprint: str, target: int) -> str:
    """The first answer fingerprint, counting up from a fixed start, that gives `target`."""
    stem = colon_hex(secret("answer certificate")[:28]) + ":"
    counter = 0
    while True:
        candidate = stem + colon_hex(counter.to_bytes(4, "big"))
        if check_value(offer_fingerprint, candidate) == target:
            return candidate
        counter += 1


def case(name: str, seed: str, offer: str, answer: str) -> dict:
    key = secret(seed)
    return {
        "name": name,
        "secret": base64.b64encode(key).decode(),
        "offer": offer,
        "answer": answer,
        "rendezvousID": rendezvous_id(key),
        "macTag": auth_tag(key, "mac", offer, answer),
        "carTag": auth_tag(key, "car", offer, answer),
        "checkNumber": check_number(offer, answer),
    }


def main() -> None:
    offer_print = colon_hex(secret("offer certificate"))
    offer = session(f"a=fingerprint:sha-256 {offer_print}", "actpass")
    plain_answer = session(
        f"a=fingerprint:sha-256 {colon_hex(secret('browser certificate'))}", "active")
    # A browser may write the line in capitals with lower-case digits and trailing blanks (an
    # ideographic space among them), put
    # a SHA-1 line first and end its lines with a line feed alone.
    odd_print = colon_hex(secret("odd certificate")).lower()
    sha1_line = "a=fingerprint:sha-1 " + colon_hex(hashlib.sha1(b"odd certificate").digest())
    odd_answer = session(f"A=FINGERPRINT:SHA-256 {odd_print} \t\u3000", "active", "\n").replace(
        "a=mid:0\n", f"a=mid:0\n{sha1_line}\n", 1)
    cases = [
        case("browserAnswer", "screen secret one", offer, plain_answer),
        case("capitalPrefixAndLowerCaseDigits", "screen secret two", offer, odd_answer),
    ]
    searched = [("checkNumber42", 42), ("checkNumberZero", 0), ("checkNumberLargest", 999_999)]
    for name, target in searched:
        answer = session(f"a=fingerprint:sha-256 {answer_for(offer_print, target)}", "active")
        cases.append(case(name, f"screen secret {name}", offer, answer))
    assert [c["checkNumber"] for c in cases[2:]] == ["000 042", "000 000", "999 999"]

    output = {"labels": LABELS, "cases": cases}
    path = Path(__file__).with_name("verification.json")
    path.write_text(json.dumps(output, indent=2) + "\n")


if __name__ == "__main__":
    main()
