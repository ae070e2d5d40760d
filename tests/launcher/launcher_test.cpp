// halrun: its command line, the appended archive (reading, assembling from a stripped copy,
// refusing a damaged one), the start files, the application's own files answered as "this://app/",
// debug output, and the program's messages and exit codes for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/app_archive.h"
#include "api/halvir.h"
#include "app_source.h"
#include "appended_archive.h"
#include "command_line.h"
#include "elf_strip.h"
#include "start_files.h"
#include "support/temp_dir.h"

namespace {

using halrun::command;

// Each row is one call of parse_command_line: the arguments, the environment value and what must
// come back. A rejected row is checked only by the message it gives, so the kind, debug and
// document columns of such rows are not compared. The full --assemble form is checked after the
// table, because the rows have no columns for its folder, output, icon and version strings.
TEST(CommandLine, ReadsArgumentsAndEnvironment) {
  struct row {
    std::vector<std::string> args;
    // Null stands for a variable that is not set. With no arguments at all, "on" turns debug
    // output on and "off" leaves it off.
    const char* env;
    bool ok;
    command::kind_t kind;
    bool debug;
    std::string document;
    // A part of the expected message, looked for only when ok is false.
    std::string error_part;
  } rows[] = {
      {{}, nullptr, true, command::run, false, "", ""},
      {{"app.html"}, nullptr, true, command::run, false, "app.html", ""},
      {{"-d", "Page.HTM"}, nullptr, true, command::run, true, "Page.HTM", ""},
      {{"."}, nullptr, true, command::run, false, ".", ""},  // a folder
      {{"--debug"}, nullptr, true, command::run, true, "", ""},
      {{"halvir-gfx=gdi", "app.html"}, nullptr, true, command::run, false, "app.html", ""},  // the engine's switch
      {{}, "on", true, command::run, true, "", ""},
      {{}, "off", true, command::run, false, "", ""},
      {{"--help"}, nullptr, true, command::help, false, "", ""},
      {{"--frobnicate"}, nullptr, false, command::run, false, "", "unknown option \"--frobnicate\""},
      {{"notes.txt"}, nullptr, false, command::run, false, "", "not an HTML file"},
      {{".html"}, nullptr, false, command::run, false, "", "not an HTML file"},
      {{"a.html", "b.html"}, nullptr, false, command::run, false, "", "one document at a time"},
      {{"--assemble", "app"}, nullptr, false, command::assemble, false, "", "takes a FOLDER and an OUTPUT"},
      {{"--assemble", "app", "out", "--icon"}, nullptr, false, command::assemble, false, "", "needs a value"},
      {{"--assemble", "app", "out", "--version-string", "x"},
       nullptr,
       false,
       command::assemble,
       false,
       "",
       "NAME=VALUE"},
      {{"--assemble", "app", "out", "-q"}, nullptr, false, command::assemble, false, "", "unknown option"},
  };
  // The command and the error are new for every row, so a value left by an earlier parse cannot
  // satisfy a later check.
  for (const row& r : rows) {
    command cmd;
    std::string error;
    // Only the first argument names the row in a failure message, so the rows without arguments
    // share "(none)" and the --assemble rows share that word.
    std::string label = r.args.empty() ? "(none)" : r.args[0];
    EXPECT_EQ(halrun::parse_command_line(r.args, r.env, cmd, error), r.ok) << label;
    if (r.ok) {
      EXPECT_EQ(cmd.kind, r.kind) << label;
      EXPECT_EQ(cmd.debug, r.debug) << label;
      EXPECT_EQ(cmd.document, r.document) << label;
    } else {
      EXPECT_NE(error.find(r.error_part), std::string::npos) << label << ": " << error;
    }
  }
  command cmd;
  std::string error;
  // The version string holds two equal signs on purpose: it is split at the first one, so
  // "ProductName=Hello=1" gives the name "ProductName" and the value "Hello=1".
  ASSERT_TRUE(halrun::parse_command_line(
      {"--assemble", "app", "out", "--icon", "i.png", "--version-string", "ProductName=Hello=1"}, nullptr,
      cmd, error));
  EXPECT_EQ(cmd.folder, "app");
  EXPECT_EQ(cmd.output, "out");
  EXPECT_EQ(cmd.icon, "i.png");
  // This has to be an assertion that stops the test, since the next lines index the first element.
  ASSERT_EQ(cmd.version_strings.size(), 1u);
  EXPECT_EQ(cmd.version_strings[0].first, "ProductName");
  EXPECT_EQ(cmd.version_strings[0].second, "Hello=1");
}

// The rows pin the order of preference through pairs: halrun.zip wins over halrun.htm and
// main.html, main.htm over main.html, main.html over index.html, and index.htm over index.html.
// Some rows write the losing name first, so the order in which files are created must not decide.
// A folder with none of the known names gives an empty string.
TEST(StartFiles, FirstInOrderWins) {
  struct row {
    std::vector<std::string> present;
    std::string expected;
  } rows[] = {
      {{}, ""},
      {{"index.html", "main.html"}, "main.html"},
      {{"index.html", "index.htm"}, "index.htm"},
      {{"main.html", "halrun.htm", "halrun.zip"}, "halrun.zip"},
      {{"main.html", "main.htm"}, "main.htm"},
      {{"other.html"}, ""},
  };
  for (const row& r : rows) {
    // Made inside the loop, so that a file written for one row cannot be found by the next.
    test_support::temp_dir dir;
    for (const std::string& name : r.present) dir.write(name, "<p>");
    std::string found = halrun::find_start_file(dir.path());
    // The answer is a path inside the temporary folder, so only its last part can be compared with
    // the table.
    EXPECT_EQ(found.empty() ? "" : std::filesystem::path(found).filename().string(), r.expected);
  }
  test_support::temp_dir dir;
  // main.htm ranks above index.html, so a lookup that only asked whether the name exists would
  // answer the folder here.
  std::filesystem::create_directory(dir / "main.htm");  // a folder is no start file
  dir.write("index.html", "<p>");
  EXPECT_EQ(std::filesystem::path(halrun::find_start_file(dir.path())).filename(), "index.html");
}

// Reads in binary mode to get the exact bytes. A file that cannot be opened gives an empty vector
// rather than an error, so a caller notices it through its own size check.
std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Appends the low byte first whatever the host's byte order: 0xAFED becomes ED AF 00 00. The
// trailer is built from two such fields, first the archive's size and then the marker.
void put_le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}

