# SPDX-License-Identifier: MIT
# convert and write lose nothing unsaid. Included by CMakeLists.txt after
# plhost_case.
#
# convert never replaces a playlist with less than it holds: each lossy
# fixture converted onto itself is left as it was, with its loss reported as
# FILE:LINE: as the line is read (or for the whole file), exit status 1;
# --force and a new OUT write all the same, still with exit status 1.
set(lossy ${CMAKE_CURRENT_SOURCE_DIR}/lossy)
set(lossless ${CMAKE_CURRENT_SOURCE_DIR}/lossless)
set(kept "\nplhost: 'x.m3u' left as it was; --force replaces it\n$")

# NAME: the fixture lossy/NAME.m3u; REGEX: what standard error must hold
# before the closing "left as it was" line; ARGS: options before convert.
function(lossy_case name regex)
  plhost_case(convert_lossy_${name} IN_SCRATCH COPY ${lossy}/${name}.m3u=x.m3u
              ARGS ${ARGN} convert x.m3u x.m3u STATUS 1 STDERR_REGEX "${regex}.*${kept}"
              FILE x.m3u FILE_EXPECTED ${lossy}/${name}.m3u)
endfunction()
lossy_case(cyrillic_utf8 "^x.m3u:2: characters that code page 1252 cannot hold were replaced\n.*drops or changes 1 line changed in decoding")
lossy_case(cyrillic_utf16 "^x.m3u:2: characters that code page 1252 cannot hold were replaced\n.*drops or changes 1 line changed in decoding")
lossy_case(mixed_paths "(^|\n)x.m3u:3: dropped: the plug-in takes no path from this line\nx.m3u:4: dropped: [^\n]+\nx.m3u:5: dropped: .*drops or changes 3 lines not taken as entries")
lossy_case(lower_extinf "(^|\n)x.m3u:2: not carried: the title 'Lower Case' and the duration 215 [(]the plug-in reads the marker only as #EXTINF: in capitals[)]\n")
lossy_case(fraction "^x.m3u:2: '12.5' is not a valid integer value\n(.*\n)?x.m3u:2: not carried: the title 'Fraction' and the duration 12.5 [(]the plug-in could not read the line[)]\n")
lossy_case(no_comma "(^|\n)x.m3u:2: not carried: the duration 12 [(]the plug-in could not read the line[)]\n")
lossy_case(leading_spaces "(^|\n)x.m3u:2: dropped: the plug-in takes no path from this line\n")
lossy_case(comment "(^|\n)x.m3u:2: not written: the writer writes no '#' line but #EXTM3U and #EXTINF:\n")
lossy_case(utf16_no_bom "^plhost: warning: 'x.m3u' holds NUL bytes and no byte order mark.*input that is not text")
lossy_case(binary "^plhost: warning: 'x.m3u' holds NUL bytes and no byte order mark.*input that is not text")
# The audit follows what the plug-in read: a comment that mentions the
# marker in another case is lost, and so named; a title that waits across a
# comment or a line the plug-in raised on is carried, and only the line in
# between is named.
set(counted "plhost: x.m3u: 1 line taken as an entry\nplhost: x.m3u: the conversion drops or changes")
lossy_case(marker_comment "^x.m3u:2: not written: [^\n]+\n${counted} 1 other '#' line")
lossy_case(note_after_title "^x.m3u:3: not written: [^\n]+\n${counted} 1 other '#' line")
lossy_case(raising_after_title "^x.m3u:3: '3:05' is not a valid integer value\nx.m3u:3: not carried: the title 'Other' [(]the plug-in could not read the line[)]\n${counted} 1 title or duration not carried")
# Into a new OUT: written, exit status 1, the waiting title in it.
foreach(case "marker_comment=marker_comment" "note_after_title=title_carried"
             "raising_after_title=title_carried")
  string(REPLACE "=" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  plhost_case(convert_lossy_new_out_${name} IN_SCRATCH COPY ${lossy}/${name}.m3u=x.m3u
              ARGS convert x.m3u new.m3u STATUS 1
              FILE new.m3u FILE_EXPECTED ${lossy}/${expected}.converted.m3u)
endforeach()
plhost_case(convert_lossy_without_extinf IN_SCRATCH COPY ${lossless}/extinf_titles.m3u=x.m3u
            ARGS --use-extinf 0 convert x.m3u x.m3u STATUS 1
            STDERR_REGEX "(^|\n)x.m3u:2: not carried: the title 'Kept Title' and the duration 100 [(]--use-extinf 0[)]\n.*${kept}"
            FILE x.m3u FILE_EXPECTED ${lossless}/extinf_titles.m3u)

# Asked for, or into a new file: written, and still exit status 1.
plhost_case(convert_lossy_forced IN_SCRATCH COPY ${lossy}/mixed_paths.m3u=x.m3u
            ARGS convert --force x.m3u x.m3u STATUS 1
            STDERR_REGEX "drops or changes 3 lines not taken as entries\n$"
            FILE x.m3u FILE_EXPECTED ${lossless}/mixed_paths.converted.m3u)
plhost_case(convert_lossy_new_out IN_SCRATCH COPY ${lossy}/mixed_paths.m3u=x.m3u
            ARGS convert x.m3u new.m3u STATUS 1
            STDERR_REGEX "drops or changes 3 lines not taken as entries\n$"
            FILE new.m3u FILE_EXPECTED ${lossless}/mixed_paths.converted.m3u)

# What drops nothing replaces IN as before, exit status 0: titles the
# plug-in carries across a blank line, and a title with a backslash and a
# full stop, which it does not take as a path.
foreach(name extinf_titles blank_takes_title info_as_path)
  plhost_case(convert_lossless_${name} IN_SCRATCH COPY ${lossless}/${name}.m3u=x.m3u
              ARGS convert x.m3u x.m3u STATUS 0 STDERR_REGEX "^plhost: x.m3u: 1 line taken as an entry\n$"
              FILE x.m3u FILE_EXPECTED ${lossless}/${name}.converted.m3u)
endforeach()

# write speaks what read prints: read --json, entries, write, read gives
# the same entries back for every text that code page 1252 holds, with
# either --strip-ext.
foreach(strip 0 1)
  add_test(NAME plhost.round_trip_strip_ext_${strip}
    COMMAND ${CMAKE_COMMAND} -DEMULATOR=${emulator} -DPROGRAM=$<TARGET_FILE:plhost>
            -DFLAGS=--strip-ext|${strip} -DPLAYLIST=${CMAKE_CURRENT_SOURCE_DIR}/round_trip/cafe.m3u
            -DSCRATCH=${scratch}/plhost.round_trip_strip_ext_${strip}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/plhost_round_trip.cmake)
  set_tests_properties(plhost.round_trip_strip_ext_${strip} PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8)
endforeach()

# write's input is UTF-8 (its byte order mark skipped), converted exactly to
# code page 1252; a line with a tab in its title, a character the code page
# cannot hold, bytes that are not UTF-8 or a path the plug-in does not take
# is reported and not written. The derived title "b" of a path-only entry
# stays path-only.
plhost_case(write_utf8 ARGS write STDIN ${CMAKE_CURRENT_SOURCE_DIR}/write/utf8_entries.tsv STATUS 1
            STDOUT ${CMAKE_CURRENT_SOURCE_DIR}/write/utf8_entries.m3u
            STDERR ${CMAKE_CURRENT_SOURCE_DIR}/write/utf8_entries.stderr)
