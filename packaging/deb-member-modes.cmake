# Gives the three members of each Debian package (debian-binary, the
# control and the data archive) the mode dpkg-deb gives them, rw-r--r--,
# whatever the builder's umask, so that a package made under another umask
# has the same bytes: CPack writes each member's header with the mode the
# umask left its file. The fields of an ar header are text of fixed width
# (the mode's 8 bytes at 40, the size's 10 at 48), so the mode is written in
# place. Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS).
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${deb}" size)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is not an ar archive")
  endif()
  set(at 8)
  while(at LESS size)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    string(SUBSTRING "${header}" 58 2 end)
    if(NOT length MATCHES "^[0-9]+$" OR NOT end STREQUAL "`\n")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none" sh
      "${deb}" ${mode_at} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${deb}: the mode of the member at byte ${at} could not be written")
    endif()
    # Members start on even bytes.
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
