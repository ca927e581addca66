# The version is the build machine's package's own.
include(/usr/share/cmake/CLI11/CLI11ConfigVersion.cmake)
