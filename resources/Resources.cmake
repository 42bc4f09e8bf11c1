# The embedded resources, in the order of the plug-in's resource table. The factory-preset
# installation walks the generated file-name table in this order, so keep it.
set(BRUNOLIX_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(BRUNOLIX_RESOURCE_FILES
    "${BRUNOLIX_RESOURCE_DIR}/presets/All At Eleven.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Bass Grind.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Classic Tubescreamer.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Clicky Kick.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Crunchy Vox.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Default.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Drum Rooms Push.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Brunolix Push.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Overheads Detail.orv"
    "${BRUNOLIX_RESOURCE_DIR}/presets/Snappy Snare.orv"
    "${BRUNOLIX_RESOURCE_DIR}/images/BRU_RUVELLES_OD_LED.png"
    "${BRUNOLIX_RESOURCE_DIR}/fonts/JostBlack.ttf"
    "${BRUNOLIX_RESOURCE_DIR}/images/TAV_RUVELLES_CMP_TOGGLE.png"
    "${BRUNOLIX_RESOURCE_DIR}/images/TAV_RUVELLES_OD_KNOB.png"
    "${BRUNOLIX_RESOURCE_DIR}/fonts/MontserratBold.ttf"
    "${BRUNOLIX_RESOURCE_DIR}/fonts/MontserratLight.ttf"
    "${BRUNOLIX_RESOURCE_DIR}/fonts/MontserratMedium.ttf"
    "${BRUNOLIX_RESOURCE_DIR}/images/RUVELLES_BG.png")

# The program that draws the images; run on demand, never part of a normal build.
option(BRUNOLIX_BUILD_IMAGE_GENERATOR "Build the program that draws the interface images" OFF)
if(BRUNOLIX_BUILD_IMAGE_GENERATOR)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/images/generator ${CMAKE_BINARY_DIR}/image_generator)
endif()
