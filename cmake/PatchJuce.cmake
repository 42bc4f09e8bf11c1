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
# juce-7.0.5-thread-wait-across-counter-wrap.patch: Thread::waitForThreadToExit set its deadline as the
#   millisecond counter plus the timeout, in 32 bits. The counter counts from boot and wraps every 49.7
#   days; in the last timeout milliseconds before it wraps the deadline wrapped already, so the wait
#   gave up at once and stopThread killed the thread by force. Measured without this patch, unloading
#   the plug-in in those seconds killed its timer thread, which JUCE stops when the plug-in's last
#   instance goes, every time (40 of 40 runs), and a host could abort as the killed thread unwound
#   through JUCE. The wait now measures the time elapsed since it began, which is right at any counter
#   value.
#
# juce-7.0.5-lv2-every-host.patch: JUCE's LV2 client, so that every LV2 host loads the plug-in, shows
#   its true values and saves them exactly:
#   - Every parameter is an input control port, the one form of parameter that every host knows
#     (JUCE offered them as patch properties alone, which hosts that know only ports, Audacity among
#     them, could neither set, save nor automate). The processor's bypass parameter is the port
#     designated lv2:enabled, so the host's bypass is the plug-in's crossfading one and appears once;
#     the client no longer sets the bypass from that port in every block, undoing a host's change and
#     reporting it back each time. A port's value is applied when the host moves it (in run(), and in
#     the window's port events, so that the window follows the host while no audio runs); one out of
#     range is clamped, one that is not a number ignored. The plug-in's window tells the host of each
#     value that changed inside the plug-in (the window itself, the A/B slots, a preset, a restored
#     state), once, through the UI's write function, and of its gestures through ui:touch where
#     offered. An activation starts the processor at the host's values, as a VST3 host's does, rather
#     than gliding to them from the values it was made with during the first blocks.
#   - A host need not offer bufs:boundedBlockLength: a block longer than the prepared length goes
#     through in pieces, and the host's options are read in any integer size (Audacity writes its block
#     lengths as 8-byte atom:Int, which JUCE refused, and with it the plug-in).
#   - The state string is checked before it is decoded: bytes that are not its characters, and a byte
#     count larger than its characters carry (which made the decoder ask for up to 4 GiB), are refused.
#   - A host that offers no instance access or no parent window gets no window, and no assertion.
#   - An instance lets its processor go under JUCE's message-manager lock, as the VST3 wrapper does: the
#     host may free it on its own thread while JUCE's plug-in message thread delivers the processor's
#     timer messages, and ThreadSanitizer saw the two meet.
#   - The Turtle files say what is true: no presets for a single program, the maker's homepage and
#     e-mail only where they exist (an empty one read as the address of the file), a doap:Project with
#     the plug-in class that its VST3 category names, port groups on ports only, choices' scale points
#     at their indices, and the UI's features and extension data each where they belong.
#
# juce-7.0.5-device-manager-buffer-before-start.patch: the app's audio device hands every block to
#   JUCE's AudioDeviceManager, which sized the buffer it mixes its callbacks in on the audio thread,
#   in the first block after the device started: a heap allocation there each time a device opens.
#   It is now sized before the device's first block, as the device starts.
#
# juce-7.0.5-jack-server-shutdown.patch: when its server goes away, JACK calls both of the shutdown
#   callbacks that JUCE's JACK device registers, on JACK's thread, and both closed the device: the
#   second close could meet the device while the app, told of the first, was deleting it (a crash at
#   quit, about once in two hundred runs under load). The informing one now only logs; it also
#   asserted that JACK gives no reason, while a server stopped under the app gives one.
#
# juce-7.0.5-x11-display-from-environment.patch: JUCE opened the display named by DISPLAY and, with
#   none, the display :0. A plug-in loaded by a host that has no display (a render server, a console
#   host, the LV2 build's Turtle step) then took whatever server ran at :0, another session's, and the
#   host ended with it when that server went away (seen in headless Ardour and jalv). JUCE now opens
#   only the display that DISPLAY names, and runs without one otherwise, as it does when no server
#   answers.
#
# Configuring stops here on a JUCE of another version than the patches are made for, and when a patch
# does not apply exactly, in order, so that no fix is ever dropped without anyone noticing; a patch
# whose fix JUCE already carries (it applies reversed) is named as the one to drop.

