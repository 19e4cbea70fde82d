#!/usr/bin/env python3
"""Generates the Linux build's interface header, GUID definitions and type information from the
server's IDL, so that the one IDL file stays the only place the object model is written down.

  idl2cpp.py INPUT.idl --header OUT.h --guids OUT_i.cpp --typeinfo OUT_typeinfo.cpp

The header follows the naming of the Windows build's IDL compiler (get_/put_/putref_ accessors,
IID_/CLSID_/DIID_/LIBID_ constants) so that code compiles unchanged against either. The type
information is plain constant data plus one call thunk per method; the platform layer serves
type-library queries and late-bound calls from it.

Only the IDL subset this project uses is understood; anything else stops the build with
FILE:LINE and the reason, rather than being guessed at.
"""

import argparse
import os
import re
import sys


class IdlError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


# ---------------------------------------------------------------------------------------------
# Tokens

TOKEN_RE = re.compile(r"""
    (?P<space>[ \t\r\f\v]+)
  | (?P<newline>\n)
  | (?P<linecomment>//[^\n]*)
  | (?P<blockcomment>/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|[0-9]+(?:\.[0-9]+)?))
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[\[\](){};:,*=])
""", re.VERBOSE | re.DOTALL)

UUID_RE = re.compile(r"\s*([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\s*\)")


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line

    def __repr__(self):
        return f"{self.kind}:{self.text!r}@{self.line}"


def tokenize(path, source):
    tokens = []
    pos, line = 0, 1
    while pos < len(source):
        if source.startswith("uuid", pos) and tokens and tokens[-1].text in ("[", ","):
            # A GUID is not a sequence of ordinary tokens (it starts with digits, holds dashes).
            m = re.compile(r"uuid\s*\(").match(source, pos)
            if m:
                u = UUID_RE.match(source, m.end())
                if not u:
                    raise IdlError(path, line, "malformed uuid(...): expected 8-4-4-4-12 hex digits")
                tokens.append(Token("ident", "uuid", line))
                tokens.append(Token("punct", "(", line))
                tokens.append(Token("guid", "-".join(u.groups()).upper(), line))
                tokens.append(Token("punct", ")", line))
                pos = u.end()
                continue
        m = TOKEN_RE.match(source, pos)
        if not m:
            raise IdlError(path, line, f"unexpected character {source[pos]!r}")
        kind = m.lastgroup
        text = m.group()
        if kind == "string":
            tokens.append(Token("string", decode_string(path, line, text[1:-1]), line))
        elif kind in ("ident", "number", "punct"):
            tokens.append(Token(kind, text, line))
        if kind in ("newline", "blockcomment"):
            line += text.count("\n")
        pos = m.end()
    tokens.append(Token("eof", "", line))
    return tokens


