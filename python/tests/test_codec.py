"""The Python codec against the C++ codec: for every block kind, the bytes
that qxvant_codec writes for a value are the bytes `vanthost block encode`
writes for the same value, and each side decodes what the other wrote.

    VANTHOST=build/default/tool/vanthost python3 -m unittest discover -s python/tests

With PYTHONPATH naming an install's python/ folder, the installed module is
the one tested.
"""

import json
import os
import subprocess
import sys
import unittest

try:  # an installed module on PYTHONPATH first, else the source tree's
    import qxvant_codec as qc
except ImportError:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import qxvant_codec as qc  # noqa: E402

VANTHOST = os.environ.get("VANTHOST", "")

VERTEX = {"position": [1.5, -2, 3], "normal": [0, 1, 0], "u": 0.25, "v": 0.75}
RECORD = {"id": qc.ID_PIPE_ADD_ENTITY, "caption": "管线扩展数据集合", "type": "t", "number": -7,
          "blocks": ["", "00ff10"], "children": [{"caption": "管线句柄", "blocks": ["0102"]}, {}]}

# (kind, value): one value of each kind, with the texts and numbers that are
# easy to get wrong.
CASES = [
    ("string", "abc"),
    ("string", ""),
    ("string", "A管_確\\筡7"),          # trail bytes 0x5F and 0x5C inside characters
    ("string", {"bytes": "a1a2b1"}),   # a lead byte alone at the end: stored so that it reads back
    ("string", {"bytes": "41a1"}),     # ... and where no stored form can
    ("string", {"bytes": "b1a1a2b1c1"}),
    ("string", "管\ue000_\ue4c7\ue864线"),  # user-defined cells AAA1, A141, FEA0
    ("strings", ["7", "场景.管线", ""]),
    ("strings", []),
    ("record", {}),
    ("record", RECORD),
    ("triangles", [{"vertices": [VERTEX, {}, VERTEX], "reserved": [3, -4]}]),
    ("mesh", {"vertexChunks": [[VERTEX, {}], []], "triangleChunks": [[[0, 1, 2]]], "colour": [1, 2, 3, 255],
              "maxVerticesPerChunk": 9, "maxTrianglesPerChunk": 10}),
    ("mesh", {}),
    ("text", {"position": [1, 2, 3], "text": "宋体 A", "height": 2.5, "factor": 0.5, "colour": [9, 8, 7, 6],
              "param2": 1e-300}),
    ("entity", {}),
    ("entity", {"name": "Custom.A_B_7", "flag": 3, "colour": [10, 20, 30, 40],
                "triangles": [{"vertices": [VERTEX, VERTEX, VERTEX]}], "meshes": [{}],
                "texts": [{"text": "重力管"}], "customData": RECORD,
                "children": [{"name": "child", "children": [{"name": "grandchild"}]}]}),
    ("insect", {"firstPipe": "a", "secondPipe": "b", "intersects": True, "firstPoint": [1, 0, 0],
                "secondPoint": [2, 0, 0], "text": "间距 0.5"}),
    ("insect", {"firstPipe": "a", "secondPipe": "b", "intersects": False}),
    ("path", {"baseOffset": 0.15, "points": [[0, 0, 0], [1, 2, 3]]}),
    ("path", {}),
    ("pipelabel", {"text": "DN100 普通管", "axisPoints": [[0, 0, 0]], "labelPoints": [[1, 1, 1]],
                   "directions": [[0, 0, 1]]}),
    ("camera", {"eye": [0, -50, 20], "lookAt": [0, 0, 0]}),
    ("extents", {"first": [0, 0, 0], "second": [2, 2, 2], "direction": [0, 0, "Infinity"]}),
]


def vanthost(verb, kind, data):
    result = subprocess.run([VANTHOST, "block", verb, "--as", kind, "--hex"], input=data,
                            capture_output=True, check=False)
    if result.returncode != 0:
        raise AssertionError("vanthost block %s --as %s: %s" % (verb, kind, result.stderr.decode()))
    return result.stdout


def as_json(value):
    """A value as vanthost reads it: blocks as hex, bytes texts as {"bytes"}."""
    if isinstance(value, (bytes, bytearray)):
        return value.hex()
    if isinstance(value, dict):
        return {k: as_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_json(v) for v in value]
    return value


