#!/usr/bin/env python3
"""Reference data for the digest and Base64 tests, into the given folder:
files of awkward sizes with md5sum's digests (md5.txt), and random blobs with Python's Base64
(base64.txt: "<hex bytes> <base64>", "-" standing for an empty field)."""
import base64
import os
import random
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(20241223)

sizes = [0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 65535, 65536, 65537, 3 * 65536 + 17, (1 << 20) + 3]
names = []
for size in sizes:
    name = os.path.join(out, f"blob_{size}.bin")
    with open(name, "wb") as f:
        f.write(rng.randbytes(size))
    names.append(name)
with open(os.path.join(out, "md5.txt"), "w") as f:
    subprocess.run(["md5sum", *names], stdout=f, check=True)

with open(os.path.join(out, "base64.txt"), "w") as f:
    for length in list(range(0, 70)) + [255, 256, 1000, 4097]:
        blob = rng.randbytes(length)
        f.write(f"{blob.hex() or '-'} {base64.b64encode(blob).decode() or '-'}\n")
