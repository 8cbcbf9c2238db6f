#!/usr/bin/env python3
"""Tests of the qvx command-line host against the real files of the national PKI and OpenSSL.

Usage: qvx_cli_test.py QVX SHARED_DIR WORK_DIR
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

QVX, SHARED, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
CERTS = os.path.join(SHARED, "fixtures", "real", "certs")
CRLS = os.path.join(SHARED, "fixtures", "real", "crls")
ECDSA = "justice-ca-ecdsa.der"

# Signatures the real files carry: certificate -> issuer (None: self-signed).
SIGNED_BY = {
    "diia-ca.der": "cao-root-2020.der",
    "diia-tsp.der": "cao-root-2020.der",
    "diia-ocsp.der": "diia-ca.der",
    "diia-test-kep.der": "diia-ca.der",
    "diia-test-sign.der": "diia-ca.der",
    "justice-ca-2015.der": "czo-root-2012.der",
    "cao-root-2020.der": None,
    "czo-root-2012.der": None,
    "selfsigned-curve6.der": None,
    "selfsigned-enc-curve9.der": None,
}


def qvx(*args):
    return subprocess.run([QVX, *args], capture_output=True, text=True, timeout=120)


def demo_folder(name):
    """A folder of WORK that qvx demo has filled, and what it printed; each test class has its
    own, as tests write beside the demo's files."""
    folder = os.path.join(WORK, name)
    r = qvx("demo", folder)
    assert r.returncode == 0, r.stdout + r.stderr
    return folder, r.stdout


def certs():
    return sorted(f for f in os.listdir(CERTS) if f.endswith(".der"))