def decode_string(path, line, body):
    """Turns the escapes of an IDL string into bytes, then reads the bytes as code page 932 (plain
    ASCII except where \\xHH says otherwise), which is how the help strings are meant to read."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            if ord(c) > 0x7E:
                raise IdlError(path, line, "non-ASCII character in a string: write it as \\xHH bytes")
            out += c.encode("ascii")
            i += 1
            continue
        if i + 1 >= len(body):
            raise IdlError(path, line, "string ends in a backslash")
        e = body[i + 1]
        if e == "n":
            out += b"\n"
            i += 2
        elif e == "t":
            out += b"\t"
            i += 2
        elif e in "\"\\":
            out += e.encode("ascii")
            i += 2
        elif e == "x":
            hexdigits = body[i + 2:i + 4]
            if not re.fullmatch(r"[0-9A-Fa-f]{2}", hexdigits):
                raise IdlError(path, line, "\\x escape needs exactly two hex digits")
            out.append(int(hexdigits, 16))
            i += 4
        else:
            raise IdlError(path, line, f"unsupported escape \\{e} in a string")
    try:
        return out.decode("cp932")
    except UnicodeDecodeError:
        raise IdlError(path, line, "string bytes are not valid code page 932 text") from None


# ---------------------------------------------------------------------------------------------
# Model

class Attr:
    def __init__(self, name, args, line):
        self.name, self.args, self.line = name, args, line


class TypeRef:
    """An IDL type: a base name and a number of '*'."""

    def __init__(self, base, depth, line):
        self.base, self.depth, self.line = base, depth, line

    def __str__(self):
        return self.base + "*" * self.depth


class Param:
    def __init__(self, name, type_, attrs, line):
        self.name, self.type, self.line = name, type_, line
        self.direction_in = self.direction_out = self.retval = self.optional = False
        self.default = None  # ("int", value) | ("real", value) | ("string", value)
        for a in attrs:
            if a.name == "in" and not a.args:
                self.direction_in = True
            elif a.name == "out" and not a.args:
                self.direction_out = True
            elif a.name == "retval" and not a.args:
                self.retval = True
            elif a.name == "optional" and not a.args:
                self.optional = True
            elif a.name == "defaultvalue" and len(a.args) == 1:
                self.default = a.args[0]
            else:
                raise IdlError(CURRENT_PATH, a.line, f"parameter attribute '{a.name}' is not supported")
        if not self.direction_in and not self.direction_out:
            self.direction_in = True


class Method:
    def __init__(self, name, result, params, attrs, line):
        self.name, self.result, self.params, self.line = name, result, params, line
        self.dispid = None
        self.invkind = "func"
        self.help = None
        self.hidden = self.restricted = False
        for a in attrs:
            if a.name == "id" and len(a.args) == 1 and a.args[0][0] == "int":
                self.dispid = a.args[0][1]
            elif a.name in ("propget", "propput", "propputref") and not a.args:
                if self.invkind != "func":
                    raise IdlError(CURRENT_PATH, a.line, "more than one of propget/propput/propputref")
                self.invkind = a.name[4:]
            elif a.name == "helpstring" and len(a.args) == 1 and a.args[0][0] == "string":
                self.help = a.args[0][1]
            elif a.name == "hidden" and not a.args:
                self.hidden = True
            elif a.name == "restricted" and not a.args:
                self.restricted = True
            else:
                raise IdlError(CURRENT_PATH, a.line, f"member attribute '{a.name}' is not supported")
        if self.dispid is None:
            raise IdlError(CURRENT_PATH, line, f"member '{name}' has no id(N): every member needs its DISPID")

    @property
    def cpp_name(self):
        prefix = {"func": "", "get": "get_", "put": "put_", "putref": "putref_"}[self.invkind]
        return prefix + self.name


class TypeDef:
    """An interface, dispinterface or coclass."""

    def __init__(self, kind, name, line):
        self.kind, self.name, self.line = kind, name, line
        self.guid = None
        self.help = None
        self.base = None
        self.methods = []
        self.members = []  # coclass: (name, kind, default, source)
        self.flags = set()
        self.version = None
        self.in_library = False


class Library:
    def __init__(self):
        self.name = None
        self.guid = None
        self.help = None
        self.version = (0, 0)
        self.lcid = 0
        self.types = []


CURRENT_PATH = "<idl>"


# ---------------------------------------------------------------------------------------------
# Parser

BASE_TYPES = {"long", "short", "float", "double", "BSTR", "VARIANT", "VARIANT_BOOL", "HRESULT", "void",
              "IUnknown", "IDispatch"}


class Parser:
    def __init__(self, path, tokens):
        self.path, self.tokens, self.i = path, tokens, 0
        self.types = {}      # name -> TypeDef (definitions)
        self.order = []      # definitions in source order
        self.forward = set()
        self.library = None
        self.imports = []

    # token helpers
    def peek(self, offset=0):
        return self.tokens[min(self.i + offset, len(self.tokens) - 1)]

    def error(self, message, token=None):
        return IdlError(self.path, (token or self.peek()).line, message)

    def take(self, text=None, kind=None):
        t = self.peek()
        if (text is not None and t.text != text) or (kind is not None and t.kind != kind):
            want = repr(text) if text is not None else kind
            got = repr(t.text) if t.kind != "eof" else "end of file"
            raise self.error(f"expected {want}, found {got}")
        self.i += 1
        return t

    def accept(self, text):
        if self.peek().text == text and self.peek().kind in ("punct", "ident"):
            self.i += 1
            return True
        return False

    def ident(self):
        return self.take(kind="ident")

    # grammar
    def parse(self):
        while self.peek().kind != "eof":
            self.top_level()
        if self.library is None:
            raise self.error("no library block: the type library needs one")
        self.resolve()
        return self

    def attributes(self):
        attrs = []
        if not self.accept("["):
            return attrs
        while True:
            t = self.ident()
            args = []
            if self.accept("("):
                while True:
                    a = self.peek()
                    if a.kind == "string":
                        args.append(("string", a.text))
                    elif a.kind == "guid":
                        args.append(("guid", a.text))
                    elif a.kind == "number":
                        args.append(parse_number(a.text))
                    elif a.kind == "ident":
                        args.append(("ident", a.text))
                    else:
                        raise self.error(f"unexpected {a.text!r} in attribute '{t.text}'")
                    self.i += 1
                    if not self.accept(","):
                        break
                self.take(")")
            attrs.append(Attr(t.text, args, t.line))
            if self.accept("]"):
                return attrs
            self.take(",")

    def top_level(self, in_library=False):
        t = self.peek()
        if t.text == "import" and not in_library:
            self.i += 1
            self.imports.append(self.take(kind="string").text)
            self.take(";")
            return
        if t.text == "importlib" and in_library:
            self.i += 1
            self.take("(")
            lib = self.take(kind="string").text
            if lib != "stdole2.tlb":
                raise self.error(f"importlib(\"{lib}\"): only stdole2.tlb is supported", t)
            self.take(")")
            self.take(";")
            return
        if t.text in ("interface", "dispinterface") and self.peek(2).text == ";":
            self.i += 1
            self.forward.add(self.ident().text)
            self.take(";")
            return
        attrs = self.attributes()
        t = self.peek()
        if t.text == "library" and not in_library:
            self.library_block(attrs)
        elif t.text == "interface":
            self.interface(attrs, in_library)
        elif t.text == "dispinterface":
            self.dispinterface(attrs, in_library)
        elif t.text == "coclass" and in_library:
            self.coclass(attrs)
        else:
            raise self.error(f"'{t.text}' is not supported here" if t.kind != "eof" else "unexpected end of file")

    # The argument each type or library attribute takes.
    ATTR_SHAPES = {"uuid": ["guid"], "helpstring": ["string"], "pointer_default": ["ident"], "lcid": ["int"]}

    def check_shape(self, a):
        want = self.ATTR_SHAPES.get(a.name)
        if a.name == "version":
            return
        got = [kind for kind, _ in a.args]
        if want is None and got:
            raise IdlError(self.path, a.line, f"attribute '{a.name}' takes no arguments")
        if want is not None and got != want:
            raise IdlError(self.path, a.line, f"attribute '{a.name}' needs one {want[0]} argument")

    def type_attrs(self, td, attrs, allowed):
        for a in attrs:
            if a.name not in allowed:
                raise IdlError(self.path, a.line, f"attribute '{a.name}' is not supported on {td.kind} {td.name}")
            self.check_shape(a)
            if a.name == "uuid":
                td.guid = a.args[0][1]
            elif a.name == "helpstring":
                td.help = a.args[0][1]
            elif a.name == "version":
                td.version = version_of(self.path, a)
            elif a.name == "pointer_default":
                if a.args != [("ident", "unique")]:
                    raise IdlError(self.path, a.line, "only pointer_default(unique) is supported")
            else:
                td.flags.add(a.name)
        if td.guid is None:
            raise IdlError(self.path, td.line, f"{td.kind} {td.name} has no uuid(...)")

    def define(self, td):
        if td.name in self.types:
            raise IdlError(self.path, td.line, f"'{td.name}' is defined twice")
        self.types[td.name] = td
        self.order.append(td)

    def interface(self, attrs, in_library):
        line = self.take("interface").line
        td = TypeDef("interface", self.ident().text, line)
        td.in_library = in_library
        self.type_attrs(td, attrs, {"uuid", "helpstring", "object", "dual", "oleautomation", "nonextensible",
                                    "hidden", "pointer_default", "version"})
        if "object" not in td.flags:
            raise IdlError(self.path, line, f"interface {td.name} must be [object]")
        self.take(":")
        td.base = self.ident().text
        self.take("{")
        while not self.accept("}"):
            td.methods.append(self.method(td))
        self.take(";")
        self.define(td)

    def dispinterface(self, attrs, in_library):
        line = self.take("dispinterface").line
        td = TypeDef("dispinterface", self.ident().text, line)
        td.in_library = in_library
        self.type_attrs(td, attrs, {"uuid", "helpstring", "hidden", "nonextensible", "version"})
        td.base = "IDispatch"
        self.take("{")
        self.take("properties")
        self.take(":")
        if self.peek().text != "methods":
            raise self.error("dispinterface properties are not supported: leave 'properties:' empty")
        self.take("methods")
        self.take(":")
        while not self.accept("}"):
            td.methods.append(self.method(td))
        self.take(";")
        self.define(td)

    def coclass(self, attrs):
        line = self.take("coclass").line
        td = TypeDef("coclass", self.ident().text, line)
        td.in_library = True
        self.type_attrs(td, attrs, {"uuid", "helpstring", "noncreatable", "hidden", "version"})
        self.take("{")
        while not self.accept("}"):
            mattrs = self.attributes()
            default = source = False
            for a in mattrs:
                if a.name == "default" and not a.args:
                    default = True
                elif a.name == "source" and not a.args:
                    source = True
                else:
                    raise IdlError(self.path, a.line, f"coclass member attribute '{a.name}' is not supported")
            kt = self.peek()
            if kt.text not in ("interface", "dispinterface"):
                raise self.error("expected 'interface' or 'dispinterface' in a coclass")
            self.i += 1
            name = self.ident()
            self.take(";")
            td.members.append((name.text, kt.text, default, source, name.line))
        self.take(";")
        self.define(td)

    def library_block(self, attrs):
        if self.library is not None:
            raise self.error("a second library block is not supported")
        line = self.take("library").line
        lib = Library()
        lib.name = self.ident().text
        for a in attrs:
            if a.name in self.ATTR_SHAPES or a.name == "version":
                self.check_shape(a)
            if a.name == "uuid":
                lib.guid = a.args[0][1]
            elif a.name == "helpstring":
                lib.help = a.args[0][1]
            elif a.name == "version":
                lib.version = version_of(self.path, a)
            elif a.name == "lcid" and len(a.args) == 1 and a.args[0][0] == "int":
                lib.lcid = a.args[0][1]
            else:
                raise IdlError(self.path, a.line, f"library attribute '{a.name}' is not supported")
        if lib.guid is None:
            raise IdlError(self.path, line, f"library {lib.name} has no uuid(...)")
        self.library = lib
        self.take("{")
        while not self.accept("}"):
            self.top_level(in_library=True)
        self.accept(";")

    def method(self, owner):
        attrs = self.attributes()
        rt = self.ident()
        if owner.kind == "interface" and rt.text != "HRESULT":
            raise self.error(f"methods of {owner.name} must return HRESULT", rt)
        if owner.kind == "dispinterface" and rt.text not in ("void", "HRESULT"):
            raise self.error("dispinterface methods must return void or HRESULT", rt)
        name = self.ident()
        self.take("(")
        params = []
        if self.peek().text == "void" and self.peek(1).text == ")":
            self.i += 1
        if not self.accept(")"):
            while True:
                params.append(self.param())
                if self.accept(")"):
                    break
                self.take(",")
        self.take(";")
        return Method(name.text, TypeRef(rt.text, 0, rt.line), params, attrs, name.line)

    def param(self):
        attrs = self.attributes()
        t = self.ident()
        depth = 0
        while self.accept("*"):
            depth += 1
        name = self.ident()
        return Param(name.text, TypeRef(t.text, depth, t.line), attrs, name.line)

    # checks and ordering
    def resolve(self):
        lib = self.library
        for td in self.order:
            if td.kind == "interface" and td.base not in ("IUnknown", "IDispatch") and td.base not in self.types:
                raise IdlError(self.path, td.line, f"base interface '{td.base}' is not defined")
            if td.kind == "interface" and td.base not in ("IDispatch",):
                base = self.types.get(td.base)
                if td.base == "IUnknown" or (base and base.kind != "interface"):
                    if "dual" in td.flags:
                        raise IdlError(self.path, td.line, f"dual interface {td.name} must derive from IDispatch")
            if td.kind == "interface" and td.base in self.types:
                raise IdlError(self.path, td.line, "interfaces deriving from interfaces of this file are not supported")
            for m in td.methods:
                self.check_method(td, m)
            self.check_dispids(td)
            for (name, kind, _, _, line) in td.members:
                ref = self.types.get(name)
                if ref is None or ref.kind != kind:
                    raise IdlError(self.path, line, f"{kind} '{name}' is not defined")
        # Library contents: what is defined inside the block, in order; an interface defined
        # outside it joins right after the first entry that refers to it (as the Windows build's
        # IDL compiler orders them).
        placed = []
        seen = set()

        def place(td):
            if td.name in seen:
                return
            seen.add(td.name)
            placed.append(td)
            for dep in self.references(td):
                if not dep.in_library:
                    place(dep)

        for td in self.order:
            if td.in_library:
                place(td)
        lib.types = placed

    def references(self, td):
        names = [m[0] for m in td.members]
        for m in td.methods:
            for p in m.params:
                names.append(p.type.base)
        return [self.types[n] for n in names if n in self.types]

    def check_method(self, td, m):
        if td.kind == "dispinterface":
            for p in m.params:
                self.check_type(p.type, p.line, value_only=True)
                if p.direction_out or p.retval or p.optional or p.default:
                    raise IdlError(self.path, p.line, "dispinterface parameters must be plain [in] values")
            return
        if m.invkind == "get" and re.match(r"(get|put|putref)_", m.name):
            raise IdlError(self.path, m.line,
                           f"[propget] member '{m.name}' is named like an accessor: the IDL compiler would "
                           f"make it 'get_{m.name}' in C++ and '{m.name}' for late binding; name the property "
                           f"'{m.name.split('_', 1)[1]}' instead")
        if m.invkind in ("put", "putref") and re.match(r"(get|put|putref)_", m.name):
            raise IdlError(self.path, m.line,
                           f"[prop{m.invkind}] member '{m.name}' is named like an accessor: the IDL compiler "
                           f"would make it '{m.invkind}_{m.name}' in C++; name the property "
                           f"'{m.name.split('_', 1)[1]}' instead")
        seen_optional = False
        for idx, p in enumerate(m.params):
            self.check_type(p.type, p.line)
            if p.retval:
                if idx != len(m.params) - 1:
                    raise IdlError(self.path, p.line, "[retval] must be the last parameter")
                if not p.direction_out or p.direction_in or p.type.depth < 1:
                    raise IdlError(self.path, p.line, "[retval] needs [out, retval] and a pointer type")
            elif p.direction_out:
                if p.type.depth < 1:
                    raise IdlError(self.path, p.line, "[out] parameter needs a pointer type")
            elif p.type.depth != (1 if self.is_interface(p.type.base) else 0):
                raise IdlError(self.path, p.line, "[in] parameters are passed by value (pointers only for interfaces)")
            if p.default is not None and not p.optional:
                p.optional = True  # defaultvalue implies optional, as for the IDL compiler
            if p.optional:
                seen_optional = True
                if p.direction_out:
                    raise IdlError(self.path, p.line, "[optional] is supported on [in] parameters only")
                if p.default is not None:
                    p.default = self.check_default(p)
                elif p.type.base != "VARIANT":
                    raise IdlError(self.path, p.line, "[optional] without defaultvalue(...) needs a VARIANT parameter")
            elif seen_optional and not p.retval:
                raise IdlError(self.path, p.line, "a required parameter follows an optional one")
        if m.invkind == "get":
            if not any(p.retval for p in m.params):
                raise IdlError(self.path, m.line, f"[propget] {m.name} needs an [out, retval] parameter")
        if m.invkind in ("put", "putref"):
            if not m.params or m.params[-1].direction_out:
                raise IdlError(self.path, m.line, f"[prop{m.invkind}] {m.name} needs its value as the last [in] parameter")

    def is_interface(self, base):
        return base in ("IUnknown", "IDispatch") or (base in self.types and self.types[base].kind == "interface")

    def check_type(self, t, line, value_only=False):
        if t.base in ("HRESULT", "void"):
            raise IdlError(self.path, line, f"'{t.base}' is not a parameter type")
        if t.base not in BASE_TYPES and t.base not in self.types:
            raise IdlError(self.path, line, f"type '{t.base}' is not supported")
        if t.base in self.types and self.types[t.base].kind != "interface":
            raise IdlError(self.path, line, f"'{t.base}' cannot be used as a parameter type")
        if self.is_interface(t.base):
            if t.depth < 1:
                raise IdlError(self.path, line, f"interface '{t.base}' must be passed by pointer")
            if t.depth > 2:
                raise IdlError(self.path, line, "more than two levels of pointer are not supported")
        elif t.depth > 1:
            raise IdlError(self.path, line, "more than one level of pointer is not supported")
        if value_only and t.depth != (1 if self.is_interface(t.base) else 0):
            raise IdlError(self.path, line, "only values are supported here")

    def check_default(self, p):
        kind, value = p.default
        base = p.type.base
        if base in ("long", "short", "VARIANT_BOOL") and kind == "int":
            limits = {"long": (-2**31, 2**31 - 1), "short": (-2**15, 2**15 - 1), "VARIANT_BOOL": (-1, 0)}[base]
            if not limits[0] <= value <= limits[1]:
                raise IdlError(self.path, p.line, f"defaultvalue({value}) does not fit {base}")
            return p.default
        if base in ("float", "double") and kind in ("int", "real"):
            return ("real", float(value))
        if base == "BSTR" and kind == "string":
            return p.default
        if base == "VARIANT" and kind in ("int", "real", "string"):
            return p.default
        raise IdlError(self.path, p.line, f"defaultvalue of this kind is not supported for {base}")

    def check_dispids(self, td):
        seen = {}
        names = {}
        for m in td.methods:
            key = (m.dispid, m.invkind)
            if key in seen:
                raise IdlError(self.path, m.line, f"DISPID {m.dispid} is used twice for the same kind of member")
            seen[key] = m
            if names.setdefault(m.dispid, m.name) != m.name:
                raise IdlError(self.path, m.line, f"DISPID {m.dispid} names two different members")


def parse_number(text):
    if re.fullmatch(r"-?[0-9]+\.[0-9]+", text):
        return ("real", float(text))
    return ("int", int(text, 0) if not text.lstrip("-").startswith("0x") else int(text, 16))


def version_of(path, a):
    if len(a.args) != 1 or a.args[0][0] not in ("real", "int"):
        raise IdlError(path, a.line, "version(MAJOR.MINOR) expected")
    text = repr(a.args[0][1]) if a.args[0][0] == "real" else f"{a.args[0][1]}.0"
    major, minor = text.split(".")
    return (int(major), int(minor))


# ---------------------------------------------------------------------------------------------
# Emitters

def guid_initializer(text):
    d1, d2, d3, d4, d5 = text.split("-")
    b = [d4[0:2], d4[2:4]] + [d5[i:i + 2] for i in range(0, 12, 2)]
    return f"0x{d1.lower()}, 0x{d2.lower()}, 0x{d3.lower()}, " + ", ".join(f"0x{x.lower()}" for x in b)


def guid_struct(text):
    d1, d2, d3, d4, d5 = text.split("-")
    b = [d4[0:2], d4[2:4]] + [d5[i:i + 2] for i in range(0, 12, 2)]
    return (f"{{0x{d1.lower()}, 0x{d2.lower()}, 0x{d3.lower()}, {{"
            + ", ".join(f"0x{x.lower()}" for x in b) + "}}")


def guid_name(td):
    return {"interface": "IID_", "dispinterface": "DIID_", "coclass": "CLSID_"}[td.kind] + td.name


def olestr(text):
    if text is None:
        return "nullptr"
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= o < 0x7F:
            out.append(ch)
        elif o <= 0xFFFF:
            out.append(f"\\u{o:04X}")
        else:
            out.append(f"\\U{o:08X}")
    return 'OLESTR("' + "".join(out) + '")'


# As the Windows build's IDL compiler spells them in its header.
CPP_TYPES = {"long": "LONG", "short": "short", "float": "float", "double": "double", "BSTR": "BSTR",
             "VARIANT": "VARIANT", "VARIANT_BOOL": "VARIANT_BOOL", "HRESULT": "HRESULT", "void": "void",
             "IUnknown": "IUnknown", "IDispatch": "IDispatch"}


def cpp_param(p, with_default):
    base = CPP_TYPES.get(p.type.base, p.type.base)
    stars = "*" * p.type.depth
    text = f"{base} {stars}{p.name}" if stars else f"{base} {p.name}"
    if with_default:
        text += f" = {p.default[1]!r}"
    return text


NUMERIC_BASES = ("long", "short", "float", "double", "VARIANT_BOOL")


def cpp_params(m):
    """The parameter list; the trailing run of numeric parameters with a default value gets C++
    default arguments, as in the Windows build's header."""
    first_default = len(m.params)
    while (first_default > 0 and m.params[first_default - 1].default is not None
           and m.params[first_default - 1].type.base in NUMERIC_BASES and m.params[first_default - 1].type.depth == 0):
        first_default -= 1
    return ", ".join(cpp_param(p, i >= first_default) for i, p in enumerate(m.params))


