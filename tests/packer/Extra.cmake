# liblhasa is the independent decoder of our strong-coding stream ("-lh1-").
find_package(PkgConfig REQUIRED)
pkg_check_modules(LHASA REQUIRED IMPORTED_TARGET liblhasa)
target_link_libraries(${tname} PRIVATE PkgConfig::LHASA)
