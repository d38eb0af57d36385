# Gives every folder of the files to be packaged the permissions Debian
# wants, rwxr-xr-x, whatever the builder's umask: the install step creates
# them with those permissions, but the umask takes its part away (under
# umask 077, drwx------ and a /usr/share/doc/korven that no other user can
# read). Run by CPack before it packs the files (CPACK_PRE_BUILD_SCRIPTS).
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
      WORLD_EXECUTE)
  endif()
endforeach()
