# Debian's hardening, as `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives it for C++: the stack protector on every function
# with an array or an address taken, the C library's checked forms of the
# calls whose buffer size the compiler knows (where the code is optimized,
# which they need), format strings checked, a position-independent
# program, and relocations resolved at the start and then made read-only.
# Not for Windows, whose stack protector would bring a DLL of its own, nor
# for the sanitizer builds, which check more than this on their own; and no
# checked forms in a module preloaded in place of the C library's own
# calls (the tests' fault library), which defines the very functions they
# wrap.
option(KORVEN_HARDEN "Build with Debian's hardening flags" ON)
if(KORVEN_HARDEN AND NOT WIN32 AND NOT KORVEN_SANITIZE AND NOT KORVEN_SANITIZE_THREAD)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
    "$<$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