// An assembled file is the launcher's bytes, the archive, and an 8-byte trailer. The test writes
// one, reads it back, and then uses it as the launcher for a second assembly.
TEST(AppendedArchive, AssembledFileCarriesTheArchiveOnce) {
  test_support::temp_dir dir;
  // The literal is split after \x7f because the E that follows is a hex digit and would be taken
  // into the escape. The length is given as 19, the number that payload_start must report later:
  // these bytes are carried over whole.
  std::string launcher = dir.write("launcher", std::string("\x7f"
                                                           "ELF launcher bytes",
                                                           19));
  // The two archives differ in length, 7 and 5 bytes, so the size of the second file tells
  // replacing from stacking.
  std::vector<uint8_t> first = {'H', 'v', 'r', 0, 1, 2, 3};
  std::vector<uint8_t> second = {'H', 'v', 'r', 0, 9};
  std::string error;
  ASSERT_TRUE(halrun::assemble_executable(launcher, first, dir / "one", error)) << error;
  halrun::appended_archive a = halrun::read_appended_archive(dir / "one");
  ASSERT_EQ(a.state, halrun::appended_archive::found);
  EXPECT_EQ(a.bytes, first);
  EXPECT_EQ(a.payload_start, 19u);
  EXPECT_TRUE(std::filesystem::status(dir / "one").permissions() != std::filesystem::perms::none &&
              (std::filesystem::status(dir / "one").permissions() & std::filesystem::perms::owner_exec) !=
                  std::filesystem::perms::none);
  // Assembling from an assembled file replaces its archive rather than stacking a second one.
  ASSERT_TRUE(halrun::assemble_executable(dir / "one", second, dir / "two", error)) << error;
  // Replacing gives 19 + 5 + 8 = 32 bytes. Appending to the first file, which has 19 + 7 + 8 = 34
  // bytes, would give 47.
  std::vector<uint8_t> two = read_all(dir / "two");
  EXPECT_EQ(two.size(), 19u + second.size() + 8);
  EXPECT_EQ(halrun::read_appended_archive(dir / "two").bytes, second);

  // A launcher that cannot be read is refused with its path in the message. An empty archive is
  // refused too, in keeping with the reader, which takes a size of zero for damage.
  EXPECT_FALSE(halrun::assemble_executable(dir / "missing", first, dir / "three", error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(halrun::assemble_executable(launcher, {}, dir / "three", error));
}

// The marker decides first: without it the file simply has no archive, however well the size fits.
// With it, the size must be at least 1 and at most the file's length less the 8 trailer bytes;
// anything else is damage and not "none".
TEST(AppendedArchive, TrailersThatDoNotFitAreRefused) {
  struct row {
    const char* label;
    std::string trailer_body;  // bytes before the size field
    uint32_t size;
    uint32_t marker;
    halrun::appended_archive::state_t expected;
  } rows[] = {
      {"fits", "launcherARCH", 4, 0xAFED, halrun::appended_archive::found},
      {"whole file", "ARCH", 4, 0xAFED, halrun::appended_archive::found},
      {"size beyond the file", "launcherARCH", 1000, 0xAFED, halrun::appended_archive::corrupt},
      {"size of the whole file with trailer", "ab", 10, 0xAFED, halrun::appended_archive::corrupt},
      {"size 0xFFFFFFFF", "launcher", 0xFFFFFFFF, 0xAFED, halrun::appended_archive::corrupt},
      {"size zero", "launcher", 0, 0xAFED, halrun::appended_archive::corrupt},
      {"no marker", "launcherARCH", 4, 0xAFEE, halrun::appended_archive::none},
  };
  // In "whole file" the 4 archive bytes and the trailer make up all 12 bytes, the largest size
  // that still fits. In the row with "ab" the size 10 equals the file's length, but only 2 bytes
  // stand before the trailer. For 0xFFFFFFFF, adding 8 in 32 bits would wrap to 7 and seem to fit
  // the 16-byte file.
  for (const row& r : rows) {
    test_support::temp_dir dir;
    std::string content = r.trailer_body;
    put_le32(content, r.size);
    put_le32(content, r.marker);
    halrun::appended_archive a = halrun::read_appended_archive(dir.write("exe", content));
    EXPECT_EQ(a.state, r.expected) << r.label;
    if (r.expected == halrun::appended_archive::found)
      EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), "ARCH");
    if (r.expected == halrun::appended_archive::corrupt)
      EXPECT_NE(a.error.find("damaged"), std::string::npos);
    // Without an archive the whole file counts as launcher, so the payload starts at its end: 12 +
    // 8 = 20 in the "no marker" row.
    if (r.expected == halrun::appended_archive::none) EXPECT_EQ(a.payload_start, content.size());
  }
  // Three bytes cannot hold a trailer, which means no archive and not a damaged one.
  test_support::temp_dir dir;
  EXPECT_EQ(halrun::read_appended_archive(dir.write("tiny", "abc")).state, halrun::appended_archive::none);
}