def work_file(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def openssl(*args):
    return subprocess.run(["openssl", *args], capture_output=True, text=True)


def inspect_json(test, path):
    import json
    r = qvx("inspect", "--json", path)
    test.assertEqual(0, r.returncode, path + r.stderr)
    return json.loads(r.stdout)


def split_unescaped(text, separator):
    """Splits RFC 2253 text on a separator that no backslash escapes."""
    parts, current, i = [], "", 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            current += text[i:i + 2]
            i += 2
            continue
        if text[i] == separator:
            parts.append(current)
            current = ""
        else:
            current += text[i]
        i += 1
    return parts + [current]


def file_order(rfc2253):
    """OpenSSL's RFC 2253 form lists the attributes last first: back to the order of the file."""
    rdns = split_unescaped(rfc2253, ",")
    return ",".join("+".join(reversed(split_unescaped(rdn, "+"))) for rdn in reversed(rdns))


def der_tlv(tag, content):
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    elif n < 0x100:
        length = bytes([0x81, n])
    else:
        length = bytes([0x82, n >> 8, n & 0xFF])
    return bytes([tag]) + length + content


def der_children(data):
    """The TLVs of a constructed TLV's content, each as (tag, whole TLV, content)."""
    out, i = [], 0
    while i < len(data):
        tag, n, header = data[i], data[i + 1], 2
        if n & 0x80:
            count = n & 0x7F
            n = int.from_bytes(data[i + 2:i + 2 + count], "big")
            header += count
        out.append((tag, data[i:i + header + n], data[i + header:i + header + n]))
        i += header + n
    return out


def der_oid(text):
    arcs = [int(a) for a in text.split(".")]
    body = bytes([arcs[0] * 40 + arcs[1]])
    for arc in arcs[2:]:
        groups = [arc & 0x7F]
        while arc > 0x7F:
            arc >>= 7
            groups.insert(0, 0x80 | (arc & 0x7F))
        body += bytes(groups)
    return der_tlv(0x06, body)


def der_attribute(oid, tag, value):
    return der_tlv(0x30, der_oid(oid) + der_tlv(tag, value))


def crafted_certificate():
    """diia-test-sign.der with a subject that needs the RFC 2253 escapes, a multi-valued RDN, a
    BMPString, an attribute OpenSSL does not know and one it knows beyond the library's table,
    and an alternative name of every form. The signature no longer matches; inspect does not
    check it."""
    utf8 = lambda text: text.encode("utf-8")
    subject = der_tlv(0x30, b"".join([
        der_tlv(0x31, der_attribute("2.5.4.3", 0x0C, utf8("#lead, and+more")) +
                der_attribute("2.5.4.11", 0x13, b"Second value")),
        der_tlv(0x31, der_attribute("2.5.4.10", 0x0C, utf8(' quote" back\\ semi; <angle> '))),
        der_tlv(0x31, der_attribute("2.5.4.42", 0x1E, "Тарас".encode("utf-16-be"))),
        der_tlv(0x31, der_attribute("2.5.4.4", 0x0C, utf8("#"))),
        der_tlv(0x31, der_attribute("2.5.4.7", 0x0C, utf8(" "))),
        der_tlv(0x31, der_attribute("2.5.4.97", 0x0C, utf8("NTRUA-1"))),
        der_tlv(0x31, der_attribute("1.2.804.2.1.1.1.11.1.4.1.1", 0x0C, utf8("x"))),
        der_tlv(0x31, der_attribute("2.5.4.8", 0x0C, utf8("ctrl\x01char"))),
    ]))
    directory = der_tlv(0x30, der_tlv(0x31, der_attribute("2.5.4.3", 0x0C, b"Dir")) +
                        der_tlv(0x31, der_attribute("2.5.4.10", 0x0C, b"Org")))
    alternative = der_tlv(0x30, b"".join([
        der_tlv(0x82, b"a.example"),
        der_tlv(0xA4, directory),
        der_tlv(0x87, bytes([10, 0, 0, 1])),
        der_tlv(0x87, bytes.fromhex("00201DB8000000000000000000000001")),
        der_tlv(0x88, der_oid("1.2.3.4")[2:]),
        der_tlv(0xA0, der_oid("1.2.3.5") + der_tlv(0xA0, bytes.fromhex("020105"))),
        der_tlv(0xA0, der_oid("1.2.3.6") + der_tlv(0xA0, der_tlv(0x0C, b"text"))),
        der_tlv(0x81, b"x@y"),
    ]))
    cert = read(os.path.join(CERTS, "diia-test-sign.der"))
    (_, _, body), = der_children(cert)
    tbs, algorithm, signature = der_children(body)
    fields = [whole for _, whole, _ in der_children(tbs[2])]
    fields[5] = subject
    (_, _, explicit), = der_children(fields[7])
    (_, _, listed), = der_children(explicit)
    extensions = []
    for _, whole, content in der_children(listed):
        parts = der_children(content)
        if parts[0][1] == der_oid("2.5.29.17"):
            whole = der_tlv(0x30, parts[0][1] + der_tlv(0x04, alternative))
        extensions.append(whole)
    fields[7] = der_tlv(0xA3, der_tlv(0x30, b"".join(extensions)))
    return der_tlv(0x30, der_tlv(0x30, b"".join(fields)) + algorithm[1] + signature[1])


def signature_offset(der):
    """Offset of the last octet of the certificate's signature value (the end of the file)."""
    return len(der) - 1


class Roundtrip(unittest.TestCase):
    def test_every_certificate_is_byte_identical(self):
        # The ECDSA certificate too: its key and signature are kept as plain bits.
        for name in certs():
            r = qvx("roundtrip", os.path.join(CERTS, name))
            self.assertEqual(0, r.returncode, name + r.stdout + r.stderr)
            self.assertIn("byte-identical", r.stdout, name)

    def test_the_real_revocation_list_is_byte_identical(self):
        r = qvx("roundtrip", os.path.join(CRLS, "diia-delta.der"))
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("revocation list, 450 octets, byte-identical", r.stdout)

    def test_all_at_once_fails_when_one_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            broken = os.path.join(tmp, "truncated.der")
            with open(os.path.join(CERTS, certs()[0]), "rb") as f:
                der = f.read()
            with open(broken, "wb") as f:
                f.write(der[:-10])
            r = qvx("roundtrip", broken, *[os.path.join(CERTS, n) for n in certs()])
        self.assertNotEqual(0, r.returncode)
        self.assertRegex(r.stderr, r"truncated\.der: .*E_[A-Z_]+")
        self.assertEqual(len(certs()), r.stdout.count("byte-identical"))


class Inspect(unittest.TestCase):
    def test_fields_agree_with_openssl(self):
        for name in certs():
            if name == ECDSA:
                continue
            path = os.path.join(CERTS, name)
            r = qvx("inspect", path)
            self.assertEqual(0, r.returncode, name + r.stderr)
            o = openssl("x509", "-inform", "DER", "-in", path, "-noout", "-serial", "-dates")
            self.assertEqual(0, o.returncode, o.stderr)
            serial = re.search(r"serial=([0-9A-F]+)", o.stdout).group(1).lstrip("0")
            ours = re.search(r"Serial number\s+(\S+)", r.stdout).group(1).replace(":", "").lstrip("0")
            self.assertEqual(serial, ours, name)
            # Names: test_names_are_in_file_order_as_openssl_shows_them.
            for key, label in (("notBefore", "Not before"), ("notAfter", "Not after")):
                theirs = re.search(key + r"=(\w+ +\d+ [\d:]+ \d+)", o.stdout).group(1)
                ours = re.search(label + r"\s+(\d+)-(\d+)-(\d+) ([\d:]+)", r.stdout)
                months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
                expect = "%s %2d %s %s" % (months[int(ours.group(2)) - 1], int(ours.group(3)), ours.group(4),
                                           ours.group(1))
                self.assertEqual(" ".join(theirs.split()), " ".join(expect.split()), name)

    def test_names_are_in_file_order_as_openssl_shows_them(self):
        crafted = work_file("crafted-names.der", crafted_certificate())
        for path in [os.path.join(CERTS, n) for n in certs()] + [crafted]:
            ours = inspect_json(self, path)
            for section in ("subject", "issuer"):
                o = openssl("x509", "-inform", "DER", "-in", path, "-noout", "-" + section,
                            "-nameopt", "RFC2253,-esc_msb")
                self.assertEqual(0, o.returncode, o.stderr)
                theirs = o.stdout.strip().split("=", 1)[1]
                self.assertEqual(file_order(theirs), ours[section], "%s %s" % (path, section))

    def test_policies_and_freshest_crl_agree_with_openssl(self):
        for name in certs():
            path = os.path.join(CERTS, name)
            extensions = {e["oid"]: e for e in inspect_json(self, path).get("extensions", [])}
            o = openssl("x509", "-inform", "DER", "-in", path, "-noout", "-ext", "certificatePolicies,freshestCRL")
            policies, freshest, section = [], [], None
            for line in o.stdout.splitlines():
                line = line.strip()
                if line.startswith("X509v3 Certificate Policies"):
                    section = policies
                elif line.startswith("X509v3 Freshest CRL"):
                    section = freshest
                elif line.startswith("Policy: "):
                    policies.append((line[len("Policy: "):], []))
                elif line.startswith("CPS: "):
                    policies[-1][1].append(line[len("CPS: "):])
                elif line.startswith("URI:") and section is freshest:
                    freshest.append(line[len("URI:"):])
            ours = []
            for item in extensions.get("2.5.29.32", {}).get("policies", []):
                ours.append((item, []) if isinstance(item, str) else (item["value"], item["cps"]))
            self.assertEqual(policies, ours, name)
            self.assertEqual(freshest, extensions.get("2.5.29.46", {}).get("urls", []), name)
            if name == "diia-test-sign.der":
                self.assertEqual([("1.2.804.2.1.1.1.2.2", ["https://ca.informjust.ua/reglament/"])], ours)

    def test_alternative_names_of_every_form(self):
        # The library reads e-mail and DNS names; other names (otherName of another type, a
        # directory name, an address) are read from the encoding with their type and value.
        names = self.alternative_names(os.path.join(CERTS, "diia-test-sign.der"))
        self.assertEqual(["otherName 1.3.6.1.4.1.19398.1.1.4.1: +38 (0 67) 220-76-67", "email: vladko@gmail.com",
                          "otherName UPN (1.3.6.1.4.1.311.20.2.3): 108"], names)
        names = self.alternative_names(work_file("crafted-names.der", crafted_certificate()))
        self.assertEqual(["DNS: a.example", "DirName: CN=Dir,O=Org", "IP: 10.0.0.1",
                          "IP: 20:1DB8:0:0:0:0:0:1", "RID: 1.2.3.4", "otherName 1.2.3.5: 02:01:05",
                          "otherName 1.2.3.6: text", "email: x@y"], names)

    def alternative_names(self, path):
        extension = [e for e in inspect_json(self, path)["extensions"] if e["oid"] == "2.5.29.17"][0]
        return extension["names"]

    def test_a_certificate_shows_its_key_parameters_and_extensions(self):
        r = qvx("inspect", os.path.join(CERTS, "diia-test-sign.der"))
        for text in ("Public key", "Curve", "m                      257", "keyUsage (2.5.29.15), critical",
                     "digitalSignature", "subjectDirectoryAttributes", "cRLDistributionPoints",
                     "http://", "Key identifier"):
            self.assertIn(text, r.stdout)

    def test_json_is_valid(self):
        import json
        r = qvx("inspect", "--json", os.path.join(CERTS, "diia-ca.der"))
        self.assertEqual(0, r.returncode)
        doc = json.loads(r.stdout)
        self.assertEqual("certificate", doc["kind"])
        self.assertIn("extensions", doc)

    def test_pem_input(self):
        der = read(os.path.join(CERTS, "czo-root-2012.der"))
        import base64
        body = base64.encodebytes(der).decode()
        path = work_file("czo.pem", ("-----BEGIN CERTIFICATE-----\n" + body + "-----END CERTIFICATE-----\n").encode())
        r = qvx("inspect", path)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertIn("PEM (CERTIFICATE)", r.stdout)


class BadInput(unittest.TestCase):
    def check(self, name, data, message=None):
        path = work_file(name, data)
        for command in ("inspect", "roundtrip"):
            r = qvx(command, path)
            self.assertNotEqual(0, r.returncode, name)
            self.assertLess(r.returncode, 128, "%s crashed" % name)
            self.assertEqual(1, len(r.stderr.strip().splitlines()), r.stderr)
            self.assertIn(name, r.stderr)
            if message:
                self.assertRegex(r.stderr, message)

    def test_each_gets_one_line_and_a_non_zero_exit(self):
        der = read(os.path.join(CERTS, "diia-ca.der"))
        rng = random.Random(7)
        self.check("empty.der", b"", "empty")
        self.check("truncated.der", der[: len(der) // 2], r"E_[A-Z_]+")
        self.check("random.der", bytes(rng.randrange(256) for _ in range(700)), r"E_[A-Z_]+")
        self.check("broken.pem", b"-----BEGIN CERTIFICATE-----\nMIIB$$$not base64\n-----END CERTIFICATE-----\n",
                   "base64")
        r = qvx("inspect", os.path.join(WORK, "no-such-file.der"))
        self.assertNotEqual(0, r.returncode)
        self.assertIn("cannot read", r.stderr)

    def test_usage(self):
        self.assertEqual(2, qvx().returncode)
        self.assertEqual(2, qvx("frobnicate").returncode)


class Verify(unittest.TestCase):
    def test_real_signatures_verify_and_a_changed_octet_does_not(self):
        for name, issuer in SIGNED_BY.items():
            args = ["verify", os.path.join(CERTS, name)]
            if issuer:
                args += ["--issuer", os.path.join(CERTS, issuer)]
            r = qvx(*args)
            self.assertEqual(0, r.returncode, name + r.stdout + r.stderr)
            self.assertIn("signature valid", r.stdout)
            der = bytearray(read(os.path.join(CERTS, name)))
            der[signature_offset(der)] ^= 0x01
            changed = work_file("changed-" + name, bytes(der))
            args[1] = changed
            if not issuer:
                # A self-signed certificate with a changed signature is checked with its own key.
                args += ["--issuer", os.path.join(CERTS, name)]
            r = qvx(*args)
            self.assertEqual(1, r.returncode, name + r.stdout + r.stderr)
            self.assertIn("INVALID", r.stdout)

    def test_the_real_revocation_list_verifies_by_its_ca(self):
        crl = os.path.join(CRLS, "diia-delta.der")
        ca = os.path.join(CERTS, "diia-ca.der")
        r = qvx("verify", crl, "--issuer", ca)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("revocation list signature valid", r.stdout)
        der = bytearray(read(crl))
        der[signature_offset(der)] ^= 0x80
        self.assertEqual(1, qvx("verify", work_file("changed-crl.der", bytes(der)), "--issuer", ca).returncode)
        self.assertEqual(1, qvx("verify", crl).returncode, "a list needs its issuer")

    def test_a_wrong_issuer_is_refused(self):
        r = qvx("verify", os.path.join(CERTS, "diia-ca.der"), "--issuer", os.path.join(CERTS, "czo-root-2012.der"))
        self.assertEqual(1, r.returncode)


def der_tree(der, at=0):
    """One TLV as [tag, children] (constructed) or [tag, content octets], and the offset after it."""
    tag, n = der[at], der[at + 1]
    start = at + 2
    if n & 0x80:
        count = n & 0x7F
        n = int.from_bytes(der[start:start + count], "big")
        start += count
    end = start + n
    if tag & 0x20:
        children, i = [], start
        while i < end:
            child, i = der_tree(der, i)
            children.append(child)
        return [tag, children], end
    return [tag, bytes(der[start:end])], end


def der_encode(node):
    tag, body = node
    content = b"".join(der_encode(c) for c in body) if tag & 0x20 else body
    n = len(content)
    length = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content


def certificate_tree(name):
    tree, _ = der_tree(read(os.path.join(CERTS, name)))
    return tree


def key_parameters(cert):
    """The children of the subject public key's DSTU 4145 parameters: [curve, dke]."""
    fields = cert[1][0][1]
    first = 1 if fields[0][0] == 0xA0 else 0
    return fields[first + 5][1][0][1][1][1]


def with_signature(cert, value):
    """The certificate with value as its signature: the OCTET STRING inside the BIT STRING."""
    cert[1][2][1] = b"\x00" + der_encode([0x04, value])
    return der_encode(cert)


def signature_of(cert):
    inner, _ = der_tree(cert[1][2][1][1:])
    return inner[1]


BOXES = {}


def box(name):
    """A substitution box of the published vectors in the form an encoded dke holds (packed)."""
    if not BOXES:
        import json
        with open(os.path.join(SHARED, "vectors", "national-crypto.json")) as f:
            for entry in json.load(f)["sboxes"]:
                BOXES[entry["name"]] = bytes.fromhex(entry["packed_octets"])
    return BOXES[name]


TEST_BOX = "GOST R 34.11-94 test parameter set"

# (certificate, issuer): a CA on an explicit 431-bit curve that signs a 257-bit CA, and a
# self-signed certificate on named curve 1.6. Both keys carry DKE 1, as every real file does.
CA_PAIRS = (("diia-ca.der", "cao-root-2020.der"), ("selfsigned-curve6.der", "selfsigned-curve6.der"))


class IssuerBox(unittest.TestCase):
    """The issuer key's digests use the box its parameters carry; DKE 1 only when they carry none."""

    def issuer_variant(self, issuer, dke):
        cert = certificate_tree(issuer)
        params = key_parameters(cert)
        self.assertEqual(box("DKE 1"), params[1][1], issuer)
        if dke is None:
            del params[1]
        else:
            params[1][1] = dke
        return work_file("box-%s-%s" % ("none" if dke is None else dke[:2].hex(), issuer), der_encode(cert))

    def test_the_box_as_carried(self):
        for name, issuer in CA_PAIRS:
            cases = (
                # A real signature made with DKE 1 digests verifies with an issuer key that carries
                # DKE 1, or no box (DKE 1 applies); not with one that carries the test box, which is
                # also the box the library hands out when none is carried.
                ("DKE 1", box("DKE 1"), 0, "substitution box DKE 1 (carried)", "A9D6EB45F13C7082... (DKE 1)"),
                ("no box", None, 0, "no substitution box carried: DKE 1", "none carried"),
                ("test box", box(TEST_BOX), 1, "substitution box GOST R 34.11-94 test box (carried)",
                 "4A92D80E6B1C7F53... (GOST R 34.11-94 test box)"),
            )
            for what, dke, status, report, shown in cases:
                with self.subTest(certificate=name, issuer_box=what):
                    variant = self.issuer_variant(issuer, dke)
                    r = qvx("verify", os.path.join(CERTS, name), "--issuer", variant)
                    self.assertEqual(status, r.returncode, r.stdout + r.stderr)
                    self.assertIn(report, r.stdout)
                    if status:
                        self.assertIn("does not verify", r.stdout)
                    r = qvx("inspect", variant)
                    self.assertRegex(r.stdout, r"Substitution box +" + re.escape(shown))


class SignatureLayout(unittest.TestCase):
    """A signature value is r then s of equal length, each below n, with nothing after them."""

    def test_layouts_of_real_signatures(self):
        for name, issuer in (("diia-test-sign.der", "diia-ca.der"), ("selfsigned-curve6.der", None),
                             ("cao-root-2020.der", None)):
            rs = signature_of(certificate_tree(name))
            half = len(rs) // 2
            r, s = rs[:half], rs[half:]
            cases = (
                ("halves one octet wider", r + b"\x00" + s + b"\x00", True),
                ("two junk octets appended", rs + b"\xab\xcd", False),
                ("forty zero octets appended", rs + bytes(40), False),
                ("two zero octets appended", rs + bytes(2), False),
                ("last octet cut", rs[:-1], False),
                ("halves swapped", s + r, False),
            )
            for what, value, valid in cases:
                with self.subTest(certificate=name, value=what):
                    path = work_file("layout-" + name, with_signature(certificate_tree(name), value))
                    args = ["verify", path] + (["--issuer", os.path.join(CERTS, issuer)] if issuer else [])
                    r = qvx(*args)
                    self.assertEqual(0 if valid else 1, r.returncode, r.stdout + r.stderr)
                    self.assertIn("signature valid" if valid else "signature INVALID", r.stdout)
                    if valid:
                        self.assertIn("r and s, %d octets each" % (half + 1), r.stdout)


class VerifyWithoutIssuer(unittest.TestCase):
    def test_a_certificate_of_another_issuer_needs_it(self):
        for name in ("diia-ca.der", "diia-test-sign.der", "justice-ca-2015.der"):
            r = qvx("verify", os.path.join(CERTS, name))
            self.assertEqual(1, r.returncode, name)
            self.assertIn("not by itself", r.stderr)
            self.assertIn("issuer's certificate is needed", r.stderr)
            self.assertNotIn("INVALID", r.stdout)

    def test_a_self_named_certificate_with_another_key_identifier_needs_it(self):
        der = read(os.path.join(CERTS, "cao-root-2020.der"))
        fields = certificate_tree("cao-root-2020.der")[1][0][1]
        extensions = [e for e in fields if e[0] == 0xA3][0][1][0][1]
        aki = [e for e in extensions if e[1][0][1] == bytes.fromhex("551d23")][0]
        value = aki[1][-1][1]
        changed = value[:-1] + bytes([value[-1] ^ 1])
        self.assertEqual(1, der.count(value))
        r = qvx("verify", work_file("other-aki.der", der.replace(value, changed)))
        self.assertEqual(1, r.returncode)
        self.assertIn("authority key identifier is not its subject key identifier", r.stderr)
        self.assertNotIn("INVALID", r.stdout)

    def test_a_changed_self_signed_certificate_is_invalid_by_itself(self):
        der = bytearray(read(os.path.join(CERTS, "selfsigned-curve6.der")))
        der[signature_offset(der) - 40] ^= 0x04
        r = qvx("verify", work_file("changed-self.der", bytes(der)))
        self.assertEqual(1, r.returncode, r.stdout + r.stderr)
        self.assertIn("signature INVALID", r.stdout)
        self.assertIn("does not verify with the issuer's key", r.stdout)

    def test_another_algorithm_is_not_checked_rather_than_invalid(self):
        r = qvx("verify", os.path.join(CERTS, ECDSA), "--issuer", os.path.join(CERTS, "czo-root-2012.der"))
        self.assertEqual(1, r.returncode)
        self.assertIn("signature not checked", r.stdout)
        self.assertIn("not DSTU 4145", r.stdout)
        self.assertNotIn("INVALID", r.stdout)


class Demo(unittest.TestCase):
    def test_demo_builds_verifies_and_openssl_reads_it(self):
        out = os.path.join(WORK, "demo")
        r = qvx("demo", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(5, r.stdout.count("valid (verified by the CA key)"))  # with the status response
        # The signed message and the time-stamp request.
        self.assertEqual(2, r.stdout.count("valid (verified by the user certificate's key)"))
        for name, command in (("ca.der", "x509"), ("user.der", "x509"), ("crl.der", "crl")):
            path = os.path.join(out, name)
            o = openssl(command, "-inform", "DER", "-in", path, "-noout")
            self.assertEqual(0, o.returncode, o.stderr)
            self.assertEqual(0, qvx("roundtrip", path).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "crl.der"), "--issuer", os.path.join(out, "ca.der")).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "user.der"), "--issuer", os.path.join(out, "ca.der")).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "ca.der")).returncode)
        self.assertIn("Тарас Шевченко", r.stdout)


