# The version is the build machine's package's own.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
