"""The data block codec of QxVantAppAsynchCMDManager for CAD-side scripts.

The same encodings as the C++ codec (include/qxvant/codec/) and as
`vanthost block encode|decode --as KIND`, byte for byte. Values take the JSON
forms of vanthost: dicts with the record field names, points as [x, y, z],
colours as [r, g, b, a], IDs as their brace text; fields left out take their
construction values. Texts are Python strings, written in the code page
(GBK, code page 936) and stored reversed by character; a text given as bytes
(or as {"bytes": hex}) is taken as code page bytes already. Blocks are bytes
(hex strings are accepted too).

    import qxvant_codec as qc
    block = qc.encode("strings", ["7", "8"])          # a delete request's keys
    qc.decode("strings", block)                       # ['7', '8']
    request = qc.add_pipes_request([{"name": "A_B_7"}])
"""

import math
import struct
import uuid

__all__ = ["CODE_PAGE", "DecodeError", "BlockWriter", "BlockReader", "KINDS", "encode", "decode",
           "id_bytes", "id_text", "request_envelope", "add_pipes_request", "ID_REQ_CUSTOM_DATA",
           "ID_REQ_QUERY", "ID_REQ_NOTIFY", "ID_PIPE_ADD_ENTITY", "ID_PIPE_DEL_ENTITY",
           "ID_PIPE_SET_EXTENTS", "ID_PIPE_SET_CAMERA", "ID_PIPE_QUERY_INSECTION"]

# Python's gbk codec is the code page 936 of the system's texts, with the
# private-use cells below.
CODE_PAGE = "gbk"

ID_REQ_QUERY = "{B39EA0A0-A6A3-4EDF-AF78-2BF13C22616C}"
ID_REQ_CUSTOM_DATA = "{B39EA0B1-A6A3-4EDF-AF78-2BF13C22616C}"
ID_REQ_NOTIFY = "{B39EA0C1-A6A3-4EDF-AF78-2BF13C22616C}"
ID_PIPE_ADD_ENTITY = "{C2BCEC89-4C96-463D-A0D5-A736D8664851}"
ID_PIPE_DEL_ENTITY = "{D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}"
ID_PIPE_SET_EXTENTS = "{AE3D7DE3-9473-4994-9D77-42C5C6BB7888}"
ID_PIPE_SET_CAMERA = "{387FA85F-9F55-4A11-A96E-DCE4B59E4923}"
ID_PIPE_QUERY_INSECTION = "{746A82BD-673A-4EF7-AD75-46C867ADC6E7}"

_NULL_ID = "{00000000-0000-0000-0000-000000000000}"
_VERTEX_BYTES = 64
_TRIANGLE_BYTES = 200
_INDICES_BYTES = 12
_POINT_BYTES = 24
# Records nested deeper than this fail, as in the C++ codec.
_MAX_DEPTH = 256


class DecodeError(ValueError):
    """A block that does not decode; `offset` is where the failed value starts."""

    def __init__(self, message, offset):
        super().__init__("%s at byte offset %d" % (message, offset))
        self.offset = offset


# ---- texts and IDs ----------------------------------------------------------


def _is_lead(byte):
    return 0x81 <= byte <= 0xFE


def _chars(data):
    """The code page characters of `data`: a lead byte with its trail byte, or
    one byte (also a lead byte at the very end)."""
    out = []
    i = 0
    while i < len(data):
        n = 2 if _is_lead(data[i]) and i + 1 < len(data) else 1
        out.append(data[i:i + n])
        i += n
    return out


def _stored_form(data):
    """The text as a writer stores it: reversed by character. A text that
    ends in a lone lead byte would, plainly reversed, read back with that
    byte paired to its neighbour; when taking the first byte alone lets
    every lead byte have its trail byte, that form is stored instead, since
    it reads back as the text."""
    plain = b"".join(reversed(_chars(data)))
    if len(data) < 2 or not data or len(_chars(data)[-1]) != 1 or not _is_lead(data[-1]):
        return plain
    rest = _chars(data[1:])
    if len(rest[-1]) == 1 and _is_lead(rest[-1][0]):
        return plain
    return b"".join(reversed(rest)) + data[:1]