HEADER_PROLOGUE = """\
// Generated by server/idl2cpp.py from {idl}. Do not edit.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
"""


def emit_header(parser, idl_name):
    lib = parser.library
    out = [HEADER_PROLOGUE.format(idl=idl_name)]
    out.append("\n// Forward declarations.\n")
    for td in parser.order:
        if td.kind in ("interface", "dispinterface"):
            out.append(f"struct {td.name};\n")
    for td in parser.order:
        out.append("\n")
        if td.kind == "coclass":
            out.append(f"DEFINE_GUID({guid_name(td)}, {guid_initializer(td.guid)});\n")
            continue
        out.append(f"// {td.name}: {td.help or td.kind} ({{{td.guid}}})\n")
        out.append(f"DEFINE_GUID({guid_name(td)}, {guid_initializer(td.guid)});\n")
        if td.kind == "dispinterface":
            out.append(f"struct {td.name} : public IDispatch {{\n}};\n")
            continue
        out.append(f"struct {td.name} : public {td.base} {{\n")
        for m in td.methods:
            params = cpp_params(m)
            out.append(f"  virtual HRESULT STDMETHODCALLTYPE {m.cpp_name}({params}) = 0;\n")
        out.append("};\n")
    out.append(f"\nDEFINE_GUID(LIBID_{lib.name}, {guid_initializer(lib.guid)});\n")
    return "".join(out)