def der_integer(value):
    return der_tlv(0x02, value.to_bytes(max(1, (value.bit_length() + 8) // 8), "big", signed=True))


def hand_record(serial, key_id, signature=b"\x00"):
    """An unsigned record built here: issuer C=UA, values 7 and -2, a key identifier pair."""
    name = bytes.fromhex("300D310B3009060355040613025541")
    tbs = (der_tlv(0x30, name + der_tlv(0x02, serial)) + der_integer(7) + der_integer(-2) +
           der_tlv(0xA0, der_tlv(0x30, name + der_tlv(0x04, key_id))))
    unsigned = der_tlv(0x30, der_oid("1.3.6.1.4.1.99999.1.1.1.4"))
    return der_tlv(0x30, der_tlv(0x30, tbs) + unsigned + der_tlv(0x03, signature))


class SignedRecord(unittest.TestCase):
    """The demo's signed record, naming the user certificate, and records built by hand."""

    @classmethod
    def setUpClass(cls):
        cls.out, _ = demo_folder("record-demo")
        cls.record = os.path.join(cls.out, "record.der")
        cls.ca = os.path.join(cls.out, "ca.der")
        cls.user = os.path.join(cls.out, "user.der")

    def test_every_field_names_the_user_certificate(self):
        record, ca, user = (inspect_json(self, p) for p in (self.record, self.ca, self.user))
        self.assertEqual("signed certificate record", record["kind"])
        self.assertEqual(ca["subject"], record["certificateId"]["issuer"])
        self.assertEqual(user["issuer"], record["certificateId"]["issuer"])
        self.assertEqual(user["serialNumber"], record["certificateId"]["serialNumber"])
        self.assertEqual(1, record["firstValue"])
        self.assertEqual(0, record["secondValue"])
        self.assertEqual(user["subject"], record["nameAndKeyId"]["name"])
        subject_key = [e for e in user["extensions"] if e["oid"] == "2.5.29.14"][0]["keyIdentifier"]
        self.assertEqual(subject_key, record["nameAndKeyId"]["keyIdentifier"])
        self.assertEqual("(absent)", record["nameAndSerial"])
        self.assertIn("1.2.804.2.1.1.1.1.3.1.1", record["signatureAlgorithm"])
        self.assertEqual(512, record["signatureBits"])

    def test_roundtrip_and_openssl_read_it(self):
        r = qvx("roundtrip", self.record)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("signed certificate record", r.stdout)
        self.assertIn("byte-identical", r.stdout)
        o = openssl("asn1parse", "-inform", "DER", "-in", self.record)
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("cont [ 0 ]", o.stdout)
        self.assertIn("BIT STRING", o.stdout)
        self.assertNotIn("cont [ 1 ]", o.stdout)

    def test_verified_by_its_issuer_only(self):
        r = qvx("verify", self.record, "--issuer", self.ca)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("signed certificate record signature valid", r.stdout)
        r = qvx("verify", self.record)
        self.assertEqual(1, r.returncode)
        self.assertIn("needs --issuer", r.stderr)
        r = qvx("verify", self.record, "--issuer", self.user)
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)
        # One octet of the signature, then one of the first value (02 01 01), changed.
        der = read(self.record)
        changed_signature = bytearray(der)
        changed_signature[-10] ^= 0x01
        at = der.index(bytes.fromhex("020101020100"))
        changed_value = bytearray(der)
        changed_value[at + 2] = 0x02
        for name, data in (("record-signature.der", changed_signature), ("record-value.der", changed_value)):
            r = qvx("verify", work_file(name, bytes(data)), "--issuer", self.ca)
            self.assertEqual(1, r.returncode, name + r.stdout + r.stderr)
            self.assertIn("INVALID", r.stdout, name)

    def test_hand_made_records_show_what_the_interface_refuses(self):
        long_id = bytes(range(33))
        path = work_file("record-long-id.der", hand_record(b"\x05", long_id))
        fields = inspect_json(self, path)
        self.assertEqual("05", fields["certificateId"]["serialNumber"])
        self.assertEqual(7, fields["firstValue"])
        self.assertEqual(-2, fields["secondValue"])
        self.assertEqual(":".join("%02X" % b for b in long_id), fields["nameAndKeyId"]["keyIdentifier"])
        self.assertEqual("E_BAD_VALUE", fields["nameAndKeyId"]["result"])
        self.assertIn("unsigned", fields["signatureAlgorithm"])
        self.assertEqual(0, fields["signatureBits"])
        wide = work_file("record-wide-serial.der", hand_record(b"\x01" + bytes(20), bytes(32), b"\x07\x80"))
        fields = inspect_json(self, wide)
        self.assertEqual("(E_INVALID_ARG)", fields["certificateId"]["serialNumber"])
        self.assertEqual(1, fields["signatureBits"])
        for p in (path, wide):
            r = qvx("roundtrip", p)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertIn("byte-identical", r.stdout)
        r = qvx("verify", path, "--issuer", self.ca)
        self.assertEqual(1, r.returncode)
        self.assertIn("not checked", r.stdout)


# A named polynomial curve (1.6) as DSTU 4145 parameters, and a key pattern that must never show.
KEY_ALGORITHM = der_tlv(0x30, der_oid("1.2.804.2.1.1.1.1.3.1.1") + der_tlv(0x30, der_oid("1.2.804.2.1.1.1.1.3.1.1.2.6")))
KEY_OCTETS = bytes(range(0xA0, 0xC0))


def hand_key(version=0, attributes=None, key=KEY_OCTETS):
    """A PKCS #8 key; attributes: the content of its [0] set, or None for none."""
    body = der_tlv(0x02, bytes([version])) + KEY_ALGORITHM + der_tlv(0x04, key)
    if attributes is not None:
        body += der_tlv(0xA0, attributes)
    return der_tlv(0x30, body)


def key_attribute(oid, value):
    return der_tlv(0x30, der_oid(oid) + der_tlv(0x31, value))


class PrivateKey(unittest.TestCase):
    """Keys are inspected without their octets, re-encoded, and never verified."""

    ATTRIBUTES = b"".join([
        key_attribute("1.3.6.1.4.1.99999.1.1.2.1", der_tlv(0x04, bytes(range(0x10, 0x30)))),
        key_attribute("1.3.6.1.4.1.99999.1.1.2.3", der_tlv(0x03, bytes([4, 0x12, 0x34]))),
        key_attribute("1.3.6.1.4.1.99999.1.1.2.6", der_tlv(0x30, der_tlv(0x04, bytes(8)))),
        key_attribute("1.2.3.4", der_tlv(0x02, bytes([5]))),
    ])

    def secret_forms(self):
        return [KEY_OCTETS.hex(), KEY_OCTETS.hex().upper(), ":".join("%02X" % b for b in KEY_OCTETS),
                " ".join("%02X" % b for b in KEY_OCTETS), KEY_OCTETS.hex()[8:24].upper()]

    def test_inspect_shows_length_algorithm_and_attributes_but_no_key(self):
        path = work_file("key.der", hand_key(attributes=self.ATTRIBUTES))
        fields = inspect_json(self, path)
        self.assertEqual("private key", fields["kind"])
        key = fields["privateKey"]
        self.assertEqual(32, key["octets"])
        self.assertEqual(256, key["bits"])
        self.assertIn("1.2.804.2.1.1.1.1.3.1.1", key["algorithm"])
        self.assertEqual("named, polynomial basis, 1.2.804.2.1.1.1.1.3.1.1.2.6", key["curve"])
        names = [a["name"] for a in fields["attributes"]]
        self.assertEqual(["private key identifier", "bit map (B)", "substitution box parameters", "unknown"], names)
        by_oid = {a["oid"]: a for a in fields["attributes"]}
        self.assertEqual(":".join("%02X" % b for b in range(0x10, 0x30)),
                         by_oid["1.3.6.1.4.1.99999.1.1.2.1"]["keyIdentifier"])
        self.assertEqual(12, by_oid["1.3.6.1.4.1.99999.1.1.2.3"]["bits"])
        self.assertEqual("02:01:05", by_oid["1.2.3.4"]["value"])
        text = qvx("inspect", path)
        self.assertEqual(0, text.returncode, text.stderr)
        self.assertIn("Key octets", text.stdout)
        for output in (text.stdout + text.stderr, str(fields)):
            for form in self.secret_forms():
                self.assertNotIn(form, output)

    def test_roundtrip_and_what_the_library_rewrites(self):
        for name, data in (("key-plain.der", hand_key()), ("key-version1.der", hand_key(version=1)),
                           ("key-attributes.der", hand_key(attributes=self.ATTRIBUTES))):
            r = qvx("roundtrip", work_file(name, data))
            self.assertEqual(0, r.returncode, name + r.stdout + r.stderr)
            self.assertIn("private key, %d octets, byte-identical" % len(data), r.stdout)
        # An empty attribute set is not written back.
        r = qvx("roundtrip", work_file("key-empty-set.der", hand_key(attributes=b"")))
        self.assertEqual(1, r.returncode)
        self.assertIn("private key, differs", r.stdout)
        o = openssl("asn1parse", "-inform", "DER", "-in", os.path.join(WORK, "key-attributes.der"))
        self.assertEqual(0, o.returncode, o.stderr)

    def test_a_key_that_does_not_fit_the_record_is_still_described(self):
        fields = inspect_json(self, work_file("key-long.der", hand_key(key=bytes(80))))
        self.assertEqual(80, fields["privateKey"]["octets"])
        self.assertIn("76-octet", fields["privateKey"]["note"])

    def test_verify_answers_that_a_key_has_no_signature(self):
        path = work_file("key-verify.der", hand_key())
        r = qvx("verify", path)
        self.assertEqual(1, r.returncode)
        self.assertIn("private key carries no signature", r.stderr)
        self.assertEqual(1, len(r.stderr.strip().splitlines()), r.stderr)
        r = qvx("verify", os.path.join(CERTS, "diia-ca.der"), "--issuer", path)
        self.assertEqual(1, r.returncode)
        self.assertIn("a private key, not a certificate", r.stderr)
        for form in self.secret_forms():
            self.assertNotIn(form, r.stdout + r.stderr)


def request_in_form(der, explicit, extra_attribute=None):
    """A request rebuilt with its attributes in the other form (and the version that goes with
    it), optionally with one more attribute; its signature no longer covers it."""
    tree, _ = der_tree(der)
    info = tree[1][0]
    attributes = info[1][3][1]
    if attributes and attributes[0][0] == 0x31:
        attributes = attributes[0][1]
    if extra_attribute is not None:
        attributes = attributes + [der_tree(extra_attribute)[0]]
    info[1][0] = [0x02, b"\x00" if explicit else b"\x01"]
    info[1][3] = [0xA0, [[0x31, attributes]]] if explicit else [0xA0, attributes]
    return der_encode(tree)


class CertificationRequest(unittest.TestCase):
    """The demo's request for the user key, requests rebuilt in the other attribute form, and a
    request made by OpenSSL."""

    @classmethod
    def setUpClass(cls):
        cls.out, stdout = demo_folder("request-demo")
        assert "valid (verified by the key it carries)" in stdout, stdout
        cls.request = os.path.join(cls.out, "request.der")
        cls.user = os.path.join(cls.out, "user.der")

    def test_inspect_shows_every_field_by_name(self):
        request, user = inspect_json(self, self.request), inspect_json(self, self.user)
        self.assertEqual("certification request", request["kind"])
        self.assertEqual(user["subject"], request["subject"])
        self.assertEqual(2, request["version"])
        self.assertEqual("[0] IMPLICIT (RFC 2986)", request["attributeForm"])
        self.assertEqual(user["publicKey"]["key"], request["publicKey"]["key"])
        self.assertEqual(user["publicKey"]["curve"], request["publicKey"]["curve"])
        self.assertIn("1.2.804.2.1.1.1.1.3.1.1", request["publicKey"]["algorithm"])
        attributes = {a["oid"]: a for a in request["attributes"]}
        subject_key = [e for e in user["extensions"] if e["oid"] == "2.5.29.14"][0]["keyIdentifier"]
        self.assertEqual(subject_key, attributes["1.3.6.1.4.1.99999.1.1.2.1"]["keyIdentifier"])
        requested = {e["oid"]: e for e in attributes["1.2.840.113549.1.9.14"]["extensions"]}
        self.assertEqual("yes", requested["2.5.29.15"]["critical"])
        self.assertEqual(["digitalSignature", "nonRepudiation"], requested["2.5.29.15"]["usage"])
        self.assertEqual(subject_key, requested["2.5.29.14"]["keyIdentifier"])
        self.assertIn("1.2.804.2.1.1.1.1.3.1.1", request["signatureAlgorithm"])
        self.assertEqual(512, request["signatureBits"])
        text = qvx("inspect", self.request)
        self.assertEqual(0, text.returncode, text.stderr)
        self.assertIn("privateKeyIdentifier (1.3.6.1.4.1.99999.1.1.2.1)", text.stdout)
        self.assertIn("extensionRequest (1.2.840.113549.1.9.14)", text.stdout)
        o = openssl("req", "-inform", "DER", "-in", self.request, "-noout", "-text")
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("Digital Signature, Non Repudiation", o.stdout)

    def test_both_forms_round_trip_and_unknown_attributes_show_as_hex(self):
        unknown = der_tlv(0x30, der_oid("1.2.3.4.5") + der_tlv(0x31, der_tlv(0x04, bytes([0xAB, 0xCD]))))
        for explicit in (True, False):
            der = request_in_form(read(self.request), explicit, unknown)
            path = work_file("request-%s.der" % ("explicit" if explicit else "implicit"), der)
            r = qvx("roundtrip", path)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertIn("certification request, %d octets, byte-identical" % len(der), r.stdout)
            fields = inspect_json(self, path)
            self.assertEqual(1 if explicit else 2, fields["version"])
            self.assertEqual("[0] EXPLICIT SET" if explicit else "[0] IMPLICIT (RFC 2986)", fields["attributeForm"])
            other = [a for a in fields["attributes"] if a["oid"] == "1.2.3.4.5"][0]
            self.assertEqual("04:02:AB:CD", other["value"])
            self.assertEqual(3, len(fields["attributes"]))
            # The signature covered the request before it was rebuilt.
            v = qvx("verify", path)
            self.assertEqual(1, v.returncode, v.stdout + v.stderr)
            self.assertIn("INVALID", v.stdout)

    def test_verified_by_its_own_key_only(self):
        r = qvx("verify", self.request)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("certification request signature valid", r.stdout)
        self.assertIn("its own key", r.stdout)
        changed = bytearray(read(self.request))
        changed[-10] ^= 0x01
        r = qvx("verify", work_file("request-signature.der", bytes(changed)))
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)
        r = qvx("verify", self.request, "--issuer", os.path.join(self.out, "ca.der"))
        self.assertEqual(1, r.returncode)
        self.assertIn("no --issuer", r.stderr)

    def test_an_openssl_request_reads_and_is_not_checked(self):
        key = os.path.join(WORK, "request-ec.key")
        path = os.path.join(WORK, "request-ec.der")
        o = openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-subj", "/CN=foreign", "-addext", "subjectAltName=DNS:foreign.test",
                    "-outform", "DER", "-out", path)
        self.assertEqual(0, o.returncode, o.stderr)
        r = qvx("roundtrip", path)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        fields = inspect_json(self, path)
        self.assertEqual("CN=foreign", fields["subject"])
        self.assertIn("not a DSTU 4145 key", fields["publicKey"]["error"])
        requested = fields["attributes"][0]["extensions"][0]
        self.assertEqual(["DNS: foreign.test"], requested["names"])
        r = qvx("verify", path)
        self.assertEqual(1, r.returncode)
        self.assertIn("not checked", r.stdout)


