# Every test runs through this launcher: its own home, X display, D-Bus session
# and sound server, so that tests running at once never share a pointer, a focus
# or a sink.
set(TONARIA_ISOLATED ${PROJECT_SOURCE_DIR}/tests/support/isolated)

# tonaria_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [REALTIME])
# A Qt Test executable run by CTest. REALTIME tests measure playback or capture
# against the clock, so they run alone rather than beside a loaded machine.
function(tonaria_add_test name)
  cmake_parse_arguments(T "REALTIME" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TONARIA_TEST_NAME="${name}")
  add_test(NAME ${name} COMMAND ${TONARIA_ISOLATED} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_REALTIME)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# tonaria_folder_library(<target> [FOLDERS <subfolders...>] LIBS <targets...>)
# One static library of every .cpp, .h and .ui of this folder (and the subfolders
# named), whose headers its users include by name.
function(tonaria_folder_library target)
  cmake_parse_arguments(L "" "" "FOLDERS;LIBS" ${ARGN})
  set(patterns *.cpp *.h *.ui)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(f IN LISTS L_FOLDERS)
    list(APPEND patterns ${f}/*.cpp ${f}/*.h ${f}/*.ui)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  # Files a tonaria_logic_library of this folder took are not built twice.
  get_directory_property(logic TONARIA_LOGIC_SOURCES)
  foreach(f IN LISTS logic)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dirs})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()

# tonaria_logic_library(<target> SOURCES <files...> LIBS <targets...>)
# The files of this folder that need no widget, as a library of their own: their
# tests link it instead of the page, and the top CMakeLists.txt keeps Qt Widgets
# out of it. Call it before tonaria_folder_library, which then leaves these files
# out; new files land in the folder's page library until they are listed here.
function(tonaria_logic_library target)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  set_property(DIRECTORY APPEND PROPERTY TONARIA_LOGIC_SOURCES ${L_SOURCES})
endfunction()

# tonaria_forbid_links(<forbidden> <targets...>)
# Fails the configuration when one of the targets links `forbidden`, directly or
# through the libraries it links.
function(tonaria_forbid_links forbidden)
  foreach(target IN LISTS ARGN)
    set(queue ${target})
    set(seen "")
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(type ${current} TYPE)
      set(libs "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${current} LINK_LIBRARIES)
        if(direct)
          list(APPEND libs ${direct})
        endif()
      endif()
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND libs ${interface})
      endif()
      foreach(lib IN LISTS libs)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib STREQUAL forbidden)
          message(FATAL_ERROR "${target} links ${forbidden} (through ${current})")
        endif()
        list(APPEND queue ${lib})
      endforeach()
    endwhile()
  endforeach()
endfunction()
