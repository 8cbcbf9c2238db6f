"""Prints the table of scripts/bench from Google Benchmark's JSON output.

Benchmarks are named "<operation>/<case>/<side>"; the two sides of one operation and case
share a row, each side at its fastest repetition. Certificate rows are per certificate plus a total over all of them; growth rows
(counter growth, or items > 1 in older output) are per item. Notes on the rows of some operations follow the table.
"""
import json
import sys
import textwrap


def load(path):
    rows = {}
    order = []
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"]).split("/iterations:")[0]
        parts = name.split("/")
        if len(parts) != 3:
            continue
        operation, case, side = parts
        key = (operation, case)
        if key not in rows:
            rows[key] = {}
            order.append(key)
        if b.get("error_occurred"):
            rows[key][side] = {"error": b.get("error_message", "error")}
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "us")]
        # Of repeated runs the fastest is kept: the one least disturbed by other load.
        if side in rows[key] and rows[key][side].get("us", 0) <= b["real_time"] * scale:
            continue
        rows[key][side] = {
            "us": b["real_time"] * scale,
            "allocs": b.get("allocs", 0.0),
            "peak": b.get("peak_bytes", 0.0),
            "items": b.get("items", 1.0),
            "growth": bool(b.get("growth", b.get("items", 1.0) > 1)),
        }
    return order, rows


def time_text(us):
    if us >= 1e5:
        return "%.1f ms" % (us / 1e3)
    if us >= 100:
        return "%.0f us" % us
    if us >= 1:
        return "%.2f us" % us
    return "%.0f ns" % (us * 1e3)


def number(value):
    return ("%.0f" % value) if value >= 100 or value == int(value) else ("%.2f" % value)


def main():
    order, rows = load(sys.argv[1])
    header = ("operation", "case", "Quorvex", "OpenSSL", "ratio", "allocs Q", "allocs O", "peak/item Q", "peak/item O")
    lines = []
    totals = {}
    for operation, case in order:
        sides = rows[(operation, case)]
        # Streaming rows compare the library with the reference host alone ("host").
        q, o = sides.get("qvx", {}), sides.get("openssl", sides.get("host", {}))
        if "error" in q or "error" in o or not q or not o:
            reason = q.get("error") or o.get("error") or "missing"
            lines.append((operation, case, "-", "-", "-", "-", "-", "-", reason))
            continue
        items, growth = q["items"], q["growth"]
        per = items if growth else 1
        label = "%s items, per item" % case if growth else case
        peak = lambda s: number(s["peak"] / per) + " B" if growth else number(s["peak"]) + " B"
        lines.append((operation, label, time_text(q["us"] / per), time_text(o["us"] / per), "%.2f" % (q["us"] / o["us"]),
                      number(q["allocs"] / per), number(o["allocs"] / per), peak(q), peak(o)))
        if not growth:
            t = totals.setdefault(operation, [0.0, 0.0, 0.0, 0.0, 0])
            t[0] += q["us"]; t[1] += o["us"]; t[2] += q["allocs"]; t[3] += o["allocs"]; t[4] += 1
    for operation, (qt, ot, qa, oa, n) in totals.items():
        if n < 2:
            continue
        lines.append((operation, "all %d %s" % (n, "certificates" if operation.startswith("cert.") else "files"), time_text(qt), time_text(ot), "%.2f" % (qt / ot),
                      number(qa / n) + " avg", number(oa / n) + " avg", "", ""))
    # Errors (in the last column) are wide: they do not widen the column.
    widths = [max(len(str(r[i])) for r in [header] + [l for l in lines if l[2] != "-" or i < 8]) for i in range(len(header))]
    def show(r):
        cells = [str(c).ljust(widths[i]) if i < 2 else str(c).rjust(widths[i]) for i, c in enumerate(r)]
        if r[2] == "-":
            cells = [str(r[0]).ljust(widths[0]), str(r[1]).ljust(widths[1]), "not run: " + r[8]]
        print("  ".join(cells).rstrip())
    show(header)
    print("  ".join("-" * w for w in widths))
    for r in lines:
        show(r)
    shown = [note for prefix, note in NOTES if any(operation.startswith(prefix) for operation, _ in order)]
    if shown:
        print()
        for note in shown:
            print(textwrap.fill(note, 100))


# Printed under the table when one of its operations starts with the prefix.
NOTES = [
    ("crl.", "crl: a generated revocation list; \"N items\" is its N entries. crl.find.*: the items are the entries the "
             "search passes over (first 1, middle N/2+1, last and absent N). crl.encode: OpenSSL's list is marked "
             "modified (i2d_re_X509_CRL_tbs) so that i2d encodes every field, as the library does, instead of copying "
             "the octets kept from the decode."),
    ("stream.", "stream.sign, stream.verify: a content fed in 1 MiB pieces through the signing and verifying streams; "
                "the OpenSSL column is the reference host's GOST 34.311-95 digest alone over the same pieces, timed "
                "piece by piece in the same run (target: ratio at most 1.05, 0.95x the digest's throughput). They "
                "run in a process of their own: peak is that process's peak resident memory (target: under 64 MiB)."),
    ("cms.decode", "cms.decode: a real signed-data file read as a host reads it (ContentInfo, then the signed message "
                   "out of it) beside d2i_CMS_ContentInfo on the same octets."),
]


if __name__ == "__main__":
    main()
