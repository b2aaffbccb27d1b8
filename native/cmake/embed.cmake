# Embeds a built front end into a static library. A new dist/ needs only a rebuild: the
# glob is re-checked on every build and the generator reruns when any file changes.
add_executable(lumora_embed tools/embed_gen.cpp src/embedded/table_builder.cpp
                            src/embedded/file_table.cpp src/embedded/siphash.cpp)
target_include_directories(lumora_embed PRIVATE src)
target_link_libraries(lumora_embed PRIVATE PkgConfig::BROTLI Threads::Threads)

function(lumora_embedded_library name dist_dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dist_dir}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set(sources "${out}/embedded_table.cpp" "${out}/embedded_blob.S")
  add_custom_command(
    OUTPUT ${sources}
    BYPRODUCTS "${out}/embedded_blob.bin"
    COMMAND lumora_embed "${dist_dir}" "${out}"
    DEPENDS lumora_embed ${files}
    COMMENT "Embedding ${dist_dir}"
    VERBATIM)
  set_source_files_properties("${out}/embedded_blob.S" PROPERTIES OBJECT_DEPENDS "${out}/embedded_blob.bin")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC lumora_core)
endfunction()

lumora_embedded_library(lumora_embedded "${LUMORA_DIST_DIR}")
