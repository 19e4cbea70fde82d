#!/usr/bin/env python3
"""Runs server/tlb_unescape.py on the library widl compiles from escapes.idl and reads it back.

usage: check_tlb_unescape.py WIDL IDL_INCLUDE_DIR TLB_DIR TLB_UNESCAPE_PY ESCAPES_IDL WORK_DIR
"""
import json
import os
import subprocess
import sys
import unittest

WIDL, IDL_INCLUDE, TLB_DIR, SCRIPT, IDL, WORK = sys.argv[1:7] if len(sys.argv) >= 7 else [""] * 6

# Every string reference of escapes.idl's library, in the order the tool lists them, with the
# bytes the IDL means.
EXPECTED = [
    ("library.helpstring", b"Escapes\n\tlibrary"),
    ("library.helpfile", b"escapes.hlp"),
    ("library.helpstringdll", b"escapes.dll"),
    ("IEscapes", b"IEscapes\tInterface"),
    ("IEscapes.Lines", b"line one\nline two\n\tindented"),
    ("IEscapes.Bytes", b"\xd2\xbf\xaf\xc4\xde Command"),
    ("IEscapes.Quote", b'say "hi"\tthenA'),
    ("IEscapes.Value", b"get/put Value\n\tValueVal:0..9"),
    ("IEscapes.Value", b"put Value"),
    ("IEscapes.Plain", b"plain"),
    ("IEscapes.Lf", b"\n"),
    ("IEscapes.Empty", b""),
    ("IEscapes.LinesAgain", b"line one\nline two\n\tindented"),
    ("_IEscapeEvents", b"events\n"),
    ("_IEscapeEvents.Changed", b"Changed\n\tnew level"),
    ("Escapes", b"Escapes Class\xff"),
]


# Its one escape saves exactly 4 bytes (12-byte entry becomes 8), which no filler entry fits.
FOUR_BYTES_SHORT_IDL = b"""import "oaidl.idl";
[uuid(7B0E2C41-5D3A-4F1E-9C6B-2A8D4E6F1A10), version(1.0), helpstring("abcde\\n")]
library SHORTLib
{
    importlib("stdole2.tlb");
};
"""


def compile_idl(idl, tlb):
    subprocess.run([WIDL, "-I", IDL_INCLUDE, "-L", TLB_DIR, "-t", "-o", tlb, idl], check=True)


def run_tool(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True)


def dump(path):
    result = run_tool("--dump", path)
    if result.returncode != 0:
        raise AssertionError(f"--dump {path} failed: {result.stderr.decode()}")
    return json.loads(result.stdout)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class TlbUnescapeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        cls.raw = os.path.join(WORK, "escapes.tlb")
        cls.out = os.path.join(WORK, "escapes_unescaped.tlb")
        compile_idl(IDL, cls.raw)
        cls.four_short = os.path.join(WORK, "four_short.tlb")
        write(os.path.join(WORK, "four_short.idl"), FOUR_BYTES_SHORT_IDL)
        compile_idl(os.path.join(WORK, "four_short.idl"), cls.four_short)
        if os.path.exists(cls.out):
            os.remove(cls.out)
        result = run_tool(cls.raw, cls.out)
        if result.returncode != 0:
            raise AssertionError(f"rewrite failed: {result.stderr.decode()}")

    def test_every_reference_reads_back_as_the_idl_means(self):
        refs = dump(self.out)["references"]
        self.assertEqual([(r["ref"], r["text"].encode("latin-1")) for r in refs], EXPECTED)

    def test_only_the_string_table_and_its_references_change(self):
        before, after = read(self.raw), read(self.out)
        self.assertEqual(len(before), len(after))
        raw_dump, out_dump = dump(self.raw), dump(self.out)
        self.assertEqual(raw_dump["string_table"], out_dump["string_table"])
        start, length = raw_dump["string_table"]
        fields = {r["field"] for r in raw_dump["references"]}
        self.assertEqual(fields, {r["field"] for r in out_dump["references"]})
        patched = {pos for field in fields for pos in range(field, field + 4)}
        stray = [pos for pos in range(len(before))
                 if before[pos] != after[pos] and not start <= pos < start + length
                 and pos not in patched]
        self.assertEqual(stray, [])

    def test_same_input_gives_the_same_bytes(self):
        again = os.path.join(WORK, "escapes_again.tlb")
        self.assertEqual(run_tool(self.raw, again).returncode, 0)
        self.assertEqual(read(again), read(self.out))

    def test_rejects_what_it_cannot_rewrite_and_writes_nothing(self):
        raw = read(self.raw)
        raw_dump = dump(self.raw)
        lines = next(r for r in raw_dump["references"] if r["ref"] == "IEscapes.Lines")
        mid_entry = bytearray(raw)
        mid_entry[lines["field"]:lines["field"] + 4] = (lines["offset"] + 4).to_bytes(4, "little")
        cases = [
            ("reference into the middle of an entry", bytes(mid_entry), "not the start"),
            ("unknown escape", raw.replace(b"line one\\n", b"line one\\q"), "unsupported escape"),
            ("short hex escape", raw.replace(b"then\\x41", b"then\\x4g"), "two hex digits"),
            ("NUL byte", raw.replace(b"then\\x41", b"then\\x00"), "\\x00"),
            ("not a type library", read(IDL), "not an MSFT type library"),
            ("cut short", raw[:len(raw) // 2], "outside"),
            ("table 4 bytes short", read(self.four_short), "4 bytes short"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.assertNotEqual(data, raw)
                source = os.path.join(WORK, "broken.tlb")
                target = os.path.join(WORK, "broken_out.tlb")
                write(source, data)
                if os.path.exists(target):
                    os.remove(target)
                result = run_tool(source, target)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
