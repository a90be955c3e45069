# cmake -DCHANGELOG=CHANGELOG.md -DVERSION=x.y.z -DPACKAGE=name -DMAINTAINER="Name <address>"
#       -DOUTPUT=changelog -P DebianChangelog.cmake
# Writes the Debian changelog of the package from CHANGELOG.md: one entry per "## VERSION
# (YYYY-MM-DD)" heading with its "- " items, rewrapped to Debian's 80 columns. Fails when the
# newest entry is not VERSION, so the package never ships a version its changelog does not
# describe.
# Semicolons would split CMake's lists, so they travel as a placeholder until the end.
set(semicolon "<semicolon>")
file(READ ${CHANGELOG} text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(out "")
set(item "")
set(entry_version "")
set(first_version "")

# Appends the collected item as "  * " lines of at most 78 columns.
macro(flush_item)
  if(item)
    string(REPLACE " " ";" words "${item}")
    set(row "  *")
    foreach(word IN LISTS words)
      string(LENGTH "${row} ${word}" width)
      if(width GREATER 78 AND NOT row STREQUAL "  *" AND NOT row STREQUAL "   ")
        string(APPEND out "${row}\n")
        set(row "   ")
      endif()
      string(APPEND row " ${word}")
    endforeach()
    string(APPEND out "${row}\n")
    set(item "")
  endif()
endmacro()

macro(close_entry)
  flush_item()
  if(entry_version)
    string(APPEND out "\n -- ${MAINTAINER}  ${entry_date}\n\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)")
    close_entry()
    set(entry_version ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    if(NOT first_version)
      set(first_version ${entry_version})
    endif()
    # Debian wants an RFC 5322 date; noon UTC keeps the day in every time zone near it.
    execute_process(COMMAND date -u -R -d "${day} 12:00:00" OUTPUT_VARIABLE entry_date
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CHANGELOG}: cannot read the date of ${entry_version}")
    endif()
    string(APPEND out "${PACKAGE} (${entry_version}) unstable; urgency=medium\n\n")
  elseif(entry_version AND line MATCHES "^- (.*)")
    flush_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(item AND line MATCHES "^  +(.*)")
    string(APPEND item " ${CMAKE_MATCH_1}")
  endif()
endforeach()
close_entry()

if(NOT first_version STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is '${first_version}', but the project's "
                      "version is ${VERSION}; add an entry '## ${VERSION} (YYYY-MM-DD)'")
endif()
string(REGEX REPLACE "\n\n$" "\n" out "${out}")
string(REPLACE "${semicolon}" ";" out "${out}")
file(WRITE ${OUTPUT} "${out}")
