# The embedded resources, in the order of the plug-in's resource table. Lookup by name and the
# factory-preset installation both walk this order, so keep it.
set(BRUNOLIX_RESOURCE_FILES
    ${CMAKE_CURRENT_LIST_DIR}/fonts/JostBlack.ttf
    ${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratBold.ttf
    ${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratLight.ttf
    ${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratMedium.ttf)
