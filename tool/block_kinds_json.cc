/*
 * Turns each block struct into a JSON object and back. Each writer fills an ordered object, so
 * members come out in the order of the assignments. Each reader first has CheckMembers refuse a
 * non-object or an unknown name, then starts from a default struct and overwrites just the fields
 * that Member finds. The path argument is the JSON Pointer of the object itself; the Take helpers
 * add the field name to it, so an error names the exact field.
 */
#include "tool/block_kinds_json.h"

#include "host/json_records.h"

namespace vanthost {
namespace {

using datablock::Point;

Point AsPoint(const double (&point)[3]) { return {point[0], point[1], point[2]}; }

// An absent member leaves the point as the caller set it; a member that is present replaces all
// three coordinates or throws.
void TakePoint(const Json& object, const char* name, const std::string& path, Point& point) {
  if (const Json* value = Member(object, name, path)) point = PointField(*value, PointerText(path, name));
}

// The collision record keeps its points as plain arrays.
void TakePoint(const Json& object, const char* name, const std::string& path, double (&point)[3]) {
  // Starts from the current coordinates, so that an absent member writes the same three numbers
  // back.
  Point read = AsPoint(point);
  // The local is a Point, so this call picks the overload above and does not recurse.
  TakePoint(object, name, path, read);
  for (std::size_t i = 0; i < 3; ++i) point[i] = read[i];
}

// A list that is present replaces the old one whole; nothing is appended.
void TakePoints(const Json& object, const char* name, const std::string& path, std::vector<Point>& points) {
  if (const Json* value = Member(object, name, path)) points = PointsField(*value, PointerText(path, name));
}

void TakeText(const Json& object, const char* name, const std::string& path, std::string& text) {
  if (const Json* value = Member(object, name, path)) text = TextField(*value, PointerText(path, name));
}

OrderedJson Text(const std::string& text) { return OrderedJson(json::TextToJson(text)); }

}  // namespace

OrderedJson InsectToJson(const InsectInfo& value) {
  OrderedJson out = OrderedJson::object();
  out["firstPipe"] = Text(value.firstPipe);
  out["secondPipe"] = Text(value.secondPipe);
  out["intersects"] = value.intersects;
  // A record without an intersection drops its points and text here, even if they were set, so
  // reading such JSON and writing it again can lose them.
  if (value.intersects) {
    out["firstPoint"] = PointJson(AsPoint(value.firstPoint));
    out["secondPoint"] = PointJson(AsPoint(value.secondPoint));
    out["text"] = Text(value.text);
  }
  return out;
}

OrderedJson PathToJson(const PathBlock& value) {
  OrderedJson out = OrderedJson::object();
  out["baseOffset"] = OrderedJson(json::DoubleToJson(value.baseOffset));
  out["points"] = PointsJson(value.points);
  return out;
}

OrderedJson PipeLabelToJson(const PipeLabelBlock& value) {
  OrderedJson out = OrderedJson::object();
  out["text"] = Text(value.text);
  out["axisPoints"] = PointsJson(value.axisPoints);
  out["labelPoints"] = PointsJson(value.labelPoints);
  out["directions"] = PointsJson(value.directions);
  return out;
}

OrderedJson CameraBlockToJson(const CameraBlock& value) {
  OrderedJson out = OrderedJson::object();
  out["eye"] = PointJson(value.eye);
  out["lookAt"] = PointJson(value.lookAt);
  return out;
}

OrderedJson ExtentsBlockToJson(const ExtentsBlock& value) {
  OrderedJson out = OrderedJson::object();
  out["first"] = PointJson(value.first);
  out["second"] = PointJson(value.second);
  out["direction"] = PointJson(value.direction);
  return out;
}

InsectInfo InsectFromJson(const Json& object, const std::string& path) {
  // Has to come before the reads: Member returns null for a missing name, so a misspelt "firstPip"
  // would otherwise pass silently as an empty firstPipe.
  CheckMembers(object, {"firstPipe", "secondPipe", "intersects", "firstPoint", "secondPoint", "text"}, path);
  InsectInfo value;
  TakeText(object, "firstPipe", path, value.firstPipe);
  TakeText(object, "secondPipe", path, value.secondPipe);
  if (const Json* intersects = Member(object, "intersects", path)) {
    value.intersects = BoolField(*intersects, PointerText(path, "intersects"));
  }
  // Points and text are read whatever "intersects" says; the members do not depend on each other.
  TakePoint(object, "firstPoint", path, value.firstPoint);
  TakePoint(object, "secondPoint", path, value.secondPoint);
  TakeText(object, "text", path, value.text);
  return value;
}

PathBlock PathFromJson(const Json& object, const std::string& path) {
  CheckMembers(object, {"baseOffset", "points"}, path);
  PathBlock value;
  if (const Json* offset = Member(object, "baseOffset", path)) {
    value.baseOffset = DoubleField(*offset, PointerText(path, "baseOffset"));
  }
  TakePoints(object, "points", path, value.points);
  return value;
}

// The three lists are read independently, and their lengths are not compared: two axis points with
// one direction is accepted.
PipeLabelBlock PipeLabelFromJson(const Json& object, const std::string& path) {
  CheckMembers(object, {"text", "axisPoints", "labelPoints", "directions"}, path);
  PipeLabelBlock value;
  TakeText(object, "text", path, value.text);
  TakePoints(object, "axisPoints", path, value.axisPoints);
  TakePoints(object, "labelPoints", path, value.labelPoints);
  TakePoints(object, "directions", path, value.directions);
  return value;
}

CameraBlock CameraBlockFromJson(const Json& object, const std::string& path) {
  CheckMembers(object, {"eye", "lookAt"}, path);
  CameraBlock value;
  TakePoint(object, "eye", path, value.eye);
  TakePoint(object, "lookAt", path, value.lookAt);
  return value;
}

// The corners are kept as given; they are not sorted into a minimum and a maximum.
ExtentsBlock ExtentsBlockFromJson(const Json& object, const std::string& path) {
  CheckMembers(object, {"first", "second", "direction"}, path);
  ExtentsBlock value;
  TakePoint(object, "first", path, value.first);
  TakePoint(object, "second", path, value.second);
  TakePoint(object, "direction", path, value.direction);
  return value;
}

}  // namespace vanthost
