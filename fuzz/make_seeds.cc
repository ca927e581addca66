// Writes a seed corpus for the block decoder fuzz targets: well-formed
// entities, records and texts of a few shapes. make_seeds OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"

namespace {

using namespace datablock;

void Save(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}

DataBinExtention Record(int depth) {
  DataBinExtention r;
  r.id = QxVant::ID(0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8);
  r.caption = "\xB9\xDC\xCF\xDF";
  r.type = "CustomPipeInfo";
  r.number = depth;
  r.blocks = {{1, 2, 3}, {}};
  if (depth > 0) r.children = {Record(depth - 1)};
  return r;
}

EntityInfo Entity(int depth) {
  EntityInfo e;
  e.name = "A_\xB4\x5F_7";
  e.flag = 1;
  e.colour = {1, 2, 3, 4};
  e.triangles.resize(1);
  MeshInfo mesh;
  mesh.maxVerticesPerChunk = 2;
  for (int i = 0; i < 3; ++i) mesh.AddVertex(Qx3DViewAPI::VertexInfo());
  mesh.AddTriangle(Qx3DViewAPI::TriangleIndices());
  e.meshes = {mesh};
  TextInfo text;
  text.text = "DN100";
  e.texts = {text};
  e.customData = Record(1);
  if (depth > 0) e.children = {Entity(depth - 1), EntityInfo()};
  return e;
}

template <typename Fn>
std::vector<uint8_t> Encode(Fn&& write) {
  CDataBlockExt out;
  write(out);
  return out.TakeBytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  for (int depth : {0, 1, 2}) {
    const std::string n = std::to_string(depth);
    Save(root / "read_entity", "entity" + n, Encode([&](CDataBlockExt& s) { s.WriteEntity(Entity(depth)); }));
    Save(root / "read_data_bin_extention", "record" + n,
         Encode([&](CDataBlockExt& s) { s.WriteDataBinExtention(Record(depth)); }));
  }
  Save(root / "read_entity", "empty", Encode([](CDataBlockExt& s) { s.WriteEntity(EntityInfo()); }));
  Save(root / "read_string", "list", Encode([](CDataBlockExt& s) {
         s.WriteStringList({"a", "", "\xB9\xDC\xCF\xDF_\xB9\x5C"});
       }));
  Save(root / "read_string", "text", Encode([](CDataBlockExt& s) { s.WriteString("abc"); }));
  Save(root / "read_string", "utf16", {1, 8, 0, 0, 0, 'c', 0, 'b', 0, 'a', 0, 0, 0});
  return 0;
}
