# korven_shipped_templates(SOURCE_DIR OUTPUT): the rule that writes OUTPUT,
# a source file holding the shipped templates of SOURCE_DIR/templates/ as
# the program builds them in (cmake/embed_templates.cmake), made anew when
# a template changes. The program's build and the fuzz targets' use it.
function(korven_shipped_templates source_dir output)
  file(GLOB templates CONFIGURE_DEPENDS ${source_dir}/templates/*.mustache)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} "-DTEMPLATES=${templates}" -DOUTPUT=${output}
      -P ${source_dir}/cmake/embed_templates.cmake
    DEPENDS ${templates} ${source_dir}/cmake/embed_templates.cmake
    VERBATIM)
endfunction()
