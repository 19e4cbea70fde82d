#!/usr/bin/env python3
"""Turns the escapes widl leaves in a type library's strings into the bytes they stand for.

  tlb_unescape.py IN.tlb OUT.tlb   rewrite: \\n -> 0x0A, \\t -> 0x09, \\xHH -> that byte
  tlb_unescape.py --dump IN.tlb    print every string reference of IN.tlb as JSON; each text is
                                   the stored bytes read as Latin-1, so it maps back byte for byte

widl 8.0 copies \\n, \\t and \\xHH of an IDL string into the library verbatim. Only the string
table changes here: its entries are laid out anew, the references to them are patched, and the
table keeps its length (unreferenced filler entries at its end), so no other part of the file
moves. Every entry of the input must be referenced by a field known here, so the output, with
its filler, is not input for a second run.

Facts of the file format this relies on (all numbers little-endian):
- Header: 21 32-bit fields; [5] flags (0x100: a help-string DLL is named), [8] number of type
  descriptions, [9] help string, [15] help file (string-table offsets, -1 for none). With flag
  0x100 one more field, the help-string DLL, follows the header. Then one 32-bit offset per type
  description into segment 0, then the directory of 15 segments (offset, length, 2 reserved).
- Segment 0 holds the type descriptions, 100 bytes each: [0] low 4 bits the kind, [1] file
  offset of the member block, [6] functions (low 16 bits) and variables (high 16), [13] name
  (name-table offset), [15] help string. Modules (kind 2) also name their DLL in the string
  table; this tool refuses them rather than guess.
- A member block is its byte length, the records (functions first, then variables; each starts
  with its 16-bit size), then per member its id, its name offset and its record offset.
- A function record has 6 fixed fields ([4] bit 0x1000: default values present, [5] low 16
  bits the parameter count), then optional fields ([1] help string, [2] entry point), then the
  default values (4 bytes each, when present) and the parameters (12 bytes each). A variable
  record has 5 fixed fields, then optional fields ([1] help string).
- Segment 7 is the name table: an entry holds 8 bytes, a length byte, 3 more bytes, the name.
- Segment 8 is the string table: entries of a 16-bit length and the bytes, padded to a multiple
  of 4 and at least 8 bytes. Readers walk it entry by entry, so every entry must stay whole.
"""
import json
import os
import struct
import sys

HEADER_FIELDS = 21
HELP_DLL_FLAG = 0x100
SEGMENT_COUNT = 15
TYPE_INFO_SEGMENT, NAME_SEGMENT, STRING_SEGMENT = 0, 7, 8
TYPE_INFO_SIZE = 100
KIND_MODULE = 2
HAS_DEFAULTS = 0x1000
FUNC_FIXED, VAR_FIXED = 6, 5
HELP_FIELD, ENTRY_FIELD = 1, 2
PAD = b"W"  # what widl pads entries with; any byte would do
HEX_DIGITS = b"0123456789abcdefABCDEF"


class TlbError(Exception):
    pass


def i32(data, pos):
    if pos < 0 or pos + 4 > len(data):
        raise TlbError(f"field at {pos} lies outside the file")
    return struct.unpack_from("<i", data, pos)[0]


def u16(data, pos):
    if pos < 0 or pos + 2 > len(data):
        raise TlbError(f"field at {pos} lies outside the file")
    return struct.unpack_from("<H", data, pos)[0]


def entry_size(length):
    return max(8, (2 + length + 3) & ~3)


def encode_entry(text):
    return struct.pack("<H", len(text)) + text + PAD * (entry_size(len(text)) - 2 - len(text))


