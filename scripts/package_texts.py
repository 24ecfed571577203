#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks of the unpacked package's texts, for scripts/package-check.sh.

package_texts.py names FOLDER
    Every file name that a shipped text names (a name behind folders, such as
    docs/abi.md, or a name with a source extension, such as abi.md or
    CMakeLists.txt) is a file of the package, or lies in a build folder that
    a build block of docs/host-guide.md makes (cmake -B FOLDER). Prints each
    one that is not and exits 1.

package_texts.py names FOLDER SOURCE_ARCHIVE
    The same, where a name may also be a file of the source archive (the
    guide names the sources behind the debug file and the rebuild script).

package_texts.py version FOLDER VERSION
    Every DLL and EXE of FOLDER carries a version resource whose numeric file
    and product versions are VERSION (1.2.3.4) and whose FileVersion text is
    VERSION too, and so is the ProductVersion text of all but the plug-in; and the version resource that docs/host-guide.md lists (the
    numeric versions and each string entry) is the one in FOLDER's
    JEK_PL_M3U.dll, read from the file's bytes.

package_texts.py changelog CHANGELOG VERSION STAMP
    Prints CHANGELOG (Keep a Changelog's form) as the package ships it: with
    its section for VERSION and without an empty "## [Unreleased]" section
    (nothing or "Nothing yet."), or else with its "## [Unreleased]" section
    become "## [VERSION] - DATE", DATE the day of STAMP (seconds since 1970);
    exits 1 when it has neither, or both with changes under [Unreleased].

package_texts.py source-archive OUT TOP COMMIT STAMP
    Writes OUT, a .tar.gz of the NUL-separated file names read from standard
    input (those that are files), under the folder TOP, with a file
    RELEASE_SOURCE (commit=COMMIT, stamp=STAMP); every entry dated at STAMP,
    owned by 0, mode 0644 or 0755, in name order, and the gzip stream without
    a name or a time, so that the same files give the same bytes.

package_texts.py examples FOLDER
    Runs the example hosts as docs/host-guide.md shows them, in FOLDER (a copy
    of the unpacked package): each shell block after a
    <!-- build of the examples: WHAT --> is run with bash -e, in the guide's
    order; the program of each <!-- output of: COMMAND | COMMAND ... --> runs
    under wine, each command in turn, and must print the fenced block after
    the marker (CR LF read as LF), and every program a build block links
    (-o NAME.exe, /out:NAME.exe) must be one of them; the block after each
    <!-- excerpt of: FILE --> must be lines of FILE, consecutive and in order
    (indentation aside). Exits 1 on any difference.
"""
import difflib
import os
import re
import shlex
import gzip
import io
import subprocess
import sys
import tarfile
import time

GUIDE = os.path.join("docs", "host-guide.md")
TEXT_SUFFIXES = (".md", ".h", ".c", ".cpp", ".m3u")
SOURCE_SUFFIXES = "h|hpp|c|cpp|cc|md|txt|cmake|def|in|rc|sh|py|json|a|debug"
# A name behind one or more folders, or a bare name with a source extension;
# not part of a URL (nor after a URL's %XX escape), a Windows path or an #include <...>.
NAME = re.compile(
    r"(?<![\w\\:/.<>@%-])"
    r"((?:[\w.-]+/)+[\w-]+(?:\.[\w-]+)*\.\w+|[\w-]+(?:\.[\w-]+)*\.(?:" + SOURCE_SUFFIXES + r"))"
    r"(?![\w/])")


def package_files(folder):
    files = []
    for top, _, names in os.walk(folder):
        files += [os.path.relpath(os.path.join(top, n), folder).replace(os.sep, "/") for n in names]
    return files


def build_folders(folder):
    """The folders that the guide's build blocks make with cmake -B."""
    path = os.path.join(folder, GUIDE)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        blocks = marked_blocks(f.read(), "build of the examples")
    return [m.group(1) for _, block in blocks for m in re.finditer(r"\s-B\s*(\S+)", block)]


def source_files(archive):
    """The file names of a source archive, without its top folder."""
    with tarfile.open(archive) as tar:
        return [m.name.split("/", 1)[1] for m in tar.getmembers() if m.isfile() and "/" in m.name]


def check_names(folder, archive=None):
    shipped = package_files(folder)
    files = shipped + (source_files(archive) if archive else [])
    built = tuple(f + "/" for f in build_folders(folder))
    missing = []
    for text in sorted(f for f in shipped if f.endswith(TEXT_SUFFIXES)):
        with open(os.path.join(folder, text), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                for name in NAME.findall(line):
                    if built and name.startswith(built):
                        continue
                    if not any(f == name or f.endswith("/" + name) for f in files):
                        missing.append(f"{text}:{number}: names {name}, which the package does not hold")
    for line in missing:
        print(line)
    return 1 if missing else 0


def marked_blocks(guide, marker):
    """(argument, block text) for each `<!-- marker ARGUMENT -->` followed by a fenced block."""
    pattern = re.compile(r"^<!-- " + re.escape(marker) + r"(.*?) -->\n```[\w-]*\n(.*?)^```$",
                         re.MULTILINE | re.DOTALL)
    return [(m.group(1).strip(), m.group(2)) for m in pattern.finditer(guide)]


def run_examples(folder):
    with open(os.path.join(folder, GUIDE), encoding="utf-8") as f:
        guide = f.read()
    failures = 0
    builds = marked_blocks(guide, "build of the examples")
    outputs = marked_blocks(guide, "output of:")
    excerpts = marked_blocks(guide, "excerpt of:")
    if not builds or not outputs:
        print(f"{GUIDE}: expected build blocks and output blocks, found {len(builds)} and {len(outputs)}")
        return 1
    # Every program a build block links is one that an output block runs:
    # a command line the guide shows is one that is proven to work.
    run = {shlex.split(c.strip())[0] for commands, _ in outputs for c in commands.split("|")}
    for _, block in builds:
        for program in re.findall(r"(?:\s-o\s*|/out:)(\S+\.exe)", block):
            if program not in run:
                failures += 1
                print(f"{GUIDE}: {program} is built, but no output block runs it")
    for what, block in builds:
        print(f"=== build of the examples{what}")
        subprocess.run(["bash", "-e", "-x", "-c", block], cwd=folder, check=True)

    for commands, expected in outputs:
        for command in (c.strip() for c in commands.split("|")):
            run = subprocess.run(["wine"] + shlex.split(command), cwd=folder, capture_output=True)
            actual = run.stdout.decode("latin-1").replace("\r\n", "\n")
            if run.returncode != 0 or actual != expected:
                failures += 1
                print(f"{GUIDE}: {command} exited with {run.returncode}; what it printed against the guide:")
                sys.stdout.writelines(difflib.unified_diff(
                    expected.splitlines(True), actual.splitlines(True), "the guide", command))
                sys.stdout.write(run.stderr.decode("latin-1"))
            else:
                print(f"{command}: prints what the guide shows")

    for name, excerpt in excerpts:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            source = [line.strip() for line in f]
        wanted = [line.strip() for line in excerpt.splitlines()]
        if not any(source[i:i + len(wanted)] == wanted for i in range(len(source))):
            failures += 1
            print(f"{GUIDE}: the excerpt of {name} is not in {name}")
    return 1 if failures else 0


def guide_version_rows(guide):
    """The guide's version-resource table: {item: value}, backticks dropped."""
    table = guide[guide.index("The DLL's version resource"):]
    table = table[:table.index("\n\n", table.index("|"))]
    rows = {}
    for line in [l for l in table.splitlines() if l.startswith("|")][2:]:  # after the header and its rule
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        if len(cells) == 2:
            rows[cells[0]] = cells[1]
    return rows


def resource_string(dll, key):
    """The value of a string entry of the version resource: UTF-16 key, 0, padding to
    a 4-byte boundary, then the UTF-16 value up to its 0."""
    dll = version_block(dll)
    for m in re.finditer(re.escape(key.encode("utf-16-le")) + b"\0\0", dll):
        start = m.end() + (-m.end() % 4)
        end = start
        while dll[end:end + 2] != b"\0\0":
            end += 2
        return dll[start:end].decode("utf-16-le")
    return None


def version_block(binary):
    """The bytes of a PE file's version resource (VS_VERSIONINFO: its length,
    two more words, the UTF-16 key VS_VERSION_INFO, padding, then
    VS_FIXEDFILEINFO with its signature), or b"" when it has none. A key
    without the signature after it is some other text (plhost.exe holds the
    checker's)."""
    key = "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"
    for m in re.finditer(re.escape(key), binary):
        fixed = m.end() + (-m.end() % 4)
        start = m.start() - 6
        if start >= 0 and binary[fixed:fixed + 4] == b"\xbd\x04\xef\xfe":
            return binary[start:start + int.from_bytes(binary[start:start + 2], "little")]
    return b""


def fixed_versions(binary):
    """The numeric file and product versions of a PE file's version resource
    (VS_FIXEDFILEINFO), as dotted texts, or None when it has none."""
    binary = version_block(binary)
    fixed = binary.find(b"\xbd\x04\xef\xfe")  # VS_FIXEDFILEINFO's signature
    if fixed < 0:
        return None
    words = [int.from_bytes(binary[fixed + 8 + 4 * i:fixed + 12 + 4 * i], "little") for i in range(4)]
    dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return dotted(words[0], words[1]), dotted(words[2], words[3])


def check_binary_versions(folder, version):
    differences = []
    binaries = sorted(f for f in package_files(folder) if f.endswith((".dll", ".exe")))
    for name in binaries:
        with open(os.path.join(folder, name), "rb") as f:
            binary = f.read()
        versions = fixed_versions(binary)
        text = resource_string(binary, "FileVersion")
        # Only the plug-in keeps the fixed ProductVersion text of its identity.
        product = version if name == "JEK_PL_M3U.dll" else resource_string(binary, "ProductVersion")
        if versions != (version, version) or text != version or product != version:
            differences.append(f"{name}: version resource {versions}, FileVersion {text!r}, "
                               f"ProductVersion {product!r}; the package's version is {version}")
        else:
            print(f"{name}: version {version}")
    if not binaries:
        differences.append(f"{folder}: no DLL or EXE")
    return differences


def check_version(folder, version):
    differences = check_binary_versions(folder, version)
    with open(os.path.join(folder, GUIDE), encoding="utf-8") as f:
        rows = guide_version_rows(f.read())
    with open(os.path.join(folder, "JEK_PL_M3U.dll"), "rb") as f:
        dll = f.read()
    file_version, product_version = fixed_versions(dll) or ("none", "none")
    actual = {"file version (numeric)": file_version,
              "product version (numeric)": product_version}
    for item, value in rows.items():
        if item in actual:
            found = actual[item]
        elif re.fullmatch(r"[\w:-]+", item):
            found = resource_string(dll, item)
        else:
            continue
        if found != value:
            differences.append(f"{GUIDE}: {item} is {value!r} in the guide, {found!r} in the DLL")
    if len(rows) < 14:
        differences.append(f"{GUIDE}: the version-resource table has only {len(rows)} rows")
    for line in differences:
        print(line)
    return 1 if differences else 0


EMPTY_SECTION = "Nothing yet."


def shipped_changelog(changelog, version, stamp):
    with open(changelog, encoding="utf-8") as f:
        text = f.read()
    if re.search(r"^## \[" + re.escape(version) + r"\]", text, re.MULTILINE):
        # The version has its section: an [Unreleased] one above it must be
        # empty, and is left out.
        unreleased = re.search(r"^## \[Unreleased\]\n(.*?)(?=^## )", text, re.MULTILINE | re.DOTALL)
        if unreleased:
            body = unreleased.group(1).strip()
            if body not in ("", EMPTY_SECTION):
                print(f"{changelog}: [Unreleased] holds changes beside the section for {version}",
                      file=sys.stderr)
                return 1
            text = text[:unreleased.start()] + text[unreleased.end():]
        sys.stdout.write(text)
        return 0
    day = time.strftime("%Y-%m-%d", time.gmtime(int(stamp)))
    released, count = re.subn(r"^## \[Unreleased\]", f"## [{version}] - {day}", text, count=1,
                              flags=re.MULTILINE)
    if count == 0:
        print(f"{changelog}: no section for {version} and none [Unreleased]", file=sys.stderr)
        return 1
    sys.stdout.write(released)
    return 0


def source_archive(out, top, commit, stamp):
    stamp = int(stamp)
    names = sorted(n.decode() for n in sys.stdin.buffer.read().split(b"\0")
                   if n and os.path.isfile(n) and not os.path.islink(n))
    release_source = f"commit={commit}\nstamp={stamp}\n".encode()
    entries = [(n, None) for n in names] + [("RELEASE_SOURCE", release_source)]
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data in sorted(entries):
            info = tarfile.TarInfo(f"{top}/{name}")
            if data is None:
                with open(name, "rb") as f:
                    data = f.read()
                info.mode = 0o755 if os.access(name, os.X_OK) else 0o644
            else:
                info.mode = 0o644
            info.size = len(data)
            info.mtime = stamp
            tar.addfile(info, io.BytesIO(data))
    with open(out + ".part", "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
            z.write(raw.getvalue())
    os.replace(out + ".part", out)
    return 0


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    sys.exit({"names": check_names, "version": check_version, "examples": run_examples,
              "changelog": shipped_changelog, "source-archive": source_archive}[command](*arguments))
