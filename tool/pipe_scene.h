// Realistic scenes of many custom pipes, as the CAD side sends them: each pipe
// an eight-sided tube of two vertex rings, a GBK name that carries its pipe
// key, a colour, and the pipe extension data (handle, label data of its kind,
// path, and for every fourth pipe a collision record with its neighbour),
// about 1.8 KB encoded. `vanthost generate` writes scenarios from it and the
// benchmarks measure on it, so both see the same scenes.
//
// Deterministic: the same count and seed give the same bytes on every
// platform. Plain functions; thread-safe.
#ifndef QXVANT_TOOL_PIPE_SCENE_H_
#define QXVANT_TOOL_PIPE_SCENE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/entity_records.h"

namespace vanthost {

struct PipeScene {
  // The add-pipes entity: its children are the pipes.
  Qx3DViewAPI::EntityInfo entity;
  // The box that holds every pipe.
  std::array<double, 3> low = {0, 0, 0};
  std::array<double, 3> high = {0, 0, 0};
};

// REQUIRES: pipes >= 0.
PipeScene GeneratePipeScene(int32_t pipes, uint64_t seed);

// `count` texts such as those scenes carry: pipe names and label texts,
// alternately, GBK. REQUIRES: count >= 0.
std::vector<std::string> GeneratePipeTexts(int32_t count, uint64_t seed);

}  // namespace vanthost

#endif  // QXVANT_TOOL_PIPE_SCENE_H_
