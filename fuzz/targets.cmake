# The fuzz targets, the libraries each needs, and the seed generator; included by fuzz/ for the
# libFuzzer build and by tests/fuzz/ for the replay programs of the normal builds.
set(VUROVAZ_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VUROVAZ_FUZZ_TARGETS catalog picture scenario translate record_reader pdb_reader bytecode roundtrip)
set(vurovaz_fuzz_libs_catalog vurovaz_image)
set(vurovaz_fuzz_libs_picture vurovaz_image vurovaz_imaging ZLIB::ZLIB)
set(vurovaz_fuzz_libs_scenario vurovaz_scenario vurovaz_image ZLIB::ZLIB)
set(vurovaz_fuzz_libs_translate vurovaz_scenario vurovaz_image)
set(vurovaz_fuzz_libs_record_reader vurovaz_imaging)
set(vurovaz_fuzz_libs_pdb_reader vurovaz_pdb)
set(vurovaz_fuzz_libs_bytecode vurovaz_scenario vurovaz_pdb)
set(vurovaz_fuzz_libs_roundtrip vurovaz_scenario vurovaz_image vurovaz_pdb)

# vurovaz_fuzz_executable(NAME TARGET EXTRA_SOURCES...): one target's program.
function(vurovaz_fuzz_executable name target)
  add_executable(${name} ${VUROVAZ_FUZZ_DIR}/${target}_fuzz.cpp ${ARGN})
  target_include_directories(${name} PRIVATE ${VUROVAZ_FUZZ_DIR})
  target_link_libraries(${name} PRIVATE ${vurovaz_fuzz_libs_${target}} vurovaz_build_flags)
endfunction()

# Seeds are made at build time into SEED_DIR/<target>/.
function(vurovaz_fuzz_seeds seed_dir)
  add_executable(vurovaz_make_seeds ${VUROVAZ_FUZZ_DIR}/make_seeds.cpp)
  target_include_directories(vurovaz_make_seeds PRIVATE ${VUROVAZ_FUZZ_DIR})
  target_link_libraries(vurovaz_make_seeds PRIVATE vurovaz_gamewriter vurovaz_scenario vurovaz_image vurovaz_imaging
                                                   vurovaz_pdb ZLIB::ZLIB vurovaz_build_flags)
  add_custom_command(OUTPUT ${seed_dir}/.made
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${seed_dir}
                     COMMAND vurovaz_make_seeds ${seed_dir}
                     COMMAND ${CMAKE_COMMAND} -E touch ${seed_dir}/.made
                     DEPENDS vurovaz_make_seeds
                     COMMENT "Making the fuzz seeds")
  add_custom_target(vurovaz_fuzz_seeds ALL DEPENDS ${seed_dir}/.made)
endfunction()
