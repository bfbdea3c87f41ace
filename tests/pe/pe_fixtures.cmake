# Real PE32 DLLs for the memory-module loader's tests and fuzzer, built with
# the i686 mingw-w64 cross compiler (Debian: g++-mingw-w64-i686) when it is
# installed. Without it, VISTRADA_PE_FIXTURE_DIR is empty and the tests that
# need the DLLs skip themselves.
#
# pe_helper.dll (preferred base 0x20000000) exports three functions, one by
# ordinal only; pe_sample.dll (0x30000000) imports them and exports the
# module interface, the sound library's decorated entry points and
# relocated data. Both are stripped, like release builds; neither has any C runtime: nothing of them ever runs here.
find_program(VISTRADA_MINGW_I686_CC i686-w64-mingw32-gcc)

function(vistrada_add_pe_fixtures target)
  set(VISTRADA_PE_FIXTURE_DIR "" PARENT_SCOPE)
  if(NOT VISTRADA_MINGW_I686_CC)
    message(STATUS "i686-w64-mingw32-gcc not found: PE32 loader tests will be skipped")
    return()
  endif()
  set(src ${PROJECT_SOURCE_DIR}/tests/pe)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/pe)
  set(flags -O2 -s -shared -nostdlib -Wl,-e,_DllMain@12)
  add_custom_command(
    OUTPUT ${out}/pe_helper.dll ${out}/libpe_helper.a
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${VISTRADA_MINGW_I686_CC} ${flags} -Wl,--image-base=0x20000000 -o ${out}/pe_helper.dll
            ${src}/pe_helper.c ${src}/pe_helper.def -Wl,--out-implib,${out}/libpe_helper.a
    DEPENDS ${src}/pe_helper.c ${src}/pe_helper.def
    COMMENT "Cross-compiling pe_helper.dll")
  add_custom_command(
    OUTPUT ${out}/pe_sample.dll
    COMMAND ${VISTRADA_MINGW_I686_CC} ${flags} -Wl,--image-base=0x30000000 -o ${out}/pe_sample.dll
            ${src}/pe_sample.c ${src}/pe_sample.def ${out}/libpe_helper.a
    DEPENDS ${src}/pe_sample.c ${src}/pe_sample.def ${out}/libpe_helper.a
    COMMENT "Cross-compiling pe_sample.dll")
  add_custom_target(${target} ALL DEPENDS ${out}/pe_helper.dll ${out}/pe_sample.dll)
  set(VISTRADA_PE_FIXTURE_DIR ${out} PARENT_SCOPE)
endfunction()
