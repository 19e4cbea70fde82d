#!/usr/bin/env python3
"""The Linux header and the Windows build's (widl -h) declare the same interfaces with the same
methods in the same slots, the same parameters, and the same GUID constants.

usage: compare_header_with_widl.py WIDL IDL2CPP_PY IDL WORK_DIR
"""
import os
import re
import subprocess
import sys


def widl_members(text):
    members = {}
    for m in re.finditer(r'MIDL_INTERFACE\("[^"]+"\)\n(\w+) : public (\w+)\n\{(.*?)\n\};', text, re.S):
        methods = re.findall(r"virtual HRESULT STDMETHODCALLTYPE (\w+)\(\s*(.*?)\) = 0;", m.group(3), re.S)
        members[m.group(1)] = (m.group(2), [(n, " ".join(p.split())) for n, p in methods])
    return members


def our_members(text):
    members = {}
    for m in re.finditer(r"struct (\w+) : public (\w+) \{\n(.*?)\};", text, re.S):
        methods = re.findall(r"virtual HRESULT STDMETHODCALLTYPE (\w+)\((.*?)\) = 0;", m.group(3))
        members[m.group(1)] = (m.group(2), methods)
    return members


def guids(text):
    found = {}
    for name, value in re.findall(r"DEFINE_GUID\((\w+),([^)]*)\)", text):
        found[name] = [int(x, 16) for x in value.replace(" ", "").split(",")]
    return found


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    widl, generator, idl, work = argv
    os.makedirs(work, exist_ok=True)
    theirs = os.path.join(work, "widl.h")
    ours = os.path.join(work, "ours.h")
    subprocess.run([widl, "-h", "-o", theirs, idl], check=True)
    subprocess.run([sys.executable, generator, idl, "--header", ours], check=True)
    with open(theirs, encoding="utf-8") as f:
        w = f.read()
    with open(ours, encoding="utf-8") as f:
        o = f.read()
    problems = []
    wm, om = widl_members(w), our_members(o)
    if sorted(wm) != sorted(om):
        problems.append(f"interfaces differ: widl {sorted(wm)} / ours {sorted(om)}")
    for name in sorted(set(wm) & set(om)):
        if wm[name][0] != om[name][0]:
            problems.append(f"{name}: base {wm[name][0]} / {om[name][0]}")
        for slot, (a, b) in enumerate(zip(wm[name][1], om[name][1]), start=7):
            if a != b:
                problems.append(f"{name} slot {slot}: widl {a[0]}({a[1]}) / ours {b[0]}({b[1]})")
        if len(wm[name][1]) != len(om[name][1]):
            problems.append(f"{name}: {len(wm[name][1])} methods in widl's header, {len(om[name][1])} in ours")
    wg, og = guids(w), guids(o)
    if wg != og:
        for name in sorted(set(wg) | set(og)):
            if wg.get(name) != og.get(name):
                problems.append(f"GUID {name}: widl {wg.get(name)} / ours {og.get(name)}")
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(om)} interfaces, {sum(len(v[1]) for v in om.values())} methods and {len(og)} GUIDs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
