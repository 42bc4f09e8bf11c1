# The build compiles a few of Debian's JUCE 7.0.5 sources with patches of ours (cmake/patches/), in
# place of JUCE's own:
#
# juce-7.0.5-vst3-state-trailer.patch: JUCE's VST3 wrapper reads a trailer of its own at the end of
#   every state the host hands back, and it trusts the size stored there: a damaged project makes it
#   pass memory outside the host's buffer on to the processor, which crashes the host. Only the
#   reading side changes: saved states keep their bytes. The same reader carries the host bypass of
#   projects saved while the host's bypass was the wrapper's own (before the processor named its
#   bypass parameter) over to the processor's bypass: a project saved bypassed opens bypassed.
#
# juce-7.0.5-vst3-bus-mapping-by-reference.patch: on every process call the wrapper copied each bus's
#   channel mapping, a std::vector, so the audio thread allocated and freed once per block; it now
#   reads the mapping where it is. The mapping lives in juce_VST3Common.h, which JUCE's hosting code
#   includes as well: the wrapper includes the patched copy by a path of its own, and nothing else
#   includes it. Within the plug-in that is the only copy, as the plug-in compiles no hosting code;
#   within a host that also compiles JUCE (the end-to-end tests), the plug-in's JUCE symbols stay
#   hidden in its bundle, so neither binary can bind to the other's definitions. And the copy differs
#   from JUCE's in that one line only, inside a template that only the wrapper instantiates: had
#   both definitions met, they would behave alike.
#
# juce-7.0.5-message-manager-lock.patch: a MessageManagerLock taken on another thread (the VST3
#   wrapper takes one in each instance's teardown, while JUCE runs the plug-in's message loop on a
#   thread of its own) could return while the message thread was still signalling the lock's event;
#   the lock then went out of scope under it. It now returns once the message thread has left the
#   lock's members.
#
# Each patch must apply exactly, in order. When JUCE's text differs (another JUCE version),
# configuring stops here, so that no fix is ever dropped without anyone noticing.

set(BRUNOLIX_JUCE_PATCHES
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-state-trailer.patch
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-bus-mapping-by-reference.patch
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-message-manager-lock.patch)

# Patched copies keep their paths below JUCE's modules folder, so that a patched file reaches another
# patched one by the same relative path as in JUCE.
set(BRUNOLIX_JUCE_PATCHED_DIR ${CMAKE_BINARY_DIR}/juce_patched)

function(brunolix_juce_modules_dir out_var)
    get_target_property(modules_dir juce_core INTERFACE_JUCE_MODULE_PATH)

    if(NOT modules_dir OR NOT EXISTS ${modules_dir}/juce_core/juce_core.h)
        message(FATAL_ERROR "JUCE's modules folder is not where its juce_core target says (${modules_dir}); "
                            "JUCE cannot be patched")
    endif()

    set(${out_var} ${modules_dir} PARENT_SCOPE)
endfunction()

