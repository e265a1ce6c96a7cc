# GNU MPFR, the reference the day-value arithmetic is held to in the tests
# and the day-value fuzzer, as the target tolvane_mpfr. Found only where
# Debian has it for the target (the native builds: libmpfr-dev); the cross
# builds compare with the golden file of digests instead.
if(NOT TARGET tolvane_mpfr)
    find_path(TOLVANE_MPFR_INCLUDE_DIR mpfr.h)
    find_library(TOLVANE_MPFR_LIBRARY mpfr)
    find_library(TOLVANE_GMP_LIBRARY gmp)
    if(TOLVANE_MPFR_INCLUDE_DIR AND TOLVANE_MPFR_LIBRARY AND TOLVANE_GMP_LIBRARY)
        add_library(tolvane_mpfr INTERFACE)
        target_include_directories(tolvane_mpfr SYSTEM INTERFACE ${TOLVANE_MPFR_INCLUDE_DIR})
        target_link_libraries(tolvane_mpfr INTERFACE ${TOLVANE_MPFR_LIBRARY} ${TOLVANE_GMP_LIBRARY})
        target_compile_definitions(tolvane_mpfr INTERFACE TOLVANE_HAS_MPFR=1)
        message(STATUS "GNU MPFR found: the day-value tests compare with it case by case")
    else()
        message(STATUS "GNU MPFR not found: the day-value tests compare with the golden file alone")
    endif()
endif()
