# The layering check: cmake/layers.txt puts every library on a floor, and
# scripts/check_layers.py fails when a library links or includes one on its
# own floor or above, or includes a library it does not link. The check reads
# the link graph written here, at the end of configuring, when every target
# and its link libraries exist.

function(zuv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zuv_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes one tab-separated line per fact:
#   target <name> <type> <source folder>
#   link   <name> <direct link library>
#   source <name> <source file>
function(zuv_write_link_graph file)
  zuv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    string(APPEND lines "target\t${target}\t${type}\t${dir}\n")
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE ${source})
          set(source ${dir}/${source})
        endif()
        string(APPEND lines "source\t${target}\t${source}\n")
      endforeach()
    endif()
    if(links)
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        string(APPEND lines "link\t${target}\t${link}\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()

function(zuv_layering_test)
  set(graph ${CMAKE_BINARY_DIR}/zuv_link_graph.tsv)
  zuv_write_link_graph(${graph})
  if(NOT ZUV_BUILD_TESTS)
    return()
  endif()
  add_test(NAME zuv.layering
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                   --table ${CMAKE_SOURCE_DIR}/cmake/layers.txt --graph ${graph}
                   --source ${CMAKE_SOURCE_DIR})
  add_test(NAME zuv.layering_checker
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/tests/check_layers_test.py)
endfunction()