# Stages the files the patches name, as JUCE ships them, applies every patch, and writes the results
# below BRUNOLIX_JUCE_PATCHED_DIR, where only they and the copies of the unity sources (ARGN) remain.
function(brunolix_apply_juce_patches modules_dir)
    # GNU patch comes with build-essential.
    find_program(BRUNOLIX_PATCH_PROGRAM patch REQUIRED)

    set(staging ${BRUNOLIX_JUCE_PATCHED_DIR}/staging)
    file(REMOVE_RECURSE ${staging})
    set(staged_files "")

    foreach(patch IN LISTS BRUNOLIX_JUCE_PATCHES)
        file(STRINGS ${patch} targets REGEX "^\\+\\+\\+ b/")

        foreach(target IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" file "${target}")

            if(NOT file IN_LIST staged_files)
                if(NOT EXISTS ${modules_dir}/${file})
                    message(FATAL_ERROR "${patch} names ${file}, which JUCE in ${modules_dir} does not have.")
                endif()

                # JUCE ships its sources with CRLF line ends; the patches are kept with plain ones.
                file(READ ${modules_dir}/${file} text)
                string(REPLACE "\r\n" "\n" text "${text}")
                file(WRITE ${staging}/${file} "${text}")
                list(APPEND staged_files ${file})
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${modules_dir}/${file})
            endif()
        endforeach()

        execute_process(
            COMMAND ${BRUNOLIX_PATCH_PROGRAM} --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d ${staging} -i ${patch}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to JUCE in ${modules_dir}:\n${output}\n"
                                "The plug-in must not be built without it.")
        endif()

        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
    endforeach()

    # A file that no patch changes any more is JUCE's own again.
    file(GLOB_RECURSE previous LIST_DIRECTORIES FALSE RELATIVE ${BRUNOLIX_JUCE_PATCHED_DIR} ${BRUNOLIX_JUCE_PATCHED_DIR}/*)

    foreach(file IN LISTS previous)
        if(NOT file MATCHES "^staging/" AND NOT file IN_LIST staged_files AND NOT file IN_LIST ARGN)
            file(REMOVE ${BRUNOLIX_JUCE_PATCHED_DIR}/${file})
        endif()
    endforeach()

    # Copied only when changed, so that configuring again rebuilds nothing.
    foreach(file IN LISTS staged_files)
        get_filename_component(dir ${BRUNOLIX_JUCE_PATCHED_DIR}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(COPY_FILE ${staging}/${file} ${BRUNOLIX_JUCE_PATCHED_DIR}/${file} ONLY_IF_DIFFERENT)
    endforeach()

    set(BRUNOLIX_JUCE_PATCHED_FILES ${staged_files} PARENT_SCOPE)
endfunction()

# Every target that compiles the unity source `source` (relative to the modules folder) through the
# interface target `interface` compiles a copy of it instead, placed beside the patched files, so that
# its relative includes find those first. With the source's own folder in JUCE on the include path
# (plus `ARGN`), every other include still leads to JUCE's file, which is never compiled twice.
function(brunolix_compile_patched_juce_source interface modules_dir source)
    if(NOT TARGET ${interface})
        message(FATAL_ERROR "JUCE defines no ${interface} target; JUCE cannot be patched")
    endif()

    get_target_property(sources ${interface} INTERFACE_SOURCES)
    set(upstream ${sources})
    list(FILTER upstream INCLUDE REGEX "/${source}$")
    list(LENGTH upstream count)

    if(NOT count EQUAL 1 OR NOT upstream STREQUAL "${modules_dir}/${source}")
        message(FATAL_ERROR "${interface} does not compile ${modules_dir}/${source} exactly once "
                            "(its sources: ${sources}); JUCE cannot be patched")
    endif()

    # The copy names the patched files it compiles: a file that starts or stops shadowing JUCE's, which
    # no dependency scan notices, changes the copy and so rebuilds it.
    get_filename_component(module ${source} DIRECTORY)
    set(patched ${BRUNOLIX_JUCE_PATCHED_FILES})
    list(FILTER patched INCLUDE REGEX "^${module}/")
    file(READ ${upstream} text)
    set(staged ${BRUNOLIX_JUCE_PATCHED_DIR}/staging/${source})
    file(WRITE ${staged} "// JUCE's ${source}, compiled with the patched copies of: ${patched}\n${text}")
    file(COPY_FILE ${staged} ${BRUNOLIX_JUCE_PATCHED_DIR}/${source} ONLY_IF_DIFFERENT)

    list(REMOVE_ITEM sources ${upstream})
    list(APPEND sources ${BRUNOLIX_JUCE_PATCHED_DIR}/${source})
    set_property(TARGET ${interface} PROPERTY INTERFACE_SOURCES ${sources})

    get_filename_component(upstream_dir ${upstream} DIRECTORY)
    target_include_directories(${interface} INTERFACE ${upstream_dir} ${ARGN})
endfunction()

function(brunolix_patch_juce)
    brunolix_juce_modules_dir(modules_dir)
    brunolix_apply_juce_patches(${modules_dir}
        juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
        juce_events/juce_events.cpp)

    # The VST3 wrapper includes its neighbours as "../utility/...", which its folder in JUCE resolves.
    brunolix_compile_patched_juce_source(juce_audio_plugin_client_VST3 ${modules_dir}
        juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
        ${modules_dir}/juce_audio_plugin_client/VST3)

    # The plug-in's shared code and every other program here compile the message loop from this copy.
    brunolix_compile_patched_juce_source(juce_events ${modules_dir} juce_events/juce_events.cpp)
endfunction()

brunolix_patch_juce()