class TypeLibrary:
    """The parts of a type library that lead to its strings."""

    def __init__(self, data):
        self.data = data
        if data[:4] != b"MSFT" or len(data) < HEADER_FIELDS * 4:
            raise TlbError("not an MSFT type library")
        flags, type_count = i32(data, 5 * 4), i32(data, 8 * 4)
        pos = HEADER_FIELDS * 4
        # (where, file position of the 32-bit field holding a string-table offset)
        self.fields = [("library.helpstring", 9 * 4), ("library.helpfile", 15 * 4)]
        if flags & HELP_DLL_FLAG:
            self.fields.append(("library.helpstringdll", pos))
            pos += 4
        type_offsets = [i32(data, pos + 4 * i) for i in range(type_count)]
        pos += 4 * type_count
        self.segments = [(i32(data, pos + 16 * i), i32(data, pos + 16 * i + 4))
                         for i in range(SEGMENT_COUNT)]
        for number in (TYPE_INFO_SEGMENT, NAME_SEGMENT, STRING_SEGMENT):
            start, length = self.segments[number]
            if length and (start < 0 or length < 0 or start + length > len(data)):
                raise TlbError(f"segment {number} lies outside the file")
        self.strings = self._read_strings()
        for index, offset in enumerate(type_offsets):
            self._add_type_info(index, offset)
        self.fields = [(where, pos) for where, pos in self.fields if i32(data, pos) != -1]
        self._check_references()

    def _read_strings(self):
        start, length = self.segments[STRING_SEGMENT]
        strings, pos = {}, 0
        while pos < length:
            if pos + 2 > length:
                raise TlbError(f"string table entry at {pos} is cut short")
            text_length = u16(self.data, start + pos)
            if pos + entry_size(text_length) > length:
                raise TlbError(f"string table entry at {pos} runs past the table")
            strings[pos] = bytes(self.data[start + pos + 2:start + pos + 2 + text_length])
            pos += entry_size(text_length)
        return strings

    def name(self, offset):
        start, length = self.segments[NAME_SEGMENT]
        if offset < 0 or offset + 12 > length:
            raise TlbError(f"name offset {offset} lies outside the name table")
        size = self.data[start + offset + 8]
        if offset + 12 + size > length:
            raise TlbError(f"name at {offset} runs past the name table")
        return self.data[start + offset + 12:start + offset + 12 + size].decode("latin-1")

    def _add_type_info(self, index, offset):
        seg_start, seg_length = self.segments[TYPE_INFO_SEGMENT]
        if offset < 0 or offset + TYPE_INFO_SIZE > seg_length:
            raise TlbError(f"type description {index} lies outside its segment")
        base = seg_start + offset
        type_name = self.name(i32(self.data, base + 13 * 4))
        if i32(self.data, base) & 0xF == KIND_MODULE:
            raise TlbError(f"{type_name}: modules are not supported")
        self.fields.append((type_name, base + 15 * 4))
        counts = i32(self.data, base + 6 * 4)
        functions, variables = counts & 0xFFFF, (counts >> 16) & 0xFFFF
        if functions + variables:
            self._add_members(type_name, i32(self.data, base + 4), functions, variables)

    def _add_members(self, type_name, block, functions, variables):
        records_length = i32(self.data, block)
        records = block + 4
        members = functions + variables
        names = records + records_length + 4 * members
        offsets = names + 4 * members
        i32(self.data, offsets + 4 * members - 4)  # the block's tables lie inside the file
        pos = 0
        for member in range(members):
            if i32(self.data, offsets + 4 * member) != pos:
                raise TlbError(f"{type_name}: member {member} is not where its offset says")
            record = records + pos
            size = u16(self.data, record)
            is_function = member < functions
            if is_function:
                flags = i32(self.data, record + 4 * 4)
                params = u16(self.data, record + 5 * 4)
                tail = params * 12 + (params * 4 if flags & HAS_DEFAULTS else 0)
                optional = (size - FUNC_FIXED * 4 - tail) // 4
                first = record + FUNC_FIXED * 4
            else:
                optional = (size - VAR_FIXED * 4) // 4
                first = record + VAR_FIXED * 4
            if optional < 0 or size % 4 or pos + size > records_length:
                raise TlbError(f"{type_name}: member {member} has a record of unexpected size")
            where = f"{type_name}.{self.name(i32(self.data, names + 4 * member))}"
            if optional > HELP_FIELD:
                self.fields.append((where, first + 4 * HELP_FIELD))
            entry_point = is_function and optional > ENTRY_FIELD
            if entry_point and i32(self.data, first + 4 * ENTRY_FIELD) != -1:
                raise TlbError(f"{where}: names an entry point, which is not supported")
            pos += size
        if pos != records_length:
            raise TlbError(f"{type_name}: member records do not fill their block")

    def _check_references(self):
        for where, pos in self.fields:
            offset = i32(self.data, pos)
            if offset not in self.strings:
                raise TlbError(f"{where}: offset {offset} is not the start of a string table entry")

    def references(self):
        """(where, field position, string-table offset, text) in file order of the fields."""
        return [(where, pos, i32(self.data, pos), self.strings[i32(self.data, pos)])
                for where, pos in self.fields]


