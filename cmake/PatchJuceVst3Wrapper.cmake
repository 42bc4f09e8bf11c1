# JUCE 7.0.5's VST3 wrapper reads a trailer of its own at the end of every state the host hands
# back, and it trusts the size stored there: a damaged project makes it pass memory outside the
# host's buffer on to the processor, which crashes the host. The plug-in therefore compiles a copy
# of that wrapper with its state reader patched, in place of JUCE's. Only the reading side changes:
# saved states keep their bytes.
#
# The same reader carries the host bypass of projects saved while the host's bypass was the wrapper's
# own (before the processor named its bypass parameter) over to the processor's bypass: a project saved
# bypassed opens bypassed.
#
# The patch must apply exactly. When JUCE's text differs (another JUCE version), configuring stops
# here, so that the fix is never dropped without anyone noticing.

set(BRUNOLIX_JUCE_VST3_PATCH ${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-state-trailer.patch)

function(brunolix_patch_juce_vst3_wrapper)
    set(interface juce_audio_plugin_client_VST3)

    if(NOT TARGET ${interface})
        message(FATAL_ERROR "JUCE defines no ${interface} target; the VST3 wrapper cannot be patched")
    endif()

    get_target_property(sources ${interface} INTERFACE_SOURCES)
    set(upstream_client ${sources})
    list(FILTER upstream_client INCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH upstream_client count)

    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${interface} does not compile exactly one juce_audio_plugin_client_VST3.cpp "
                            "(its sources: ${sources}); the VST3 wrapper cannot be patched")
    endif()

    get_filename_component(module_dir ${upstream_client} DIRECTORY)
    set(upstream_wrapper ${module_dir}/VST3/juce_VST3_Wrapper.cpp)
    set(copy_dir ${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client)

    configure_file(${module_dir}/juce_audio_plugin_client_VST3.cpp ${copy_dir}/juce_audio_plugin_client_VST3.cpp COPYONLY)

    # GNU patch comes with build-essential.
    find_program(BRUNOLIX_PATCH_PROGRAM patch REQUIRED)

    # JUCE ships the file with CRLF line ends; the patch is kept with plain ones.
    set(staged ${CMAKE_BINARY_DIR}/juce_patched/staging/juce_VST3_Wrapper.cpp)
    file(READ ${upstream_wrapper} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE ${staged} "${text}")

    execute_process(
        COMMAND ${BRUNOLIX_PATCH_PROGRAM} --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- ${staged} ${BRUNOLIX_JUCE_VST3_PATCH}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${BRUNOLIX_JUCE_VST3_PATCH} does not apply to ${upstream_wrapper}:\n${output}\n"
                            "The plug-in must not be built with JUCE's unpatched VST3 state reader.")
    endif()

    # Copied only when changed, so that configuring again does not rebuild the wrapper.
    file(MAKE_DIRECTORY ${copy_dir}/VST3)
    file(COPY_FILE ${staged} ${copy_dir}/VST3/juce_VST3_Wrapper.cpp ONLY_IF_DIFFERENT)

    list(REMOVE_ITEM sources ${upstream_client})
    list(APPEND sources ${copy_dir}/juce_audio_plugin_client_VST3.cpp)
    set_property(TARGET ${interface} PROPERTY INTERFACE_SOURCES ${sources})

    # The wrapper includes its neighbours as "../utility/...". They must stay JUCE's own files, which
    # the module header includes too: a copy would define their contents a second time. With JUCE's
    # VST3 folder on the include path, those names still lead there.
    target_include_directories(${interface} INTERFACE ${module_dir}/VST3)

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BRUNOLIX_JUCE_VST3_PATCH} ${upstream_wrapper})
endfunction()

brunolix_patch_juce_vst3_wrapper()