def dvcs_messages():
    """A validation-service request, a response with certificate information and an error
    notice, written by hand after RFC 3029."""
    gost = der_tlv(0x30, der_oid("1.2.804.2.1.1.1.1.2.1"))
    ski = der_tlv(0x30, der_oid("2.5.29.14") + der_tlv(0x04, der_tlv(0x04, bytes([0x0A, 0x0B]))))
    uri = der_tlv(0x86, b"http://dvcs.example/t/1")
    time = der_tlv(0x18, b"20250102030405Z")
    information = der_tlv(0x30, der_tlv(0x0A, b"\x01") + time + der_tlv(0xA4, ski))
    request = der_tlv(0x30, information + der_tlv(0x04, b"signed data") + uri)
    status = der_tlv(0x02, b"\x02") + der_tlv(0x03, bytes([0x04, 0x10]))  # rejection, badTime
    certs = der_tlv(0xA3, der_tlv(0x30, der_tlv(0xA2, der_tlv(0x02, b"\x00"))) +
                    der_tlv(0x30, der_tlv(0xA2, status)))
    info = der_tlv(0x30, der_tlv(0x30, der_tlv(0x0A, b"\x02")) +
                   der_tlv(0x30, gost + der_tlv(0x04, bytes(range(32)))) +
                   der_tlv(0x02, bytes(range(1, 21))) + der_tlv(0x18, b"20250601102030Z") +
                   der_tlv(0xA0, der_tlv(0x02, b"\x00")) + certs + der_tlv(0x30, ski))
    error = der_tlv(0xA0, der_tlv(0x30, status) + uri)
    return request, info, error


class Dvcs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        request, info, error = dvcs_messages()
        cls.request = work_file("dvcs-request.der", request)
        cls.info = work_file("dvcs-certinfo.der", info)
        cls.error = work_file("dvcs-error.der", error)

    def test_inspect_shows_each_message_by_its_fields(self):
        fields = inspect_json(self, self.request)
        self.assertEqual("DVCS request", fields["kind"])
        self.assertTrue(fields["service"].startswith("1 (cpd"))
        self.assertEqual("2025-01-02 03:04:05 UTC", fields["requestTime"])
        self.assertEqual("73:69:67:6E:65:64:20:64:61:74:61", fields["message"])
        self.assertEqual("URI: http://dvcs.example/t/1", fields["transactionIdentifier"])
        self.assertEqual("0A:0B", fields["extensions"][0]["keyIdentifier"])

        fields = inspect_json(self, self.info)
        self.assertEqual("certificate information", fields["response"])
        self.assertTrue(fields["requestInformation"]["service"].startswith("2 (vsd"))
        self.assertEqual("GOST 34.311-95 (1.2.804.2.1.1.1.1.2.1)", fields["messageImprint"]["algorithm"])
        self.assertEqual(":".join("%02X" % i for i in range(1, 21)), fields["serialNumber"])
        self.assertEqual("2025-06-01 10:20:30 UTC", fields["responseTime"])
        self.assertEqual("0 (granted)", fields["status"])
        self.assertEqual(["0 (granted)", {"value": "2 (rejection)", "failInfo": "badTime"}], fields["certs"])
        self.assertEqual("subjectKeyIdentifier (2.5.29.14)", fields["extensions"][0]["value"])

        fields = inspect_json(self, self.error)
        self.assertEqual("error notice", fields["response"])
        self.assertEqual("2 (rejection)", fields["status"])
        self.assertEqual("badTime", fields["failInfo"])
        self.assertEqual("URI: http://dvcs.example/t/1", fields["transactionIdentifier"])

    def test_roundtrip_is_byte_identical_and_verify_finds_no_signature(self):
        r = qvx("roundtrip", self.request, self.info, self.error)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(3, r.stdout.count("byte-identical"), r.stdout)
        r = qvx("verify", self.info)
        self.assertEqual(1, r.returncode)
        self.assertIn("carries no signature", r.stderr)

    def test_components_outside_the_supported_shape_are_refused(self):
        request, _, _ = dvcs_messages()
        (_, _, body), = der_children(request)
        parts = der_children(body)
        (_, _, fields), = [der_children(parts[0][1])[0]]
        versioned = der_tlv(0x30, der_tlv(0x30, der_tlv(0x02, b"\x01") + fields) + parts[1][1])
        r = qvx("inspect", work_file("dvcs-versioned.der", versioned))
        self.assertEqual(1, r.returncode)
        self.assertIn("does not decode", r.stderr)


class Ocsp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.demo, _ = demo_folder("demo-ocsp")

    def test_a_request_for_a_real_certificate_is_read_by_openssl(self):
        request = os.path.join(WORK, "ocsp-request.der")
        issuer, certificate = os.path.join(CERTS, "diia-ca.der"), os.path.join(CERTS, "diia-test-sign.der")
        r = qvx("ocsp-request", "--issuer", issuer, "--cert", certificate, "-o", request)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        o = openssl("ocsp", "-reqin", request, "-req_text")
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("Hash Algorithm: DSTU Gost 34311-95", o.stdout)
        serial = openssl("x509", "-inform", "DER", "-in", certificate, "-noout", "-serial").stdout.strip().split("=")[1]
        self.assertIn("Serial Number: " + serial, o.stdout)
        self.assertIn("OCSP Nonce", o.stdout)
        # The national key identifier is the same digest of the key: the issuer's own names it.
        ski = openssl("x509", "-inform", "DER", "-in", issuer, "-noout", "-ext", "subjectKeyIdentifier").stdout
        key_id = ski.strip().splitlines()[-1].strip().replace(":", "")
        self.assertIn("Issuer Key Hash: " + key_id, o.stdout)
        fields = inspect_json(self, request)
        self.assertEqual("OCSP request", fields["kind"])
        asked = fields["requests"][0]
        self.assertEqual(key_id, asked["issuerKeyHash"].replace(":", ""))
        self.assertEqual(serial, asked["serialNumber"].replace(":", ""))
        self.assertEqual("nonce", fields["extensions"][0]["value"])
        self.assertEqual(16, len(fields["extensions"][0]["nonce"].split(":")))
        self.assertEqual("none (unsigned)", fields["signature"])

    def test_a_certificate_of_another_issuer_is_refused(self):
        r = qvx("ocsp-request", "--issuer", os.path.join(CERTS, "cao-root-2020.der"), "--cert",
                os.path.join(CERTS, "diia-test-sign.der"), "-o", os.path.join(WORK, "ocsp-wrong.der"))
        self.assertEqual(1, r.returncode)
        self.assertIn("not issued by the issuer", r.stderr)

    def test_the_demo_response_verifies_by_its_responder_and_a_changed_octet_does_not(self):
        response, ca = os.path.join(self.demo, "status-response.der"), os.path.join(self.demo, "ca.der")
        o = openssl("ocsp", "-respin", response, "-resp_text", "-noverify")
        self.assertEqual(0, o.returncode, o.stderr)
        for want in ("OCSP Response Status: successful (0x0)", "Responder Id: CN = Quorvex Demo CA",
                     "Cert Status: good", "OCSP Nonce", "Serial Number: 5102"):
            self.assertIn(want, o.stdout)
        fields = inspect_json(self, response)
        self.assertEqual("good", fields["responses"][0]["certStatus"])
        self.assertEqual(["CN=Quorvex Demo CA,O=Quorvex Demo,L=Kyiv,C=UA"], fields["certificates"])
        r = qvx("verify", response, "--issuer", ca)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("signature valid", r.stdout)
        changed = bytearray(read(response))
        changed[60] ^= 0x01  # inside tbsResponseData
        r = qvx("verify", work_file("ocsp-changed.der", bytes(changed)), "--issuer", ca)
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)
        r = qvx("verify", response, "--issuer", os.path.join(self.demo, "user.der"))
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)

    def test_a_status_alone_is_shown_and_has_nothing_to_verify(self):
        for status, name in ((1, "malformedRequest"), (2, "internalError"), (3, "tryLater"), (5, "sigRequired"),
                             (6, "unauthorized")):
            path = work_file("ocsp-status-%d.der" % status, bytes([0x30, 0x03, 0x0A, 0x01, status]))
            fields = inspect_json(self, path)
            self.assertEqual("%d (%s)" % (status, name), fields["responseStatus"])
            r = qvx("verify", path, "--issuer", os.path.join(self.demo, "ca.der"))
            self.assertEqual(1, r.returncode)
            self.assertIn("carries no signature", r.stdout)


class NationalStatus(unittest.TestCase):
    """The national status request and response: recognised and written back as read."""

    def test_roundtrip_names_both_and_is_byte_identical(self):
        h = bytes.fromhex
        cert_id = der_tlv(0x30, h("300C060A2A862402010101010201") + der_tlv(0x04, bytes(range(32))) +
                          der_tlv(0x04, bytes(range(1, 33))) + der_tlv(0x02, bytes([1] * 20)))
        unsigned = der_tlv(0x30, h("300E060C2B06010401868D1F01010104") + h("0303000400"))
        request = der_tlv(0x30, der_tlv(0x30, der_tlv(0x30, der_tlv(0x30, cert_id))) + der_tlv(0xA0, unsigned))
        revocation = h("A016301418 0F 32303235303630313130323033305A 0A0101".replace(" ", ""))
        basic = der_tlv(0x30, der_tlv(0x30, h("0A0101") + revocation) + h("300D060B2A8624020101010103010" + "1") +
                        h("0343000440") + bytes([0x5A] * 64))
        response = der_tlv(0x30, h("0A0100") + der_tlv(0xA0, der_tlv(0x30, h("060C2B06010401868D1F01010701") +
                                                                     der_tlv(0x04, basic))))
        paths = [work_file("national-status-request.der", request), work_file("national-status-response.der", response)]
        r = qvx("roundtrip", *paths)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("national status request, %d octets, byte-identical" % len(request), r.stdout)
        self.assertIn("national status response, %d octets, byte-identical" % len(response), r.stdout)
        # Its own response type: inspected as a national status response, not as a plain OCSP one.
        r = qvx("inspect", paths[1])
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertRegex(r.stdout, r"Kind\s+national status response")


