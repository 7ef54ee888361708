# Writes OUT, the build's own description: the project version, `git describe` of the source
# tree when it is a git checkout, and the day of the build. Run at every build; the file is only
# rewritten when a line changes, so an unchanged tree compiles and links nothing again.
# Inputs: SOURCE_DIR, VERSION, OUT.
set(describe "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --always --dirty
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
        set(describe "")
    endif()
endif()
string(TIMESTAMP day "%Y-%m-%d" UTC)
file(CONFIGURE OUTPUT "${OUT}" CONTENT [[
// Generated at build time by cmake/buildinfo.cmake; do not edit.
#include "ui/buildinfo.h"

BuildInfo buildInfo()
{
    return {"@VERSION@", "@describe@", "@day@"};
}
]] @ONLY)