# The JUCE the patches are made for. To move to another JUCE, set its version here and configure: each
# patch that no longer applies, or whose fix that JUCE carries already, is named.
set(BRUNOLIX_JUCE_VERSION 7.0.5)

# Every patch (in cmake/patches/, applied in this order) with the unity source of JUCE's module that
# compiles the files it changes; that source is compiled from a copy beside the patched files. A patch
# that reaches the files of more than one unity source takes a row for each.
set(BRUNOLIX_JUCE_PATCH_TABLE
    # patch                                               unity source, below JUCE's modules folder
    juce-7.0.5-vst3-state-trailer.patch                 juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce-7.0.5-vst3-bus-mapping-by-reference.patch      juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce-7.0.5-message-manager-lock.patch               juce_events/juce_events.cpp
    juce-7.0.5-thread-wait-across-counter-wrap.patch    juce_core/juce_core.cpp
    juce-7.0.5-lv2-every-host.patch                     juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    juce-7.0.5-device-manager-buffer-before-start.patch juce_audio_devices/juce_audio_devices.cpp
    juce-7.0.5-jack-server-shutdown.patch               juce_audio_devices/juce_audio_devices.cpp
    juce-7.0.5-x11-display-from-environment.patch       juce_gui_basics/juce_gui_basics.cpp)

set(BRUNOLIX_JUCE_PATCH_FOLDER ${CMAKE_CURRENT_LIST_DIR}/patches)

# Patched copies keep their paths below JUCE's modules folder, so that a patched file reaches another
# patched one by the same relative path as in JUCE.
set(BRUNOLIX_JUCE_PATCHED_DIR ${CMAKE_BINARY_DIR}/juce_patched)

# Reads the table into BRUNOLIX_JUCE_PATCHES (full paths, in the order they apply),
# BRUNOLIX_JUCE_UNITY_SOURCES, and for each unity source the patches that reach it, in
# BRUNOLIX_JUCE_PATCHES_OF_<its name without extension>, which is also the name of JUCE's interface
# target that compiles it.
function(brunolix_read_juce_patch_table)
    list(LENGTH BRUNOLIX_JUCE_PATCH_TABLE length)
    math(EXPR odd "${length} % 2")

    if(length EQUAL 0 OR odd)
        message(FATAL_ERROR "BRUNOLIX_JUCE_PATCH_TABLE in ${CMAKE_CURRENT_FUNCTION_LIST_FILE} must hold rows "
                            "of a patch and a unity source")
    endif()

    set(patches "")
    set(sources "")
    math(EXPR last "${length} - 2")

    foreach(index RANGE 0 ${last} 2)
        math(EXPR next "${index} + 1")
        list(GET BRUNOLIX_JUCE_PATCH_TABLE ${index} name)
        list(GET BRUNOLIX_JUCE_PATCH_TABLE ${next} source)
        set(patch ${BRUNOLIX_JUCE_PATCH_FOLDER}/${name})

        if(NOT EXISTS ${patch})
            message(FATAL_ERROR "BRUNOLIX_JUCE_PATCH_TABLE in ${CMAKE_CURRENT_FUNCTION_LIST_FILE} names ${name}, "
                                "which ${BRUNOLIX_JUCE_PATCH_FOLDER} does not hold")
        endif()

        if(NOT patch IN_LIST patches)
            list(APPEND patches ${patch})
        endif()

        if(NOT source IN_LIST sources)
            list(APPEND sources ${source})
        endif()

        get_filename_component(interface ${source} NAME_WE)
        list(APPEND patches_of_${interface} ${patch})
    endforeach()

    set(BRUNOLIX_JUCE_PATCHES ${patches} PARENT_SCOPE)
    set(BRUNOLIX_JUCE_UNITY_SOURCES ${sources} PARENT_SCOPE)

    foreach(source IN LISTS sources)
        get_filename_component(interface ${source} NAME_WE)
        set(BRUNOLIX_JUCE_PATCHES_OF_${interface} ${patches_of_${interface}} PARENT_SCOPE)
    endforeach()
endfunction()

brunolix_read_juce_patch_table()

# The files below JUCE's modules folder that a patch changes.
function(brunolix_juce_patch_files patch out_var)
    file(STRINGS ${patch} targets REGEX "^\\+\\+\\+ b/")
    set(files "")

    foreach(target IN LISTS targets)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" file "${target}")
        list(APPEND files ${file})
    endforeach()

    set(${out_var} ${files} PARENT_SCOPE)
endfunction()

