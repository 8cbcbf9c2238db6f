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
            o = openssl("x509", "-inform", "DER", "-in", path, "-noout", "-serial", "-dates",
                        "-subject", "-issuer", "-nameopt", "utf8,sep_multiline,sname")
            self.assertEqual(0, o.returncode, o.stderr)
            serial = re.search(r"serial=([0-9A-F]+)", o.stdout).group(1).lstrip("0")
            ours = re.search(r"Serial number\s+(\S+)", r.stdout).group(1).replace(":", "").lstrip("0")
            self.assertEqual(serial, ours, name)
            # Every attribute value OpenSSL reports for subject and issuer appears in our text.
            for section in ("subject", "issuer"):
                block = o.stdout.split(section + "=")[1].split("\n")
                values = []
                for line in block[1:]:
                    if not line.startswith("    "):
                        break
                    key, _, value = line.strip().partition("=")
                    if key in ("CN", "O", "OU", "L", "ST", "C", "serialNumber", "SN", "GN", "title"):
                        values.append(value)
                self.assertTrue(values, "%s: no %s attributes read from OpenSSL" % (name, section))
                label = "Subject" if section == "subject" else "Issuer"
                ours_line = re.search(label + r"\s+(.*)", r.stdout).group(1)
                for value in values:
                    self.assertIn(value, ours_line, "%s %s" % (name, section))
            for key, label in (("notBefore", "Not before"), ("notAfter", "Not after")):
                theirs = re.search(key + r"=(\w+ +\d+ [\d:]+ \d+)", o.stdout).group(1)
                ours = re.search(label + r"\s+(\d+)-(\d+)-(\d+) ([\d:]+)", r.stdout)
                months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
                expect = "%s %2d %s %s" % (months[int(ours.group(2)) - 1], int(ours.group(3)), ours.group(4),
                                           ours.group(1))
                self.assertEqual(" ".join(theirs.split()), " ".join(expect.split()), name)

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


class Demo(unittest.TestCase):
    def test_demo_builds_verifies_and_openssl_reads_it(self):
        out = os.path.join(WORK, "demo")
        r = qvx("demo", out)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(3, r.stdout.count("valid (verified by the CA key)"))
        for name, command in (("ca.der", "x509"), ("user.der", "x509"), ("crl.der", "crl")):
            path = os.path.join(out, name)
            o = openssl(command, "-inform", "DER", "-in", path, "-noout")
            self.assertEqual(0, o.returncode, o.stderr)
            self.assertEqual(0, qvx("roundtrip", path).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "crl.der"), "--issuer", os.path.join(out, "ca.der")).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "user.der"), "--issuer", os.path.join(out, "ca.der")).returncode)
        self.assertEqual(0, qvx("verify", os.path.join(out, "ca.der")).returncode)
        self.assertIn("Тарас Шевченко", r.stdout)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])
