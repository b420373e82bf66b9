#!/usr/bin/env python3
"""Writes every two-byte GBK code with Python's reading of it, one code a line:
"<gbk hex> <utf-8 hex> <gbk hex of encoding that text back>", or "<gbk hex> -" when Python refuses it."""
import sys

with open(sys.argv[1], "w") as out:
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            code = bytes([lead, trail])
            try:
                text = code.decode("gbk")
            except UnicodeDecodeError:
                out.write(f"{code.hex()} -\n")
                continue
            out.write(f"{code.hex()} {text.encode('utf-8').hex()} {text.encode('gbk').hex()}\n")
