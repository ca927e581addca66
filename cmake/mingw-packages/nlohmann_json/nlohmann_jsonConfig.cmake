include(${CMAKE_CURRENT_LIST_DIR}/../header_only.cmake)
qxvant_header_only_package(nlohmann_json::nlohmann_json nlohmann)
