# Fails when a file includes a header of a layer it must not reach. Run as
# cmake -DSOURCE_DIR=... -P Layers.cmake.
#
# The ground stands in this order, each folder including only itself and those to its left:
# corelib, math, image, script, platform, render/resources. Every subsystem above the ground
# may call the others, but none includes the engine core (engine/) or what stands on it (api/,
# host/, browser/): it reaches the engine's singletons through platform/EngineGlobals.h. The
# script modules (bindings/) stand on the engine: they may include it, and the engine's source
# files may include them to create the modules, but no engine header does; the GUI's module
# (bindings/gui/) stands below the engine and includes none of it. The tests of a
# folder follow their folder's rule and may add the shared test support.
set(ground corelib math image script platform render/resources)
set(top_folders corelib math image script platform render world objects gui sound players
    physics pathfind bindings flash editor engine api host browser)
list(JOIN top_folders "|" top_pattern)

set(failures "")

# Reports every include in FOLDER's files of a project folder that matches none of ALLOWED.
function(check_folder folder allowed)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${top_pattern})/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${header}" "${prefix}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(APPEND failures "${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(allowed "")
foreach(folder IN LISTS ground)
  list(APPEND allowed ${folder})
  check_folder(${folder} "${allowed}")
  check_folder(tests/${folder} "${allowed};tests/support;tests/${folder}")
endforeach()

# Above the ground: everything but the engine core and what stands on it.
set(above ${top_folders})
list(REMOVE_ITEM above engine api host browser)
file(GLOB children LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*" "${SOURCE_DIR}/render/*")
foreach(folder IN LISTS children)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  list(FIND ground ${folder} in_ground)
  string(REGEX MATCH "^[^/]+" top "${folder}")
  list(FIND above ${top} is_above)
  if(in_ground EQUAL -1 AND NOT is_above EQUAL -1 AND NOT folder STREQUAL "render")
    if(top STREQUAL "bindings")
      check_folder(${folder} "${above};engine")
    else()
      check_folder(${folder} "${above}")
    endif()
  endif()
endforeach()

# The GUI script module stands below the engine core: it sees its owner through the module base.
check_folder(bindings/gui "${above}")

# The engine's headers name no script module.
file(GLOB_RECURSE engine_headers "${SOURCE_DIR}/engine/*.h")
foreach(header IN LISTS engine_headers)
  file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"bindings/")
  foreach(line IN LISTS lines)
    string(APPEND failures "${header}: ${line}\n")
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes from a layer this folder must not reach:\n${failures}")
endif()
