// The "@sys" module as a local document's scripts use it: errors, files, folders and watching,
// processes, name resolution, system functions, sockets and pipes, and what each does with bad
// input or with work still in flight when the document goes.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <uv.h>

#include "base/async/dispatch.h"
#include "script_fixture.h"
#include "support/temp_dir.h"
#include "xdomjs/uv/sys_module.h"

namespace script_test {
namespace {

class SysModuleTest : public script_fixture {
 protected:
  // Removed scripts or contexts do not affect this folder: it belongs to the fixture object and so
  // is shared by all documents a test loads.
  test_support::temp_dir dir;

  void SetUp() override {
    // Set before the base set-up, which loads the document: the module is refused to a document
    // with a network address.
    url = "file:///app/index.html";
    script_fixture::SetUp();
    ASSERT_TRUE(import()) << out.text;
    // The helper text maps each byte to one character, so it reads ASCII correctly but shows a
    // two-byte UTF-8 letter as two characters.
    run("var dir = '" + dir.path() + "';"
        "var text = b => String.fromCharCode(...new Uint8Array(b));");
  }
  // Makes the module's exports the global "sys"; false when the import failed.
  bool import() {
    // The module's fs export also becomes a global of its own, which lets the scripts below write
    // fs.open instead of sys.fs.open.
    return cx->eval_module(tool::chars("import * as s from '@sys'; globalThis.sys = s; globalThis.fs = s.fs;"),
                           tool::chars("file:///app/sys.js"));
  }
  // Runs the body as an async function and pumps the thread's loop and the promise jobs until it
  // settles: its value as text, or "rejected: ERRNO MESSAGE" (the errno when there is one).
  std::string settle(const std::string& body, int seconds = 10) {
    // The body is pasted into an async function, so it may use await and return. Values pass
    // through String, so a body that returns nothing still sets done to the text 'undefined',
    // which differs from the value undefined that the loop tests for.
    run("globalThis.done = undefined; (async () => {" + body +
        "})().then(v => { done = String(v); },"
        " e => { done = 'rejected: ' + (e && e.errno !== undefined ? e.errno + ' ' : '') + (e && e.message); });");
    // A body that never settles ends at this limit and yields the text "undefined", the same as a
    // body without a return value. Tests that need to tell the two apart return something.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      // Both kinds of work are needed: promise reactions run as jobs, while completed I/O arrives
      // through the loop. Pumping just one would leave an await on a file or socket hanging.
      cx->run_jobs();
      if (run("done === undefined") == "false") break;
      tool::async::dispatch::current()->wait(5);
    }
    return run("String(done)");
  }
  // Reads the file with a C++ stream, independently of the module under test. A file that cannot
  // be opened gives an empty string, not a failure.
  std::string file_text(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SysModuleTest, ErrorsCarryLibuvTextsAndWindowsCodes) {
  // The number is the one libuv uses on Windows, while the message comes from the local UV_ENOENT,
  // whose value on Linux is different. Object.keys finding nothing means errno and message do not
  // turn up when a script enumerates the error.
  EXPECT_EQ(run("var e = new sys.Error(-4058); [e instanceof Error, e.errno, e.message === '" +
                std::string(uv_strerror(UV_ENOENT)) + "', Object.keys(e).length].join()"),
            "true,-4058,true,0");
  EXPECT_EQ(run("sys.Error.strerror(-4095)"), uv_strerror(UV_EOF));
  EXPECT_EQ(run("[sys.Error.UV_ENOENT, sys.Error.UV_EOF, sys.Error.UV_EAI_BADHINTS, sys.Error.UV_ESOCKTNOSUPPORT].join()"),
            "-4058,-4095,-3013,-4025");
  EXPECT_EQ(run("try { sys.Error(1) } catch (e) { e.message }"), "must be called with new");
  // The address families follow Windows as well: AF_INET6 is 23 here, not the 10 of Linux.
  EXPECT_EQ(run("[sys.AF_INET, sys.AF_INET6, sys.AF_UNSPEC].join()"), "2,23,0");
}

// Flags texts against a file holding "abc": what a write of "XY" at the current position answers
// and what the file holds afterwards.
TEST_F(SysModuleTest, OpenFlagsDecideAccessCreationAndTruncation) {
  struct {
    const char* flags;
    const char* written;
    const char* content;
  } cases[] = {
      {"r+", "2", "XYc"}, {"w+", "2", "XY"}, {"a", "2", "abcXY"},
      {"", "rejected: -4083", "abc"},  // read-only: the write fails with a bad descriptor
      {"r", "rejected: -4083", "abc"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, since the previous one may have changed or truncated the file.
    dir.write("f.txt", "abc");
    // The inner catch turns a refused write into an ordinary result without a message, so close
    // still runs. A failure of open itself would show up differently, as a rejection with its
    // message text.
    std::string body = std::string("const f = await fs.open(dir + '/f.txt', '") + c.flags +
                       "'); let r; try { r = await f.write('XY'); } catch (e) { r = 'rejected: ' + e.errno; }"
                       " await f.close(); return r;";
    EXPECT_EQ(settle(body), c.written) << c.flags;
    EXPECT_EQ(file_text("f.txt"), c.content) << c.flags;
  }
  // A created file gets mode 0666 less the umask. The umask can only be read by setting it, so the
  // lambda sets 0 and puts the old value back at once. With a umask of 022 the result is 0644,
  // which both sides print in decimal as 420.
  EXPECT_EQ(settle("const f = await fs.open(dir + '/new.txt', 'a'); await f.write('n'); await f.close();"
                   "return (await fs.stat(dir + '/new.txt')).st_mode & 0o777"),
            std::to_string(0666 & ~[] { mode_t m = umask(0); umask(m); return m; }()));
}

TEST_F(SysModuleTest, FilesReadWriteAndStat) {
  // The text has five characters but six UTF-8 bytes, hence the count 6. The write leaves the
  // position at the end, so a plain read gets 0 bytes, while a read at offset 0 gets all six
  // though ten were asked for. A closed file reports -1 as its descriptor.
  EXPECT_EQ(settle("const f = await fs.open(dir + '/u.txt', 'w+'); const n = await f.write('h\\u00e9llo');"
                   "const atEnd = await f.read(); const back = await f.read(10, 0);"
                   "const size = (await f.stat()).st_size; await f.close();"
                   "return [n, atEnd.byteLength, back.byteLength, typeof size, size, f.fileno()].join()"),
            "6,0,6,bigint,6,-1");
  // Only the flag that applies exists on the result; the others are absent, not false. 32768 is
  // 0x8000, the type bits of a regular file.
  EXPECT_EQ(settle("const st = await fs.stat(dir + '/u.txt');"
                   "return [st.isFile, 'isDirectory' in st, 'isSymbolicLink' in st, typeof st.st_size,"
                   " typeof st.st_mode, st.st_mode & 0xF000].join()"),
            "true,false,false,bigint,number,32768");
  // The synchronous forms answer a missing path with an empty value, where the promise form
  // rejects with the error.
  EXPECT_EQ(run("[fs.$stat(dir + '/missing'), fs.$lstat(dir + '/missing'), fs.$stat(dir).isDirectory].join()"),
            ",,true");
  EXPECT_EQ(settle("await fs.stat(dir + '/missing')"), "rejected: -4058 " + std::string(uv_strerror(UV_ENOENT)));
  // The synchronous twins.
  EXPECT_EQ(run("var f = fs.$open(dir + '/s.txt', 'w+'); var n = f.$write(new Uint8Array([65, 66, 67]).subarray(1));"
                "var b = f.$read(5, 0); f.$close(); [n, text(b), f.fileno(), String(f.path)].join()"),
            "2,BC,-1,undefined");
  // Both spellings of the function work. The second file holds a two-byte letter, so its text
  // comes out six characters long.
  EXPECT_EQ(run("text(fs.$readFile(dir + '/s.txt')) + text(fs.$readfile(dir + '/u.txt')).length"), "BC6");
  EXPECT_EQ(settle("return text(await fs.readFile(dir + '/s.txt'))"), "BC");
  EXPECT_EQ(settle("await fs.readFile(dir + '/none')"), "rejected: -4058 " + std::string(uv_strerror(UV_ENOENT)));
  // The path is taken before close because a closed file no longer has one. Only the last seven
  // characters, the d and its six filled-in ones, are compared with the real path, since the
  // temporary folder itself may be reached through a link.
  EXPECT_EQ(settle("const f = await fs.mkstemp(dir + '/tmpXXXXXX'); const p = f.path; await f.close();"
                   "const d = await fs.mkdtemp(dir + '/dXXXXXX'); const real = await fs.realpath(d);"
                   "await fs.rename(p, dir + '/renamed'); await fs.copyfile(dir + '/renamed', dir + '/copy');"
                   "await fs.unlink(dir + '/renamed'); await fs.rmdir(d);"
                   "return [p.startsWith(dir + '/tmp'), real.endsWith(d.slice(-7)), fs.$stat(dir + '/copy').isFile,"
                   " fs.$stat(dir + '/renamed'), String(f)].join()"),
            "true,true,true,,[object File]");
}

// What a request body asks of a File value: its path while it is open.
TEST_F(SysModuleTest, OpenFilesNameTheirPathToRequestBodies) {
  dir.write("part.txt", "p");
  auto path_of = [&](const char* code) {
    // Starts as undefined so that the JS_FreeValue below has a valid value even if the evaluation
    // stores nothing. After a successful evaluation the reference belongs to this helper, which
    // has to release it.
    JSValue v = JS_UNDEFINED;
    cx->eval(tool::chars(code), tool::chars("test.js"), &v);
    // Stays "none" when sys_file_path writes nothing, which is how a value without a usable path
    // is recognised.
    std::string path = "none";
    qjs::sys_file_path(ctx(), v, &path);
    JS_FreeValue(ctx(), v);
    return path;
  };
  EXPECT_EQ(path_of("var part = fs.$open(dir + '/part.txt', 'r'); part"), dir / "part.txt");
  EXPECT_EQ(path_of("part.$close(); part"), "none");
  // A plain object with a path property is not taken for a file; otherwise a script could name a
  // file it never opened.
  EXPECT_EQ(path_of("({path: dir})"), "none");
}

TEST_F(SysModuleTest, FoldersAreListedAndMade) {
  // The mode 0o700 is 448 in decimal. The inner folder is removed again so that the listing below
  // sees d with one file in it.
  EXPECT_EQ(run("[fs.mkdir(dir + '/d'), fs.$mkdir(dir + '/d/e', 0o700), fs.$stat(dir + '/d/e').st_mode & 0o777,"
                " fs.$rmdir(dir + '/d/e')].join()"),
            "true,true,448,true");
  std::filesystem::create_directories(dir / "d");
  dir.write("d/one.txt", "1");
  // Folder entries carry type 2 and files type 1. The names are sorted because a directory has no
  // promised order. Once the listing is used up next() gives nothing, and after close the path is
  // gone as well.
  EXPECT_EQ(settle("const d = await fs.readdir(dir); const seen = [];"
                   "for await (const e of d) seen.push(e.name + ':' + e.type);"
                   "const after = d.next(); await d.close();"
                   "return [seen.sort().join(' '), after, d.path, String(d)].join()"),
            "d:2,,,[object Dir]");
  EXPECT_EQ(run("fs.$readdir(dir + '/d').map(e => e.name + ':' + e.type).join()"), "one.txt:1");
  // A missing folder gives null here, so a caller must check before using array methods on the
  // result.
  EXPECT_EQ(run("fs.$readdir(dir + '/none')"), "null");
  // The method checks its receiver: a File is also an object of this module, yet it must not be
  // treated as a directory.
  EXPECT_EQ(settle("const d = await fs.readdir(dir); const f = fs.$open(dir + '/d/one.txt');"
                   "try { d.next.call(f) } catch (e) { return e.message }"),
            "Directory object expected");
}

TEST_F(SysModuleTest, PathHelpers) {
  // Backslashes are escaped once for C++ and once for the script, so four in the source are one in
  // the path. The split is at the last separator of either kind; a trailing one leaves an empty
  // name, and a path without any throws.
  const script_case cases[] = {
      {"a drive and folders", "fs.splitpath('C:\\\\dir\\\\name.txt')", "C:\\dir,name.txt"},
      {"the extension stays with the name", "fs.splitpath('/home/user/a.tar.gz')", "/home/user,a.tar.gz"},
      {"a folder path", "fs.splitpath('/a/b/')", "/a/b,"},
      {"no folder", "fs.splitpath('name.txt')", "exception"},
      {"a digit and any extension", "fs.match('a1.txt', 'a#.*')", "true"},
      {"another extension", "fs.match('a1.txt', 'a?.doc')", "false"},
      {"no pattern", "fs.match('a1.txt')", "exception"},
  };
  check(cases, std::size(cases));
}

TEST_F(SysModuleTest, WatchingSeesSubfoldersOldAndNew) {
  std::filesystem::create_directories(dir / "old");
  // The callback is an ordinary function, not an arrow, because the test also checks that this is
  // the watcher.
  EXPECT_EQ(run("var events = []; var w = fs.watch(dir, function (name, bits, status) {"
                " events.push(name + ':' + bits + ':' + status + ':' + (this === w)); });"
                "[w.path === dir, String(w)].join()"),
            "true,[object WatchFS]");
  dir.write("old/new.txt", "x");
  // Events come through the thread's loop, which settle pumps, so the script waits for its event
  // instead of checking right after the write. It searches the list because other events may come
  // before this one.
  EXPECT_EQ(settle("while (!events.some(e => e.startsWith('old/new.txt:'))) await new Promise(r => r());"
                   "return events.find(e => e.startsWith('old/new.txt:'))",
                   5),
            "old/new.txt:1:0:true");
  // A folder made after the watch started is watched as soon as it is seen.
  run("fs.$mkdir(dir + '/later')");
  // Waits until the new folder has been reported before anything is put into it. A file written
  // earlier could slip in before the folder is being watched.
  EXPECT_EQ(settle("while (!events.some(e => e.startsWith('later:'))) await new Promise(r => r()); return 1", 5), "1");
  dir.write("later/x.txt", "x");
  EXPECT_EQ(settle("while (!events.some(e => e.startsWith('later/x.txt:1'))) await new Promise(r => r()); return 1", 5),
            "1");
  // After close the object no longer counts as a watcher, so even reading its path throws.
  EXPECT_EQ(run("w.close(); try { w.path } catch (e) { e.message }"), "WatchFS object expected");
  EXPECT_EQ(run("try { fs.watch(dir, 1) } catch (e) { e.message }"), "no callback function provided");
  EXPECT_EQ(run("try { fs.watch(dir + '/none', () => 0) } catch (e) { e.errno }"), "-4058");
}

TEST_F(SysModuleTest, ProcessesRunWithTheirStreamsAndEnvironment) {
  // A string names the program as a whole and is not split into arguments, so a program called
  // 'echo hi' is looked for and not found. Arguments need the array form.
  EXPECT_EQ(run("try { sys.spawn('echo hi') } catch (e) { e.errno }"), "-4058");
  EXPECT_EQ(run("try { sys.spawn(1) } catch (e) { e.message }"), "only string and array are allowed");
  // Asking for a user id is refused with an error instead of being ignored, even though the
  // program exists.
  EXPECT_EQ(run("try { sys.spawn(['true'], {uid: 0}) } catch (e) { e.errno }"), "-4049");
  // Reading goes on until undefined marks the end of the output, as one read may bring only part
  // of it. A second wait after the exit gives the same result again, and a stream that was not
  // asked for as a pipe is null.
  EXPECT_EQ(settle("const p = sys.spawn(['sh', '-c', 'echo hi'], {stdout: 'pipe'}); let t = '', b;"
                   "while ((b = await p.stdout.read()) !== undefined) t += text(b);"
                   "const x = await p.wait(); const again = await p.wait();"
                   "return JSON.stringify([t, x.exitCode, x.exit_status, x.term_signal, again.exitCode,"
                   " typeof p.pid, p.stdin, String(p), String(p.stdout)])"),
            "[\"hi\\n\",0,0,0,0,\"number\",null,\"[object Process]\",\"[object Pipe]\"]");
  // The given environment replaces the inherited one: HOME expands to nothing, which leaves "x-".
  EXPECT_EQ(settle("const p = sys.spawn(['sh', '-c', 'echo \"$FOO-$HOME\"; exit 3'], {env: {FOO: 'x'}, stdout: 'pipe', cwd: dir});"
                   "const t = text(await p.stdout.read()); return [t, (await p.wait()).exitCode].join()"),
            "x-\n,3");
  // The newline matters: the shell's read returns at the end of a line, and the pipe is not closed
  // here.
  EXPECT_EQ(settle("const p = sys.spawn(['sh', '-c', 'read a; echo got $a'], {stdin: 'pipe', stdout: 'pipe'});"
                   "await p.stdin.write('it\\n'); return text(await p.stdout.read())"),
            "got it\n");
  // Without an argument kill sends signal 15. Once the exit has been collected a further kill
  // throws instead of signalling a process number that may belong to something else by then.
  EXPECT_EQ(settle("const p = sys.spawn(['sleep', '10']); p.kill(); const x = await p.wait();"
                   "let after; try { p.kill() } catch (e) { after = e.errno }"
                   "return [x.terminationSignal, x.term_signal, after].join()"),
            "15,15,-4071");
}

TEST_F(SysModuleTest, NamesAndSystemFunctions) {
  // The length is checked too, because every() is true for an empty list.
  EXPECT_EQ(settle("const r = await sys.dns.getaddrinfo('127.0.0.1', {family: 2, socktype: 1});"
                   "return [r.length > 0, r.every(e => e.addr.family === 2 && e.addr.ip === '127.0.0.1')].join()"),
            "true,true");
  // The family goes in and comes back as 23, the module's own number for IPv6, so it has to be
  // translated both ways on Linux.
  EXPECT_EQ(settle("return (await sys.dns.getaddrinfo('::1', {family: 23, flags: sys.dns.AI_NUMERICHOST}))[0].addr.family"),
            "23");
  // The flag rules out a lookup, so the test needs no network. rfind at position 0 is a test for
  // the beginning: codes of the form -30xx are the name resolution errors, and which of them
  // appears is left open.
  EXPECT_EQ(settle("await sys.dns.getaddrinfo('no such host', {flags: sys.dns.AI_NUMERICHOST})").rfind("rejected: -30", 0), 0u);
  EXPECT_EQ(run("typeof sys.hrtime()"), "bigint");
  EXPECT_EQ(run("Math.abs(sys.gettimeofday() - Date.now()) < 5000"), "true");
  // The result has no prototype, shown by the blank after the last comma.
  EXPECT_EQ(run("var u = sys.uname(); [u.sysname, typeof u.release, Object.getPrototypeOf(u)].join()"), "Linux,string,");
  // This changes the environment of the whole test process, so the variable is removed again.
  // Reading it after that throws instead of giving an empty string.
  EXPECT_EQ(run("sys.setenv('HALVIR_SYS_TEST', 'v1'); var a = sys.getenv('HALVIR_SYS_TEST'), b = sys.environ().HALVIR_SYS_TEST;"
                "sys.unsetenv('HALVIR_SYS_TEST'); var c; try { sys.getenv('HALVIR_SYS_TEST') } catch (e) { c = e.errno }"
                "[a, b, c].join()"),
            "v1,v1,-4058");
  EXPECT_EQ(run("[sys.cwd().length > 0, sys.homedir().length > 0, sys.tmpdir().length > 0, sys.exepath().length > 0,"
                " sys.isatty(-1)].join()"),
            "true,true,true,true,false");
  // For the range, 6 and 2 mean that only the last two of eight bytes are filled and the first six
  // stay zero. Offset 4 with length 5 would end at 9 and is refused. With no length an offset of 1
  // overflows but 0 does not, as if the length stayed at eight.
  const script_case randoms[] = {
      {"the whole buffer", "var b = new ArrayBuffer(8); sys.random(b); new Uint8Array(b).some(x => x)", "true"},
      {"a range", "var b = new ArrayBuffer(8); sys.random(b, 6, 2); new Uint8Array(b).slice(0, 6).every(x => !x)", "true"},
      {"an offset without a length", "try { sys.random(new ArrayBuffer(8), 1) } catch (e) { e instanceof RangeError && e.message }", "array buffer overflow"},
      {"past the end", "try { sys.random(new ArrayBuffer(8), 4, 5) } catch (e) { e.message }", "array buffer overflow"},
      {"offset 0 and no length", "sys.random(new ArrayBuffer(8), 0)", "undefined"},
      {"no buffer", "try { sys.random([]) } catch (e) { e.name }", "TypeError"},
  };
  check(randoms, std::size(randoms));
}

// An echo server of the module's own TCP class on 127.0.0.1, port 0: it sends back what it reads
// until the peer ends.
constexpr const char* tcp_echo =
    "var server = new sys.TCP(); server.bind({ip: '127.0.0.1', port: 0}); server.listen();"
    "var port = server.getsockname().port;"
    "(async () => { for (;;) { const c = await server.accept(); if (!c) return;"
    "  (async () => { let b; while ((b = await c.read()) !== undefined) await c.write(b); c.close(); })(); } })();";

TEST_F(SysModuleTest, TcpAgainstALocalEchoServer) {
  // The server, its accept loop and the global port live in the same context and on the same loop
  // as the clients below, so it makes progress only while settle is pumping.
  run(tcp_echo);
  // The server was bound to port 0, so the system chose the port and the scripts take it from the
  // global that getsockname filled.
  EXPECT_EQ(settle("const c = new sys.TCP(); await c.connect({ip: '127.0.0.1', port});"
                   "const w = c.write('ping'); await w; const back = text(await c.read());"
                   "const me = c.getsockname(), peer = c.getpeername();"
                   "c.close(); return [back, peer.port === port, peer.family, me.ip, String(c)].join()"),
            "ping,true,2,127.0.0.1,[object TCP]");
  // One read may be outstanding at a time. The second throws at the call and leaves the first
  // pending, which then ends with undefined when the socket is closed.
  EXPECT_EQ(settle("const c = new sys.TCP(); await c.connect({ip: '127.0.0.1', port});"
                   "const first = c.read(); let second; try { c.read() } catch (e) { second = e.errno }"
                   "c.close(); return [second, await first].join()"),
            "-4082,");
  // Shutdown ends only the sending side: the echo loop sees the end and closes, and the client can
  // still read that end as undefined. A second shutdown throws.
  EXPECT_EQ(settle("const c = new sys.TCP(); await c.connect({ip: '127.0.0.1', port}); await c.shutdown();"
                   "const end = await c.read(); let again; try { c.shutdown() } catch (e) { again = e.errno }"
                   "c.close(); return [end, again].join()"),
            ",-4053");
  // Names are not resolved by connect, so 'localhost' throws at the call; a script has to use
  // getaddrinfo first. The next case does have a valid address and therefore fails later, through
  // the promise. It relies on nothing listening on port 1.
  EXPECT_EQ(run("try { new sys.TCP().connect({ip: 'localhost', port: 1}) } catch (e) { e.errno }"), "-4089");
  EXPECT_EQ(settle("await new sys.TCP().connect({ip: '127.0.0.1', port: 1})"),
            "rejected: -4078 " + std::string(uv_strerror(UV_ECONNREFUSED)));
  // The methods check the kind of socket they are called on, so a UDP object cannot reach the TCP
  // code.
  EXPECT_EQ(run("try { sys.TCP.prototype.listen.call(new sys.UDP()) } catch (e) { e.errno }"), "-4071");
  EXPECT_EQ(run("[sys.TCP.IPV6ONLY, sys.UDP.REUSEADDR, sys.TTY.MODE_RAW].join()"), "1,4,1");
  EXPECT_EQ(run("try { sys.TCP() } catch (e) { e.message }"), "must be called with new");
  EXPECT_EQ(run("try { sys.TCP.prototype.read.call({}) } catch (e) { e.message }"), "TCP object expected");
  run("server.close()");
}

// A peer that goes away while a large write is on its way: the write fails, nothing else happens.
TEST_F(SysModuleTest, APeerThatVanishesFailsTheWrite) {
  // The server takes a single connection and closes it at once, without reading.
  run("var server = new sys.TCP(); server.bind({ip: '127.0.0.1', port: 0}); server.listen();"
      "var port = server.getsockname().port;"
      "server.accept().then(c => c.close());");
  // 32 << 20 is 32 MiB, meant to be more than the socket buffers swallow. A write may still
  // succeed before the close is noticed, hence up to eight tries. Only the type of errno is
  // compared, because the code depends on how the connection broke; without any failure the result
  // would be false.
  EXPECT_EQ(settle("const c = new sys.TCP(); await c.connect({ip: '127.0.0.1', port});"
                   "const big = new Uint8Array(32 << 20); let failed = false;"
                   "for (let i = 0; i < 8 && !failed; ++i) { try { await c.write(big); } catch (e) { failed = typeof e.errno }"
                   "  await c.read().catch(() => 0); }"
                   "c.close(); server.close(); return failed"),
            "number");
}

TEST_F(SysModuleTest, UdpDatagrams) {
  // A socket that is not connected needs an address for each send.
  EXPECT_EQ(run("try { new sys.UDP().send('x') } catch (e) { e.errno }"), "-4076");
  EXPECT_EQ(run("try { new sys.UDP().send(new ArrayBuffer(1), {ip: '127.0.0.1', port: 9}) } catch (e) { e.name }"),
            "TypeError");
  // The receive is started before the send and picked up afterwards. After connect the destination
  // is fixed, so an explicit address is refused. Closing settles the pending receive with an
  // object whose data key exists but is undefined, so a script can look at data without a check of
  // the result itself.
  EXPECT_EQ(settle("const a = new sys.UDP(), b = new sys.UDP(); a.bind({ip: '127.0.0.1', port: 0});"
                   "b.bind({ip: '127.0.0.1', port: 0}); const to = a.getsockname();"
                   "const got = a.recv(); await b.send('dgram', to); const d = await got;"
                   "b.connect(to); let connected; try { b.send('x', to) } catch (e) { connected = e.errno }"
                   "const pending = a.recv(); a.close(); const closed = await pending; const from = b.getsockname(); b.close();"
                   "return [text(d.data), d.flags, d.addr.port === from.port, connected,"
                   " 'data' in closed, closed.data, String(a)].join()"),
            "dgram,0,true,-4069,true,,[object UDP]");
}

TEST_F(SysModuleTest, PipesByName) {
  // A bare name is completed to the Windows form, and getsockname reports that form even though
  // the test runs on Linux.
  EXPECT_EQ(settle("const server = new sys.Pipe(); server.bind('demo'); server.listen();"
                   "const accepted = server.accept(); const c = new sys.Pipe(); await c.connect('demo');"
                   "const s = await accepted; await c.write('over the pipe'); const got = text(await s.read());"
                   "const name = server.getsockname(); c.close(); s.close(); server.close();"
                   "return [got, name].join()"),
            "over the pipe,\\\\.\\pipe\\demo");
  // An overlong name is an error; cutting it short could make two different names collide.
  EXPECT_EQ(run("try { new sys.Pipe().bind('x'.repeat(200)) } catch (e) { e.errno }"), "-4064");
  // The server's name goes with it: a new server binds it again.
  EXPECT_EQ(run("var again = new sys.Pipe(); again.bind('\\\\\\\\.\\\\pipe\\\\demo'); again.close(); 'bound'"), "bound");
}

// A terminal: the module's TTY over the far end of a pseudo-terminal.
TEST_F(SysModuleTest, TerminalsReportTheirSizeAndCarryText) {
  // The test holds the master side and plays the terminal, while the module gets the slave side.
  // O_NOCTTY keeps either from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize size{};
  // Set on the master before the script asks, so that getWinSize has 80 by 24 to report.
  size.ws_col = 80, size.ws_row = 24;
  ioctl(master, TIOCSWINSZ, &size);
  run("var fd = " + std::to_string(slave) + ";");
  // isatty(fd) is evaluated after t.close() and is still true: closing the TTY object leaves the
  // descriptor it was given open, so the test has to close it itself.
  EXPECT_EQ(settle("const t = new sys.TTY(fd, true); const s = t.getWinSize(); t.setMode(sys.TTY.MODE_RAW);"
                   "await t.write('typed'); t.setMode(sys.TTY.MODE_NORMAL); const same = t.fileno() >= 0;"
                   "t.close(); return [s.width, s.height, same, sys.isatty(fd), String(t)].join()"),
            "80,24,true,true,[object TTY]");
  char buf[16] = {};
  // The text has no newline, so exactly the five bytes written are expected here.
  EXPECT_EQ(read(master, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "typed");
  // A regular file has a valid descriptor but is no terminal, so the constructor has to throw.
  int plain = open(dir.write("plain", "").c_str(), O_RDONLY);
  EXPECT_EQ(run("try { new sys.TTY(" + std::to_string(plain) + ", false) } catch (e) { e.message }"),
            "couldn't initialize TTY handle");
  close(plain);
  close(slave);
  close(master);
}

TEST_F(SysModuleTest, BadInputIsRefusedWithErrors) {
  // The cases run in order in one context: f and t are created in one case and used closed in
  // later ones, so they cannot be reordered. A NUL would end the path early for a C function;
  // without the refusal, dir followed by NUL and '/x' would describe dir itself and succeed.
  const script_case cases[] = {
      {"a NUL in an opened path", "try { fs.open('a\\u0000b', 'r') } catch (e) { e.errno }", "-4071"},
      {"a NUL in a stat path", "try { fs.$stat(dir + '\\u0000/x') } catch (e) { e.errno }", "-4071"},
      {"a NUL in a read path", "try { fs.$readFile(dir + '\\u0000') } catch (e) { e.errno }", "-4071"},
      {"a NUL in a program", "try { sys.spawn(['sh\\u0000x']) } catch (e) { e.errno }", "-4071"},
      {"a read beyond what one read takes", "var f = fs.$open(dir + '/h', 'w+'); try { f.$read(2 ** 40) } catch (e) { e.errno }", "-4071"},
      {"a negative read size", "try { f.$read(-1) } catch (e) { e.message }", "invalid array index"},
      {"a read of a closed file", "f.$close(); try { f.$read(1) } catch (e) { e.errno }", "-4083"},
      {"closing twice", "try { f.$close() } catch (e) { e.errno }", "-4083"},
      {"readFile without a path", "try { fs.readFile() } catch (e) { e.name }", "TypeError"},
      {"reading a closed socket", "var t = new sys.TCP(); t.close(); try { t.read() } catch (e) { e.errno }", "-4083"},
      {"writing a closed socket", "try { t.write('x') } catch (e) { e.errno }", "-4083"},
  };
  check(cases, std::size(cases));
  // Objects dropped with their handles open, and a promise of a closed file, end without a leak.
  EXPECT_EQ(settle("new sys.TCP(); new sys.UDP(); new sys.Pipe(); fs.$open(dir + '/h', 'r');"
                   "const g = fs.$open(dir + '/h', 'r'); const p = g.close(); return (await p) === undefined"),
            "true");
  // Collects objects that are still held by reference cycles, so that their handles start closing
  // now.
  JS_RunGC(JS_GetRuntime(ctx()));
  // libuv finishes closing a handle in a turn of its loop, so the loop has to run once more before
  // the fixture goes.
  tool::async::dispatch::current()->wait(5);
}

// A document that goes with operations in flight: their promises never settle, their handles
// close, nothing is left behind and no callback finds the document gone.
TEST_F(SysModuleTest, ADocumentThatGoesLeavesNothingBehind) {
  run(tcp_echo);
  // The read, the file operations, the process and the watcher are started without await, so the
  // body returns while they are pending. The process sleeps for 0.2 seconds so that it is still
  // running when the document goes.
  EXPECT_EQ(settle("globalThis.c = new sys.TCP(); await c.connect({ip: '127.0.0.1', port});"
                   "c.read(); fs.readFile('/proc/self/status'); fs.stat(dir);"
                   "globalThis.p = sys.spawn(['sleep', '0.2']); p.wait();"
                   "globalThis.w = fs.watch(dir, () => 0); return 'started'"),
            "started");
  // Loading an empty document discards the context that the pending operations belong to.
  load("");
  // Gives close callbacks and the end of the sleeping process time to arrive. The count bounds the
  // wait, so a handle that never closes fails the check below instead of hanging the test.
  for (int i = 0; i < 100 && tool::async::dispatch::current()->has_pending(); ++i)
    tool::async::dispatch::current()->wait(5);
  EXPECT_FALSE(tool::async::dispatch::current()->has_pending());
  // The module must still work for the next document on the same loop.
  ASSERT_TRUE(import());
}

// Documents from network hosts do not get the module unless the host allows it.
TEST_F(SysModuleTest, NetworkDocumentsAreRefusedUnlessAllowed) {
  // The new address takes effect with the load that follows. The import still uses a file address
  // as the module's own name, so the refusal depends on the document's address and not on that
  // name.
  url = "http://example.com/app/index.html";
  load("");
  EXPECT_FALSE(import());
  EXPECT_NE(out.text.find("'@sys' is not available to documents from network hosts"), std::string::npos) << out.text;
  // The switch is not tied to a context and outlives this document. The checks that follow are
  // EXPECTs, which continue after a failure, so the reset at the end is reached and later tests
  // start from the refusing state.
  qjs::set_sys_module_for_network_documents(true);
  load("");
  EXPECT_TRUE(import());
  EXPECT_EQ(run("typeof sys.spawn"), "function");
  qjs::set_sys_module_for_network_documents(false);
}

}  // namespace
}  // namespace script_test
