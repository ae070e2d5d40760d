#!/usr/bin/env python3
# The layering rule, checked: reads every #include of engine/ and launcher/ (and the library links
# of engine/'s CMake files) and names each file and line that reaches a higher floor, a sibling on
# the same floor, or a third-party header outside the folder that wraps it. Also checks that each
# port header of dom/ports/ opens with the folder that implements it.
#
#   check_layers.py [ROOT]     ROOT defaults to the repository holding this script.
#
# Exit status 0 when the tree keeps the rule, 1 when it does not. The floors below are those of
# design/architecture.md; change both together.
import os
import re
import sys

# Folder (relative to engine/) -> floor. A folder may include itself, folders on lower floors and
# sys/. Floor 11's folders are ordered among themselves: storage, editing, controls, xdomjs (each
# may include those before it), recorded as fractional floors.
FLOORS = {
    "sys": 0,
    "base": 1,
    "graphics": 2,
    "dom": 3,
    "style": 4,
    "layout": 5,
    "paint": 6,
    "view": 7,
    "net": 8,
    "platform/windows": 9,
    "backends/direct2d": 10,
    "backends/gdiplus": 10,
    "storage": 11.0,
    "editing": 11.1,
    "controls": 11.2,
    "xdomjs": 11.3,
    "api": 12,
}
LAUNCHER_FLOOR = 13  # launcher/ includes engine/api only

# The platform layer's own families: the kernel, code pages and OLE memory sit below the rest and do
# not include them (nor the umbrella sys/windows.h).
SYS_LOW_FAMILIES = ("kernel", "nls", "ole")

# Third-party headers: (pattern on the included name, folders allowed to include it, what it is).
# A folder "graphics/image*" means the image code of graphics: paths under engine/graphics/ that
# start with "image". An empty tuple means nowhere in the engine (benchmark and test peers).
SYS_ONLY = ("sys",)
IMAGE_CODE = ("graphics/image*",)
THIRD_PARTY = [
    (r"cairo(/|\.h$|-)", SYS_ONLY, "cairo"),
    (r"pixman", SYS_ONLY, "pixman"),
    (r"(ft2build\.h$|freetype/)", SYS_ONLY, "FreeType"),
    (r"(hb\.h$|hb-|harfbuzz/)", SYS_ONLY, "HarfBuzz"),
    (r"fontconfig/", SYS_ONLY, "fontconfig"),
    (r"fribidi", SYS_ONLY, "FriBidi"),
    (r"unicode/", SYS_ONLY, "ICU"),
    (r"(polyclipping/|clipper\.hpp$)", SYS_ONLY, "Clipper"),
    (r"X11/", SYS_ONLY, "X11"),
    (r"(hunspell/|hunspell\.h)", SYS_ONLY, "hunspell"),
    (r"curl/", SYS_ONLY, "libcurl"),
    (r"sndfile\.h", SYS_ONLY, "libsndfile"),
    (r"alsa/", SYS_ONLY, "ALSA"),
    (r"iconv\.h$", SYS_ONLY, "iconv"),
    (r"jpeglib\.h$|jerror\.h$|jconfig\.h$|jmorecfg\.h$", SYS_ONLY + IMAGE_CODE, "libjpeg"),
    (r"tiff(io)?\.h$|tiffconf\.h$", SYS_ONLY + IMAGE_CODE, "libtiff"),
    (r"png\.h$|pngconf\.h$", IMAGE_CODE, "libpng"),
    (r"webp/", IMAGE_CODE, "libwebp"),
    (r"zlib\.h$|zconf\.h$", ("net",), "zlib"),
    (r"minizip/|^(unzip|zip|ioapi)\.h$", ("net",), "minizip"),
    (r"mbedtls/|psa/", ("net",), "mbedTLS"),
    (r"uv\.h$|uv/", ("base/async", "xdomjs/uv"), "libuv"),
    (r"quickjs|libregexp\.h$|libunicode\.h$|cutils\.h$|libbf\.h$", ("xdomjs",), "QuickJS"),
    (r"rapidjson/", (), "RapidJSON"),
    (r"lzf\.h$", (), "liblzf"),
    (r"gumbo\.h$", (), "gumbo"),
    (r"gif_lib\.h$", (), "giflib"),
    (r"litehtml", (), "litehtml"),
    (r"openssl/", (), "OpenSSL"),
    (r"libxml/", (), "libxml2"),
    (r"gtest/|gmock/", (), "Google Test"),
    (r"benchmark/", (), "Google Benchmark"),
]
THIRD_PARTY = [(re.compile(p), allowed, name) for p, allowed, name in THIRD_PARTY]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")


def folder_of(engine_path):
    """The floor folder a path under engine/ belongs to, or None when it is in no known folder."""
    for folder in sorted(FLOORS, key=len, reverse=True):
        if engine_path == folder or engine_path.startswith(folder + "/"):
            return folder
    return None


def allowed_here(rel, allowed):
    """Whether a file at engine-relative path `rel` may include a header allowed in `allowed`."""
    for place in allowed:
        if place.endswith("*"):
            if rel.startswith(place[:-1]):
                return True
        elif rel.startswith(place + "/"):
            return True
    return False