// Packs a folder, opens the archive with app_source and asks for URLs through the load callback,
// the way the engine would.
TEST(AppSource, AnswersItsOwnUrlsFromThePackedFolder) {
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "css");
  dir.write("index.html", "<p>index</p>");
  dir.write("main.html", "<p>main</p>");
  // The capital letter matters: the rows ask for both site.css and Site.css and must get this file
  // each time.
  dir.write("css/Site.css", "p { color: red }");
  std::vector<uint8_t> archive;
  // The second argument adds an entry that is not in the folder; it must be answered like the
  // packed files.
  ASSERT_TRUE(halvir::pack_application_folder(dir.path(), {{".halrun/version.txt", {'v', '=', '1'}}}, archive));

  const halvir_host_api* api = HalvirAPI();
  halrun::app_source app(api);
  // Bytes that are no archive are refused, and the same object must still be able to open a good
  // archive afterwards.
  EXPECT_FALSE(app.open({'n', 'o'}));
  ASSERT_TRUE(app.open(archive));
  // index.html is packed as well, so this shows that main.html is preferred here too.
  EXPECT_EQ(app.start_url(), u"this://app/main.html");

  struct row {
    const char16_t* url;
    const char* expected;  // null: not answered
  } rows[] = {
      {u"this://app/css/site.css", "p { color: red }"},
      {u"this://app/css/Site.css?v=2#top", "p { color: red }"},
      {u"this://app/index.html", "<p>index</p>"},
      {u"this://app/.halrun/version.txt", "v=1"},
      {u"this://app/nothing.css", nullptr},
      {u"file:///css/site.css", nullptr},
      {u"this://application/main.html", nullptr},
  };
  for (const row& r : rows) {
    // Zeroed for every row, so a null data pointer afterwards means that the callback did not
    // answer.
    halvir_load_data note = {};
    note.code = HALVIR_LOAD_DATA;
    note.url = r.url;
    // The result is HALVIR_LOAD_OK whether or not the URL was answered; only the data pointer
    // tells the two apart. The app_source itself is handed over as the callback's second argument.
    EXPECT_EQ(halrun::app_source::callback(reinterpret_cast<halvir_notification*>(&note), &app),
              unsigned(HALVIR_LOAD_OK));
    if (!r.expected) {
      EXPECT_EQ(note.data, nullptr);
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.data), note.data_size), r.expected);
    }
  }
}

