# The target OnnxRuntime: an installed copy where there is one, else a pinned one fetched into the build folder.

# Debian's own interpreter is the one that sees Debian's Python packages; another may come first on the PATH.
find_program(QUORVANE_PYTHON python3 HINTS /usr/bin REQUIRED DOC "Python with onnx, numpy and flatbuffers")

find_path(ONNXRUNTIME_INCLUDE_DIR onnxruntime_cxx_api.h PATH_SUFFIXES onnxruntime)
find_library(ONNXRUNTIME_LIBRARY onnxruntime)

block()
    if(NOT ONNXRUNTIME_INCLUDE_DIR OR NOT ONNXRUNTIME_LIBRARY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/networks/packages.py)
        execute_process(COMMAND ${QUORVANE_PYTHON} -B ${PROJECT_SOURCE_DIR}/networks/fetch_runtime.py
                        OUTPUT_VARIABLE folders OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        # Copied, so that the programs outlive the cache.
        string(REPLACE "\n" "/;" folders "${folders}/")
        file(COPY ${folders} DESTINATION ${PROJECT_BINARY_DIR}/onnxruntime)
        set(ONNXRUNTIME_INCLUDE_DIR ${PROJECT_BINARY_DIR}/onnxruntime)
        set(ONNXRUNTIME_LIBRARY ${PROJECT_BINARY_DIR}/onnxruntime/libonnxruntime.so.1)
    endif()

    add_library(OnnxRuntime SHARED IMPORTED)
    set_target_properties(OnnxRuntime PROPERTIES IMPORTED_LOCATION ${ONNXRUNTIME_LIBRARY}
                                                 INTERFACE_INCLUDE_DIRECTORIES ${ONNXRUNTIME_INCLUDE_DIR})
endblock()
