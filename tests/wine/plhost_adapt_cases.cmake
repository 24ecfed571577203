# SPDX-License-Identifier: MIT
# plhost adapt: playlists of other players into playlists the plug-in reads.
# Each case adapts IN into out.m3u and compares it byte for byte with
# adapt/expected/IN.m3u; a second case reads that file back through the
# plug-in and compares the entries with adapt/expected/IN.json, so every
# adapted entry is shown to be one the plug-in reads. Included by
# CMakeLists.txt after plhost_case.
set(adapt ${CMAKE_CURRENT_SOURCE_DIR}/adapt)

# `file` lies in `folder`; STATUS and any further plhost_case arguments as
# for plhost_case.
function(adapt_case folder file status)
  plhost_case(adapt_${file} IN_SCRATCH COPY ${folder}/${file}=${file}
              ARGS adapt ${file} out.m3u STATUS ${status}
              FILE out.m3u FILE_EXPECTED ${adapt}/expected/${file}.m3u ${ARGN})
  plhost_case(adapt_${file}_read_back IN_SCRATCH COPY ${adapt}/expected/${file}.m3u=out.m3u
              ARGS read --json out.m3u STATUS 0 STDOUT ${adapt}/expected/${file}.json)
endfunction()

# Real playlists from the test suites of other projects (adapt/players/
# README.md names them): every local media line becomes an entry.
foreach(file atl-playlist_fullPath.m3u atl-playlist_simple.m3u beets-playlist.m3u
        beets-playlist.m3u8 beets-playlist_non_ext.m3u iptv-playlist-parser-base.m3u
        mopidy-comment-ext.m3u mopidy-comment.m3u mopidy-encoding-ext.m3u mopidy-encoding.m3u
        mopidy-one.m3u mopidy-two-ext.m3u m3u-mixed.m3u m3u-ext.m3u)
  adapt_case(${adapt}/players ${file} 0)
endforeach()
plhost_case(adapt_tally IN_SCRATCH COPY ${adapt}/players/iptv-playlist-parser-base.m3u=in.m3u
            ARGS adapt in.m3u out.m3u STATUS 0
            STDERR_REGEX "^(in.m3u:(1|3|4|5): left out: a '#' line [^\n]+\n)+(in.m3u:(6|14|16|18): left out: a network URL [(]the plug-in takes no URLs[)]\n)+plhost: in.m3u: 3 local media lines, 3 entries\nplhost: in.m3u: rewritten: 1 path with forward slashes, 2 relative names given .\\\\, 4 #EXTINF: lines without their attributes\nplhost: in.m3u: left out: 4 network URLs [(]the plug-in takes no URLs[)], 4 '#' lines other than #EXTM3U and #EXTINF:\nplhost: 3 entries written to 'out.m3u'\n$")

# Every kind of rewriting, UTF-8 without a byte order mark; a path and a
# title that code page 1252 cannot hold are left out, exit status 1.
adapt_case(${adapt} rewrites.m3u8 1 STDERR ${adapt}/expected/rewrites.m3u8.stderr)
# Lines whose path would not come back as written, each left out with its
# reason: the plug-in's marker inside a path, control characters from
# percent escapes (a NUL, a CR LF that would add an entry, a CR that would
# cut one), a file URL that names no path; a superseded and a dangling
# #EXTINF: line told; a blank title gives the derived one; a file URL's
# query and fragment dropped.
adapt_case(${adapt} hostile.m3u8 1 STDERR ${adapt}/expected/hostile.m3u8.stderr)
adapt_case(${adapt} utf16.m3u 0)
# UTF-8 playlists joined with cat: the byte order mark before a later
# #EXTM3U or path is no character of its line.
adapt_case(${adapt} joined.m3u8 0 STDERR ${adapt}/expected/joined.m3u8.stderr)
# File URLs as older players wrote them: "C|", a drive where the host
# stands, escapes of code page 1252 bytes, escaped backslashes; an escaped
# slash, which would part a name in two, left out.
adapt_case(${adapt} legacy_urls.m3u8 1 STDERR ${adapt}/expected/legacy_urls.m3u8.stderr)

# OUT is replaced only when complete, and an existing one with less only
# when asked for; IN may be OUT.
plhost_case(adapt_keeps_existing_out IN_SCRATCH
            COPY ${adapt}/rewrites.m3u8=in.m3u8 ${mixtape}=out.m3u
            ARGS adapt in.m3u8 out.m3u STATUS 1
            STDERR_REGEX "\nplhost: 'out.m3u' left as it was; --force replaces it\n$"
            FILE out.m3u FILE_EXPECTED ${mixtape})
plhost_case(adapt_forced IN_SCRATCH COPY ${adapt}/rewrites.m3u8=in.m3u8 ${mixtape}=out.m3u
            ARGS adapt --force in.m3u8 out.m3u STATUS 1
            FILE out.m3u FILE_EXPECTED ${adapt}/expected/rewrites.m3u8.m3u)
plhost_case(adapt_onto_itself IN_SCRATCH COPY ${adapt}/players/mopidy-two-ext.m3u=self.m3u
            ARGS adapt self.m3u self.m3u STATUS 0
            FILE self.m3u FILE_EXPECTED ${adapt}/expected/mopidy-two-ext.m3u.m3u)