def cades_token():
    """The signature time-stamp of the real CAdES-T file: its signer's unsigned timeStampToken."""
    (_, _, info), = der_children(read(os.path.join(SHARED, "fixtures", "real", "cms", "cades-1.der")))
    (_, _, wrapped) = der_children(info)[1]
    (_, _, signed_data), = der_children(wrapped)
    (_, _, signers) = der_children(signed_data)[-1]
    (_, _, signer), = der_children(signers)
    (_, _, unsigned) = der_children(signer)[-1]
    for _, _, attribute in der_children(unsigned):
        oid, values = der_children(attribute)
        if oid[1] == der_oid("1.2.840.113549.1.9.16.2.14"):
            return der_children(values[2])[0][1]
    raise AssertionError("no time-stamp token")


class TimeStamp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.demo, cls.demo_stdout = demo_folder("demo-tsp")
        cls.request = os.path.join(cls.demo, "timestamp-request.der")
        cls.response = os.path.join(cls.demo, "timestamp-response.der")
        cls.token = os.path.join(cls.demo, "timestamp-token.der")
        cls.stamped = os.path.join(cls.demo, "message-signature.bin")
        cls.message = os.path.join(cls.demo, "message.der")
        cls.ca = os.path.join(cls.demo, "ca.der")

    def test_the_demo_request_and_response_by_their_fields_and_by_openssl(self):
        self.assertIn("valid (the authority's signature", self.demo_stdout)
        self.assertIn("matches the stamped octets", self.demo_stdout)
        asked = inspect_json(self, self.request)
        self.assertEqual("time-stamp request", asked["kind"])
        self.assertEqual("GOST 34.311-95 (1.2.804.2.1.1.1.1.2.1)", asked["messageImprint"]["algorithm"])
        self.assertEqual(32, len(asked["messageImprint"]["hash"].split(":")))
        self.assertEqual("yes", asked["certReq"])
        self.assertEqual(8, len(asked["nonce"].split(":")))
        self.assertEqual(["request signature (1.3.6.1.4.1.99999.1.1.3.5)"], asked["extensions"])
        self.assertIn("Quorvex Demo CA", asked["requestSignature"]["signer"])
        self.assertEqual("51:02", asked["requestSignature"]["serialNumber"])
        answered = inspect_json(self, self.response)
        self.assertEqual("0 (granted)", answered["status"])
        info = answered["token"]["tokenInfo"]
        self.assertEqual("1.2.804.2.1.1.1.2.3.1", info["policy"])
        self.assertEqual(asked["nonce"], info["nonce"])
        self.assertEqual(asked["messageImprint"]["hash"], info["messageImprint"]["hash"])
        self.assertEqual("54:01", info["serialNumber"])
        self.assertEqual("51:01", answered["token"]["signer"]["serialNumber"])
        self.assertEqual(["1.2.840.113549.1.9.3", "1.2.840.113549.1.9.4"], answered["token"]["signer"]["signedAttributes"])
        self.assertEqual(info, inspect_json(self, self.token)["tokenInfo"])
        r = qvx("roundtrip", self.request, self.response, self.token)
        self.assertEqual(3, r.stdout.count("byte-identical"), r.stdout + r.stderr)

        o = openssl("ts", "-query", "-in", self.request, "-text")
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("Hash Algorithm: DSTU Gost 34311-95", o.stdout)
        self.assertIn("Certificate required: yes", o.stdout)
        self.assertIn("Nonce: 0x" + asked["nonce"].replace(":", ""), o.stdout)
        o = openssl("ts", "-reply", "-in", self.response, "-text")
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("Status: Granted.", o.stdout)
        self.assertIn("Policy OID: 1.2.804.2.1.1.1.2.3.1", o.stdout)
        self.assertIn("Serial number: 0x5401", o.stdout)

    def test_the_demo_token_verifies_with_its_content_and_breaks_when_changed(self):
        for path in (self.token, self.response):
            r = qvx("verify", path, "--issuer", self.ca, "--content", self.stamped)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertIn("signature valid", r.stdout)
            self.assertIn("imprint     matches " + self.stamped, r.stdout)
        r = qvx("verify", self.token, "--issuer", self.ca)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        # The demo stamps its signed message's signature, as CAdES-T does: the message itself
        # is the content whose signer's signature value the imprint matches.
        r = qvx("verify", self.token, "--issuer", self.ca, "--content", self.message)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("imprint     matches the signature value of " + self.message + "'s signer", r.stdout)
        other = work_file("tsp-other-content.bin", read(self.stamped) + b"\x00")
        r = qvx("verify", self.token, "--issuer", self.ca, "--content", other)
        self.assertEqual(1, r.returncode)
        self.assertIn("signature valid", r.stdout)
        self.assertIn("DOES NOT MATCH", r.stdout)
        changed = bytearray(read(self.token))
        changed[-5] ^= 0x01  # inside the signature value
        r = qvx("verify", work_file("tsp-changed.der", bytes(changed)), "--issuer", self.ca)
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)
        r = qvx("verify", self.token, "--issuer", os.path.join(self.demo, "user.der"))
        self.assertEqual(1, r.returncode)
        self.assertIn("INVALID", r.stdout)
        r = qvx("verify", self.token)
        self.assertEqual(1, r.returncode)
        self.assertIn("--issuer", r.stderr)
        r = qvx("verify", self.request, "--issuer", os.path.join(self.demo, "user.der"))
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        r = qvx("verify", self.ca, "--content", self.stamped)
        self.assertEqual(1, r.returncode)
        self.assertIn("--content applies to time-stamp tokens", r.stderr)

    def test_the_real_token_of_a_cades_signature(self):
        token = work_file("cades-1-token.der", cades_token())
        fields = inspect_json(self, token)
        self.assertEqual("time-stamp token", fields["kind"])
        info = fields["tokenInfo"]
        self.assertEqual("1.2.804.2.1.1.1.2.3.1", info["policy"])
        self.assertEqual("6D:F9:77:4F", info["serialNumber"])
        self.assertEqual("2023-09-19 18:17:19 UTC", info["genTime"])
        self.assertEqual("GOST 34.311-95 (1.2.804.2.1.1.1.1.2.1)", info["messageImprint"]["algorithm"])
        self.assertEqual(0, fields["certificates"])
        self.assertEqual(0, qvx("roundtrip", token).returncode)
        cades = os.path.join(SHARED, "fixtures", "real", "cms", "cades-1.der")
        r = qvx("verify", token, "--issuer", os.path.join(CERTS, "diia-tsp.der"), "--content", cades)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("signature valid", r.stdout)
        self.assertIn("imprint     matches the signature value of " + cades + "'s signer", r.stdout)
        o = openssl("ts", "-reply", "-in", token, "-token_in", "-text")
        self.assertEqual(0, o.returncode, o.stderr)
        self.assertIn("Serial number: 0x6DF9774F", o.stdout)

    def test_a_rejection_is_shown_and_has_no_token_to_verify(self):
        path = work_file("tsp-rejection.der", bytes.fromhex("3009300702010203020520"))
        fields = inspect_json(self, path)
        self.assertEqual("time-stamp response", fields["kind"])
        self.assertEqual("2 (rejection)", fields["status"])
        self.assertEqual("badRequest", fields["failInfo"])
        self.assertEqual("(none)", fields["token"])
        r = qvx("verify", path, "--issuer", self.ca)
        self.assertEqual(1, r.returncode)
        self.assertIn("carries no token", r.stderr)
        # A token under a status that carries none does not read.
        granted = read(self.response)
        (_, _, body), = der_children(granted)
        status, token = der_children(body)
        refused = der_tlv(0x30, der_tlv(0x30, der_tlv(0x02, b"\x02")) + token[1])
        r = qvx("inspect", work_file("tsp-refused.der", refused))
        self.assertEqual(1, r.returncode)
        self.assertIn("does not decode", r.stderr)


CMS = os.path.join(SHARED, "fixtures", "real", "cms")
# The real signed messages: file -> (the signer's certificate in certs/, the content of a
# detached one: None when attached).
SIGNED_MESSAGES = {
    "cades-0.der": ("diia-test-sign.der", None),
    "cades-1.der": ("diia-test-sign.der", None),
    "cades-2.der": ("diia-test-sign.der", None),
    "cades-3.der": ("diia-test-sign.der", "test-fox.txt"),
    "cades-4.der": ("diia-test-sign.der", "test-fox.txt"),
    "signed-attached.der": ("selfsigned-curve6.der", None),
    "signed-detached.der": ("selfsigned-curve6.der", "twin"),
}


def signed_data_of(der):
    """The SignedData node of a message file's tree, and the tree."""
    tree, _ = der_tree(der)
    return tree[1][1][1][0], tree


def attached_content(der):
    """The eContent octets of a message file (encapContentInfo [0] OCTET STRING)."""
    signed, _ = signed_data_of(der)
    return signed[1][2][1][1][1][0][1]


def signature_value(der):
    """The first signer's signature OCTET STRING content."""
    signed, _ = signed_data_of(der)
    signer = signed[1][-1][1][0][1]
    return [part for part in signer if part[0] == 0x04][-1][1]


def without_certificates(der):
    signed, tree = signed_data_of(der)
    signed[1] = [part for part in signed[1] if part[0] != 0xA0]
    return der_encode(tree)