# Code page 936 as Windows converts it gives every double-byte cell a
# character: the user-defined areas of GBK (rows AA-AF, rows F8-FE, the block
# A140-A7A0) and the free cells of its symbol rows are U+E000-U+E864, in that
# order. Python's gbk codec lacks them; they are added here, as the C++ codec
# has them on every system.
_FREE_CELLS = (  # (first character, its cell, count), U+E766 on
    (0xE766, 0xA2AB, 6), (0xE76C, 0xA2E3, 2), (0xE76E, 0xA2EF, 2), (0xE770, 0xA2FD, 2), (0xE772, 0xA4F4, 11),
    (0xE77D, 0xA5F7, 8), (0xE785, 0xA6B9, 8), (0xE78D, 0xA6D9, 7), (0xE794, 0xA6EC, 2), (0xE796, 0xA6F3, 1),
    (0xE797, 0xA6F6, 9), (0xE7A0, 0xA7C2, 15), (0xE7AF, 0xA7F2, 13), (0xE7BC, 0xA896, 11), (0xE7C7, 0xA8BC, 1),
    (0xE7C8, 0xA8BF, 1), (0xE7C9, 0xA8C1, 4), (0xE7CD, 0xA8EA, 21), (0xE7E2, 0xA958, 1), (0xE7E3, 0xA95B, 1),
    (0xE7E4, 0xA95D, 3), (0xE7E7, 0xA989, 13), (0xE7F4, 0xA997, 13), (0xE801, 0xA9F0, 15), (0xE810, 0xD7FA, 5),
    (0xE815, 0xFE50, 47), (0xE844, 0xFE80, 33))


def _private_cells():
    cells = {}
    unit = 0xE000
    for first_lead, last_lead, trails in ((0xAA, 0xAF, range(0xA1, 0xFF)), (0xF8, 0xFE, range(0xA1, 0xFF)),
                                          (0xA1, 0xA7, [t for t in range(0x40, 0xA1) if t != 0x7F])):
        for lead in range(first_lead, last_lead + 1):
            for trail in trails:
                cells[chr(unit)] = bytes([lead, trail])
                unit += 1
    for first, cell, count in _FREE_CELLS:
        for k in range(count):
            cells[chr(first + k)] = bytes([(cell + k) >> 8, (cell + k) & 0xFF])
    return cells


_CELL_OF = _private_cells()
_CHARACTER_OF = {cell: character for character, cell in _CELL_OF.items()}


def _text_bytes(text):
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    if isinstance(text, dict) and set(text) == {"bytes"}:
        return bytes.fromhex(text["bytes"])
    if isinstance(text, str):
        try:
            return text.encode(CODE_PAGE)
        except UnicodeEncodeError:
            out = bytearray()
            for character in text:  # raises for a character that has no cell
                out += _CELL_OF[character] if character in _CELL_OF else character.encode(CODE_PAGE)
            return bytes(out)
    raise TypeError("a text is a str, bytes or {'bytes': hex}, not %r" % (text,))


def _text_value(data):
    """A decoded text: a str when the bytes are code page text, else bytes."""
    try:
        return data.decode(CODE_PAGE)
    except UnicodeDecodeError:
        pass
    out = []
    for character in _chars(data):
        if character in _CHARACTER_OF:
            out.append(_CHARACTER_OF[character])
            continue
        try:
            out.append(character.decode(CODE_PAGE))
        except UnicodeDecodeError:
            return data
    return "".join(out)


def id_bytes(text):
    """The 16-byte image of an ID's brace text (a GUID, little-endian fields)."""
    return uuid.UUID(text).bytes_le


def id_text(data):
    return "{%s}" % str(uuid.UUID(bytes_le=bytes(data))).upper()


def _block_bytes(block):
    return bytes.fromhex(block) if isinstance(block, str) else bytes(block)


def _double(value):
    if isinstance(value, str):
        named = {"Infinity": math.inf, "-Infinity": -math.inf, "NaN": math.nan}
        if value in named:
            return named[value]
        if value.startswith("NaN(0x") and value.endswith(")"):
            return struct.unpack("<d", struct.pack("<Q", int(value[6:-1], 16)))[0]
        raise ValueError("not a number: %r" % value)
    return float(value)


# ---- writing ----------------------------------------------------------------