// A small ELF file: one loaded segment holding the headers and .text, then (not loaded)
// .debug_info, .rela.text (loaded, its info naming .text) and the section names. The section
// order puts the dropped .debug_info before sections that stay, so indices must be renumbered.
struct tiny_elf {
  std::vector<uint8_t> bytes;
  // The offsets follow from each other: the 64-byte ELF header and one 56-byte program header end
  // at 120, .text at 136, .debug_info at 168 and the 24 bytes of .rela.text at 192. Changing one
  // size means moving all that come after it.
  static constexpr size_t TEXT = 120, TEXT_SIZE = 16, DEBUG = 136, DEBUG_SIZE = 32, RELA = 168, NAMES = 192;

  tiny_elf() {
    // The explicit length 40 is needed because the text begins with a zero byte. The names start
    // at 1, 13, 19 and 30, the numbers given to section() below, so they must change together.
    const std::string names = std::string("\0.debug_info\0.text\0.rela.text\0.shstrtab\0", 40);
    bytes.assign(NAMES + names.size(), 0);
    // Rounds up to a multiple of 8 for the section table. With 192 + 40 = 232 bytes nothing is
    // added, and the table starts at 232.
    bytes.resize((bytes.size() + 7) & ~size_t(7), 0);
    const size_t shoff = bytes.size();
    // Five headers of 64 bytes make the file 552 bytes long. The first header is never filled in,
    // because ELF reserves section 0 as an all-zero entry.
    bytes.resize(shoff + 5 * 64, 0);
    std::memcpy(bytes.data(), "\x7f" "ELF\x02\x01\x01", 7);
    set(16, 2, 2);   // an executable
    set(18, 62, 2);  // x86-64
    set(20, 1, 4);
    set(32, 64, 8);  // program headers
    set(40, shoff, 8);
    set(52, 64, 2);
    set(54, 56, 2);
    set(56, 1, 2);
    set(58, 64, 2);
    set(60, 5, 2);
    set(62, 4, 2);
    set(64, 1, 4);  // PT_LOAD of headers and .text
    set(64 + 32, TEXT + TEXT_SIZE, 8);
    set(64 + 40, TEXT + TEXT_SIZE, 8);
    for (size_t i = 0; i < TEXT_SIZE; ++i) bytes[TEXT + i] = uint8_t(0x90);
    for (size_t i = 0; i < DEBUG_SIZE; ++i) bytes[DEBUG + i] = uint8_t('d');
    std::memcpy(bytes.data() + NAMES, names.data(), names.size());
    section(shoff, 1, 1, 1, 0, DEBUG, DEBUG_SIZE, 0, 0);             // .debug_info
    section(shoff, 2, 13, 1, 0x6, TEXT, TEXT_SIZE, 0, 0);            // .text: alloc, exec
    // The flags 0x42 are alloc (0x2) and info link (0x40): the second says that the info field is
    // a section index. It is 2 here, the place of .text, and must follow .text when sections are
    // dropped.
    section(shoff, 3, 19, 4, 0x42, RELA, 24, 0, 2);                  // .rela.text: alloc, info link
    section(shoff, 4, 30, 3, 0, NAMES, names.size(), 0, 0);          // .shstrtab
  }
  // Writes the low bytes of the value in little-endian order. It does not grow the vector, so the
  // range must already exist.
  void set(size_t at, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  void section(size_t shoff, int index, uint32_t name, uint32_t type, uint64_t flags, uint64_t offset,
               uint64_t size, uint32_t link, uint32_t info) {
    // The address, alignment and entry size fields are not written and stay zero.
    size_t h = shoff + size_t(index) * 64;
    set(h, name, 4);
    set(h + 4, type, 4);
    set(h + 8, flags, 8);
    set(h + 24, offset, 8);
    set(h + 32, size, 8);
    set(h + 40, link, 4);
    set(h + 44, info, 4);
  }
};

// Goes from the highest byte down, so each step shifts what it has and adds the next: ED AF is
// read as 0xAF and then 0xAFED. The caller must make sure that the range lies inside the vector.
uint64_t get_le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

// The sections of an ELF file as "name:info" (info: the index a section's info field names).
std::vector<std::string> sections_of(const std::vector<uint8_t>& f) {
  std::vector<std::string> out;
  // ELF header fields: the section table's offset at 40, the number of sections at 60 and the
  // index of the name section at 62. Nothing is checked against the file's size, so this is only
  // for intact files.
  size_t shoff = size_t(get_le(f, 40, 8)), count = size_t(get_le(f, 60, 2)), names = size_t(get_le(f, 62, 2));
  size_t table = size_t(get_le(f, shoff + names * 64 + 24, 8));
  for (size_t i = 0; i < count; ++i) {
    size_t h = shoff + i * 64;
    // A name is read up to its zero byte. Section 0 has name offset 0, which points at the leading
    // zero, so it is listed as ":0".
    out.push_back(std::string(reinterpret_cast<const char*>(f.data() + table + get_le(f, h, 4))) + ":" +
                  std::to_string(get_le(f, h + 44, 4)));
  }
  return out;
}

// Checks the fixture itself, then the stripped result, then a set of damaged copies. The byte
// comparison leaves out 40 to 47 and 60 to 63, the offset, count and name index of the section
// table, since dropping a section changes them.
TEST(ElfStrip, DropsUnloadedSectionsAndRefusesDamagedFiles) {
  tiny_elf elf;
  ASSERT_EQ(sections_of(elf.bytes),
            (std::vector<std::string>{":0", ".debug_info:0", ".text:0", ".rela.text:2", ".shstrtab:0"}));
  std::vector<uint8_t> stripped;
  ASSERT_TRUE(halrun::strip_unloaded_sections(elf.bytes, stripped));
  EXPECT_LT(stripped.size(), elf.bytes.size());
  // With .debug_info gone .text moves from index 2 to 1, and the info of .rela.text has to change
  // with it.
  EXPECT_EQ(sections_of(stripped), (std::vector<std::string>{":0", ".text:0", ".rela.text:1", ".shstrtab:0"}));
  // What is loaded keeps its place and bytes; the headers change only where sections are listed.
  for (size_t i = 0; i < tiny_elf::TEXT + tiny_elf::TEXT_SIZE; ++i)
    if (i < 40 || (i >= 48 && i < 60) || i >= 64) ASSERT_EQ(stripped[i], elf.bytes[i]) << i;
  std::vector<uint8_t> again;
  // False does not only mean a bad file: a sound file with nothing to drop gives it as well.
  EXPECT_FALSE(halrun::strip_unloaded_sections(stripped, again)) << "nothing is left to drop";

  const size_t size = elf.bytes.size(), shoff = size_t(get_le(elf.bytes, 40, 8));
  struct row {
    const char* what;
    size_t at;
    uint64_t value;
    int width;  // 0: the file is cut at `at` instead
  } rows[] = {
      {"not ELF", 1, 'X', 1},
      {"cut short", 100, 0, 0},
      {"32-bit class", 4, 1, 1},
      {"big-endian", 5, 2, 1},
      {"section table beyond the end", 40, size - 10, 8},
      {"section table offset wrapping", 40, ~uint64_t(0) - 8, 8},
      {"name table index out of range", 62, 9, 2},
      {"segment beyond the end", 64 + 8, size, 8},
      {"section beyond the end", shoff + 64 + 24, size, 8},
      {"odd section header size", 58, 40, 2},
  };
  // Each row damages a new copy in one place. The wrapping offset is chosen so that adding the
  // table's 5 * 64 = 320 bytes overflows to 311, which a plain comparison with the 552-byte size
  // would accept.
  for (const row& r : rows) {
    std::vector<uint8_t> damaged = elf.bytes;
    if (r.width)
      for (int i = 0; i < r.width; ++i) damaged[r.at + size_t(i)] = uint8_t(r.value >> (8 * i));
    else
      damaged.resize(r.at);
    // Filled beforehand to show that a refusal leaves the output as it was.
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(halrun::strip_unloaded_sections(damaged, out)) << r.what;
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3})) << r.what;
  }
}

