#!/usr/bin/python3
"""Writes the hand-made inputs of the differential test (inputs/*.der): one small certificate
and one small revocation list, both DER, and variants of them that each break one rule of DER
or of the certificate and list definitions, or leave the library's fixed profile.

    fuzz/differential/make_inputs.py        (rewrites inputs/*.der; the .verdict files stay)

The verdicts beside the inputs are written by hand from `qvx_differential --show inputs`
after checking each answer against README.md."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def length(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, *content):
    body = b"".join(content)
    return bytes([tag]) + length(len(body)) + body


def seq(*c):
    return tlv(0x30, *c)


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = [arcs[0] * 40 + arcs[1]]
    encoded = b""
    for first in [out[0]] + arcs[2:]:
        groups = [first & 0x7F]
        first >>= 7
        while first:
            groups.insert(0, 0x80 | (first & 0x7F))
            first >>= 7
        encoded += bytes(groups)
    return tlv(0x06, encoded)


def integer(octets):
    return tlv(0x02, octets)


def utc(text):
    return tlv(0x17, text.encode())


def gen(text):
    return tlv(0x18, text.encode())


def atv(type_oid, value):
    return seq(oid(type_oid), value)


def name(*pairs):
    return seq(*[tlv(0x31, atv(t, v)) for t, v in pairs])


def utf8(text):
    return tlv(0x0C, text.encode())


def printable(text):
    return tlv(0x13, text.encode())


DSTU = "1.2.804.2.1.1.1.1.3.1.1"
SIGNATURE_ALGORITHM = seq(oid(DSTU))
ISSUER = name(("2.5.4.6", printable("UA")), ("2.5.4.10", utf8("Test CA")), ("2.5.4.3", utf8("Test root")))
SUBJECT = name(("2.5.4.6", printable("UA")), ("2.5.4.3", utf8("Test subject")))
# A named-curve key: algorithm {DSTU OID, SEQUENCE {curve OID}}, the key an OCTET STRING in the BIT STRING.
KEY_ALGORITHM = seq(oid(DSTU), seq(oid("1.2.804.2.1.1.1.1.3.1.1.2.6")))
PUBLIC_KEY = tlv(0x03, b"\x00", tlv(0x04, bytes(range(1, 34))))
SIGNATURE = tlv(0x03, b"\x00", tlv(0x04, bytes(range(64))))
KEY_USAGE = seq(oid("2.5.29.15"), tlv(0x01, b"\xff"), tlv(0x04, tlv(0x03, b"\x07\x80")))
SUBJECT_KEY_ID = seq(oid("2.5.29.14"), tlv(0x04, tlv(0x04, bytes(range(32)))))


def tbs(version=tlv(0xA0, integer(b"\x02")), serial=integer(b"\x01\x02\x03"), issuer=ISSUER,
        validity=seq(utc("200101000000Z"), utc("300101000000Z")), subject=SUBJECT,
        key_algorithm=KEY_ALGORITHM, extensions=(KEY_USAGE, SUBJECT_KEY_ID)):
    parts = [version, serial, SIGNATURE_ALGORITHM, issuer, validity, subject, seq(key_algorithm, PUBLIC_KEY)]
    if extensions is not None:
        parts.append(tlv(0xA3, seq(*extensions)))
    return seq(*parts)


def certificate(**fields):
    return seq(tbs(**fields), SIGNATURE_ALGORITHM, SIGNATURE)


def entry(serial, date, *extensions):
    parts = [integer(serial), utc(date)]
    if extensions:
        parts.append(seq(*extensions))
    return seq(*parts)


CRL_NUMBER = seq(oid("2.5.29.20"), tlv(0x04, integer(b"\x05")))
REASON = seq(oid("2.5.29.21"), tlv(0x04, tlv(0x0A, b"\x01")))
ENTRIES = seq(entry(b"\x11", "200201000000Z"), entry(b"\x22", "200202000000Z", REASON))


def tbs_list(version=integer(b"\x01"), this_update=utc("200301000000Z"), next_update=utc("200401000000Z"),
             entries=ENTRIES, extensions=(CRL_NUMBER,)):
    parts = [version] if version is not None else []
    parts += [SIGNATURE_ALGORITHM, ISSUER, this_update]
    if next_update is not None:
        parts.append(next_update)
    if entries is not None:
        parts.append(entries)
    if extensions is not None:
        parts.append(tlv(0xA0, seq(*extensions)))
    return seq(*parts)


def revocation_list(**fields):
    return seq(tbs_list(**fields), SIGNATURE_ALGORITHM, SIGNATURE)


def long_length(encoding, at):
    """The TLV at offset `at` rewritten with its short length in the two-octet long form (81 nn)."""
    n = encoding[at + 1]
    assert n < 0x80
    return encoding[: at + 1] + b"\x81" + bytes([n]) + encoding[at + 2:]


def inputs():
    base = certificate()
    yield "certificate", base
    # The validity SEQUENCE with its length in the long form (30 81 1E).
    yield "cert-ber-long-length", certificate(validity=long_length(seq(utc("200101000000Z"), utc("300101000000Z")), 0))
    # The validity SEQUENCE in the indefinite form: 30 80 ... 00 00.
    indefinite = b"\x30\x80" + utc("200101000000Z") + utc("300101000000Z") + b"\x00\x00"
    yield "cert-ber-indefinite-length", certificate(validity=indefinite)
    yield "cert-serial-padded", certificate(serial=integer(b"\x00\x01\x02\x03"))
    yield "cert-serial-negative", certificate(serial=integer(b"\xff\x7f"))
    # One RDN with two attributes, O after CN: DER orders a SET OF by the octets of its items.
    unsorted = seq(tlv(0x31, atv("2.5.4.3", utf8("Test subject")), atv("2.5.4.10", utf8("Org"))))
    yield "cert-name-unsorted-set", certificate(subject=unsorted)
    yield "cert-name-empty-rdn", certificate(subject=seq(tlv(0x31, atv("2.5.4.3", utf8("Test subject"))), tlv(0x31)))
    yield "cert-name-ia5-value", certificate(subject=name(("1.2.840.113549.1.9.1", tlv(0x16, b"a@b.ua"))))
    yield "cert-name-printable-bad-char", certificate(subject=name(("2.5.4.3", printable("a@b"))))
    yield "cert-utctime-no-seconds", certificate(validity=seq(utc("2001010000Z"), utc("300101000000Z")))
    yield "cert-utctime-offset", certificate(validity=seq(utc("200101000000+0200"), utc("300101000000Z")))
    yield "cert-generalized-time-2050", certificate(validity=seq(utc("200101000000Z"), gen("20500101000000Z")))
    yield "cert-generalized-time-before-2050", certificate(validity=seq(utc("200101000000Z"), gen("20300101000000Z")))
    yield "cert-critical-01", certificate(extensions=(
        seq(oid("2.5.29.15"), tlv(0x01, b"\x01"), tlv(0x04, tlv(0x03, b"\x07\x80"))), SUBJECT_KEY_ID))
    yield "cert-critical-false-encoded", certificate(extensions=(
        KEY_USAGE, seq(oid("2.5.29.14"), tlv(0x01, b"\x00"), tlv(0x04, tlv(0x04, bytes(range(32)))))))
    yield "cert-v1-with-extensions", certificate(version=b"")
    yield "cert-v1-without-extensions", certificate(version=b"", extensions=None)
    yield "cert-version-1-encoded", certificate(version=tlv(0xA0, integer(b"\x00")), extensions=None)
    yield "cert-version-4", certificate(version=tlv(0xA0, integer(b"\x03")))
    yield "cert-trailing-octets", base + b"\x00\x00"
    yield "cert-oid-arc-2-999", certificate(extensions=(KEY_USAGE, seq(oid("2.999.1"), tlv(0x04, tlv(0x05, b"")))))
    # An extension OID cut inside its last arc.
    yield "cert-oid-unfinished-arc", certificate(extensions=(
        KEY_USAGE, seq(tlv(0x06, b"\x2a\x03\x84"), tlv(0x04, tlv(0x05, b"")))))
    # The key algorithm's parameters a constructed BOOLEAN: BOOLEAN is primitive in every encoding.
    yield "cert-parameters-constructed-boolean", certificate(key_algorithm=seq(oid(DSTU), tlv(0x21, tlv(0x01, b"\xff"))))
    # The parameters a SEQUENCE whose OID claims more octets than the SEQUENCE holds.
    yield "cert-parameters-inner-length", certificate(key_algorithm=seq(oid(DSTU), tlv(0x30, b"\x06\x05\x2a\x03")))
    yield "cert-duplicate-extension", certificate(extensions=(KEY_USAGE, KEY_USAGE))
    # The subject key identifier's OID with a padded arc (55 1D 80 0E for 2.5.29.14).
    yield "cert-oid-padded-arc", certificate(extensions=(
        KEY_USAGE, seq(tlv(0x06, b"\x55\x1d\x80\x0e"), tlv(0x04, tlv(0x04, bytes(range(32)))))))
    # [3] holding an empty Extensions: RFC 5280 gives it SIZE (1..MAX).
    yield "cert-empty-extensions", certificate(extensions=())
    # The signature's last octet with its four unused bits set: DER wants them zero (X.690 11.2.1).
    yield "cert-signature-unused-bits", seq(tbs(), SIGNATURE_ALGORITHM, tlv(0x03, b"\x04", bytes(range(64)) + b"\x0f"))
    # The key algorithm's parameters a SEQUENCE in the primitive form (tag 10): SEQUENCE is constructed.
    yield "cert-parameters-primitive-sequence", certificate(key_algorithm=seq(oid(DSTU), tlv(0x10, oid("1.2.3")[2:])))
    # notBefore in month 44: DER-clean, but no date.
    yield "cert-utctime-month-44", certificate(validity=seq(utc("224405175759Z"), utc("300101000000Z")))

    yield "list", revocation_list()
    yield "list-v1", revocation_list(version=None, extensions=None,
                                     entries=seq(entry(b"\x11", "200201000000Z"), entry(b"\x22", "200202000000Z")))
    yield "list-without-entries", revocation_list(entries=None)
    yield "list-empty-entries", revocation_list(entries=seq())
    # [0] holding an empty Extensions: RFC 5280 gives it SIZE (1..MAX).
    yield "list-empty-extensions", revocation_list(extensions=())
    yield "list-entries-unsorted", revocation_list(entries=seq(entry(b"\x22", "200202000000Z"), entry(b"\x11", "200201000000Z")))
    yield "list-without-next-update", revocation_list(next_update=None)
    yield "list-generalized-next-update", revocation_list(next_update=gen("20500101000000Z"))
    yield "list-entry-serial-padded", revocation_list(entries=seq(entry(b"\x00\x11", "200201000000Z")))
    yield "list-entry-utctime-no-seconds", revocation_list(entries=seq(entry(b"\x11", "2002010000Z")))
    yield "list-trailing-octets", revocation_list() + b"\x05\x00"


def main():
    folder = os.path.join(HERE, "inputs")
    os.makedirs(folder, exist_ok=True)
    for stem, octets in inputs():
        with open(os.path.join(folder, stem + ".der"), "wb") as f:
            f.write(octets)


if __name__ == "__main__":
    main()