function(brunolix_juce_modules_dir out_var)
    get_target_property(modules_dir juce_core INTERFACE_JUCE_MODULE_PATH)

    if(NOT modules_dir OR NOT EXISTS ${modules_dir}/juce_core/juce_core.h)
        message(FATAL_ERROR "JUCE's modules folder is not where its juce_core target says (${modules_dir}); "
                            "JUCE cannot be patched")
    endif()

    set(${out_var} ${modules_dir} PARENT_SCOPE)
endfunction()

# find_package(JUCE) gives the installed JUCE's version in JUCE_VERSION.
function(brunolix_check_juce_version modules_dir)
    if("${JUCE_VERSION}" STREQUAL "")
        message(FATAL_ERROR "JUCE in ${modules_dir} gives no version (JUCE_VERSION is not set), and the patches "
                            "in ${BRUNOLIX_JUCE_PATCH_FOLDER} are made for JUCE ${BRUNOLIX_JUCE_VERSION} alone.")
    endif()

    if(NOT JUCE_VERSION VERSION_EQUAL BRUNOLIX_JUCE_VERSION)
        message(FATAL_ERROR
            "JUCE ${JUCE_VERSION} is installed (${modules_dir}), but the patches in ${BRUNOLIX_JUCE_PATCH_FOLDER} "
            "are made for JUCE ${BRUNOLIX_JUCE_VERSION}, and the plug-in must not be built without them. "
            "Install JUCE ${BRUNOLIX_JUCE_VERSION} (scripts/setup installs Debian's juce-modules-source), or move "
            "the patches to JUCE ${JUCE_VERSION}: set BRUNOLIX_JUCE_VERSION in ${CMAKE_CURRENT_FUNCTION_LIST_FILE} "
            "to ${JUCE_VERSION} and configure again, which names each patch that no longer applies or whose fix "
            "that JUCE already carries.")
    endif()
endfunction()

function(brunolix_stop_on_patch_not_applying patch modules_dir output)
    message(FATAL_ERROR "${patch} does not apply to JUCE in ${modules_dir}:\n${output}\n"
                        "The plug-in must not be built without it.")
endfunction()

