# Shared settings for every target. The engine (platform, git, projects, services, monitoring) gets the Qt modules
# without widgets; the interface layers add Widgets and Svg. Each side reuses one precompiled header.
add_library(vk_common INTERFACE)
target_link_libraries(vk_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Network Qt6::DBus Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::DBus qt6keychain)
target_include_directories(vk_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(vk_common INTERFACE
  QT_NO_KEYWORDS
  VK_VERSION="${PROJECT_VERSION}"
  VK_BUILD_NUMBER="1")
target_compile_options(vk_common INTERFACE -Wall -Wextra
  -Xclang -fno-pch-timestamp)
if(VK_SANITIZE)
  target_compile_options(vk_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined
    # clang 14 cannot emit the function-type check for coroutines inside templates
    # ("Cannot represent a difference across sections").
    -fno-sanitize=function)
  target_link_options(vk_common INTERFACE -fsanitize=address,undefined)
endif()

add_library(vk_ui_common INTERFACE)
target_link_libraries(vk_ui_common INTERFACE vk_common Qt6::Widgets Qt6::Svg)

# The precompiled headers: one without widgets for the engine, one with them for the interface.
add_library(vk_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(vk_pch PUBLIC vk_common)
target_precompile_headers(vk_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
add_library(vk_ui_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(vk_ui_pch PUBLIC vk_ui_common)
target_precompile_headers(vk_ui_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <QtWidgets>)

# vk_use_pch(target [WIDGETS])
function(vk_use_pch target)
  if("WIDGETS" IN_LIST ARGN)
    target_precompile_headers(${target} REUSE_FROM vk_ui_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM vk_pch)
  endif()
endfunction()

# Ninja reruns a target's automoc step only when one of its known inputs changes, so a source added later (found
# by a CONFIGURE_DEPENDS glob) would never be scanned in an existing build folder. When the source list differs
# from the one recorded at the last configure, remove the step's timestamp so that it runs again.
function(vk_autogen_tracks target)
  string(REPLACE ";" "\n" listing "${ARGN}")
  set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${record})
    file(READ ${record} previous)
  endif()
  if(NOT previous STREQUAL "${listing}\n")
    file(WRITE ${record} "${listing}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# The test build links the subsystems as shared libraries: a hundred test programs then link in a second each
# instead of copying every library into each. The release program keeps static ones.
if(VK_SHARED_LIBS)
  set(VK_LIBRARY_TYPE SHARED)
else()
  set(VK_LIBRARY_TYPE STATIC)
endif()
function(vk_library_defaults target)
  # No <target>_EXPORTS define: the objects then compile exactly as in a static build (one compiler cache).
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# A unity build compiles a library's sources in batches of eight, one file including the next: the Qt templates
# and inline code they share are then compiled once per batch instead of once per file, which nearly halves the
# processor time these libraries take to build. The files of a batch share one scope, so two files that each define
# a helper of the same name in an anonymous namespace or as a static cannot share one; such a file compiles on its
# own and is named here (a build error "redefinition of ..." in a Unity/unity_N_cxx.cxx names the pair), as is a
# file that reads Qt's private headers, whose names meet those of the others. The kit's files define their drawing
# constants under common names and are compiled one by one.
set(VK_UNITY_ALONE
  app/ProjectSidebarItem.cpp app/QuitConfirmation.cpp app/SidebarEditionList.cpp
  git/GitEditions.cpp git/GitFolderPlace.cpp git/GitIdeas.cpp git/GitIgnoreFile.cpp git/GitRecords.cpp
  git/GitSync.cpp
  platform/FontConfigRead.cpp platform/KeyComposition.cpp
  screens/project/TimelineRowActions.cpp screens/project/VersionSwitcherPill.cpp
  screens/settings/TestServerFlow.cpp
  services/BitbucketService.cpp services/GitHubService.cpp
  sheets/branches/TossIdeaFlow.cpp sheets/branches/VersionTagPopover.cpp
  sheets/cloud/BackupReadme.cpp sheets/cloud/CloneFlow.cpp sheets/cloud/ConnectBitbucketFlow.cpp
  sheets/cloud/RepoDetailsSheet.cpp
  sheets/review/SuggestedChangeDetailSheet.cpp sheets/review/SuggestedChangeFlow.cpp)
function(vk_unity target)
  if(NOT VK_UNITY_BUILD OR target STREQUAL "vk_design")
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${source})
    if(relative IN_LIST VK_UNITY_ALONE)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vk_library(NAME [WIDGETS] DEPENDS deps...): one library per subsystem folder, made of every source in it.
# WIDGETS marks an interface library: it gets Qt Widgets and Svg.
function(vk_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPENDS" ${ARGN})
  set(common vk_common)
  set(pch_kind "")
  if(ARG_WIDGETS)
    set(common vk_ui_common)
    set(pch_kind WIDGETS)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} ${VK_LIBRARY_TYPE} ${sources})
    vk_library_defaults(${name})
    target_link_libraries(${name} PUBLIC ${common} ${ARG_DEPENDS})
    vk_use_pch(${name} ${pch_kind})
    vk_autogen_tracks(${name} ${sources})
    vk_unity(${name} ${sources})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${common} ${ARG_DEPENDS})
  endif()
endfunction()

# vk_test_costs(): gives the current folder's tests the lengths recorded in tests/test-costs.txt. CTest starts the
# longest tests first; without these, a build folder that has no record of its own runs (a fresh clone) starts
# them in the order they are declared, and a long test that starts last keeps the whole run waiting.
function(vk_test_costs)
  set(record ${PROJECT_SOURCE_DIR}/tests/test-costs.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${record})
  file(STRINGS ${record} lines REGEX "^[^# ]+ [0-9]+$")
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 seconds)
    if(TEST ${name})
      set_tests_properties(${name} PROPERTIES COST ${seconds})
    endif()
  endforeach()
endfunction()