def emit_guids(parser, header_name):
    out = [f"// Generated by server/idl2cpp.py. Do not edit.\n// Defines every GUID that {header_name} declares.\n",
           f'#include "{header_name}"\n\n']
    entries = [(guid_name(td), td.guid) for td in parser.order]
    entries.append((f"LIBID_{parser.library.name}", parser.library.guid))
    for name, guid in entries:
        out.append(f'EXTERN_C __attribute__((visibility("default"))) const GUID {name} = {guid_struct(guid)};\n')
    return "".join(out)


VT_OF_BASE = {"long": "VT_I4", "short": "VT_I2", "float": "VT_R4", "double": "VT_R8", "BSTR": "VT_BSTR",
              "VARIANT": "VT_VARIANT", "VARIANT_BOOL": "VT_BOOL", "HRESULT": "VT_HRESULT", "void": "VT_VOID"}
FIELD_OF_VT = {"VT_I4": "lVal", "VT_I2": "iVal", "VT_R4": "fltVal", "VT_R8": "dblVal", "VT_BSTR": "bstrVal",
               "VT_BOOL": "boolVal", "VT_UNKNOWN": "punkVal", "VT_DISPATCH": "pdispVal"}


class TypeInfoEmitter:
    def __init__(self, parser):
        self.parser = parser
        self.lib = parser.library
        self.index = {td.name: i for i, td in enumerate(self.lib.types)}

    def typedesc(self, t):
        """(base VT, pointer depth, reference) as the type library describes the type."""
        if t.base == "IUnknown":
            return ("VT_UNKNOWN", t.depth - 1, "PLATFORM_TYPEREF_NONE")
        if t.base == "IDispatch":
            return ("VT_DISPATCH", t.depth - 1, "PLATFORM_TYPEREF_NONE")
        if t.base in self.parser.types:
            if t.base not in self.index:
                raise IdlError(CURRENT_PATH, t.line, f"'{t.base}' is not part of the library")
            return ("VT_USERDEFINED", t.depth, str(self.index[t.base]))
        return (VT_OF_BASE[t.base], t.depth, "PLATFORM_TYPEREF_NONE")

    def derives_dispatch(self, base):
        if base == "IDispatch":
            return True
        td = self.parser.types.get(base)
        return td is not None and td.base == "IDispatch"

    def value_vt(self, t):
        """The VARTYPE of a value of type t as it travels in a VARIANT (t without one pointer level
        for out-parameters)."""
        if self.parser.is_interface(t.base):
            return "VT_DISPATCH" if self.derives_dispatch(t.base) else "VT_UNKNOWN"
        return VT_OF_BASE[t.base]

    def default_entry(self, p):
        if p.default is None:
            return "VT_EMPTY, 0, 0.0, nullptr"
        kind, value = p.default
        base = p.type.base
        if base == "VARIANT":
            if kind == "int":
                return f"VT_I4, {value}, 0.0, nullptr"
            if kind == "real":
                return f"VT_R8, 0, {value!r}, nullptr"
            return f"VT_BSTR, 0, 0.0, {olestr(value)}"
        vt = VT_OF_BASE[base]
        if vt in ("VT_R4", "VT_R8"):
            return f"{vt}, 0, {float(value)!r}, nullptr"
        if vt == "VT_BSTR":
            return f"VT_BSTR, 0, 0.0, {olestr(value)}"
        return f"{vt}, {value}, 0.0, nullptr"

    def param_flags(self, p):
        flags = []
        if p.direction_in:
            flags.append("PARAMFLAG_FIN")
        if p.direction_out:
            flags.append("PARAMFLAG_FOUT")
        if p.retval:
            flags.append("PARAMFLAG_FRETVAL")
        if p.optional:
            flags.append("PARAMFLAG_FOPT")
        if p.default is not None:
            flags.append("PARAMFLAG_FHASDEFAULT")
        return " | ".join(flags) or "PARAMFLAG_NONE"

    def thunk(self, td, m, fname):
        args = []
        for i, p in enumerate(m.params):
            if p.retval:
                args.append("&value")
                continue
            if p.direction_out:
                base = CPP_TYPES.get(p.type.base, p.type.base)
                args.append(f"static_cast<{base} {'*' * p.type.depth}>(args[{i}].byref)")
            elif p.type.base == "VARIANT":
                args.append(f"args[{i}]")
            elif self.parser.is_interface(p.type.base):
                args.append(f"static_cast<{CPP_TYPES.get(p.type.base, p.type.base)} *>(args[{i}].punkVal)")
            else:
                args.append(f"args[{i}].{FIELD_OF_VT[VT_OF_BASE[p.type.base]]}")
        call = f"static_cast<{td.name} *>(instance)->{m.cpp_name}({', '.join(args)})"
        lines = [f"static HRESULT {fname}(void *instance, VARIANTARG *args, VARIANT *result) {{\n"]
        if not any(not p.retval for p in m.params):
            lines.append("  (void)args;\n")
        retval = m.params[-1] if m.params and m.params[-1].retval else None
        if retval is None:
            lines.append("  (void)result;\n")
            lines.append(f"  return {call};\n}}\n")
            return "".join(lines)
        vt_type = TypeRef(retval.type.base, retval.type.depth - 1, retval.line)
        if retval.type.base == "VARIANT" and vt_type.depth == 0:
            lines.append("  VARIANT value;\n  VariantInit(&value);\n")
            lines.append(f"  HRESULT hr = {call};\n")
            lines.append("  if (SUCCEEDED(hr)) *result = value;\n  else VariantClear(&value);\n  return hr;\n}\n")
            return "".join(lines)
        cpp = CPP_TYPES.get(vt_type.base, vt_type.base) + " " + "*" * vt_type.depth
        init = "nullptr" if vt_type.depth or vt_type.base == "BSTR" else "0"
        vt = self.value_vt(vt_type)
        field = FIELD_OF_VT[vt]
        lines.append(f"  {cpp.strip()} value = {init};\n")
        lines.append(f"  HRESULT hr = {call};\n")
        lines.append("  if (SUCCEEDED(hr)) {\n")
        lines.append(f"    result->vt = {vt};\n")
        lines.append(f"    result->{field} = value;\n")
        lines.append("  }\n  return hr;\n}\n")
        return "".join(lines)

    def emit(self, header_name, idl_name):
        lib = self.lib
        out = [f"// Generated by server/idl2cpp.py from {idl_name}. Do not edit.\n",
               "// The type library of this module as constant data, with one call thunk per method that\n",
               "// turns already-coerced arguments into the vtable call.\n",
               f'#include "{header_name}"\n',
               "#include <platform/typeinfo.h>\n\n",
               "namespace {\n\n"]
        type_entries = []
        for ti, td in enumerate(lib.types):
            funcs = []
            for mi, m in enumerate(td.methods):
                tag = f"{td.name}_{mi}_{m.cpp_name}"
                params_name = "nullptr"
                if m.params:
                    params_name = f"kParams_{tag}"
                    out.append(f"const PlatformParamInfo {params_name}[] = {{\n")
                    for p in m.params:
                        vt, depth, ref = self.typedesc(p.type)
                        out.append(f"    {{{olestr(p.name)}, {{{vt}, {depth}, {ref}}}, {self.param_flags(p)}, "
                                   f"{self.default_entry(p)}}},\n")
                    out.append("};\n")
                thunk_name = "nullptr"
                if td.kind == "interface":
                    thunk_name = f"Call_{tag}"
                    out.append(self.thunk(td, m, thunk_name))
                flags = []
                if m.hidden:
                    flags.append("FUNCFLAG_FHIDDEN")
                if m.restricted:
                    flags.append("FUNCFLAG_FRESTRICTED")
                invkind = {"func": "INVOKE_FUNC", "get": "INVOKE_PROPERTYGET", "put": "INVOKE_PROPERTYPUT",
                           "putref": "INVOKE_PROPERTYPUTREF"}[m.invkind]
                rvt = VT_OF_BASE[m.result.base]
                slot = (7 + mi) if td.kind == "interface" else -1
                funcs.append(f"    {{{olestr(m.name)}, {olestr(m.help)}, {m.dispid}, {invkind}, "
                             f"{' | '.join(flags) or '0'}, {slot}, {rvt}, {params_name}, {len(m.params)}, "
                             f"{thunk_name}}},\n")
            funcs_name = "nullptr"
            if funcs:
                funcs_name = f"kFuncs_{td.name}"
                out.append(f"const PlatformFuncInfo {funcs_name}[] = {{\n")
                out.extend(funcs)
                out.append("};\n")
            impl_name = "nullptr"
            impls = []
            if td.kind == "coclass":
                for (name, _, default, source, _) in td.members:
                    f = []
                    if default:
                        f.append("IMPLTYPEFLAG_FDEFAULT")
                    if source:
                        f.append("IMPLTYPEFLAG_FSOURCE")
                    impls.append(f"    {{{self.index[name]}, {' | '.join(f) or '0'}}},\n")
            else:
                base_ref = {"IDispatch": "PLATFORM_TYPEREF_IDISPATCH", "IUnknown": "PLATFORM_TYPEREF_IUNKNOWN"}[td.base]
                impls.append(f"    {{{base_ref}, 0}},\n")
            impl_name = f"kImpl_{td.name}"
            out.append(f"const PlatformImplTypeInfo {impl_name}[] = {{\n")
            out.extend(impls)
            out.append("};\n\n")
            kind = {"interface": "TKIND_INTERFACE", "dispinterface": "TKIND_DISPATCH", "coclass": "TKIND_COCLASS"}[td.kind]
            tflags = []
            if td.kind == "coclass" and "noncreatable" not in td.flags:
                tflags.append("TYPEFLAG_FCANCREATE")
            for flag, name in (("hidden", "TYPEFLAG_FHIDDEN"), ("dual", "TYPEFLAG_FDUAL"),
                               ("nonextensible", "TYPEFLAG_FNONEXTENSIBLE"),
                               ("oleautomation", "TYPEFLAG_FOLEAUTOMATION")):
                if flag in td.flags:
                    tflags.append(name)
            if td.kind == "dispinterface":
                tflags.append("TYPEFLAG_FDISPATCHABLE")
            version = td.version or (0, 0)
            type_entries.append(
                f"    {{{olestr(td.name)}, {olestr(td.help)}, &{guid_name(td)}, {kind}, "
                f"{' | '.join(tflags) or '0'}, {version[0]}, {version[1]}, {funcs_name}, {len(funcs)}, "
                f"{impl_name}, {len(impls)}}},\n")
        out.append("const PlatformTypeInfoData kTypes[] = {\n")
        out.extend(type_entries)
        out.append("};\n\n}  // namespace\n\n")
        out.append("// The Linux stand-in for the module's type library resource, read by LoadTypeLib.\n")
        out.append("EXTERN_C __attribute__((visibility(\"default\"))) const PlatformTypeLib PlatformTypeLibResource;\n")
        out.append("const PlatformTypeLib PlatformTypeLibResource = {\n")
        out.append(f"    PLATFORM_TYPELIB_FORMAT, &LIBID_{lib.name}, {olestr(lib.name)}, {olestr(lib.help)}, "
                   f"{lib.lcid}, {lib.version[0]}, {lib.version[1]}, 0, kTypes, {len(lib.types)}}};\n")
        return "".join(out)


