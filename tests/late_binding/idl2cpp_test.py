#!/usr/bin/env python3
"""The IDL generator: stable output, the header's naming, and a clear FILE:LINE error for every
kind of IDL it does not understand.

usage: idl2cpp_test.py IDL2CPP_PY SERVER_IDL
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
SERVER_IDL = None

# A well-formed library; each bad case replaces one marked line.
TEMPLATE = """\
import "oaidl.idl";

interface IThing;

[uuid(11111111-2222-3333-4444-555555555501), version(1.0), helpstring("Test Library")]
library TESTLib
{
    importlib("stdole2.tlb");

    [object, uuid(11111111-2222-3333-4444-555555555502), dual, oleautomation, helpstring("IThing Interface")]
    interface IThing : IDispatch
    {
        [propget, id(1), helpstring("get Value")]
        HRESULT Value([out, retval] long* ValueVal);
        [propput, id(1)]
        HRESULT Value([in] long newVal);
        [propputref, id(2)]
        HRESULT Other([in] IDispatch* newVal);
        [id(3)]
        HRESULT Run([in] BSTR TextVal, [in, optional, defaultvalue(5)] long CountVal);
        //MEMBER
    };

    [uuid(11111111-2222-3333-4444-555555555503)]
    dispinterface _IThingEvents
    {
        properties:
        methods:
        [id(1)] void Done();
    };

    [uuid(11111111-2222-3333-4444-555555555504), helpstring("Thing Class")]
    coclass Thing
    {
        [default] interface IThing;
        //COCLASS
    };
    //LIBRARY
};
"""
MEMBER_LINE = TEMPLATE.splitlines().index("        //MEMBER") + 1
COCLASS_LINE = TEMPLATE.splitlines().index("        //COCLASS") + 1
LIBRARY_LINE = TEMPLATE.splitlines().index("    //LIBRARY") + 1


def run(idl_text, workdir, name="test.idl"):
    idl = os.path.join(workdir, name)
    with open(idl, "w", encoding="latin-1") as f:
        f.write(idl_text)
    out = os.path.join(workdir, "out")
    proc = subprocess.run(
        [sys.executable, GENERATOR, idl, "--header", os.path.join(out, "T.h"), "--guids",
         os.path.join(out, "T_i.cpp"), "--typeinfo", os.path.join(out, "T_typeinfo.cpp")],
        capture_output=True, text=True)
    return proc, idl, out


class Generation(unittest.TestCase):
    def test_output_is_the_same_on_every_run(self):
        outputs = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as d:
                with open(SERVER_IDL, encoding="ascii") as f:
                    proc, _, out = run(f.read(), d, "TintraSrvr.idl")
                self.assertEqual(proc.returncode, 0, proc.stderr)
                files = {}
                for n in ("T.h", "T_i.cpp", "T_typeinfo.cpp"):
                    with open(os.path.join(out, n), encoding="utf-8") as f:
                        files[n] = f.read()
                outputs.append(files)
        self.assertEqual(outputs[0], outputs[1])

    def test_header_uses_the_windows_names(self):
        with tempfile.TemporaryDirectory() as d:
            proc, _, out = run(TEMPLATE, d)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            with open(os.path.join(out, "T.h"), encoding="utf-8") as f:
                header = f.read()
        for line in ("virtual HRESULT STDMETHODCALLTYPE get_Value(LONG *ValueVal) = 0;",
                     "virtual HRESULT STDMETHODCALLTYPE put_Value(LONG newVal) = 0;",
                     "virtual HRESULT STDMETHODCALLTYPE putref_Other(IDispatch *newVal) = 0;",
                     "virtual HRESULT STDMETHODCALLTYPE Run(BSTR TextVal, LONG CountVal = 5) = 0;",
                     "struct IThing : public IDispatch {",
                     "struct _IThingEvents : public IDispatch {",
                     "DEFINE_GUID(IID_IThing, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02);",
                     "DEFINE_GUID(DIID__IThingEvents,",
                     "DEFINE_GUID(CLSID_Thing,",
                     "DEFINE_GUID(LIBID_TESTLib,",
                     "#include <windows.h>", "#include <ole2.h>", "#include <ocidl.h>"):
            self.assertIn(line, header)
        # Slot order is IDL order.
        slots = re.findall(r"STDMETHODCALLTYPE (\w+)\(", header)
        self.assertEqual(slots, ["get_Value", "put_Value", "putref_Other", "Run"])

    def test_help_string_escapes_become_their_characters(self):
        text = TEMPLATE.replace('helpstring("get Value")', r'helpstring("a\n\tb \"q\" \xb1")')
        with tempfile.TemporaryDirectory() as d:
            proc, _, out = run(text, d)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            with open(os.path.join(out, "T_typeinfo.cpp"), encoding="utf-8") as f:
                typeinfo = f.read()
        # \xb1 is a half-width katakana in code page 932.
        self.assertIn(r'OLESTR("a\n\tb \"q\" \uFF71")', typeinfo)


# (what, replacement for a marked line or a whole-text edit, expected line, message fragment)
BAD_MEMBERS = [
    ("unknown type", "[id(4)] HRESULT F([in] int x);", "type 'int' is not supported"),
    ("no DISPID", "[helpstring(\"x\")] HRESULT F();", "has no id(N)"),
    ("propget without retval", "[propget, id(4)] HRESULT P([in] long x);", "needs an [out, retval]"),
    ("accessor-named property", "[propget, id(4)] HRESULT get_P([out, retval] long* v);", "named like an accessor"),
    ("retval not last", "[id(4)] HRESULT F([out, retval] long* v, [in] long x);", "[retval] must be the last"),
    ("pointer in-parameter", "[id(4)] HRESULT F([in] long* x);", "passed by value"),
    ("out without pointer", "[id(4)] HRESULT F([out] long x);", "needs a pointer type"),
    ("optional long without default", "[id(4)] HRESULT F([in, optional] long x);", "needs a VARIANT"),
    ("default out of range", "[id(4)] HRESULT F([in, defaultvalue(70000)] short x);", "does not fit short"),
    ("required after optional", "[id(4)] HRESULT F([in, defaultvalue(1)] long a, [in] long b);",
     "required parameter follows"),
    ("duplicate DISPID", "[id(3)] HRESULT Again();", "DISPID 3"),
    ("unknown member attribute", "[id(4), vararg] HRESULT F();", "member attribute 'vararg'"),
    ("unknown parameter attribute", "[id(4)] HRESULT F([in, lcid] long x);", "parameter attribute 'lcid'"),
    ("bad escape", "[id(4), helpstring(\"a\\qb\")] HRESULT F();", "unsupported escape"),
    ("short hex escape", "[id(4), helpstring(\"a\\x4\")] HRESULT F();", "two hex digits"),
    ("void method", "[id(4)] void F();", "must return HRESULT"),
    ("missing semicolon", "[id(4)] HRESULT F()", "expected ';'", MEMBER_LINE + 1),  # seen at the next token
    ("interface by value", "[id(4)] HRESULT F([in] IThing x);", "must be passed by pointer"),
]


class Refusals(unittest.TestCase):
    def refuse(self, text, line, fragment):
        with tempfile.TemporaryDirectory() as d:
            proc, idl, out = run(text, d)
            self.assertEqual(proc.returncode, 1, f"accepted; stderr: {proc.stderr}")
            self.assertRegex(proc.stderr, "^" + re.escape(f"{idl}:{line}: error: "))
            self.assertIn(fragment, proc.stderr)
            self.assertFalse(os.path.exists(out), "wrote output for IDL it refused")

    def test_members_it_does_not_understand(self):
        for what, member, fragment, *line in BAD_MEMBERS:
            with self.subTest(what):
                self.refuse(TEMPLATE.replace("//MEMBER", member), line[0] if line else MEMBER_LINE, fragment)

    def test_definitions_it_does_not_understand(self):
        cases = [
            ("typedef in the library", LIBRARY_LINE, "//LIBRARY", "typedef long Thing;", "'typedef' is not supported"),
            ("unknown coclass member", COCLASS_LINE, "//COCLASS", "interface INothing;", "'INothing' is not defined"),
            ("coclass member attribute", COCLASS_LINE, "//COCLASS", "[restricted] interface IThing;",
             "coclass member attribute 'restricted'"),
            ("interface attribute", 10, "dual, oleautomation,", "dual, local,", "attribute 'local' is not supported"),
            ("malformed uuid", 10, "555555555502", "5555555555", "malformed uuid"),
            ("help string that is no string", 10, 'helpstring("IThing Interface")', "helpstring(5)",
             "needs one string argument"),
            ("flag with an argument", 10, "dual,", "dual(1),", "takes no arguments"),
            ("other importlib", 8, 'importlib("stdole2.tlb")', 'importlib("other.tlb")', "only stdole2.tlb"),
            ("non-ASCII text", 13, 'helpstring("get Value")', 'helpstring("get V\xe4lue")', "non-ASCII"),
        ]
        for what, line, marker, replacement, fragment in cases:
            with self.subTest(what):
                self.assertIn(marker, TEMPLATE)
                self.refuse(TEMPLATE.replace(marker, replacement, 1), line, fragment)

    def test_truncated_file(self):
        text = TEMPLATE[:TEMPLATE.index("    [uuid(11111111-2222-3333-4444-555555555503)]")]
        with tempfile.TemporaryDirectory() as d:
            proc, idl, _ = run(text, d)
            self.assertEqual(proc.returncode, 1)
            self.assertRegex(proc.stderr, "^" + re.escape(idl) + r":\d+: error: ")

    def test_missing_file(self):
        proc = subprocess.run([sys.executable, GENERATOR, "/nonexistent/x.idl", "--header", "/tmp/never.h"],
                              capture_output=True, text=True)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("/nonexistent/x.idl", proc.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: idl2cpp_test.py IDL2CPP_PY SERVER_IDL")
    GENERATOR, SERVER_IDL = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=1)
