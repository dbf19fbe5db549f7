# The programs of the suite, in one list: the build adds their folders, and
# the installation, the static runtime, the golden cases, the fault tests'
# test hook, the layering test and bench/run (target suite_programs) take
# their names from here.
#   SUITE_PROGRAMS        every program, in the order of the workflow
#   SUITE_FIXED_PROGRAMS  cellfit, orthofit and plystak, whose bytes are fixed
#   SUITE_OWN_PROGRAMS    the others: options, --help, outputs by renames
set(SUITE_FIXED_PROGRAMS cellfit orthofit plystak)
set(SUITE_OWN_PROGRAMS cellgrow latticefit shiftscan)
set(SUITE_PROGRAMS ${SUITE_FIXED_PROGRAMS} ${SUITE_OWN_PROGRAMS})

include(GNUInstallDirs)

# Builds every program of the list (bench/run builds them so).
add_custom_target(suite_programs)

# The runtime linked into a program: nothing shared is loaded, relocated or
# bound at start (bench/ measures it against an empty program linked alike).
# A static position-independent program where the toolchain makes one (its
# address still random at every start), else the C++ runtime alone.
option(SUITE_STATIC_RUNTIME "Link the runtime into the programs" ON)
set(SUITE_RUNTIME_LINK "")
if(SUITE_STATIC_RUNTIME AND NOT SUITE_SANITIZE AND NOT SUITE_TSAN)
  include(CheckLinkerFlag)
  include(CheckCXXSourceCompiles)
  # suite_links(RESULT OPTION...): whether a program links with these options.
  function(suite_links result)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN})
    check_cxx_source_compiles("int main() { return 0; }" ${result})
  endfunction()
  check_linker_flag(CXX -static-pie SUITE_LINKS_STATIC_PIE)
  # The functions that short runs execute (cmake/startup_order.txt, written
  # by tools/startup_order) packed together at the start of the code, where
  # lld takes a list of symbols to place first: a short run then touches a
  # few windows of code instead of one in every 64 KiB of the program. Every
  # function is compiled into a section of its own so that it can move.
  set(SUITE_STARTUP_ORDER "${PROJECT_SOURCE_DIR}/cmake/startup_order.txt")
  suite_links(SUITE_LINKS_ORDERED -fuse-ld=lld "-Wl,--symbol-ordering-file=${SUITE_STARTUP_ORDER}")
  if(SUITE_LINKS_STATIC_PIE)
    set(SUITE_RUNTIME_LINK -static-pie)
  else()
    set(SUITE_RUNTIME_LINK -static-libstdc++ -static-libgcc)
  endif()
  if(SUITE_LINKS_ORDERED)
    add_compile_options(-ffunction-sections)
    list(APPEND SUITE_RUNTIME_LINK -fuse-ld=lld "LINKER:--symbol-ordering-file=${SUITE_STARTUP_ORDER}"
         "LINKER:--no-warn-symbol-ordering")
  endif()
  # Relative relocations packed (DT_RELR): the table the start walks to
  # relocate the program is a few bitmaps instead of an entry per pointer
  # (each linker has its own spelling).
  if(SUITE_LINKS_STATIC_PIE)
    if(SUITE_LINKS_ORDERED)
      set(relr -Wl,--pack-dyn-relocs=relr)
      suite_links(SUITE_LINKS_RELR_LLD -static-pie -fuse-ld=lld ${relr})
      set(packs ${SUITE_LINKS_RELR_LLD})
    else()
      set(relr -Wl,-z,pack-relative-relocs)
      suite_links(SUITE_LINKS_RELR_GNU -static-pie ${relr})
      set(packs ${SUITE_LINKS_RELR_GNU})
    endif()
    if(packs)
      list(APPEND SUITE_RUNTIME_LINK ${relr})
    endif()
  endif()
  # Sections nothing refers to left out: the runtime's parts that no program
  # calls (the locales and streams behind the file-system library, among
  # others) take no room between the code a run uses, nor relocations.
  check_linker_flag(CXX "LINKER:--gc-sections" SUITE_LINKS_GC_SECTIONS)
  if(SUITE_LINKS_GC_SECTIONS)
    list(APPEND SUITE_RUNTIME_LINK "LINKER:--gc-sections")
  endif()
endif()

# suite_link_runtime(TARGET): TARGET linked with the runtime as above (and
# linked again when the start-up order changes).
function(suite_link_runtime target)
  if(SUITE_RUNTIME_LINK)
    target_link_options(${target} PRIVATE ${SUITE_RUNTIME_LINK})
  endif()
  if(SUITE_LINKS_ORDERED)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SUITE_STARTUP_ORDER})
  endif()
endfunction()

# suite_add_program(NAME SOURCE...): the program NAME of the list above from
# its sources, linked with the runtime and installed with its manual page
# man/NAME.1.
function(suite_add_program name)
  if(NOT name IN_LIST SUITE_PROGRAMS)
    message(FATAL_ERROR "${name} is not in SUITE_PROGRAMS (cmake/suite_programs.cmake)")
  endif()
  add_executable(${name} ${ARGN})
  add_dependencies(suite_programs ${name})
  suite_link_runtime(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