// Runs halrun (or a copy) with the arguments; gives the exit code and what it wrote.
int run_halrun(const std::string& program, const std::string& args, std::string& output,
               const char* env = "") {
  // The environment text stands unquoted in front of the program, so it can hold assignments and
  // also a wrapper such as "timeout 20". The arguments are unquoted too, so callers put quotes
  // round their paths. Standard error is joined to the pipe to catch the messages.
  std::string line = std::string(env) + " '" + program + "' " + args + " 2>&1";
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  output.clear();
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  // A process that did not exit normally gives -1, the same as a failed popen. A program that the
  // shell cannot find gives the shell's 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Halrun, BadInputGivesAClearMessageAndAnExitCode) {
  test_support::temp_dir dir;
  // The copy stands in a folder that has no start file, which the row without arguments depends
  // on.
  std::filesystem::copy_file(HALRUN_PATH, dir / "halrun");
  std::filesystem::permissions(dir / "halrun", std::filesystem::perms::owner_all);
  // The launcher with a trailer that claims an archive larger than the file: copied whole and the
  // trailer appended (reading the sanitizer build byte by byte took a minute).
  std::filesystem::copy_file(HALRUN_PATH, dir / "damaged");
  std::string trailer;
  // The marker is right but the size is just under 2 GiB, so the launcher must report damage and
  // not run as if it had no archive.
  put_le32(trailer, 0x7FFFFFF0);
  put_le32(trailer, 0xAFED);
  // The stream is a temporary, closed at the end of this statement. That matters, as Linux refuses
  // to run a file that is still open for writing.
  std::ofstream(dir / "damaged", std::ios::binary | std::ios::app) << trailer;
  std::filesystem::permissions(dir / "damaged", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir / "empty");
  // The codes tell the kinds of failure apart: 2 for a bad command line, 1 when there is nothing
  // usable to run or pack, 3 for a damaged archive. In the quoted paths the slash binds tighter
  // than the plus, so the path is joined before the quotes are added.
  struct row {
    std::string program, args;
    int code;
    std::string message;
  } rows[] = {
      {dir / "halrun", "--bogus", 2, "unknown option \"--bogus\""},
      {dir / "halrun", "readme.txt", 2, "not an HTML file"},
      {dir / "halrun", "'" + dir / "empty" + "'", 1, "nothing to run"},
      {dir / "halrun", "'" + dir / "gone.html" + "'", 1, "no such file"},
      {dir / "halrun", "", 1, "nothing to run"},
      {dir / "damaged", "", 3, "appended application archive is damaged"},
      {dir / "halrun", "--assemble '" + dir / "empty" + "' out", 1, "holds no start document"},
      {dir / "halrun", "--assemble '" + dir / "none" + "' out", 1, "is not a folder"},
      {dir / "halrun", "--help", 0, "usage: halrun"},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(run_halrun(r.program, r.args, out), r.code) << r.args << ": " << out;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.args << ": " << out;
  }  // An X server that cannot be reached is named, and the launcher stops (bounded: it must not wait).
  std::string out;
  int code = run_halrun(dir / "halrun", "'" + std::string(HALVIR_SAMPLES) + "/hello/main.html'", out,
                        "DISPLAY=:987 timeout 20");
  EXPECT_NE(code, 0) << out;
  // 124 is what timeout returns when it had to stop the program, so this rules out a launcher that
  // hangs on the display.
  EXPECT_NE(code, 124) << out;
  EXPECT_NE(out.find(":987"), std::string::npos) << out;
}

