# tri2tec_link(TARGET HOW): how a program is linked.
#   static-pie      everything in the file, position-independent: no dynamic
#                   loader at start-up, and the address space still randomised
#   static          everything in the file at a fixed address
#   static-runtime  the C++ runtime in the file, the C library shared
#   dynamic         the toolchain's default
# A small conversion is mostly process start-up, and the dynamic loader with
# the shared C++ runtime's start-up is most of that.
include(CheckLinkerFlag)

function(tri2tec_link target how)
  if(how STREQUAL "static-pie")
    target_compile_options(${target} PRIVATE -fPIE)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(how STREQUAL "static" AND WIN32)
    target_link_options(${target} PRIVATE -static)
  elseif(how STREQUAL "static")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_options(${target} PRIVATE -static -no-pie)
  elseif(how STREQUAL "static-runtime")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  elseif(NOT how STREQUAL "dynamic")
    message(FATAL_ERROR "TRI2TEC_LINK is ${how}: expected static-pie, static, static-runtime or dynamic")
  endif()
endfunction()

# tri2tec_best_link(VARIABLE): the first of static-pie, static and
# static-runtime that the toolchain links a C++ program with, else dynamic;
# static on Windows.
# macOS links no static program and ships its C++ runtime with the system,
# so there it is dynamic without asking.
function(tri2tec_best_link variable)
  set(how dynamic)
  if(WIN32)
    # No position-independent static form: a static program, which the
    # loader relocates.
    set(how static)
  elseif(NOT APPLE)
    # Asked in order, up to the first that links, and quietly: the choice is
    # said once by the caller.
    set(CMAKE_REQUIRED_QUIET ON)
    check_linker_flag(CXX "-fPIE;-static-pie" tri2tec_links_static_pie)
    if(tri2tec_links_static_pie)
      set(how static-pie)
    else()
      check_linker_flag(CXX "-static;-no-pie" tri2tec_links_static)
      if(tri2tec_links_static)
        set(how static)
      else()
        check_linker_flag(CXX "-static-libstdc++;-static-libgcc" tri2tec_links_static_runtime)
        if(tri2tec_links_static_runtime)
          set(how static-runtime)
        endif()
      endif()
    endif()
  endif()
  set(${variable} ${how} PARENT_SCOPE)
endfunction()