class BlockWriter:
    """Builds one data block out of typed values, in order."""

    def __init__(self):
        self._parts = []

    def bytes(self):
        return b"".join(self._parts)

    def raw(self, data):
        self._parts.append(bytes(data))

    def bool(self, value):
        self._parts.append(b"\x01" if value else b"\x00")

    def byte(self, value):
        self._parts.append(struct.pack("<B", value))

    def int32(self, value):
        self._parts.append(struct.pack("<i", value))

    def double(self, value):
        self._parts.append(struct.pack("<d", _double(value)))

    def point(self, point):
        for coordinate in point:
            self.double(coordinate)

    def string(self, text):
        """Flag 0, int32 length + 1, the text reversed by character, a zero byte."""
        payload = _stored_form(_text_bytes(text))
        self.bool(False)
        self.int32(len(payload) + 1)
        self.raw(payload + b"\x00")

    def counted(self, items, write_one):
        """A list: its int32 count, then each item."""
        self.int32(len(items))
        for item in items:
            write_one(item)

    def string_list(self, texts):
        self.counted(texts, self.string)

    def record(self, record, depth=0):
        """A DataBinExtention: id, caption, type, number, blocks, children."""
        if depth > _MAX_DEPTH:
            raise ValueError("records nested too deeply")
        self.raw(id_bytes(record.get("id", _NULL_ID)))
        self.string(record.get("caption", ""))
        self.string(record.get("type", ""))
        self.int32(record.get("number", 0))
        blocks = [_block_bytes(block) for block in record.get("blocks", [])]
        self.counted(blocks, lambda data: (self.int32(len(data)), self.raw(data)))
        self.counted(record.get("children", []), lambda child: self.record(child, depth + 1))

    def vertex(self, vertex):
        self.point(vertex.get("position", [0, 0, 0]))
        self.point(vertex.get("normal", [0, 0, 1]))
        self.double(vertex.get("u", 0))
        self.double(vertex.get("v", 0))

    def triangle(self, triangle):
        vertices = triangle.get("vertices", [{}, {}, {}])
        if len(vertices) != 3:
            raise ValueError("a triangle has 3 vertices")
        for vertex in vertices:
            self.vertex(vertex)
        for value in triangle.get("reserved", [0, 0]):
            self.int32(value)

    def triangles(self, triangles):
        self.counted(triangles, self.triangle)

    def mesh(self, mesh):
        self.counted(mesh.get("vertexChunks", []), lambda chunk: self.counted(chunk, self.vertex))
        self.counted(mesh.get("triangleChunks", []),
                     lambda chunk: self.counted(chunk, lambda indices: [self.int32(i) for i in indices]))
        self.raw(bytes(mesh.get("colour", [0, 0, 0, 0])))
        self.int32(mesh.get("maxVerticesPerChunk", 131072))
        self.int32(mesh.get("maxTrianglesPerChunk", 262144))

    def text_info(self, text):
        """A TextInfo; the text twice, param1, param3 and param4 not at all."""
        self.point(text.get("position", [0, 0, 0]))
        self.point(text.get("direction", [1, 0, 0]))
        self.point(text.get("normal", [0, 0, 1]))
        self.string(text.get("text", ""))
        self.double(text.get("height", 12.0))
        self.double(text.get("factor", 1.0))
        self.string(text.get("text", ""))
        self.raw(bytes(text.get("colour", [0, 0, 0, 0])))
        self.double(text.get("param2", 0.0))

    def entity(self, entity, depth=0):
        if depth > _MAX_DEPTH:
            raise ValueError("entities nested too deeply")
        self.string(entity.get("name", ""))
        self.byte(entity.get("flag", 0))
        self.raw(bytes(entity.get("colour", [0, 0, 0, 0])))
        self.triangles(entity.get("triangles", []))
        self.counted(entity.get("meshes", []), self.mesh)
        self.counted(entity.get("texts", []), self.text_info)
        self.record(entity.get("customData", {}))
        self.counted(entity.get("children", []), lambda child: self.entity(child, depth + 1))

    def points(self, points):
        self.counted(points, self.point)

    def insect(self, value):
        """The collision record: two strings, a byte, and when it intersects
        two points and a text."""
        self.string(value.get("firstPipe", ""))
        self.string(value.get("secondPipe", ""))
        intersects = bool(value.get("intersects", False))
        self.bool(intersects)
        if intersects:
            self.point(value.get("firstPoint", [0, 0, 0]))
            self.point(value.get("secondPoint", [0, 0, 0]))
            self.string(value.get("text", ""))

    def path(self, value):
        self.double(value.get("baseOffset", 0))
        self.points(value.get("points", []))

    def pipe_label(self, value):
        self.string(value.get("text", ""))
        self.points(value.get("axisPoints", []))
        self.points(value.get("labelPoints", []))
        self.points(value.get("directions", []))

    def camera(self, value):
        self.point(value.get("eye", [0, 0, 0]))
        self.point(value.get("lookAt", [0, 0, 0]))

    def extents(self, value):
        self.point(value.get("first", [0, 0, 0]))
        self.point(value.get("second", [0, 0, 0]))
        self.point(value.get("direction", [0, 0, 0]))