class ByteExactForms(unittest.TestCase):
    def test_strings_are_reversed_by_character(self):
        self.assertEqual(qc.encode("string", "abc").hex(), "000400000063626100")
        self.assertEqual(qc.encode("string", "").hex(), "000100000000")
        self.assertEqual(qc.encode("string", {"bytes": "a1a2b1b2"}).hex(), "0005000000b1b2a1a200")
        # A lone lead byte at the end: the first byte stands alone instead, so
        # that the stored form reads back as the text.
        self.assertEqual(qc.encode("string", {"bytes": "a1a2b1"}).hex(), "0004000000a2b1a100")
        self.assertEqual(qc.decode("string", qc.encode("string", {"bytes": "a1a2b1"})), b"\xa1\xa2\xb1")

    def test_user_defined_cells_are_private_use_characters(self):
        # As code page 936 converts them on Windows: every double-byte cell
        # is a character, the user-defined ones in the Private Use Area.
        for character, cell in (("\ue000", "aaa1"), ("\ue233", "affe"), ("\ue234", "f8a1"), ("\ue4c6", "a140"),
                                ("\ue505", "a180"), ("\ue765", "a7a0"), ("\ue766", "a2ab"), ("\ue864", "fea0")):
            self.assertEqual(qc.encode("string", character).hex(), "0003000000" + cell + "00")
            self.assertEqual(qc.decode("string", bytes.fromhex("0003000000" + cell + "00")), character)
        cells = [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF) if trail != 0x7F]
        characters = {qc.decode("string", b"\x00\x03\x00\x00\x00" + cell + b"\x00") for cell in cells}
        self.assertEqual(len(characters), len(cells))
        self.assertTrue(all(isinstance(character, str) for character in characters))
        with self.assertRaises(UnicodeEncodeError):
            qc.encode("string", "\ue865")

    def test_the_empty_record_is_forty_bytes(self):
        self.assertEqual(qc.encode("record", {}), bytes(16) + bytes.fromhex("000100000000" * 2) + bytes(12))

    def test_a_utf16_string_reads_in_the_code_page(self):
        block = bytes.fromhex("0108000000") + "cba".encode("utf-16-le") + b"\x00\x00"
        self.assertEqual(qc.decode("string", block), "abc")

    def test_damaged_blocks_name_their_offset(self):
        with self.assertRaises(qc.DecodeError) as failure:
            qc.decode("path", bytes.fromhex("000000000000e03fe8030000") + bytes(10))
        self.assertEqual(failure.exception.offset, 8)
        with self.assertRaises(qc.DecodeError):
            qc.decode("string", bytes.fromhex("000a000000") + b"abcd")

    def test_the_add_pipes_request_carries_the_pipes_in_its_first_block(self):
        request = qc.add_pipes_request([{"name": "A_B_7"}])
        self.assertEqual(request["id"], qc.ID_REQ_CUSTOM_DATA)
        addressed = request["children"][0]
        self.assertEqual(addressed["id"], qc.ID_PIPE_ADD_ENTITY)
        entity = qc.decode("entity", addressed["children"][0]["blocks"][0])
        self.assertEqual([child["name"] for child in entity["children"]], ["A_B_7"])


@unittest.skipUnless(VANTHOST, "VANTHOST names the vanthost command to compare with")
class SameBytesAsTheCppCodec(unittest.TestCase):
    def test_every_kind(self):
        for kind, value in CASES:
            with self.subTest(kind=kind, value=value):
                ours = qc.encode(kind, value)
                theirs = bytes.fromhex(vanthost("encode", kind, json.dumps(as_json(value)).encode()).decode())
                self.assertEqual(ours.hex(), theirs.hex())
                # Both read the block as the same value (compared through its
                # encoding: a text ending in a lone lead byte may have no
                # stored form that reads back as it, on either side).
                cpp_value = json.loads(vanthost("decode", kind, ours.hex().encode()))
                self.assertEqual(qc.encode(kind, qc.decode(kind, ours)), qc.encode(kind, cpp_value))


if __name__ == "__main__":
    unittest.main()
