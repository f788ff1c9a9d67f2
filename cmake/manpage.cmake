# Makes one gzipped manual page from its scdoc source:
#   cmake -DSCDOC=... -DGZIP=... -DSOURCE=page.1.scd -DPAGE=page.1 -DSOURCE_DATE_EPOCH=... -P manpage.cmake
# writes PAGE and PAGE.gz. The date in the page is SOURCE_DATE_EPOCH's, and gzip
# keeps no name or time, so that the same source always gives the same bytes.

set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_VARIABLE page RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
# The pages are German; the man macros hyphenate with English rules from .TH on
# ("Val-idator"), so hyphenation stays off as scdoc meant it to be.
string(REPLACE "\n.TH " "\n.nr HY 0\n.TH " page "${page}")
file(WRITE ${PAGE} "${page}")
execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz COMMAND_ERROR_IS_FATAL ANY)