# ---- reading ----------------------------------------------------------------


class BlockReader:
    """Takes typed values back out of one block, in the order written. A read
    that runs out of data raises DecodeError; no count the bytes left cannot
    hold is believed."""

    def __init__(self, data):
        self._data = _block_bytes(data)
        self._at = 0

    @property
    def offset(self):
        return self._at

    @property
    def remaining(self):
        return len(self._data) - self._at

    def raw(self, count, what="bytes"):
        if count > self.remaining:
            raise DecodeError("%s cut short" % what, self._at)
        out = self._data[self._at:self._at + count]
        self._at += count
        return out

    def bool(self):
        return self.raw(1, "boolean")[0] != 0  # any non-zero byte is true

    def byte(self):
        return self.raw(1, "byte")[0]

    def int32(self):
        return struct.unpack("<i", self.raw(4, "int32"))[0]

    def double(self):
        return struct.unpack("<d", self.raw(8, "double"))[0]

    def point(self):
        start = self._at
        if self.remaining < _POINT_BYTES:
            raise DecodeError("point cut short", start)
        return [self.double(), self.double(), self.double()]

    def count(self, min_size):
        start = self._at
        n = self.int32()
        if n < 0 or n * min_size > self.remaining:
            raise DecodeError("count %d more than the block holds" % n, start)
        return n

    def string(self):
        start = self._at
        wide = self.bool()
        n = self.int32()
        if n < 0 or n > self.remaining:
            self._at = len(self._data)
            raise DecodeError("string length %d more than the block holds" % n, start)
        payload = self.raw(n)
        if n and wide:
            # UTF-16 little-endian up to the first zero unit, in the code page.
            units = payload[:len(payload) // 2 * 2]
            end = next((i for i in range(0, len(units), 2) if units[i] == 0 and units[i + 1] == 0), len(units))
            try:
                text = units[:end].decode("utf-16-le").encode(CODE_PAGE)
            except (UnicodeDecodeError, UnicodeEncodeError):
                text = b""
        else:
            zero = payload.find(b"\x00")
            text = payload if zero < 0 else payload[:zero]
        return _text_value(b"".join(reversed(_chars(text))))

    def string_list(self):
        return [self.string() for _ in range(self.count(5))]

    def record(self, depth=0):
        if depth > _MAX_DEPTH:
            raise DecodeError("records nested too deeply", self._at)
        record = {"id": id_text(self.raw(16, "id"))}
        record["caption"] = self.string()
        record["type"] = self.string()
        record["number"] = self.int32()
        record["blocks"] = [self.raw(self.count(1)) for _ in range(self.count(4))]
        record["children"] = [self.record(depth + 1) for _ in range(self.count(40))]
        return record

    def vertex(self):
        position = self.point()
        normal = self.point()
        return {"position": position, "normal": normal, "u": self.double(), "v": self.double()}

    def triangles(self):
        out = []
        for _ in range(self.count(_TRIANGLE_BYTES)):
            vertices = [self.vertex() for _ in range(3)]
            out.append({"vertices": vertices, "reserved": [self.int32(), self.int32()]})
        return out

    def mesh(self):
        vertex_chunks = [[self.vertex() for _ in range(self.count(_VERTEX_BYTES))] for _ in range(self.count(4))]
        triangle_chunks = [[[self.int32(), self.int32(), self.int32()] for _ in range(self.count(_INDICES_BYTES))]
                           for _ in range(self.count(4))]
        colour = list(self.raw(4, "colour"))
        return {"vertexChunks": vertex_chunks, "triangleChunks": triangle_chunks, "colour": colour,
                "maxVerticesPerChunk": self.int32(), "maxTrianglesPerChunk": self.int32()}

    def text_info(self):
        text = {"position": self.point(), "direction": self.point(), "normal": self.point()}
        text["text"] = self.string()
        text["height"] = self.double()
        text["factor"] = self.double()
        text["param1"] = 0
        text["text"] = self.string()  # the second copy is the one that counts
        text["colour"] = list(self.raw(4, "colour"))
        text["param2"] = self.double()
        text["param3"] = 4
        text["param4"] = 0
        return text

    def entity(self, depth=0):
        if depth > _MAX_DEPTH:
            raise DecodeError("entities nested too deeply", self._at)
        entity = {"name": self.string(), "flag": self.byte(), "colour": list(self.raw(4, "colour"))}
        entity["triangles"] = self.triangles()
        entity["meshes"] = [self.mesh() for _ in range(self.count(32))]
        entity["texts"] = [self.text_info() for _ in range(self.count(110))]
        entity["customData"] = self.record()
        entity["children"] = [self.entity(depth + 1) for _ in range(self.count(54))]
        return entity

    def points(self):
        """A point count of 0 or less is no points."""
        start = self._at
        n = self.int32()
        if n <= 0:
            return []
        if n * _POINT_BYTES > self.remaining:
            raise DecodeError("count %d more than the block holds" % n, start)
        return [self.point() for _ in range(n)]

    def insect(self):
        value = {"firstPipe": self.string(), "secondPipe": self.string(), "intersects": self.bool()}
        if value["intersects"]:
            value["firstPoint"] = self.point()
            value["secondPoint"] = self.point()
            value["text"] = self.string()
        return value

    def path(self):
        return {"baseOffset": self.double(), "points": self.points()}

    def pipe_label(self):
        return {"text": self.string(), "axisPoints": self.points(), "labelPoints": self.points(),
                "directions": self.points()}

    def camera(self):
        return {"eye": self.point(), "lookAt": self.point()}

    def extents(self):
        return {"first": self.point(), "second": self.point(), "direction": self.point()}


# ---- kinds ------------------------------------------------------------------

# The block kinds of `vanthost block`, each as (write, read).
KINDS = {
    "string": (BlockWriter.string, BlockReader.string),
    "strings": (BlockWriter.string_list, BlockReader.string_list),
    "record": (BlockWriter.record, BlockReader.record),
    "entity": (BlockWriter.entity, BlockReader.entity),
    "triangles": (BlockWriter.triangles, BlockReader.triangles),
    "mesh": (BlockWriter.mesh, BlockReader.mesh),
    "text": (BlockWriter.text_info, BlockReader.text_info),
    "insect": (BlockWriter.insect, BlockReader.insect),
    "path": (BlockWriter.path, BlockReader.path),
    "pipelabel": (BlockWriter.pipe_label, BlockReader.pipe_label),
    "camera": (BlockWriter.camera, BlockReader.camera),
    "extents": (BlockWriter.extents, BlockReader.extents),
}


def encode(kind, value):
    """The block of one value of `kind` (a key of KINDS)."""
    writer = BlockWriter()
    KINDS[kind][0](writer, value)
    return writer.bytes()


def decode(kind, data):
    """The value of one block of `kind`; bytes after it are ignored."""
    return KINDS[kind][1](BlockReader(data))


# ---- requests ---------------------------------------------------------------


def request_envelope(kind, address, payload):
    """A CAD-side request envelope [addressed record [payload]], as the CAD
    side builds it; send it with an empty answer envelope beside it."""
    return {"id": kind, "caption": "AppCustomDataCommunication", "type": "AppCustomDataCommunication",
            "number": 100, "children": [{"id": address, "children": [payload]}]}


def add_pipes_request(pipes):
    """The add-pipes request for the 3D side: one entity whose children are
    the pipes (entity dicts), in the payload's first block."""
    payload = {"blocks": [encode("entity", {"children": list(pipes)})]}
    return request_envelope(ID_REQ_CUSTOM_DATA, ID_PIPE_ADD_ENTITY, payload)
