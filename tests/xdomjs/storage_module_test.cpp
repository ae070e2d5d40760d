/*
 * Drives the '@storage' script module from scripts and compares the text each script returns with
 * what a stored value should look like. A test works on a database in its own temporary folder,
 * whose location scripts see as the global path. Script globals such as st stay alive between run
 * calls of one context, so the statements of a test depend on their order. Calling restart
 * replaces the context, so what is read afterwards comes from the database and not from live
 * objects.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "script_fixture.h"
#include "support/temp_dir.h"

namespace script_test {
namespace {

class StorageModuleTest : public script_fixture {
 protected:
  // Must stay declared before db: members are initialized in declaration order, and db is built
  // from dir.
  test_support::temp_dir dir;
  std::string db = dir / "notes.db";

  void SetUp() override {
    script_fixture::SetUp();
    import();
  }
  // Makes the module's exports the global "Storage" of the (new) context.
  void import() {
    // A failed ASSERT leaves only this helper. During SetUp that still keeps the test body from
    // starting, but after restart() the test runs on.
    ASSERT_TRUE(cx->eval_module(tool::chars("import * as s from '@storage'; globalThis.Storage = s;"),
                                tool::chars("http://example.com/app/storage.js")));
    // The path is pasted between single quotes without escaping, so it must hold no quote or
    // backslash.
    run("var path = '" + db + "';");
  }
  // A fresh document and context, as a second run of the application would have.
  void restart() {
    // The old globals, Storage and path among them, go with the old context, hence the second
    // import.
    load("");
    import();
  }
};

TEST_F(StorageModuleTest, ValuesSurviveACloseAndReopen) {
  EXPECT_EQ(run("var st = Storage.open(path);"
                "st.root = {a: 1, f: 1.5, t: true, s: 'text', e: '', n: null, u: undefined, d: new Date(0),"
                "  big: 12345678901234n, buf: new Uint8Array([1, 2, 3]).buffer, none: new ArrayBuffer(0),"
                "  list: [1, 'x', {y: 2}], nested: {z: 3}};"
                "st.close()"),
            "true");
  restart();
  EXPECT_EQ(run("var st = Storage.open(path); var r = st.root;"
                "[r.a, r.f, r.t, r.s, r.e, r.n, r.u, r.d.getTime(), typeof r.big, r.big,"
                " new Uint8Array(r.buf).join('-'), r.none, Array.isArray(r.list), r.list[1], r.list[2].y,"
                " r.nested.z].join()"),
            "1,1.5,true,text,,,,0,bigint,12345678901234,1-2-3,,true,x,2,3");
  // Array join prints null, undefined and '' alike as nothing, so the blanks above are told apart
  // here: undefined, the empty string and the zero-length buffer all come back as null.
  EXPECT_EQ(run("[r.n === null, r.u === null, r.e === null, r.none === null].join()"), "true,true,true,true");
  EXPECT_EQ(run("String(st)"), "[object Storage]");
  EXPECT_EQ(run("st.close()"), "true");
}

// A document that goes without closing its storage loses none of its changes: the context's
// teardown writes and commits them.
TEST_F(StorageModuleTest, ChangesLeftOpenAreWrittenWhenTheDocumentGoes) {
  // The commit puts ['first'] into the database, so the changes made next are to objects already
  // stored.
  EXPECT_EQ(run("var st = Storage.open(path); st.root = {notes: ['first']}; st.commit(); st.root.notes.length"), "1");
  run("st.root.notes.push('second'); st.root.count = 2;");
  restart();
  EXPECT_EQ(run("var st = Storage.open(path); [st.root.notes.join('/'), st.root.count].join()"), "first/second,2");
  run("st.close()");
}

TEST_F(StorageModuleTest, ClassesComeBackWithTheirPrototype) {
  // Closing and reopening happens in one context, because a restart would also discard the class
  // Note.
  run("class Note { constructor(t) { this.text = t; } shout() { return this.text.toUpperCase(); } }");
  EXPECT_EQ(run("var st = Storage.open(path); st.root = {note: new Note('hi')}; st.commit(); st.close()"), "true");
  // Looking into the object loads it, and the loader gives it its class again.
  EXPECT_EQ(run("var st = Storage.open(path); var n = st.root.note; [n.text, n instanceof Note, n.shout()].join()"),
            "hi,true,HI");
  run("st.close()");
}

TEST_F(StorageModuleTest, IndexesMapKeysToObjects) {
  // An index is unique unless the second argument is false.
  EXPECT_EQ(run("var st = Storage.open(path);"
                "var byNumber = st.createIndex('integer'); var many = st.createIndex('integer', false);"
                "st.root = {byNumber, many};"
                "[byNumber.unique, many.unique, byNumber.type, String(byNumber)].join()"),
            "true,false,integer,[object Storage.Index]");
  EXPECT_EQ(run("try { st.createIndex('text') } catch (e) { e instanceof TypeError && e.message }"),
            "invalid Index type");
  EXPECT_EQ(run("try { byNumber.set(1, [1]) } catch (e) { e.message }"), "index can contain only plain objects");
  EXPECT_EQ(run("for (let k = 0; k < 40; ++k) byNumber.set(k, {k}); byNumber.length"), "40");
  // Key 100 is taken by a, so the plain second set answers false and keeps a. The third argument
  // true replaces it with b.
  EXPECT_EQ(run("var a = {name: 'a'}, b = {name: 'b'};"
                "[byNumber.set(100, a), byNumber.set(100, b), byNumber.get(100).name,"
                " byNumber.set(100, b, true), byNumber.get(100).name].join()"),
            "true,false,a,true,b");
  // An undefined key finds the entry with the lowest key, here 0.
  EXPECT_EQ(run("byNumber.get(undefined).k"), "0");
  EXPECT_EQ(run("[...byNumber.select(10, 20, false)].map(o => o.k).join()"),
            "20,19,18,17,16,15,14,13,12,11,10");
  // With both inclusive flags false the bounds drop out: 10 to 20 gives 11 to 19.
  EXPECT_EQ(run("[...byNumber.select(10, 20, true, false, false)].map(o => o.k).join()"),
            "11,12,13,14,15,16,17,18,19");
  // 40 numbered entries plus key 100 make 41. That last object has no k, hence the fallback to its
  // name.
  EXPECT_EQ(run("var seen = []; for (const o of byNumber) seen.push(o.k ?? o.name); seen.slice(0, 3).join() + '/' + seen.length"),
            "0,1,2/41");
  // A non-unique index answers with an array. Sorting keeps the check independent of the order
  // within one key.
  EXPECT_EQ(run("many.set(5, {v: 1}); many.set(5, {v: 2}); many.get(5).map(o => o.v).sort().join()"), "1,2");
  EXPECT_EQ(run("[byNumber.delete(3), byNumber.delete(3), byNumber.length].join()"), "true,false,40");
  EXPECT_EQ(run("try { byNumber.delete() } catch (e) { e.message }"), "no key to delete");
  EXPECT_EQ(run("st.close()"), "true");
  restart();
  EXPECT_EQ(run("var st = Storage.open(path); var ix = st.root.byNumber; [ix.length, ix.get(7).k, ix.get(100).name].join()"),
            "40,7,b");
  run("st.close()");
}

TEST_F(StorageModuleTest, LongPropertyNamesAreWrittenWhole) {
  // The name has 1503 characters but 3003 bytes in UTF-8. The closing 'end' would be missing if
  // the name were cut anywhere.
  EXPECT_EQ(run("var st = Storage.open(path); var name = 'é'.repeat(1500) + 'end';"
                "st.root = {[name]: 7}; st.close()"),
            "true");
  restart();
  EXPECT_EQ(run("var st = Storage.open(path); var name = 'é'.repeat(1500) + 'end'; st.root[name]"), "7");
  run("st.close()");
}

TEST_F(StorageModuleTest, BigIntsOutsideSixtyFourBitsAreRefused) {
  run("var st = Storage.open(path); st.root = {};");
  // The range is that of a signed 64-bit integer: -(2^63) still fits, 2^63 is one too many. The
  // refusal comes at commit, not at the assignment.
  EXPECT_EQ(run("st.root.ok = -(2n ** 63n); st.root.big = 2n ** 63n;"
                "try { st.commit(); 'stored' } catch (e) { e instanceof RangeError }"),
            "true");
  EXPECT_EQ(run("delete st.root.big; st.commit(); String(st.root.ok)"), "-9223372036854775808");
  run("st.close()");
}

TEST_F(StorageModuleTest, ClosedStoragesIndexesAndIteratorsAnswerSafely) {
  // One step is taken before the close, so the iterator is halfway through with 'b' still to come.
  EXPECT_EQ(run("var st = Storage.open(path); var ix = st.createIndex('string'); st.root = {ix};"
                "ix.set('a', {v: 1}); ix.set('b', {v: 2}); var it = ix.select(); it.next().value.v"),
            "1");
  EXPECT_EQ(run("[st.close(), st.close(), st.root].join()"), "true,,");
  EXPECT_EQ(run("try { st.commit(); 'no' } catch (e) { 'threw' }"), "threw");
  EXPECT_EQ(run("try { ix.get('a'); 'no' } catch (e) { 'threw' }"), "threw");
  // Unlike the index, an iterator of a closed storage does not throw; it reports its end although
  // 'b' was never delivered.
  EXPECT_EQ(run("JSON.stringify(it.next())"), "{\"done\":true}");
  EXPECT_EQ(run("try { it.next.call({}) } catch (e) { e.message }"), "Storage.IndexIterator object expected");
  EXPECT_EQ(run("try { Storage.open('" + dir.path() + "/missing/x.db'); 'opened' } catch (e) { 'threw' }"), "threw");
}

TEST_F(StorageModuleTest, OpeningCollectsWhatTheRootNoLongerReaches) {
  run("var st = Storage.open(path); st.root = {keep: {v: 1}, drop: {v: 2}}; st.close()");
  // Only the reference is deleted here; the object it led to is left for the next open.
  EXPECT_EQ(run("var st = Storage.open(path); st.root.keep.v + ',' + delete st.root.drop + ',' + st.close()"),
            "1,true,true");
  EXPECT_EQ(run("var st = Storage.open(path); [st.root.keep.v, st.root.drop].join()"), "1,");  // collected here
  run("st.close()");
  EXPECT_EQ(run("var st = Storage.open(path, false); st.root.keep.v"), "1");
  run("st.close()");
}

}  // namespace
}  // namespace script_test