TEST(Halrun, AssembledExecutableFindsItsApplicationWithNothingBesideIt) {
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "app");
  dir.write("app/main.html", "<h1>packed</h1>");
  // The output gets a folder of its own, so the program cannot find app/main.html next to itself
  // and must use its archive.
  std::filesystem::create_directory(dir / "out");
  std::string out;
  ASSERT_EQ(run_halrun(HALRUN_PATH,
                       "--assemble '" + dir / "app" + "' '" + dir / "out/hello" +
                           "' --version-string ProductName=Hello",
                       out),
            0)
      << out;
  EXPECT_NE(out.find("stored in the appended data"), std::string::npos) << out;
  halrun::appended_archive a = halrun::read_appended_archive(dir / "out/hello");
  ASSERT_EQ(a.state, halrun::appended_archive::found);
  halrun::app_source app(HalvirAPI());
  ASSERT_TRUE(app.open(a.bytes));
  EXPECT_EQ(app.start_url(), u"this://app/main.html");
  // It carries the launcher's loaded part only: no debug information, no symbol tables.
  EXPECT_LT(std::filesystem::file_size(dir / "out/hello"), std::filesystem::file_size(HALRUN_PATH));
  std::string sections;
  // Borrows run_halrun to start readelf. Where that tool is not installed the code is not 0 and
  // the section checks are skipped. Finding .text first shows that a real listing was read,
  // without which the two absences would prove nothing.
  if (run_halrun("readelf", "-S --wide '" + dir / "out/hello" + "'", sections) == 0) {
    EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
  }
  // Alone in its folder, without a display, it opens its window in memory and runs until stopped.
  EXPECT_EQ(run_halrun(dir / "out/hello", "", out, "DISPLAY= timeout 10"), 124) << out;
  // The 124 above means that it was still running when timeout stopped it. These checks add that
  // it did not complain about its archive or start document meanwhile.
  EXPECT_EQ(out.find("nothing to run"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_EQ(out.find("no start document"), std::string::npos) << out;
}

// Debug mode writes what scripts print and report to stderr, with the lines of the file; a folder
// runs its start file.
TEST(Halrun, DebugModeWritesScriptOutputWithLines) {
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "app");
  // The faulty statement is on the fourth line of the file, which the check for "main.html:4"
  // relies on. It has a script element of its own, so its syntax error does not keep the console
  // calls in the first one from running.
  dir.write("app/main.html",
            "<html><body>\n"
            "<script>console.log({a: 2}, [3]); console.warn('careful');</script>\n"
            "<script>\n"
            "var broken = ;\n"
            "</script></body></html>");
  // The same page runs with and without -d, and the one flag covers all four texts: each must
  // appear in debug mode and be absent otherwise.
  struct row {
    const char* args;
    bool written;
  } rows[] = {{"-d", true}, {"", false}};
  for (const row& r : rows) {
    std::string out;
    // Without a display the window lives in memory and halrun runs until stopped.
    EXPECT_EQ(run_halrun(HALRUN_PATH, std::string(r.args) + " '" + dir / "app" + "'", out, "DISPLAY= timeout 8"),
              124)
        << out;
    EXPECT_EQ(out.find("{a: 2} [3]\n") != std::string::npos, r.written) << r.args << ": " << out;
    EXPECT_EQ(out.find("warning: careful") != std::string::npos, r.written) << r.args << ": " << out;
    EXPECT_EQ(out.find("SyntaxError") != std::string::npos, r.written) << r.args << ": " << out;
    EXPECT_EQ(out.find("main.html:4") != std::string::npos, r.written) << r.args << ": " << out;
  }
}

}  // namespace
