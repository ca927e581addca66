"""`vanthost block encode` and `decode` against a plain writer of the block
layouts, on seeded random values of every record kind in which fields are
left out at random (they take their construction values), texts mix GBK
characters, the euro sign and bytes that do not convert, and doubles include
-0, subnormals and 1e300: encode gives the layout's bytes, and decode gives a
value that the plain writer turns into the same bytes again.

    VANTHOST=build/default/tool/vanthost python3 -m unittest discover -s python/tests
"""

import json
import os
import random
import struct
import subprocess
import unittest

VANTHOST = os.environ.get("VANTHOST", "")
NULL_ID = "{00000000-0000-0000-0000-000000000000}"


def reversed_by_character(data):
    """A lead byte 0x81-0xFE and the byte after it move as one."""
    units = []
    i = 0
    while i < len(data):
        n = 2 if 0x81 <= data[i] <= 0xFE and i + 1 < len(data) else 1
        units.append(data[i:i + n])
        i += n
    return b"".join(reversed(units))


def text_bytes(text):
    if isinstance(text, dict):
        return bytes.fromhex(text["bytes"])
    # GBK as code page 936 has it: the euro sign is the byte 0x80.
    return b"".join(b"\x80" if c == "\u20ac" else c.encode("gbk") for c in text)


def string(text):
    data = text_bytes(text)
    return b"\x00" + int32(len(data) + 1) + reversed_by_character(data) + b"\x00"


def int32(v):
    return struct.pack("<i", v)


def doubles(*values):
    return b"".join(struct.pack("<d", v) for v in values)


def counted(items, write):
    return int32(len(items)) + b"".join(write(item) for item in items)


def identifier(text):
    parts = text.strip("{}").split("-")
    return struct.pack("<IHH", int(parts[0], 16), int(parts[1], 16), int(parts[2], 16)) + bytes.fromhex(
        parts[3] + parts[4])


def vertex(v):
    return doubles(*v.get("position", [0, 0, 0]), *v.get("normal", [0, 0, 1]), v.get("u", 0.0), v.get("v", 0.0))


def triangle(t):
    reserved = t.get("reserved", [0, 0])
    return b"".join(vertex(v) for v in t.get("vertices", [{}, {}, {}])) + int32(reserved[0]) + int32(reserved[1])


def triangles(items):
    return counted(items, triangle)


def mesh(m):
    return (counted(m.get("vertexChunks", []), lambda chunk: counted(chunk, vertex))
            + counted(m.get("triangleChunks", []), lambda chunk: counted(chunk, lambda t: b"".join(map(int32, t))))
            + bytes(m.get("colour", [0, 0, 0, 0])) + int32(m.get("maxVerticesPerChunk", 131072))
            + int32(m.get("maxTrianglesPerChunk", 262144)))


def text(t):
    # The text is written twice; param1, param3 and param4 not at all.
    return (doubles(*t.get("position", [0, 0, 0]), *t.get("direction", [1, 0, 0]), *t.get("normal", [0, 0, 1]))
            + string(t.get("text", "")) + doubles(t.get("height", 12.0), t.get("factor", 1.0))
            + string(t.get("text", "")) + bytes(t.get("colour", [0, 0, 0, 0])) + doubles(t.get("param2", 0.0)))


