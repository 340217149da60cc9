# Fails when a file of a lower layer, or of its tests, includes a header of a higher one:
# corelib/ may include only corelib/, math/ only corelib/ and math/. Run as
# cmake -DSOURCE_DIR=... -P Layers.cmake.
set(failures "")
foreach(rule "corelib:math|engine" "math:engine" "tests/corelib:math|engine|tests/engine"
        "tests/math:engine|tests/engine" "script:engine|render" "image:engine|render|script")
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${above})/")
    foreach(line IN LISTS lines)
      string(APPEND failures "${source}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes from a higher layer:\n${failures}")
endif()
