# Embeds the built front end (LUMORA_DIST_DIR) into the host. A new dist/ needs only a rebuild:
# the glob below is re-checked on every build, and the generator reruns when any file changes.
add_executable(lumora_embed tools/embed_gen.cpp src/embedded/table_builder.cpp
                            src/embedded/file_table.cpp src/embedded/siphash.cpp)
target_include_directories(lumora_embed PRIVATE src)
target_link_libraries(lumora_embed PRIVATE PkgConfig::BROTLI Threads::Threads)

file(GLOB_RECURSE LUMORA_DIST_FILES CONFIGURE_DEPENDS "${LUMORA_DIST_DIR}/*")
set(LUMORA_EMBED_DIR "${CMAKE_CURRENT_BINARY_DIR}/embedded")
set(LUMORA_EMBEDDED_SOURCES "${LUMORA_EMBED_DIR}/embedded_table.cpp" "${LUMORA_EMBED_DIR}/embedded_blob.S")
add_custom_command(
  OUTPUT ${LUMORA_EMBEDDED_SOURCES}
  BYPRODUCTS "${LUMORA_EMBED_DIR}/embedded_blob.bin"
  COMMAND lumora_embed "${LUMORA_DIST_DIR}" "${LUMORA_EMBED_DIR}"
  DEPENDS lumora_embed ${LUMORA_DIST_FILES}
  COMMENT "Embedding the front end from ${LUMORA_DIST_DIR}"
  VERBATIM)
set_source_files_properties("${LUMORA_EMBED_DIR}/embedded_blob.S" PROPERTIES
  OBJECT_DEPENDS "${LUMORA_EMBED_DIR}/embedded_blob.bin")
add_library(lumora_embedded STATIC ${LUMORA_EMBEDDED_SOURCES})
target_link_libraries(lumora_embedded PUBLIC lumora_core)