def unescape(text, where):
    out, i = bytearray(), 0
    while i < len(text):
        if text[i] != ord("\\"):
            out.append(text[i])
            i += 1
            continue
        escape = text[i + 1:i + 2]
        if escape == b"n":
            out.append(0x0A)
            i += 2
        elif escape == b"t":
            out.append(0x09)
            i += 2
        elif escape == b"x":
            digits = text[i + 2:i + 4]
            if len(digits) != 2 or any(d not in HEX_DIGITS for d in digits):
                raise TlbError(f"{where}: \\x needs exactly two hex digits")
            if digits == b"00":
                raise TlbError(f"{where}: \\x00 would end the text for most readers")
            out.append(int(digits, 16))
            i += 4
        else:
            raise TlbError(f"{where}: unsupported escape \\{escape.decode('latin-1')}")
    return bytes(out)


def rewrite(data):
    library = TypeLibrary(data)
    refs = library.references()
    referenced = {offset for _, _, offset, _ in refs}
    for offset in library.strings:
        if offset not in referenced:
            # Something this tool does not know refers to it; moving it would break that.
            raise TlbError(f"string table entry at {offset} is referenced by nothing known")
    wanted = {}
    for where, _, offset, text in refs:
        wanted.setdefault(offset, unescape(text, where))
    table = bytearray()
    moved = {}
    for offset in library.strings:  # old order, so the result is deterministic
        moved[offset] = len(table)
        table += encode_entry(wanted[offset])
    seg_start, seg_length = library.segments[STRING_SEGMENT]
    gap = seg_length - len(table)
    if gap == 4:
        # Every entry takes at least 8 bytes, so 4 spare bytes cannot be filled.
        raise TlbError("the rewritten string table is 4 bytes short and no entry fits in 4 bytes;"
                       " lengthen or shorten any help string by a few characters")
    while gap:
        # Unreferenced filler entries keep the table's length, so nothing after it moves.
        filler = gap if gap <= 0x10000 else 0x8000  # never leaves 4 bytes over
        table += encode_entry(bytes(filler - 2))
        gap -= filler
    out = bytearray(data)
    out[seg_start:seg_start + seg_length] = table
    for _, pos, offset, _ in refs:
        struct.pack_into("<i", out, pos, moved[offset])
    # Read the result back the way a loader would: every reference must find its new text.
    check = TypeLibrary(out).references()
    if [(w, p, t) for w, p, _, t in check] != [(w, p, wanted[o]) for w, p, o, _ in refs]:
        raise TlbError("internal error: the rewritten library does not read back as intended")
    return bytes(out)


def dump(data):
    library = TypeLibrary(data)
    start, length = library.segments[STRING_SEGMENT]
    return json.dumps({
        "string_table": [start, length],
        "references": [
            {"ref": where, "field": pos, "offset": offset, "text": text.decode("latin-1")}
            for where, pos, offset, text in library.references()],
    }, indent=1)


def main(argv):
    if len(argv) != 3 or argv[1].startswith("-") and argv[1] != "--dump":
        print("usage: tlb_unescape.py IN.tlb OUT.tlb | tlb_unescape.py --dump IN.tlb",
              file=sys.stderr)
        return 2
    source = argv[2] if argv[1] == "--dump" else argv[1]
    try:
        with open(source, "rb") as f:
            data = f.read()
        if argv[1] == "--dump":
            print(dump(data))
            return 0
        result = rewrite(data)
        # Written aside first, so a failed write never leaves a half library under the name.
        temporary = argv[2] + ".tmp"
        with open(temporary, "wb") as f:
            f.write(result)
        os.replace(temporary, argv[2])
        return 0
    except (OSError, TlbError) as error:
        print(f"tlb_unescape.py: {source}: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