def record(r):
    return (identifier(r.get("id", NULL_ID)) + string(r.get("caption", "")) + string(r.get("type", ""))
            + int32(r.get("number", 0)) + counted(r.get("blocks", []), lambda b: int32(len(b) // 2) + bytes.fromhex(b))
            + counted(r.get("children", []), record))


def entity(e):
    return (string(e.get("name", "")) + bytes([e.get("flag", 0)]) + bytes(e.get("colour", [0, 0, 0, 0]))
            + triangles(e.get("triangles", [])) + counted(e.get("meshes", []), mesh)
            + counted(e.get("texts", []), text) + record(e.get("customData", {}))
            + counted(e.get("children", []), entity))


def insect(x):
    out = string(x.get("firstPipe", "")) + string(x.get("secondPipe", "")) + bytes([1 if x.get("intersects") else 0])
    if x.get("intersects"):
        out += doubles(*x.get("firstPoint", [0, 0, 0]), *x.get("secondPoint", [0, 0, 0])) + string(x.get("text", ""))
    return out


def strings(items):
    return counted(items, string)


class RandomValues:
    WORDS = ["场景", "管线", ".", "_", "Custom", "a", "Z", "7", " ", "碰撞信息", "€", "é"]

    def __init__(self, seed):
        self.r = random.Random(seed)

    def text(self):
        x = self.r.random()
        if x < 0.1:
            return ""
        if x < 0.15:
            return {"bytes": self.r.choice(["ff", "81", "a1", "8130", "fe40ff"])}
        return "".join(self.r.choice(self.WORDS) for _ in range(self.r.randint(1, 5)))

    def double(self):
        return self.r.choice([0.0, -0.0, 1.5, -2.25, 1e300, 5e-324, self.r.uniform(-1e6, 1e6), 0.1])

    def point(self):
        return [self.double() for _ in range(3)]

    def int(self):
        return self.r.choice([0, 1, -1, 2147483647, -2147483648, self.r.randint(-1000, 1000)])

    def colour(self):
        return [self.r.randint(0, 255) for _ in range(4)]

    def some(self, n, make):
        return [make() for _ in range(self.r.randint(0, n))]

    def some_of(self, fields):
        """Each field kept with odds 0.7: the others take their construction values."""
        return {k: v for k, v in fields.items() if self.r.random() < 0.7}

    def vertex(self):
        return self.some_of({"position": self.point(), "normal": self.point(), "u": self.double(), "v": self.double()})

    def triangle(self):
        return self.some_of({"vertices": [self.vertex() for _ in range(3)], "reserved": [self.int(), self.int()]})

    def mesh(self):
        return self.some_of({"vertexChunks": self.some(2, lambda: self.some(2, self.vertex)),
                             "triangleChunks": self.some(2, lambda: self.some(2, lambda: [self.int() for _ in range(3)])),
                             "colour": self.colour(), "maxVerticesPerChunk": self.int(),
                             "maxTrianglesPerChunk": self.int()})

    def text_info(self):
        return self.some_of({"position": self.point(), "direction": self.point(), "normal": self.point(),
                             "text": self.text(), "height": self.double(), "factor": self.double(),
                             "colour": self.colour(), "param2": self.double()})

    def identifier(self):
        if self.r.random() < 0.3:
            return NULL_ID
        h = "%032X" % self.r.getrandbits(128)
        return "{%s-%s-%s-%s-%s}" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])

    def record(self, depth=2):
        return self.some_of({"id": self.identifier(), "caption": self.text(), "type": self.text(), "number": self.int(),
                             "blocks": self.some(3, lambda: bytes(self.some(6, lambda: self.r.randint(0, 255))).hex()),
                             "children": self.some(2, lambda: self.record(depth - 1)) if depth > 0 else []})

    def entity(self, depth=1):
        return self.some_of({"name": self.text(), "flag": self.r.randint(0, 255), "colour": self.colour(),
                             "triangles": self.some(1, self.triangle), "meshes": self.some(1, self.mesh),
                             "texts": self.some(2, self.text_info), "customData": self.record(1),
                             "children": self.some(2, lambda: self.entity(depth - 1)) if depth > 0 else []})

    def insect(self):
        return self.some_of({"firstPipe": self.text(), "secondPipe": self.text(), "intersects": self.r.random() < 0.7,
                             "firstPoint": self.point(), "secondPoint": self.point(), "text": self.text()})


def run(verb, kind, data):
    return subprocess.run([VANTHOST, "block", verb, "--as", kind, "--hex"], input=data, capture_output=True,
                          check=False)


@unittest.skipUnless(VANTHOST, "VANTHOST names the vanthost command to compare with")
class BlockLayoutTest(unittest.TestCase):
    def test_random_values_of_every_kind(self):
        values = RandomValues(5)
        kinds = {
            "string": (values.text, string),
            "strings": (lambda: values.some(4, values.text), strings),
            "record": (values.record, record),
            "entity": (values.entity, entity),
            "triangles": (lambda: values.some(2, values.triangle), triangles),
            "mesh": (values.mesh, mesh),
            "text": (values.text_info, text),
            "insect": (values.insect, insect),
        }
        for kind, (make, write) in kinds.items():
            for _ in range(20):
                value = make()
                want = write(value).hex()
                shown = json.dumps(value, ensure_ascii=False)
                encoded = run("encode", kind, shown.encode())
                self.assertEqual(encoded.returncode, 0, "%s %s: %s" % (kind, shown, encoded.stderr.decode()))
                self.assertEqual(encoded.stdout.decode().strip(), want, "%s %s" % (kind, shown))
                decoded = run("decode", kind, want.encode())
                self.assertEqual(decoded.returncode, 0, "%s %s: %s" % (kind, want, decoded.stderr.decode()))
                self.assertEqual(write(json.loads(decoded.stdout.decode())).hex(), want, "%s %s" % (kind, shown))


if __name__ == "__main__":
    unittest.main()