def check_third_party(name, rel, where, problems):
    for pattern, allowed, what in THIRD_PARTY:
        if pattern.search(name):
            if not allowed_here(rel, allowed):
                places = ", ".join("engine/" + a + ("" if a.endswith("*") else "/") for a in allowed)
                problems.append(f"{where}: third-party header <{name}> ({what}) is included outside "
                                f"{places or 'the benchmarks and tests'}")
            return True
    return False


def check_engine_file(root, rel, problems):
    path = os.path.join(root, "engine", rel)
    own = folder_of(rel)
    where_prefix = "engine/" + rel
    if own is None:
        if "/" in rel:
            problems.append(f"{where_prefix}:1: the folder is on no floor (add it to tools/check_layers.py "
                            f"and design/architecture.md)")
        return
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    if rel.startswith("dom/ports/") and rel.endswith(".h"):
        first = lines[0] if lines else ""
        m = re.match(r"// Implemented by: engine/([a-z0-9_/]+)/", first)
        if not m:
            problems.append(f"{where_prefix}:1: a port header opens with "
                            f"\"// Implemented by: engine/<folder>/\"")
        else:
            for named in re.findall(r"engine/([a-z0-9_/]+)/", first):
                if folder_of(named) is None:
                    problems.append(f"{where_prefix}:1: the implementer engine/{named}/ is on no floor")
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        bracket, name = m.group(1), m.group(2)
        where = f"{where_prefix}:{number}"
        target = None
        if bracket == '"' and os.path.exists(os.path.join(root, "engine", name)):
            target = folder_of(name)
        if target is None:
            check_third_party(name, rel, where, problems)
            continue
        if target == own:
            if own == "sys":
                check_sys_family(rel, name, where, problems)
            continue
        if target == "sys":
            continue
        if FLOORS[target] >= FLOORS[own]:
            kind = "a higher floor" if FLOORS[target] > FLOORS[own] else "a folder on the same floor"
            problems.append(f"{where}: engine/{own}/ (floor {FLOORS[own]:g}) includes \"{name}\" of "
                            f"{kind}: engine/{target}/ (floor {FLOORS[target]:g})")


def check_sys_family(rel, name, where, problems):
    parts = rel.split("/")
    if len(parts) < 3 or parts[1] not in SYS_LOW_FAMILIES:
        return
    target = name.split("/")
    if name == "sys/windows.h" or (len(target) >= 3 and target[1] not in SYS_LOW_FAMILIES):
        problems.append(f"{where}: sys/{parts[1]}/ includes \"{name}\", a family above it "
                        f"(kernel, nls and ole include only each other)")


def check_launcher_file(root, rel, problems):
    path = os.path.join(root, "launcher", rel)
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, name = m.group(1), m.group(2)
            where = f"launcher/{rel}:{number}"
            if bracket == '"' and os.path.exists(os.path.join(root, "engine", name)):
                if not name.startswith("api/"):
                    problems.append(f"{where}: the launcher includes \"{name}\"; it includes engine/api/ only")
            elif not (bracket == '"' and os.path.exists(os.path.join(root, "launcher", os.path.dirname(rel), name))):
                check_third_party(name, "launcher/" + rel, where, problems)


LIBRARY = re.compile(r"halvir_library\(\s*(\w+)(.*?)\)\s*$", re.S | re.M)


def check_links(root, problems):
    """Each engine library links only libraries of lower floors (and sys)."""
    libraries = {}  # name -> (folder, CMakeLists path, deps)
    engine = os.path.join(root, "engine")
    for dirpath, _, files in os.walk(engine):
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(dirpath, "CMakeLists.txt")
        rel_dir = os.path.relpath(dirpath, engine).replace(os.sep, "/")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in LIBRARY.finditer(text):
            deps = re.findall(r"\bhalvir_\w+", m.group(2))
            libraries[m.group(1)] = (folder_of(rel_dir), os.path.relpath(path, root), deps)
    for name, (folder, path, deps) in sorted(libraries.items()):
        if folder is None:
            continue
        for dep in deps:
            if dep not in libraries or dep == "halvir_options":
                continue
            target = libraries[dep][0]
            if target is None or target == "sys" or target == folder:
                continue
            if FLOORS[target] >= FLOORS[folder]:
                problems.append(f"{path}: {name} (engine/{folder}/, floor {FLOORS[folder]:g}) links {dep} "
                                f"(engine/{target}/, floor {FLOORS[target]:g})")


def sources(top):
    for dirpath, dirs, files in os.walk(top):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, f), top).replace(os.sep, "/")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = []
    engine = os.path.join(root, "engine")
    if not os.path.isdir(engine):
        print(f"check_layers: no engine/ under {root}", file=sys.stderr)
        return 2
    for rel in sources(engine):
        check_engine_file(root, rel, problems)
    launcher = os.path.join(root, "launcher")
    if os.path.isdir(launcher):
        for rel in sources(launcher):
            check_launcher_file(root, rel, problems)
    check_links(root, problems)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s)")
        return 1
    print("check_layers: the tree keeps the layering rule")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
