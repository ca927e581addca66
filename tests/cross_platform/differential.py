#!/usr/bin/env python3
"""The same inputs through the Linux vanthost and a Windows vanthost.exe (under
wine), outputs compared: every conformance scenario and example (reports
equal but for fresh GUIDs, which are numbered by first appearance, line breaks
of the settings file, which the system's profile function writes, and
doubles within 1e-12 of the record's scale: the mingw-w64 runtime's x87 sine
and cosine reduce their argument with a 66-bit pi, so sin(pi) is
1.2246063538223773e-16 there and 1.2246467991473532e-16 elsewhere), the
data block bytes of random records and their decoding, damaged blocks and
blocks with counts whose sizes wrap a 32-bit size_t, and
every double-byte cell of code page 936 (all exact), and the scene that
`generate` writes for a seed (exact: its blocks are bytes).

Usage: tests/cross_platform/differential.py LINUX_BUILD WINDOWS_BUILD
(build folders, e.g. build/default build/windows; WINEPREFIX is the Windows
build's wineprefix/ unless set).
"""
import glob
import json
import os
import random
import re
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def tool(build):
    exe = os.path.join(build, "tool", "vanthost.exe")
    return ["wine", exe] if os.path.exists(exe) else [os.path.join(build, "tool", "vanthost")]


def run(command, args, stdin=b""):
    result = subprocess.run(command + args, input=stdin, capture_output=True)
    err = result.stderr.replace(b"vanthost.exe", b"vanthost").replace(b"\r\n", b"\n")
    return result.returncode, result.stdout, err


GUID = re.compile(rb"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}")


def numbered_guids(text):
    seen = {}
    return GUID.sub(lambda m: seen.setdefault(m.group(0), b"{G%d}" % len(seen)), text)


def close(a, b, path, scale=1.0):
    """Where the two reports differ beyond the tolerance, or None."""
    if isinstance(a, float) or isinstance(b, float):
        if isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= 1e-12 * max(scale, abs(a), abs(b)):
            return None
        return path
    if isinstance(a, dict) and isinstance(b, dict):
        if list(a) != list(b):
            return path
        for key in a:
            if key == "settingsFile" and isinstance(a[key], str) and isinstance(b[key], str):
                if a[key].replace("\r\n", "\n") != b[key].replace("\r\n", "\n"):
                    return path + "/" + key
                continue
            where = close(a[key], b[key], path + "/" + key, scale)
            if where:
                return where
        return None
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return path
        numbers = [abs(v) for v in a if isinstance(v, (int, float)) and not isinstance(v, bool)]
        inner = max([scale] + numbers) if len(numbers) == len(a) else scale
        for i, (x, y) in enumerate(zip(a, b)):
            where = close(x, y, "%s/%d" % (path, i), inner)
            if where:
                return where
        return None
    return None if a == b else path


HANZI=[bytes([a,b]).decode('gbk') for a in range(0xB0,0xF8) for b in range(0xA1,0xFF) if not (a==0xD7 and b>0xF9)]
def rdouble(r):
    c=r.random()
    if c<0.3: return r.uniform(-1e4,1e4)
    if c<0.4: return r.choice([0.0,-0.0,1.0,-1.0,0.1,1e-310,-5e-324,1.7976931348623157e308,2.2250738585072014e-308])
    while True:
        d=struct.unpack('<d',struct.pack('<Q',r.getrandbits(64)))[0]
        if d==d and abs(d)!=float('inf'): return d
def rtext(r,n=None):
    n=r.randint(0,12) if n is None else n
    s=''
    for _ in range(n):
        c=r.random()
        s+= r.choice(HANZI) if c<0.5 else chr(r.randint(0x20,0x7e))
    return s
def rpt(r): return [rdouble(r) for _ in range(3)]
def rint(r): return r.choice([0,1,-1,2**31-1,-2**31,r.randint(-2**31,2**31-1)])
def rcol(r): return [r.randint(0,255) for _ in range(4)]
def rguid(r): 
    h='%032X'%r.getrandbits(128); return '{%s-%s-%s-%s-%s}'%(h[:8],h[8:12],h[12:16],h[16:20],h[20:])
def rhex(r,n=None):
    n=r.randint(0,24) if n is None else n
    return bytes(r.getrandbits(8) for _ in range(n)).hex()
def rrecord(r,depth=0):
    return {'id':rguid(r),'caption':rtext(r),'type':rtext(r),'number':rint(r),
            'blocks':[rhex(r) for _ in range(r.randint(0,3))],
            'children':[rrecord(r,depth+1) for _ in range(r.randint(0,3 if depth<2 else 0))]}
def rvertex(r): return {'position':rpt(r),'normal':rpt(r),'u':rdouble(r),'v':rdouble(r)}
def rtri(r): return {'vertices':[rvertex(r) for _ in range(3)],'reserved':[rint(r),rint(r)]}
def rmesh(r):
    return {'vertexChunks':[[rvertex(r) for _ in range(r.randint(0,4))] for _ in range(r.randint(0,3))],
            'triangleChunks':[[[rint(r),rint(r),rint(r)] for _ in range(r.randint(0,4))] for _ in range(r.randint(0,3))],
            'colour':rcol(r),'maxVerticesPerChunk':rint(r),'maxTrianglesPerChunk':rint(r)}
def rtextinfo(r):
    return {'position':rpt(r),'direction':rpt(r),'normal':rpt(r),'text':rtext(r),'height':rdouble(r),'factor':rdouble(r),
            'param1':rint(r),'colour':rcol(r),'param2':rdouble(r),'param3':rint(r),'param4':r.randint(0,255)}
