# Run as a test in script mode:
#   cmake -DSOURCE_DIR=<repository> -DVERSION=<the project's version> -P VersionWrittenOnce.cmake
#
# The version stands in the project() line of the top CMakeLists.txt alone; everything else takes it
# from there. Any other copy in our sources or build files, tests included, would be left behind at
# the next release, so this fails naming each one.

cmake_minimum_required(VERSION 3.22)

foreach(required SOURCE_DIR VERSION)
    if(NOT ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

set(folders engine components editor tests bench cmake resources scripts)
set(patterns *.h *.cpp *.c *.txt *.cmake *.in)
set(globs ${SOURCE_DIR}/CMakeLists.txt)
foreach(folder IN LISTS folders)
    foreach(pattern IN LISTS patterns)
        list(APPEND globs ${SOURCE_DIR}/${folder}/${pattern})
    endforeach()
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${globs})

# A whole version only, never a part of a longer number.
string(REPLACE "." "\\." escaped "${VERSION}")
set(versionRegex "(^|[^0-9.])${escaped}($|[^0-9.])")

set(copies "")
set(projectLines 0)
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "${versionRegex}")
    foreach(line IN LISTS lines)
        if(file STREQUAL "${SOURCE_DIR}/CMakeLists.txt" AND line MATCHES "^project\\(")
            math(EXPR projectLines "${projectLines} + 1")
        else()
            file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
            string(STRIP "${line}" line)
            string(APPEND copies "\n  ${name}: ${line}")
        endif()
    endforeach()
endforeach()

if(NOT projectLines EQUAL 1)
    message(FATAL_ERROR "The project() line of CMakeLists.txt does not hold the version ${VERSION}")
endif()
if(copies)
    message(FATAL_ERROR "The version ${VERSION} is written outside the project() line:${copies}")
endif()
message(STATUS "The version ${VERSION} stands in the project() line alone")