plhost_case(adapt_onto_itself_with_a_url IN_SCRATCH COPY ${adapt}/players/atl-playlist_simple.m3u=self.m3u
            ARGS adapt self.m3u self.m3u STATUS 1
            STDERR_REGEX "left out: 1 network URL .*'self.m3u' left as it was; --force replaces it\n$"
            FILE self.m3u FILE_EXPECTED ${adapt}/players/atl-playlist_simple.m3u)

# A '#' line that adapt drops (a comment, a directive) is a loss as a
# network URL is: an existing OUT is kept unless --force replaces it (IN
# itself too, or the comment would be gone for good), each file's dropped
# lines counted; a new OUT is written, exit status 0.
foreach(kept "mixtape=${mixtape}=1 '#' line"
             "directives=${adapt}/directives.m3u=3 '#' lines"
             "mopidy_comment=${adapt}/players/mopidy-comment.m3u=1 '#' line")
  string(REPLACE "=" ";" parts "${kept}")
  list(GET parts 0 label)
  list(GET parts 1 file)
  list(GET parts 2 count)
  plhost_case(adapt_keeps_existing_out_${label}_comments IN_SCRATCH COPY ${file}=in.m3u ${mixtape}=out.m3u
              ARGS adapt in.m3u out.m3u STATUS 1 FILE out.m3u FILE_EXPECTED ${mixtape}
              STDERR_REGEX "\nplhost: in.m3u: left out: ${count} other than #EXTM3U and #EXTINF:\nplhost: 'out.m3u' left as it was. --force replaces it\n$")
endforeach()
plhost_case(adapt_onto_itself_with_a_comment IN_SCRATCH COPY ${mixtape}=self.m3u
            ARGS adapt self.m3u self.m3u STATUS 1 FILE self.m3u FILE_EXPECTED ${mixtape}
            STDERR_REGEX "\nplhost: 'self.m3u' left as it was. --force replaces it\n$")
adapt_case(${adapt} directives.m3u 0
           STDERR_REGEX "^directives.m3u:2: left out: [^\n]+\ndirectives.m3u:3: left out: [^\n]+\ndirectives.m3u:6: left out: [^\n]+\n.*\nplhost: directives.m3u: left out: 3 '#' lines other than #EXTM3U and #EXTINF:\nplhost: 2 entries written to 'out.m3u'\n$")
plhost_case(adapt_forced_over_comments IN_SCRATCH COPY ${adapt}/directives.m3u=in.m3u ${mixtape}=out.m3u
            ARGS adapt --force in.m3u out.m3u STATUS 0
            FILE out.m3u FILE_EXPECTED ${adapt}/expected/directives.m3u.m3u)

# Only a line that starts with the marker is an #EXTINF: line: comments
# that mention it are dropped and named (the first is no duration that is
# no number, the second gives b.mp3 no title), so an existing OUT is kept;
# a duration beyond 32 bits is out of range. "written" is said only once
# OUT is in place.
adapt_case(${adapt} marker_comments.m3u8 0
           STDERR_REGEX "\nplhost: 3 entries written to 'out.m3u'\n$")
plhost_case(adapt_keeps_existing_out_marker_comments IN_SCRATCH
            COPY ${adapt}/marker_comments.m3u8=in.m3u8 ${mixtape}=out.m3u
            ARGS adapt in.m3u8 out.m3u STATUS 1 FILE out.m3u FILE_EXPECTED ${mixtape}
            STDERR ${adapt}/expected/marker_comments.kept.stderr)
plhost_case(adapt_to_m3u8_says_nothing_written IN_SCRATCH COPY ${adapt}/players/mopidy-one.m3u=in.m3u
            ARGS adapt in.m3u out.m3u8 STATUS 2 NO_FILE out.m3u8
            STDERR_REGEX "^plhost: in.m3u: 1 local media line, 1 entry\nplhost: in.m3u: rewritten: [^\n]+\nplhost: the plug-in wrote nothing for 'out.m3u8' [(]it writes only its own extensions[)]; 'out.m3u8' not written\n$")

# Nothing could be done: no local media line, no text, an OUT the plug-in
# does not write.
plhost_case(adapt_only_urls IN_SCRATCH COPY ${adapt}/players/mopidy-scanner-playlist.m3u=in.m3u
            ARGS adapt in.m3u out.m3u STATUS 2 NO_FILE out.m3u
            STDERR_REGEX "\nplhost: nothing to write: no local media line of 'in.m3u' came through; 'out.m3u' not written\n$")
plhost_case(adapt_binary IN_SCRATCH COPY ${CMAKE_CURRENT_SOURCE_DIR}/lossy/binary.m3u=in.m3u
            ARGS adapt in.m3u out.m3u STATUS 2 NO_FILE out.m3u
            STDERR_REGEX "^plhost: 'in.m3u' holds NUL bytes and no byte order mark: it is no text playlist; 'out.m3u' not written\n$")
plhost_case(adapt_to_txt IN_SCRATCH COPY ${adapt}/players/mopidy-one.m3u=in.m3u
            ARGS adapt in.m3u out.txt STATUS 2 NO_FILE out.txt
            STDERR_REGEX "\nplhost: the plug-in wrote nothing for 'out.txt' [(]it writes only its own extensions[)]; 'out.txt' not written\n$")
