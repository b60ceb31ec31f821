#!/usr/bin/python3
# Smallest log relative error (digits) over the coefficients of numpy.polyfit on the NIST StRD polynomial sets.
import re, sys, numpy as np
import os
D = os.path.dirname(os.path.abspath(__file__)) + "/"
def load(n):
    cert, rows, data = [], [], False
    for ln in open(D + n + ".dat"):
        if data:
            p = ln.split()
            if len(p) == 2: rows.append((float(p[1]), float(p[0])))
            continue
        if re.match(r"Data:\s+y\s+x\s*$", ln): data = True; continue
        m = re.match(r"\s+B\d+\s+(\S+)\s+\S+\s*$", ln)
        if m: cert.append(float(m.group(1)))
    x, y = np.array(rows).T
    return x, y, np.array(cert)
def lre(est, cert):
    return min(min(15.0, -np.log10(abs(e - c) / abs(c))) if e != c else 15.0 for e, c in zip(est, cert))
print(np.__version__)
for n in ["Norris", "Pontius", "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5", "Filip"]:
    x, y, c = load(n)
    est = np.polyfit(x, y, len(c) - 1)[::-1]
    print("%-9s %.1f" % (n, lre(est, c)))
# Far from zero: x = 0 .. 10^6 - 1, y = 10^6 + x + x^2 (exact in double).
x = np.arange(1e6); y = 1e6 + x + x * x
est = np.polyfit(x, y, 2)[::-1]
print("far from zero, relative errors:", ["%.2g" % (abs(e - t) / abs(t)) for e, t in zip(est, [1e6, 1.0, 1.0])])