def rentity(r,depth=0):
    return {'name':rtext(r),'flag':r.randint(0,255),'colour':rcol(r),'triangles':[rtri(r) for _ in range(r.randint(0,3))],
            'meshes':[rmesh(r) for _ in range(r.randint(0,2))],'texts':[rtextinfo(r) for _ in range(r.randint(0,2))],
            'customData':rrecord(r),'children':[rentity(r,depth+1) for _ in range(r.randint(0,2 if depth<1 else 0))]}
def rinsect(r):
    v={'firstPipe':rtext(r),'secondPipe':rtext(r),'intersects':r.random()<0.5}
    if v['intersects']: v.update(firstPoint=rpt(r),secondPoint=rpt(r),text=rtext(r))
    return v
GEN={
 'string':lambda r: rtext(r,r.randint(0,40)),
 'strings':lambda r:[rtext(r) for _ in range(r.randint(0,30))],
 'record':rrecord,'entity':rentity,
 'triangles':lambda r:[rtri(r) for _ in range(r.randint(0,8))],
 'mesh':rmesh,'text':rtextinfo,'insect':rinsect,
 'path':lambda r:{'baseOffset':rdouble(r),'points':[rpt(r) for _ in range(r.randint(0,8))]},
 'pipelabel':lambda r:{'text':rtext(r),'axisPoints':[rpt(r) for _ in range(r.randint(0,4))],'labelPoints':[rpt(r) for _ in range(r.randint(0,4))],'directions':[rpt(r) for _ in range(r.randint(0,4))]},
 'camera':lambda r:{'eye':rpt(r),'lookAt':rpt(r)},
 'extents':lambda r:{'first':rpt(r),'second':rpt(r),'direction':rpt(r)},
}


def strings_block(items):
    out = bytearray(struct.pack("<i", len(items)))
    for cell in items:
        out += b"\x00" + struct.pack("<i", len(cell) + 1) + cell + b"\x00"
    return bytes(out)


def main():
    linux, windows = tool(sys.argv[1]), tool(sys.argv[2])
    os.environ.setdefault("WINEPREFIX", os.path.join(os.path.abspath(sys.argv[2]), "wineprefix"))
    os.environ.setdefault("WINEDEBUG", "-all")
    failures = []

    def same(label, args, stdin=b"", report=False):
        a, b = run(linux, args, stdin), run(windows, args, stdin)
        if report:
            try:
                where = close(json.loads(numbered_guids(a[1])), json.loads(numbered_guids(b[1])), "")
            except ValueError:
                where = "" if a != b else None
            if a[0] != b[0] or where is not None:
                failures.append("%s: the reports differ at %s" % (label, where))
        elif a != b:
            failures.append("%s: different output" % label)
        return a

    scenarios = sorted(glob.glob(os.path.join(ROOT, "tests", "scenarios", "*", "*.json")) +
                       glob.glob(os.path.join(ROOT, "examples", "*.json")) +
                       glob.glob(os.path.join(ROOT, "tests", "without_tools", "*.json")))
    for path in scenarios:
        same(os.path.relpath(path, ROOT), ["run", path], report=True)
    same("generate --pipes 20 --seed 3", ["generate", "--pipes", "20", "--seed", "3"])

    r = random.Random(7)
    for kind, make in GEN.items():
        value = json.dumps(make(r), ensure_ascii=False).encode()
        hex_block = same("encode " + kind, ["block", "encode", "--as", kind, "--hex"], value)[1].strip()
        same("decode " + kind, ["block", "decode", "--as", kind, "--hex"], hex_block)
        raw = bytearray(bytes.fromhex(hex_block.decode()))
        if raw:
            cut = bytes(raw[:r.randrange(len(raw))])
            raw[r.randrange(len(raw))] ^= 1 << r.randrange(8)
            same("decode of a cut " + kind, ["block", "decode", "--as", kind, "--hex"], cut.hex().encode())
            same("decode of a damaged " + kind, ["block", "decode", "--as", kind, "--hex"], bytes(raw).hex().encode())

    # Counts whose byte sizes wrap a 32-bit size_t (200 * 21474837 = 2^32 + 104).
    for n in (21474837, 0x7FFFFFFF, 0xFFFFFFFF):
        count = struct.pack("<I", n)
        empty_text = bytes.fromhex("000100000000")
        for kind, block in (("triangles", count + bytes(104)), ("strings", count + bytes(16)),
                            ("path", bytes(8) + count + bytes(16)), ("pipelabel", empty_text + count + bytes(24)),
                            ("mesh", count + bytes(40)), ("entity", empty_text + bytes(5) + count + bytes(64)),
                            ("record", bytes(16) + empty_text * 2 + bytes(4) + count + bytes(8))):
            same("decode of a %s counting %d" % (kind, n), ["block", "decode", "--as", kind, "--hex"],
                 block.hex().encode())

    cells = [bytes([b]) for b in range(0x80, 0x100)]
    cells += [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0x100)]
    same("code page 936 cells", ["block", "decode", "--as", "strings", "--hex"], strings_block(cells).hex().encode())

    for failure in failures:
        print("differs: " + failure, file=sys.stderr)
    print("%d scenarios, %d block kinds, %d cells: %s" % (len(scenarios), len(GEN), len(cells),
                                                        "same" if not failures else "%d differ" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
