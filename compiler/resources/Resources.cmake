# The compiler's RTF resources (107 message descriptions, 108 report
# template, 109 help document) are packed by a small host tool built on the
# project's own packer and compiled into the compiler library.
add_executable(PackResource ${CMAKE_SOURCE_DIR}/compiler/tools/PackResourceMain.cpp)
target_link_libraries(PackResource PRIVATE xmiv_foundation)
set(XMIV_RES_DIR ${CMAKE_SOURCE_DIR}/compiler/resources)
set(XMIV_RES_OUT ${CMAKE_BINARY_DIR}/generated/CompilerResourceData.cpp)
add_custom_command(
  OUTPUT ${XMIV_RES_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND PackResource ${XMIV_RES_OUT}
          107 ${XMIV_RES_DIR}/107-descriptions.rtf
          108 ${XMIV_RES_DIR}/108-report.rtf
          109 ${XMIV_RES_DIR}/109-help.rtf
  DEPENDS PackResource
          ${XMIV_RES_DIR}/107-descriptions.rtf
          ${XMIV_RES_DIR}/108-report.rtf
          ${XMIV_RES_DIR}/109-help.rtf
  COMMENT "Packing the compiler's resources"
  VERBATIM)
target_sources(xmiv_compiler PRIVATE ${XMIV_RES_OUT})
