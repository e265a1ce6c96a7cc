# Writes the page as one file: the worker's script (with the WebAssembly
# module in it) goes into page.html where @WORKER_SCRIPT@ stands, the version
# where @VERSION@ stands.
#   cmake -DTEMPLATE=page.html -DWORKER=tolvane-web.js -DVERSION=1.01 -DOUTPUT=out.html -P inline_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${TEMPLATE} page)
file(READ ${WORKER} worker)
# The script sits inside a <script> element of the page, which the first
# "</script" would end.
string(FIND "${worker}" "</script" closing)
if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${WORKER} holds \"</script\", which would end its element in the page")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@WORKER_SCRIPT@" "${worker}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
