# Read by CPack before it makes a package (CPACK_PROJECT_CONFIG_FILE). The
# times in the package, those of its archive's members and of every file,
# are the time of the commit it is made from, as Debian's reproducible
# builds ask (SOURCE_DATE_EPOCH, unless the builder gives one): the same
# commit makes the same bytes wherever and whenever it is built. A source
# without its history takes the time of its NEWS, which each release
# changes. A zip keeps its members' times also as local times of the DOS
# kind, which the builder's time zone would change: it is made in UTC.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_KORVEN_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_KORVEN_SOURCE_DIR}/NEWS" epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(ENV{TZ} UTC0)
endif()