def flipped(data, octets):
    """data with the middle octet of its one occurrence of octets changed."""
    at = data.index(octets)
    assert data.count(octets) == 1
    changed = bytearray(data)
    changed[at + len(octets) // 2] ^= 0x01
    return bytes(changed)


class SignedMessage(unittest.TestCase):
    """The real signed messages read, written back and verified; messages signed by qvx sign with
    the demo's user key, read back by qvx and by OpenSSL."""

    @classmethod
    def setUpClass(cls):
        cls.demo, cls.demo_stdout = demo_folder("demo-cms")
        cls.key = os.path.join(cls.demo, "user-key.der")
        cls.user = os.path.join(cls.demo, "user.der")
        cls.text = os.path.join(cls.demo, "message.txt")

    def content_of(self, name):
        """The content file a detached real message signs."""
        if SIGNED_MESSAGES[name][1] == "twin":
            return work_file("twin-content.bin", attached_content(read(os.path.join(CMS, "signed-attached.der"))))
        return os.path.join(CMS, SIGNED_MESSAGES[name][1])

    def verify(self, path, *args):
        return qvx("verify", path, *args)

    def test_every_real_message_inspects_round_trips_and_verifies(self):
        for name, (certificate, content) in SIGNED_MESSAGES.items():
            with self.subTest(message=name):
                path = os.path.join(CMS, name)
                fields = inspect_json(self, path)
                self.assertEqual("signed message", fields["kind"])
                self.assertEqual("data (1.2.840.113549.1.7.1)", fields["contentType"])
                self.assertEqual("detached" if content else "attached", fields["content"])
                signer, = fields["signers"]
                cert = inspect_json(self, os.path.join(CERTS, certificate))
                self.assertEqual(cert["issuer"], signer["issuer"])
                self.assertEqual(cert["serialNumber"], signer["serialNumber"])
                self.assertIn("GOST 34.311-95", signer["digestAlgorithm"])
                self.assertIn("DSTU 4145", signer["signatureAlgorithm"])
                self.assertTrue(signer["certificate"].startswith("carried (#1, " + cert["subject"]))
                names = [item["value"].split(" ")[0] for item in signer["signedAttributes"]]
                self.assertLessEqual({"contentType", "messageDigest", "signingTime"}, set(names))
                digest = [a for a in signer["signedAttributes"] if a["oid"] == "1.2.840.113549.1.9.4"][0]
                self.assertEqual(32, len(digest["digest"].split(":")))
                r = qvx("roundtrip", path)
                self.assertIn("signed message, %d octets, byte-identical" % len(read(path)), r.stdout)
                args = ["--content", self.content_of(name)] if content else []
                r = self.verify(path, *args)
                self.assertEqual(0, r.returncode, r.stdout + r.stderr)
                self.assertIn("1 of 1 signature valid", r.stdout)
                if content:
                    r = self.verify(path)
                    self.assertEqual(3, r.returncode, r.stdout + r.stderr)
                    self.assertIn("not checked: the content is detached", r.stdout)

    def test_cades_attributes_and_tokens_by_name(self):
        fields = inspect_json(self, os.path.join(CMS, "cades-1.der"))
        signer, = fields["signers"]
        self.assertEqual("[0] IMPLICIT SET OF (RFC 5652)", signer["attributeForm"])
        by_oid = {a["oid"]: a for a in signer["signedAttributes"] + signer["unsignedAttributes"]}
        self.assertRegex(by_oid["1.2.840.113549.1.9.5"]["time"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$")
        signing, = by_oid["1.2.840.113549.1.9.16.2.47"]["certificates"]
        self.assertIn("GOST 34.311-95", signing["hashAlgorithm"])
        self.assertEqual(signer["serialNumber"], signing["serialNumber"])
        self.assertEqual(["DirName: " + signer["issuer"]], signing["issuer"])
        tsp = inspect_json(self, os.path.join(CERTS, "diia-tsp.der"))
        for oid in ("1.2.840.113549.1.9.16.2.14", "1.2.840.113549.1.9.16.2.20"):
            token = by_oid[oid]["token"]
            self.assertIn("TSTInfo", token["contentType"])
            self.assertEqual(tsp["serialNumber"], token["signer"]["serialNumber"])
            self.assertIn("GOST 34.311-95", token["tokenInfo"]["messageImprint"]["algorithm"])
        # The content time-stamp stamps the content: its imprint is the messageDigest.
        self.assertEqual(by_oid["1.2.840.113549.1.9.4"]["digest"],
                         by_oid["1.2.840.113549.1.9.16.2.20"]["token"]["tokenInfo"]["messageImprint"]["hash"])
        text = qvx("inspect", os.path.join(CMS, "cades-2.der"))
        self.assertIn("- 1.2.3.4.1", text.stdout, "an unknown attribute by its OID")
        self.assertIn("Value (DER)", text.stdout)

    def test_a_bag_of_certificates_has_nothing_to_verify(self):
        path = os.path.join(CMS, "cert-bag.der")
        fields = inspect_json(self, path)
        self.assertEqual("none", fields["signers"])
        self.assertEqual(4, len(fields["certificates"]))
        r = self.verify(path)
        self.assertEqual(1, r.returncode)
        self.assertIn("without signers", r.stderr)

    def test_certificates_given_where_the_message_carries_none(self):
        for name, (certificate, content) in SIGNED_MESSAGES.items():
            with self.subTest(message=name):
                bare = work_file("bare-" + name, without_certificates(read(os.path.join(CMS, name))))
                self.assertEqual("none", inspect_json(self, bare)["certificates"])
                args = ["--content", self.content_of(name)] if content else []
                r = self.verify(bare, *args)
                self.assertEqual(3, r.returncode, r.stdout + r.stderr)
                self.assertIn("not checked: no certificate", r.stdout)
                self.assertNotIn("INVALID", r.stdout)
                r = self.verify(bare, "--cert", os.path.join(CERTS, "diia-ca.der"), *args)
                self.assertEqual(3, r.returncode, "a certificate that does not name the signer is not used")
                r = self.verify(bare, "--cert", os.path.join(CERTS, certificate), *args)
                self.assertEqual(0, r.returncode, r.stdout + r.stderr)
                self.assertIn("(given with --cert)", r.stdout)
                # --issuer names it as for the other documents.
                self.assertEqual(0, self.verify(bare, "--issuer", os.path.join(CERTS, certificate), *args).returncode)

    def test_a_changed_octet_does_not_verify(self):
        fox = read(os.path.join(CMS, "test-fox.txt"))
        for name in ("cades-0.der", "signed-attached.der", "cades-3.der"):
            der = read(os.path.join(CMS, name))
            detached = SIGNED_MESSAGES[name][1] is not None
            content = ["--content", os.path.join(CMS, "test-fox.txt")] if detached else []
            cases = [("signature", flipped(der, signature_value(der)), content, "does not verify")]
            if detached:
                changed = work_file("changed-fox.txt", fox[:-1] + bytes([fox[-1] ^ 1]))
                cases.append(("content", der, ["--content", changed], "messageDigest"))
            else:
                cases.append(("content", flipped(der, attached_content(der)), [], "messageDigest"))
            for what, data, args, reason in cases:
                with self.subTest(message=name, changed=what):
                    r = self.verify(work_file("changed-%s-%s" % (what, name), data), *args)
                    self.assertEqual(1, r.returncode, r.stdout + r.stderr)
                    self.assertIn("result       INVALID", r.stdout)
                    self.assertIn(reason, r.stdout)

    def key_octets(self):
        tree, _ = der_tree(read(self.key))
        return tree[1][2][1]

    def test_sign_then_verify_attached_and_detached_and_openssl_reads_it(self):
        user = inspect_json(self, self.user)
        secret = self.key_octets()
        for detached in (False, True):
            with self.subTest(detached=detached):
                out = os.path.join(WORK, "signed-%s.der" % ("detached" if detached else "attached"))
                r = qvx("sign", "--key", self.key, "--cert", self.user, *(["--detached"] if detached else []),
                        self.text, "-o", out)
                self.assertEqual(0, r.returncode, r.stdout + r.stderr)
                for form in (secret.hex(), secret.hex().upper(), ":".join("%02X" % b for b in secret)):
                    self.assertNotIn(form, r.stdout + r.stderr)
                fields = inspect_json(self, out)
                self.assertEqual("detached" if detached else "attached", fields["content"])
                signer, = fields["signers"]
                self.assertEqual(user["serialNumber"], signer["serialNumber"])
                self.assertEqual(user["issuer"], signer["issuer"])
                self.assertEqual(["signingTime", "signingCertificateV2", "contentType", "messageDigest"],
                                 [a["value"].split(" ")[0] for a in signer["signedAttributes"]])
                self.assertEqual(user["subject"], fields["certificates"][0]["subject"])
                args = ["--content", self.text] if detached else []
                r = qvx("verify", out, *args)
                self.assertEqual(0, r.returncode, r.stdout + r.stderr)
                self.assertEqual(0, qvx("roundtrip", out).returncode)
                o = openssl("cms", "-inform", "DER", "-cmsout", "-print", "-in", out)
                self.assertEqual(0, o.returncode, o.stderr)
                for text in ("pkcs7-signedData", "contentType", "signingTime", "messageDigest",
                             "id-smime-aa-signingCertificateV2", "DSTU 4145"):
                    self.assertIn(text, o.stdout)
                self.assertEqual(detached, "eContent: <ABSENT>" in o.stdout)
                changed = work_file("changed-text.txt", read(self.text).replace(b"short", b"SHORT"))
                if detached:
                    r = qvx("verify", out, "--content", changed)
                else:
                    r = qvx("verify", work_file("changed-signed.der", read(out).replace(b"short", b"SHORT")))
                self.assertEqual(1, r.returncode, r.stdout + r.stderr)
                self.assertIn("INVALID", r.stdout)

    def test_a_long_content_is_signed_and_verified_in_pieces(self):
        big = work_file("big-content.bin", bytes(random.Random(3).randrange(256) for _ in range(1 << 16)) * 40)
        out = os.path.join(WORK, "big-signed.der")
        r = qvx("sign", "--key", self.key, "--cert", self.user, "--detached", big, "-o", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertLess(len(read(out)), 4096)
        r = qvx("verify", out, "--content", big)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("(read in pieces)", r.stdout)

    def test_sign_refuses_a_certificate_of_another_key_and_a_key_that_is_none(self):
        out = os.path.join(WORK, "refused.der")
        r = qvx("sign", "--key", self.key, "--cert", os.path.join(self.demo, "ca.der"), self.text, "-o", out)
        self.assertEqual(1, r.returncode)
        self.assertIn("not of this key", r.stderr)
        self.assertFalse(os.path.exists(out))
        r = qvx("sign", "--key", os.path.join(CERTS, "diia-ca.der"), "--cert", self.user, self.text, "-o", out)
        self.assertEqual(1, r.returncode)
        self.assertIn("not a PKCS #8 private key", r.stderr)
        self.assertEqual(2, qvx("sign", "--cert", self.user, self.text, "-o", out).returncode, "no key")

    def test_sign_with_the_real_pkcs12_key(self):
        p12 = os.path.join(SHARED, "fixtures", "real", "keys", "test-diia.p12")
        cert = os.path.join(CERTS, "diia-test-sign.der")
        out = os.path.join(WORK, "signed-p12.der")
        for password, status in (("testpassword", 0), ("not the password", 1)):
            r = subprocess.run([QVX, "sign", "--p12", p12, "--cert", cert, self.text, "-o", out], capture_output=True,
                               text=True, timeout=120, stdin=subprocess.DEVNULL, env=dict(os.environ, QVX_PASSWORD=password))
            self.assertEqual(status, r.returncode, r.stdout + r.stderr)
        r = qvx("verify", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(inspect_json(self, cert)["serialNumber"], inspect_json(self, out)["signers"][0]["serialNumber"])

    def test_the_demo_signs_a_text_with_the_user_key(self):
        self.assertRegex(self.demo_stdout, r"message\.der\n  File .*\n  Kind +signed message\n  Octets +\d+\n"
                                           r"  Signature +valid \(verified by the user certificate's key\)\n")
        for form in (self.key_octets().hex().upper(), ":".join("%02X" % b for b in self.key_octets())):
            self.assertNotIn(form, self.demo_stdout)
        message = os.path.join(self.demo, "message.der")
        r = qvx("verify", message)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(read(self.text), attached_content(read(message)))
        self.assertEqual("private key", inspect_json(self, self.key)["kind"])


REAL = os.path.join(SHARED, "fixtures", "real")
P12 = os.path.join(REAL, "keys", "test-diia.p12")
KEP = os.path.join(CERTS, "diia-test-kep.der")
FOX = os.path.join(REAL, "cms", "test-fox.txt")
ENVELOPED = [os.path.join(REAL, "cms", n) for n in ("enveloped-diia-1.der", "enveloped-diia-2.der")]


def encrypted_key_offset(der):
    """Offset of the 44 wrapped-key octets of the only recipient entry (the OCTET STRING after the rid)."""
    at = der.find(b"\x04\x2c")
    assert at > 0
    return at + 2


class Enveloped(unittest.TestCase):
    """Enveloped messages: the real national ones decrypted with the key of the real PKCS #12 file,
    the library's own form made by qvx encrypt for several recipients, and protected keys."""

    @classmethod
    def setUpClass(cls):
        cls.demo, cls.demo_stdout = demo_folder("demo-enveloped")

    def demo_file(self, name):
        return os.path.join(self.demo, name)

    def test_inspect_and_roundtrip_show_the_real_messages(self):
        for path in ENVELOPED:
            doc = inspect_json(self, path)
            self.assertEqual("enveloped message", doc["kind"])
            self.assertEqual(43, doc["encryptedContentOctets"])
            entry = doc["recipients"][0]
            self.assertIn("1.2.804.2.1.1.1.1.3.4", entry["keyEncryption"]["algorithm"])
            self.assertEqual(44, entry["keys"][0]["octets"])
            self.assertIn("UA-43395033-1000", entry["keys"][0]["issuer"])
            r = qvx("roundtrip", path)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertIn("byte-identical", r.stdout)
        self.assertEqual("originator key", inspect_json(self, ENVELOPED[0])["recipients"][0]["originator"]["form"])
        self.assertEqual("issuer and serial number",
                         inspect_json(self, ENVELOPED[1])["recipients"][0]["originator"]["form"])

    def test_the_real_messages_decrypt_with_the_pkcs12_key(self):
        env = dict(os.environ, QVX_PASSWORD="testpassword")
        for i, path in enumerate(ENVELOPED):
            out = os.path.join(WORK, "fox-%d.txt" % i)
            r = subprocess.run([QVX, "decrypt", "--p12", P12, "--cert", KEP, path, "-o", out], capture_output=True,
                               text=True, env=env, timeout=120)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertEqual(read(FOX), read(out))
            self.assertNotIn("testpassword", r.stdout + r.stderr)

    def test_a_wrong_password_or_a_changed_wrapped_key_fails_cleanly(self):
        password_file = work_file("p12-password", b"testpassword\n")
        changed = bytearray(read(ENVELOPED[0]))
        changed[encrypted_key_offset(changed) + 20] ^= 0x01
        cases = [
            ("wrong password", ["--password", "testpassworD"], ENVELOPED[0], "wrong password"),
            ("changed wrapped key", ["--password-file", password_file], work_file("changed-key.der", bytes(changed)),
             "does not open the message"),
        ]
        for name, options, message, line in cases:
            with self.subTest(name):
                out = os.path.join(WORK, "not-written.txt")
                if os.path.exists(out):
                    os.remove(out)
                r = qvx("decrypt", "--p12", P12, *options, "--cert", KEP, message, "-o", out)
                self.assertNotEqual(0, r.returncode)
                self.assertIn(line, r.stderr)
                self.assertEqual(1, len(r.stderr.strip().splitlines()), r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_encrypt_for_two_recipients_and_decrypt_for_each(self):
        plain = work_file("two-recipients.txt", bytes(range(256)) * 40 + b"tail")
        message = os.path.join(WORK, "two-recipients.der")
        user, ca = self.demo_file("user.der"), self.demo_file("ca.der")
        r = qvx("encrypt", "--cert", user, "--cert", ca, "--key", self.demo_file("user-key.der"), "--sender-cert", user,
                plain, "-o", message)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        doc = inspect_json(self, message)
        self.assertEqual(2, len(doc["recipients"]))
        self.assertEqual(len(read(plain)), doc["encryptedContentOctets"])
        for name, cert, key in (("user", user, "user-key.der"), ("ca", ca, "ca-key.der")):
            out = os.path.join(WORK, "two-recipients-%s.txt" % name)
            r = qvx("decrypt", "--key", self.demo_file(key), "--cert", cert, "--sender-cert", user, message, "-o", out)
            self.assertEqual(0, r.returncode, r.stdout + r.stderr)
            self.assertEqual(read(plain), read(out))
        # The CA's key does not open the user's entry, and a message without --sender-cert is refused.
        for options in (["--key", self.demo_file("ca-key.der"), "--cert", user, "--sender-cert", user],
                        ["--key", self.demo_file("user-key.der"), "--cert", user]):
            r = qvx("decrypt", *options, message, "-o", os.path.join(WORK, "never.txt"))
            self.assertNotEqual(0, r.returncode, r.stdout)
            self.assertFalse(os.path.exists(os.path.join(WORK, "never.txt")))

    def test_encrypt_with_the_pkcs12_key_for_its_own_certificate(self):
        message = os.path.join(WORK, "to-self.der")
        r = qvx("encrypt", "--p12", P12, "--password", "testpassword", "--sender-cert", KEP, "--cert", KEP, FOX,
                "-o", message)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        out = os.path.join(WORK, "to-self.txt")
        r = qvx("decrypt", "--p12", P12, "--password", "testpassword", "--cert", KEP, "--sender-cert", KEP, message,
                "-o", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(read(FOX), read(out))

    def test_a_protected_key_opens_with_its_password_only(self):
        container = self.demo_file("user-key.qvk")
        doc = inspect_json(self, container)
        self.assertEqual("protected key container", doc["kind"])
        self.assertEqual("not shown (encrypted)", doc["key"])
        self.assertEqual(0, qvx("roundtrip", container).returncode)
        self.assertIn("Other password        refused", self.demo_stdout)
        user = self.demo_file("user.der")
        message = self.demo_file("envelope.der")
        for i, (password, ok) in enumerate((("demo password", True), ("demo passworD", False), ("", False))):
            with self.subTest(password=password):
                out = os.path.join(WORK, "protected-%d.txt" % i)
                r = qvx("decrypt", "--key", container, "--password", password, "--cert", user, "--sender-cert",
                        self.demo_file("ca.der"), message, "-o", out)
                self.assertEqual(0 if ok else 1, r.returncode, r.stdout + r.stderr)
                self.assertEqual(ok, os.path.exists(out))
                if ok:
                    self.assertEqual(b"A text only the demo user can read.\n", read(out))
                else:
                    self.assertIn("wrong password", r.stderr)

    def test_sign_with_the_pkcs12_key_verifies_with_its_certificate(self):
        usage = qvx("--help")
        if "qvx sign" not in usage.stdout + usage.stderr:
            self.skipTest("no sign command in this build")
        sign_cert = os.path.join(CERTS, "diia-test-sign.der")
        signed = os.path.join(WORK, "p12-signed.der")
        env = dict(os.environ, QVX_PASSWORD="testpassword")
        r = subprocess.run([QVX, "sign", "--p12", P12, "--cert", sign_cert, FOX, "-o", signed], capture_output=True,
                           text=True, env=env, timeout=120)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        r = qvx("verify", signed, "--cert", sign_cert)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertIn("1 of 1 signature valid", r.stdout)
        # A wrong password opens nothing and signs nothing.
        os.remove(signed)
        r = subprocess.run([QVX, "sign", "--p12", P12, "--cert", KEP, FOX, "-o", signed], capture_output=True,
                           text=True, env=dict(os.environ, QVX_PASSWORD="wrong"), timeout=120)
        self.assertNotEqual(0, r.returncode)
        self.assertIn("wrong password", r.stderr)
        self.assertFalse(os.path.exists(signed))

    def test_no_password_and_no_terminal_is_refused_without_waiting(self):
        env = {k: v for k, v in os.environ.items() if k != "QVX_PASSWORD"}
        r = subprocess.run([QVX, "decrypt", "--p12", P12, "--cert", KEP, ENVELOPED[0], "-o",
                            os.path.join(WORK, "never.txt")], capture_output=True, text=True, env=env, timeout=60,
                           stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertNotEqual(0, r.returncode)
        self.assertIn("password", r.stderr)


class Validate(unittest.TestCase):
    """qvx validate of the real signed files with the central root as the only anchor."""
    CMS = os.path.join(SHARED, "fixtures", "real", "cms")
    FOX = os.path.join(SHARED, "fixtures", "real", "cms", "test-fox.txt")

    @classmethod
    def setUpClass(cls):
        cls.folders = {}
        for name, files in {"trust": ["cao-root-2020.der"], "certs": ["diia-ca.der", "diia-tsp.der"],
                            "no-tsp": ["diia-ca.der"], "other-root": ["czo-root-2012.der"]}.items():
            folder = os.path.join(WORK, "validate-" + name)
            os.makedirs(folder, exist_ok=True)
            for f in files:
                with open(os.path.join(folder, f), "wb") as out:
                    out.write(read(os.path.join(CERTS, f)))
            cls.folders[name] = folder

    def validate(self, cades, trust="trust", certs="certs", *extra):
        import json
        args = ["validate", os.path.join(self.CMS, cades), "--trust", self.folders[trust], "--json", *extra]
        if certs:
            args += ["--certs", self.folders[certs]]
        if cades in ("cades-3.der", "cades-4.der"):
            args += ["--content", self.FOX]
        r = qvx(*args)
        self.assertIn(r.returncode, (0, 1, 2), r.stdout + r.stderr)
        return r.returncode, json.loads(r.stdout)

    def test_each_file_chains_signer_ca_root_and_lacks_only_status(self):
        for i in range(5):
            with self.subTest(cades=i):
                rc, report = self.validate("cades-%d.der" % i)
                self.assertEqual(2, rc)
                self.assertEqual("INDETERMINATE", report["verdict"])
                self.assertIn("status unknown", report["reason"])
                signer = report["signers"][0]
                self.assertEqual("valid", signer["signature"])
                path = signer["path"]
                self.assertEqual(3, len(path))
                self.assertIn("ДП ДІЯ (Тестування)", path[0]["subject"])
                self.assertIn("UA-43395033-1000", path[1]["subject"])
                self.assertIn("UA-43220851-2020", path[2]["subject"])
                self.assertIn("checked with the key of", path[0]["signature"])
                self.assertIn("UA-43220851-2020", path[1]["signature"])
                self.assertEqual("trust anchor", path[2]["status"])
                self.assertTrue(path[2]["source"].endswith("cao-root-2020.der"))
                self.assertEqual("yes", signer["qualified"]["nonRepudiation"])
                self.assertIn("qualified", signer["qualified"]["qcStatements"])

    def test_time_comes_from_the_token_when_its_authority_is_known(self):
        rc, report = self.validate("cades-1.der")
        time = report["signers"][0]["time"]
        self.assertIn("signature time-stamp", time["source"])
        self.assertIn("diia-tsp.der", time["source"])
        self.assertIn("imprint over the signature value", time["source"])
        # Without the authority's certificate the token proves nothing; the claim is used.
        rc, report = self.validate("cades-1.der", "trust", "no-tsp")
        self.assertEqual(2, rc)
        self.assertIn("not proven", report["signers"][0]["time"]["source"])
        # A file without a token: the signingTime attribute, reported as a claim.
        rc, report = self.validate("cades-0.der")
        self.assertIn("claimed", report["signers"][0]["time"]["source"])

    def test_the_token_authority_has_its_own_path(self):
        rc, report = self.validate("cades-1.der")
        self.assertEqual(2, rc)
        time = report["signers"][0]["time"]
        self.assertIn("UA-43395033-2303", time["authority"])
        path = time["authorityPath"]
        self.assertEqual(2, len(path))
        self.assertTrue(path[0]["source"].endswith("diia-tsp.der"), path[0]["source"])
        self.assertIn("checked with the key of", path[0]["signature"])
        self.assertEqual("trust anchor", path[1]["status"])
        # The root's lists are not given: the authority's status, and so the time, stay unproven.
        self.assertIn("status unknown", path[0]["status"])
        self.assertTrue(time["proven"].startswith("no:"), time["proven"])
        self.assertEqual("2023-09-19 18:17:19 UTC", time["at"])
        # The signer's own missing status is the first reason.
        self.assertIn("ДП ДІЯ (Тестування)", report["reason"])

    def test_delta_list_alone_leaves_its_certificates_unknown(self):
        rc, report = self.validate("cades-0.der", "trust", "certs", "--crl", os.path.join(CRLS, "diia-delta.der"))
        self.assertEqual(2, rc)
        path = report["signers"][0]["path"]
        self.assertIn("delta list", path[0]["status"])
        self.assertIn("base list is not given", path[0]["status"])
        # The CA's own status is the root's lists', none given.
        self.assertIn("no revocation list of", path[1]["status"])

    def test_failures(self):
        tampered = bytearray(read(os.path.join(CERTS, "diia-ca.der")))
        tampered[-5] ^= 0x01
        folder = os.path.join(WORK, "validate-tampered")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "diia-ca.der"), "wb") as out:
            out.write(bytes(tampered))
        self.folders["tampered"] = folder
        cases = [
            ("wrong anchor", dict(trust="other-root"), 2, "no path to a trust anchor"),
            ("no intermediate", dict(certs=None), 2, "no path to a trust anchor"),
            ("tampered intermediate", dict(certs="tampered"), 1, "does not verify"),
        ]
        for name, kw, code, reason in cases:
            with self.subTest(name):
                rc, report = self.validate("cades-0.der", kw.get("trust", "trust"), kw.get("certs", "certs"))
                self.assertEqual(code, rc, report)
                self.assertIn(reason, report["reason"])
        r = qvx("validate", os.path.join(self.CMS, "cades-3.der"), "--trust", self.folders["trust"])
        self.assertEqual(2, r.returncode)
        self.assertIn("INDETERMINATE: the content is detached", r.stdout.splitlines()[0])


class ValidateDemoPki(unittest.TestCase):
    """qvx validate of the demo's signed message under its own small PKI: two CAs of one name."""

    @classmethod
    def setUpClass(cls):
        cls.runs = []
        for run in ("a", "b"):
            folder = os.path.join(WORK, "validate-demo-" + run)
            r = qvx("demo", folder)
            if r.returncode != 0:
                raise unittest.SkipTest("qvx demo failed: " + r.stderr)
            cls.runs.append(folder)
        a, b = cls.runs
        crl = read(os.path.join(a, "crl.der"))
        entry = bytes.fromhex("02025103")
        assert crl.count(entry) == 1
        cls.tampered = os.path.join(WORK, "validate-demo-tampered-crl.der")
        with open(cls.tampered, "wb") as out:
            out.write(crl.replace(entry, bytes.fromhex("02025102")))
        cls.trust = {}
        for name, cas in {"own": [a], "other": [b], "both": [b, a]}.items():
            folder = os.path.join(WORK, "validate-demo-trust-" + name)
            os.makedirs(folder, exist_ok=True)
            for i, run in enumerate(cas):
                with open(os.path.join(folder, "ca-%d.der" % i), "wb") as out:
                    out.write(read(os.path.join(run, "ca.der")))
            cls.trust[name] = folder

    def test_cases(self):
        import json
        a = self.runs[0]
        crl = os.path.join(a, "crl.der")
        cases = [
            ("own CA and its list", "own", [crl], 0, "VALID", "not revoked (list"),
            ("no list", "own", [], 2, "INDETERMINATE", "no revocation list of"),
            ("a changed list is not relied on", "own", [self.tampered], 2, "INDETERMINATE",
             "its signature does not verify"),
            ("same name, other key", "other", [crl], 2, "INDETERMINATE", None),
            ("two CAs of one name: the key identifier picks", "both", [crl], 0, "VALID", "not revoked (list"),
        ]
        for name, trust, lists, code, verdict, status in cases:
            with self.subTest(name):
                args = ["validate", os.path.join(a, "message.der"), "--trust", self.trust[trust], "--json"]
                for l in lists:
                    args += ["--crl", l]
                r = qvx(*args)
                self.assertEqual(code, r.returncode, r.stdout + r.stderr)
                report = json.loads(r.stdout)
                self.assertEqual(verdict, report["verdict"])
                path = report["signers"][0]["path"]
                if status is None:
                    self.assertIn("no path to a trust anchor", report["reason"])
                    self.assertEqual(1, len(path))
                else:
                    self.assertIn(status, path[0]["status"])
                    self.assertEqual(2, len(path))
                    self.assertEqual("trust anchor", path[1]["status"])
                    if trust == "both":  # the second file is the CA of this run
                        self.assertTrue(path[1]["source"].endswith("ca-1.der"), path[1]["source"])


def stamp_time(when):
    return when.strftime("%Y%m%d%H%M%SZ")


def report_time(when):
    return when.strftime("%Y-%m-%d %H:%M:%S UTC")


class ValidateStatus(unittest.TestCase):
    """Revocation by lists and OCSP responses that qvx itself issues, and the time-stamp
    authority's own path, on two demo PKIs: run a signs, run b's user acts as the authority
    (both CAs, of one name, are anchors; the key identifiers keep them apart)."""

    @classmethod
    def setUpClass(cls):
        import datetime
        cls.dirs = {}
        for run in ("a", "b"):
            folder = os.path.join(WORK, "status-demo-" + run)
            r = qvx("demo", folder)
            if r.returncode != 0:
                raise unittest.SkipTest("qvx demo failed: " + r.stderr)
            cls.dirs[run] = folder
        cls.now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        cls.token_time = cls.now + datetime.timedelta(hours=1)
        cls.before = cls.now + datetime.timedelta(minutes=30)  # before the token's time
        cls.after = cls.now + datetime.timedelta(hours=2)
        cls.trust = {}
        for name, runs in {"both": ["a", "b"], "a": ["a"]}.items():
            folder = os.path.join(WORK, "status-trust-" + name)
            os.makedirs(folder, exist_ok=True)
            for run in runs:
                with open(os.path.join(folder, "ca-%s.der" % run), "wb") as out:
                    out.write(read(cls.file("a" if run == "a" else "b", "ca.der")))
            cls.trust[name] = folder
        cls.stamped = {}
        for name, run, cert, key in (("b user", "b", "user.der", "user-key.der"), ("a CA", "a", "ca.der", "ca-key.der")):
            out = os.path.join(WORK, "status-stamped-%s.der" % name.replace(" ", "-"))
            r = qvx("stamp", cls.file("a", "message.der"), "--cert", cls.file(run, cert), "--key", cls.file(run, key),
                    "--time", stamp_time(cls.token_time), "-o", out)
            assert r.returncode == 0, r.stdout + r.stderr
            cls.stamped[name] = out

    @classmethod
    def file(cls, run, name):
        return os.path.join(cls.dirs[run], name)

    def issue(self, command, name, *args):
        out = os.path.join(WORK, "status-" + name)
        run = "b" if command == "crl-issue-b" else "a"
        command = command.replace("-b", "")
        r = qvx(command, "--issuer", self.file(run, "ca.der"), *args, "-o", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        return out

    def list_revoking(self, name, when):
        return self.issue("crl-issue", name, "--key", self.file("a", "ca-key.der"), "--revoke",
                          "%s=%s" % (self.file("a", "user.der"), stamp_time(when)))

    def delta_revoking(self, name, base):
        return self.issue("crl-issue", name, "--key", self.file("a", "ca-key.der"), "--number", "6", "--delta", base,
                          "--revoke", "%s=%s" % (self.file("a", "user.der"), stamp_time(self.before)))

    def response(self, name, *args, responder=None):
        who = responder or (self.file("a", "ca.der"), self.file("a", "ca-key.der"))
        return self.issue("ocsp-respond", name, "--cert", self.file("a", "user.der"), "--responder", who[0],
                          "--key", who[1], *args)

    def validate(self, message, trust="both", lists=(), responses=()):
        import json
        args = ["validate", message, "--trust", self.trust[trust], "--json"]
        for l in lists:
            args += ["--crl", l]
        for o in responses:
            args += ["--ocsp", o]
        r = qvx(*args)
        self.assertIn(r.returncode, (0, 1, 2), r.stdout + r.stderr)
        return r.returncode, json.loads(r.stdout)

    def test_revocation_by_list_and_by_response(self):
        import datetime
        b_list = self.file("b", "crl.der")  # the authority's status
        old = stamp_time(self.now - datetime.timedelta(days=1))
        tampered = bytearray(read(self.response("good-tampered.der", "--this-update", stamp_time(self.after))))
        base = self.issue("crl-issue", "base-5.crl", "--key", self.file("a", "ca-key.der"), "--number", "5")
        on_base, on_later = self.delta_revoking("delta-5.crl", "5"), self.delta_revoking("delta-7.crl", "7")
        carried = tampered.rindex(read(self.file("a", "ca.der"))) - 8  # certs [0] { SEQUENCE OF { ... } }
        self.assertEqual(b"\xa0\x82", bytes(tampered[carried:carried + 2]))
        tampered[carried - 1] ^= 0x01  # the signature value's last octet
        cases = [
            ("revoked before the token's time, list", [self.list_revoking("before.crl", self.before)], [], 1,
             "INVALID", "revoked on " + report_time(self.before)),
            ("revoked after the token's time, list", [self.list_revoking("after.crl", self.after)], [], 0,
             "VALID", "revoked later, on " + report_time(self.after)),
            ("revoked before the token's time, response", [],
             [self.response("before.ocsp", "--revoked", stamp_time(self.before))], 1, "INVALID",
             "revoked on " + report_time(self.before)),
            ("revoked after the token's time, response", [],
             [self.response("after.ocsp", "--revoked", stamp_time(self.after))], 0, "VALID",
             "revoked later, on " + report_time(self.after)),
            ("good", [], [self.response("good.ocsp", "--this-update", stamp_time(self.after))], 0, "VALID",
             "not revoked (OCSP response"),
            ("good as of before the token's time", [], [self.response("early.ocsp")], 2, "INDETERMINATE",
             "before the time"),
            ("good as of a day before, no next update", [], [self.response("old.ocsp", "--this-update", old)], 2,
             "INDETERMINATE", "no nextUpdate covers the time"),
            ("good as of a day before, next update after", [],
             [self.response("covered.ocsp", "--this-update", old, "--next-update", stamp_time(self.after))], 0,
             "VALID", "not revoked (OCSP response"),
            ("unknown", [], [self.response("unknown.ocsp", "--unknown", "--this-update", stamp_time(self.after))], 2,
             "INDETERMINATE", "answers unknown"),
            ("tampered", [], [work_file("status-tampered.ocsp", bytes(tampered))], 2, "INDETERMINATE",
             "its signature does not verify"),
            ("responder without OCSP signing", [],
             [self.response("user.ocsp", responder=(self.file("a", "user.der"), self.file("a", "user-key.der")))], 2,
             "INDETERMINATE", "1.3.6.1.5.5.7.3.9"),
            ("responder of another CA of the same name", [],
             [self.response("other.ocsp", responder=(self.file("b", "ca.der"), self.file("b", "ca-key.der")))], 2,
             "INDETERMINATE", "not relied on"),
            ("a list clears, a response revokes", [self.issue("crl-issue", "empty.crl", "--key",
                                                              self.file("a", "ca-key.der"))],
             [self.response("before-2.ocsp", "--revoked", stamp_time(self.before))], 1, "INVALID", "OCSP response"),
            ("revoked before the token's time, delta on the list given", [base, on_base], [], 1, "INVALID",
             "revoked on %s (delta list %s over base %s)" % (report_time(self.before), on_base, base)),
            # A revocation the CA signed holds even when the delta's base is not the list given.
            ("revoked before the token's time, delta on a later list", [base, on_later], [], 1, "INVALID",
             "revoked on %s (delta list %s)" % (report_time(self.before), on_later)),
        ]
        for name, lists, responses, code, verdict, status in cases:
            with self.subTest(name):
                rc, report = self.validate(self.stamped["b user"], "both", lists + [b_list], responses)
                self.assertEqual(code, rc, report)
                self.assertEqual(verdict, report["verdict"])
                signer = report["signers"][0]
                self.assertEqual(report_time(self.token_time), signer["time"]["at"])
                self.assertTrue(signer["time"]["proven"].startswith("yes"), signer["time"])
                self.assertIn(status, signer["path"][0]["status"])
                if verdict == "INVALID":
                    self.assertIn(status, report["reason"])
                if responses and verdict != "INDETERMINATE":
                    self.assertIn("responder CN=Quorvex Demo CA", signer["path"][0]["status"])

    def test_the_authority_needs_a_path_of_its_own(self):
        b_revoked = self.issue("crl-issue-b", "b-before.crl", "--key", self.file("b", "ca-key.der"), "--revoke",
                               "%s=%s" % (self.file("b", "user.der"), stamp_time(self.before)))
        a_list = self.file("a", "crl.der")
        cases = [
            ("authority's path holds", self.stamped["b user"], "both", [self.file("b", "crl.der")], 0, "yes"),
            ("authority without a path", self.stamped["b user"], "a", [], 2, "no path to a trust anchor"),
            ("authority revoked before its token", self.stamped["b user"], "both", [b_revoked], 2, "revoked on"),
            ("authority's status unknown", self.stamped["b user"], "both", [], 2, "status unknown"),
            ("a CA key usage does not stamp", self.stamped["a CA"], "a", [], 2, "may not sign time stamps"),
        ]
        for name, message, trust, lists, code, proven in cases:
            with self.subTest(name):
                rc, report = self.validate(message, trust, [a_list] + lists)
                self.assertEqual(code, rc, report)
                time = report["signers"][0]["time"]
                self.assertIn(proven, time["proven"])
                self.assertEqual(report_time(self.token_time), time["at"])
                if code == 2:
                    self.assertIn("the signing time is not proven", report["reason"])
                    self.assertIn("not proven", time["source"])
                # The signer's own path holds either way.
                self.assertIn("not revoked (list", report["signers"][0]["path"][0]["status"])

    def test_inputs_that_do_not_read_exit_3_and_bad_octets_do_not_stop_it(self):
        message = self.file("a", "message.der")
        good = self.response("plain.ocsp")
        cut = work_file("status-cut.ocsp", read(good)[:-30])
        cases = [
            ("no trust folder", ["validate", message]),
            ("a missing argument", ["validate", message, "--trust", self.trust["a"], "--ocsp"]),
            ("a message that is not there", ["validate", message + ".none", "--trust", self.trust["a"]]),
            ("a message that is no message", ["validate", good, "--trust", self.trust["a"]]),
            ("a cut response", ["validate", message, "--trust", self.trust["a"], "--ocsp", cut]),
            ("a list that is no list", ["validate", message, "--trust", self.trust["a"], "--crl", good]),
            ("no trust anchor", ["validate", message, "--trust", os.path.join(WORK, "no-such-folder")]),
        ]
        for name, args in cases:
            with self.subTest(name):
                r = qvx(*args)
                self.assertEqual(3, r.returncode, r.stdout + r.stderr)
                self.assertTrue(r.stderr.strip(), name)
        for option in ("--number", "--delta"):
            with self.subTest(option):
                r = qvx("crl-issue", "--issuer", self.file("a", "ca.der"), "--key", self.file("a", "ca-key.der"), option,
                        "5x", "-o", os.path.join(WORK, "status-refused.crl"))
                self.assertEqual(1, r.returncode, r.stdout + r.stderr)
                self.assertIn(option + " 5x: not a decimal number", r.stderr)
        # A signingTime of month 13, which the message still reads with: the claim is not taken,
        # and the signature over it breaks.
        data = bytearray(read(message))
        at = data.index(bytes([0x17, 0x0D]), data.index(bytes.fromhex("06092a864886f70d010905")))
        data[at + 4:at + 6] = b"13"
        rc, report = self.validate(work_file("status-bad-time.der", bytes(data)), "a", [self.file("a", "crl.der")])
        self.assertEqual(1, rc, report)
        self.assertIn("does not verify", report["reason"])
        self.assertTrue(report["signers"][0]["time"]["source"].startswith("now"), report["signers"][0]["time"])
        # Every cut of a response is refused or read, never a crash.
        whole = read(good)
        for n in range(0, len(whole), 37):
            r = qvx("validate", message, "--trust", self.trust["a"], "--ocsp",
                    work_file("status-prefix.ocsp", whole[:n]))
            self.assertEqual(3, r.returncode, (n, r.stdout + r.stderr))


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])