def write_output(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    global CURRENT_PATH
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("idl")
    ap.add_argument("--header", required=True)
    ap.add_argument("--guids")
    ap.add_argument("--typeinfo")
    args = ap.parse_args(argv)
    CURRENT_PATH = args.idl
    try:
        with open(args.idl, "rb") as f:
            raw = f.read()
    except OSError as e:
        print(f"{args.idl}: error: {e.strerror}", file=sys.stderr)
        return 1
    bad = next((i for i, b in enumerate(raw) if b >= 0x80), None)
    if bad is not None:
        line = raw.count(b"\n", 0, bad) + 1
        print(f"{args.idl}:{line}: error: non-ASCII byte in the IDL (write other bytes as \\xHH)", file=sys.stderr)
        return 1
    source = raw.decode("ascii")
    try:
        parser = Parser(args.idl, tokenize(args.idl, source)).parse()
        header_name = os.path.basename(args.header)
        idl_name = os.path.basename(args.idl)
        outputs = [(args.header, emit_header(parser, idl_name))]
        if args.guids:
            outputs.append((args.guids, emit_guids(parser, header_name)))
        if args.typeinfo:
            outputs.append((args.typeinfo, TypeInfoEmitter(parser).emit(header_name, idl_name)))
    except IdlError as e:
        print(e, file=sys.stderr)
        return 1
    for path, text in outputs:
        write_output(path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