# Stages the files the patches name, as JUCE ships them, applies every patch, and writes the results
# below BRUNOLIX_JUCE_PATCHED_DIR, where only they and the copies of the unity sources remain.
function(brunolix_apply_juce_patches modules_dir)
    # GNU patch comes with build-essential.
    find_program(BRUNOLIX_PATCH_PROGRAM patch REQUIRED)
    set(patch_options --batch --forward --fuzz=0 --no-backup-if-mismatch --reject-file=- -p1)

    set(staging ${BRUNOLIX_JUCE_PATCHED_DIR}/staging)
    file(REMOVE_RECURSE ${staging})
    set(staged_files "")

    foreach(patch IN LISTS BRUNOLIX_JUCE_PATCHES)
        brunolix_juce_patch_files(${patch} files)

        foreach(file IN LISTS files)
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

        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})

        # Tried first, so that a patch that applies in part leaves the staged files as they were for the
        # reversed try below.
        execute_process(
            COMMAND ${BRUNOLIX_PATCH_PROGRAM} ${patch_options} --dry-run -d ${staging} -i ${patch}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            get_filename_component(name ${patch} NAME)
            execute_process(
                COMMAND ${BRUNOLIX_PATCH_PROGRAM} ${patch_options} --reverse --dry-run -d ${staging} -i ${patch}
                RESULT_VARIABLE reversed
                OUTPUT_QUIET
                ERROR_QUIET)

            if(reversed EQUAL 0)
                message(FATAL_ERROR "JUCE in ${modules_dir} already carries the fix of ${name}: the patch applies "
                                    "reversed. Drop ${name}: its row in BRUNOLIX_JUCE_PATCH_TABLE and its note in "
                                    "${CMAKE_CURRENT_FUNCTION_LIST_FILE}, and the file in ${BRUNOLIX_JUCE_PATCH_FOLDER}.")
            endif()

            brunolix_stop_on_patch_not_applying(${patch} ${modules_dir} "${output}")
        endif()

        execute_process(
            COMMAND ${BRUNOLIX_PATCH_PROGRAM} ${patch_options} -d ${staging} -i ${patch}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            brunolix_stop_on_patch_not_applying(${patch} ${modules_dir} "${output}")
        endif()
    endforeach()

    # A file that no patch changes any more is JUCE's own again.
    file(GLOB_RECURSE previous LIST_DIRECTORIES FALSE RELATIVE ${BRUNOLIX_JUCE_PATCHED_DIR} ${BRUNOLIX_JUCE_PATCHED_DIR}/*)

    foreach(file IN LISTS previous)
        if(NOT file MATCHES "^staging/" AND NOT file IN_LIST staged_files AND NOT file IN_LIST BRUNOLIX_JUCE_UNITY_SOURCES)
            file(REMOVE ${BRUNOLIX_JUCE_PATCHED_DIR}/${file})
        endif()
    endforeach()

    # Copied only when changed, so that configuring again rebuilds nothing.
    foreach(file IN LISTS staged_files)
        get_filename_component(dir ${BRUNOLIX_JUCE_PATCHED_DIR}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(COPY_FILE ${staging}/${file} ${BRUNOLIX_JUCE_PATCHED_DIR}/${file} ONLY_IF_DIFFERENT)
    endforeach()
endfunction()

# Every target that compiles the unity source `source` (relative to the modules folder) through JUCE's
# interface target of the source's name compiles a copy of it instead, placed beside the patched
# files, so that its relative includes find those first. With the source's own folder in JUCE on the
# include path, and the folder of each file that the patches reaching it change (the VST3 wrapper
# includes its neighbours as "../utility/..."), every other include of the copy or of a patched file
# still leads to JUCE's file, which is never compiled twice.
function(brunolix_compile_patched_juce_source modules_dir source)
    get_filename_component(interface ${source} NAME_WE)

    if(NOT TARGET ${interface})
        message(FATAL_ERROR "JUCE defines no ${interface} target, which would compile ${source}; "
                            "JUCE cannot be patched")
    endif()

    get_target_property(sources ${interface} INTERFACE_SOURCES)
    set(upstream ${sources})
    list(FILTER upstream INCLUDE REGEX "/${source}$")
    list(LENGTH upstream count)

    if(NOT count EQUAL 1 OR NOT upstream STREQUAL "${modules_dir}/${source}")
        message(FATAL_ERROR "${interface} does not compile ${modules_dir}/${source} exactly once "
                            "(its sources: ${sources}); JUCE cannot be patched")
    endif()

    get_filename_component(upstream_dir ${upstream} DIRECTORY)
    set(patched "")
    set(include_dirs ${upstream_dir})

    foreach(patch IN LISTS BRUNOLIX_JUCE_PATCHES_OF_${interface})
        brunolix_juce_patch_files(${patch} files)

        foreach(file IN LISTS files)
            if(NOT file IN_LIST patched)
                list(APPEND patched ${file})
                get_filename_component(dir ${modules_dir}/${file} DIRECTORY)

                if(NOT dir IN_LIST include_dirs)
                    list(APPEND include_dirs ${dir})
                endif()
            endif()
        endforeach()
    endforeach()

    # The copy names the patched files it compiles: a file that starts or stops shadowing JUCE's, which
    # no dependency scan notices, changes the copy and so rebuilds it.
    file(READ ${upstream} text)
    set(staged ${BRUNOLIX_JUCE_PATCHED_DIR}/staging/${source})
    file(WRITE ${staged} "// JUCE's ${source}, compiled with the patched copies of: ${patched}\n${text}")
    file(COPY_FILE ${staged} ${BRUNOLIX_JUCE_PATCHED_DIR}/${source} ONLY_IF_DIFFERENT)

    list(REMOVE_ITEM sources ${upstream})
    list(APPEND sources ${BRUNOLIX_JUCE_PATCHED_DIR}/${source})
    set_property(TARGET ${interface} PROPERTY INTERFACE_SOURCES ${sources})
    target_include_directories(${interface} INTERFACE ${include_dirs})
endfunction()

function(brunolix_patch_juce)
    brunolix_juce_modules_dir(modules_dir)
    brunolix_check_juce_version(${modules_dir})
    brunolix_apply_juce_patches(${modules_dir})

    # The plug-in compiles the VST3 wrapper from its copy; its shared code and every other program here
    # (the end-to-end host among them) compile the message loop and the threads from the copies of
    # juce_events.cpp and juce_core.cpp.
    foreach(source IN LISTS BRUNOLIX_JUCE_UNITY_SOURCES)
        brunolix_compile_patched_juce_source(${modules_dir} ${source})
    endforeach()
endfunction()

brunolix_patch_juce()
