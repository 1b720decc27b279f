# The report files lie beside every program that shows them, in its
# "reports" folder; copied again whenever one changes.
function(k2_ship_reports folder)
    file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/reports/*.rpt")
    foreach(f ${files})
        get_filename_component(name "${f}" NAME)
        configure_file("${f}" "${folder}/reports/${name}" COPYONLY)
    endforeach()
endfunction()
