# liblhasa, the decoder that bench_packer_engine measures ours against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LHASA REQUIRED IMPORTED_TARGET liblhasa)
target_link_libraries(bench_packer_engine PRIVATE PkgConfig::LHASA)
