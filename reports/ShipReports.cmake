# What ships in a program's "reports" folder: the report files and the
# installation's report settings (the log-on). An installation copies the
# same list.
file(GLOB K2_SHIPPED_REPORT_FILES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/reports/*.rpt"
    "${PROJECT_SOURCE_DIR}/reports/k2vs5017-reports.ini")

# The report files lie beside every program that shows them, in its
# "reports" folder; copied again whenever one changes.
function(k2_ship_reports folder)
    foreach(f ${K2_SHIPPED_REPORT_FILES})
        get_filename_component(name "${f}" NAME)
        configure_file("${f}" "${folder}/reports/${name}" COPYONLY)
    endforeach()
endfunction()
