// The engine's changes to the script engine (patches/quickjs/): exotic handlers that may decline,
// the per-array host slot, the stack-variable lookup, the JSX syntax and storage tags; and the engine's own test
// scripts, which must still pass with the changes in.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include "quickjs.h"

namespace {

// Exercises the changed script engine from both sides: scripts are evaluated and turned into text,
// while the C interface sets up handlers, slots and tags and checks what the scripts did to them.
// The fixture gives each test a new runtime and context, and the derived fixtures add a class, a
// JSX function or storage hooks. The static members of the probe and the storage outlast a test,
// so the fixtures set those they rely on again. Values follow QuickJS ownership: setting a
// property consumes the value, and reading one gives a reference to free.
class patched_engine : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = JS_NewRuntime();
    ctx = JS_NewContext(rt);
  }
  void TearDown() override {
    // The context goes first, since it lives inside the runtime.
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }

  // The script's result as text, or "exception: <message>".
  std::string eval(const std::string& code, int flags = JS_EVAL_TYPE_GLOBAL) {
    JSValue v = JS_Eval(ctx, code.c_str(), code.size(), "<test>", flags);
    return take_text(v);
  }
  // Takes over the reference to v and frees it. A thrown value is fetched in its place, which also
  // clears the pending exception, so the next eval starts without it.
  std::string take_text(JSValue v) {
    std::string prefix;
    if (JS_IsException(v)) {
      v = JS_GetException(ctx);
      prefix = "exception: ";
    }
    const char* s = JS_ToCString(ctx, v);
    std::string text = prefix + (s ? s : "?");
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, v);
    return text;
  }
  void set_global(const char* name, JSValue v) {
    JSValue global = JS_GetGlobalObject(ctx);
    // Consumes v. A caller that goes on using the value has to pass a duplicate, as the array slot
    // test does.
    JS_SetPropertyStr(ctx, global, name, v);
    JS_FreeValue(ctx, global);
  }

  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
};

// ---- exotic handlers ---------------------------------------------------------------------------

// A class whose handlers answer what the test sets: "magic" is a virtual property; has and define
// decline (JS_EXOTIC_NOT_HANDLED) for every other name, or answer finally when `final_answer` is set.
struct exotic_probe {
  // Kept for the whole process: the id is allocated once, while the class is registered again in
  // each new runtime.
  static inline JSClassID class_id = 0;
  static inline int has_calls = 0;
  static inline int define_calls = 0;
  static inline int final_answer = -2;  // -2: decline

  // Answers 1 for a property it has and 0 for one it does not, after which the engine goes on to
  // the prototype.
  static int get_own(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst, JSAtom prop) {
    const char* name = JS_AtomToCString(ctx, prop);
    bool magic = name && strcmp(name, "magic") == 0;
    JS_FreeCString(ctx, name);
    if (!magic) return 0;
    // The descriptor is null when the engine only asks whether the property exists.
    if (desc) {
      desc->flags = JS_PROP_ENUMERABLE;
      desc->value = JS_NewInt32(ctx, 42);
      desc->getter = JS_UNDEFINED;
      desc->setter = JS_UNDEFINED;
    }
    return 1;
  }
  static int has(JSContext* ctx, JSValueConst, JSAtom prop) {
    ++has_calls;
    const char* name = JS_AtomToCString(ctx, prop);
    bool magic = name && strcmp(name, "magic") == 0;
    JS_FreeCString(ctx, name);
    if (magic) return 1;
    return final_answer == -2 ? JS_EXOTIC_NOT_HANDLED : final_answer;
  }
  // Counts the call and answers, but stores nothing. A final 1 therefore claims success while the
  // property stays undefined.
  static int define(JSContext*, JSValueConst, JSAtom, JSValueConst, JSValueConst, JSValueConst, int) {
    ++define_calls;
    return final_answer == -2 ? JS_EXOTIC_NOT_HANDLED : final_answer;
  }
};

class exotic_handlers : public patched_engine {
 protected:
  void SetUp() override {
    patched_engine::SetUp();
    // Static because the class keeps a pointer to this table, which must outlive the runtime.
    static JSClassExoticMethods methods = {};
    methods.get_own_property = exotic_probe::get_own;
    methods.has_property = exotic_probe::has;
    methods.define_own_property = exotic_probe::define;
    if (!exotic_probe::class_id) JS_NewClassID(&exotic_probe::class_id);
    JSClassDef def = {};
    def.class_name = "Probe";
    def.exotic = &methods;
    JS_NewClass(rt, exotic_probe::class_id, &def);
    JSValue proto = JS_NewObject(ctx);
    JS_SetPropertyStr(ctx, proto, "inherited", JS_NewInt32(ctx, 7));
    // Must come before the object is made, because an object takes its class prototype at
    // creation. The call consumes `proto`.
    JS_SetClassProto(ctx, exotic_probe::class_id, proto);
    set_global("probe", JS_NewObjectClass(ctx, int(exotic_probe::class_id)));
    // Resets the counters last, so that neither an earlier test nor the setup above shows up in
    // the counts.
    exotic_probe::has_calls = exotic_probe::define_calls = 0;
    exotic_probe::final_answer = -2;
  }
};

TEST_F(exotic_handlers, DeclinedDefineFallsBackToTheOrdinaryDefinition) {
  EXPECT_EQ(eval("probe.x = 5; probe.x"), "5");
  EXPECT_EQ(exotic_probe::define_calls, 1) << "creation by assignment asks the handler";
  EXPECT_EQ(eval("Object.defineProperty(probe, 'y', {value: 6}); probe.y"), "6");
  EXPECT_EQ(exotic_probe::define_calls, 2);
  EXPECT_EQ(eval("Object.keys(probe).includes('x')"), "true");
}

TEST_F(exotic_handlers, DeclinedHasFallsBackToOwnPropertiesAndPrototypes) {
  EXPECT_EQ(
      eval("probe.x = 5; ['x' in probe, 'inherited' in probe, 'nothing' in probe, 'magic' in probe].join()"),
      "true,true,false,true");
  // At least four, one for each `in`; the assignment may ask as well.
  EXPECT_GE(exotic_probe::has_calls, 4) << "the in test asks the handler first";
}

TEST_F(exotic_handlers, AnyOtherAnswerIsFinal) {
  exotic_probe::final_answer = 0;
  // The prototype does have `inherited`, so false shows that a final 0 stops the search there.
  EXPECT_EQ(eval("'inherited' in probe"), "false");
  EXPECT_EQ(eval("probe.z = 1; probe.z"), "undefined") << "the handler refused the definition";
  exotic_probe::final_answer = 1;
  // The handler said 1 but kept no value, and get_own does not know `w`, so reading it finds
  // nothing.
  EXPECT_EQ(eval("probe.w = 1; probe.w"), "undefined") << "the handler took the definition";
}

TEST_F(exotic_handlers, ReadsOwnPropertiesThenTheHandlerThenThePrototype) {
  EXPECT_EQ(eval("probe.magic"), "42");
  EXPECT_EQ(eval("probe.inherited"), "7");
  // The handler's 42 hides the 1 on the prototype, which is looked at last.
  EXPECT_EQ(eval("Object.getPrototypeOf(probe).magic = 1; probe.magic"), "42");
}

// ---- per-array slot ----------------------------------------------------------------------------

TEST_F(patched_engine, ArraySlotIsTheHostsAlone) {
  JSValue a = JS_Eval(ctx, "[1,2,3]", 7, "<test>", 0);
  EXPECT_EQ(JS_GetArraySlot(a), 0);
  EXPECT_TRUE(JS_SetArraySlot(a, 0xAFED));
  EXPECT_EQ(JS_GetArraySlot(a), 0xAFED);
  // set_global consumes one reference, and `a` is still used below, so it gets a duplicate.
  set_global("a", JS_DupValue(ctx, a));
  // Scripts change the array, even out of dense storage, without touching the slot.
  EXPECT_EQ(eval("a.push(4); a[100] = 1; a.length = 2; a.length"), "2");
  EXPECT_EQ(JS_GetArraySlot(a), 0xAFED);
  uint32_t count = 99;
  // Writing index 100 into a short array leaves a gap and moves it out of dense storage; cutting
  // the length to 2 does not bring it back.
  EXPECT_FALSE(JS_IsFastArray(a, &count));
  JSValue copy = JS_Eval(ctx, "a.slice()", 9, "<test>", 0);
  EXPECT_EQ(JS_GetArraySlot(copy), 0) << "a copy carries no slot";
  EXPECT_TRUE(JS_IsFastArray(copy, &count));
  EXPECT_EQ(count, 2u);
  JS_FreeValue(ctx, copy);
  JS_FreeValue(ctx, a);

  JSValue obj = JS_NewObject(ctx);
  // -1 means "not an array", which differs from the 0 of an array whose slot was never set.
  EXPECT_EQ(JS_GetArraySlot(obj), -1);
  EXPECT_FALSE(JS_SetArraySlot(obj, 1));
  EXPECT_EQ(JS_GetArraySlot(JS_NewInt32(ctx, 1)), -1);
  JS_FreeValue(ctx, obj);
}

// ---- stack variables ---------------------------------------------------------------------------

JSValue lookup(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Without a name there is nothing to look up.
  if (argc < 1) return JS_UNDEFINED;
  // The atom is owned here, so it is freed once the lookup is done.
  JSAtom name = JS_ValueToAtom(ctx, argv[0]);
  JSValue v = JS_LookupStackVariable(ctx, name);
  JS_FreeAtom(ctx, name);
  return v;
}

TEST_F(patched_engine, StackVariableLookupSearchesScriptFramesInnermostFirst) {
  set_global("lookup", JS_NewCFunction(ctx, lookup, "lookup", 1));
  // `b` exists in both functions and the inner one wins; `a` is only an argument of outer, so the
  // search goes on past inner to find it.
  EXPECT_EQ(eval("function outer(a) { let b = 'outer-b'; return inner(); }"
                 "function inner() { let b = 'inner-b'; return [lookup('a'), lookup('b')].join(); }"
                 "outer('arg-a')"),
            "arg-a,inner-b");
  EXPECT_EQ(eval("function f() { let u; return String(lookup('u')); } f()"), "undefined")
      << "unset variables do not count";
  // The arrow function names `z` only inside a string, so it does not capture it. The lookup would
  // have to reach g, and the native frame in between prevents that.
  EXPECT_EQ(eval("function g() { let z = 1; return [3].map(() => String(lookup('z')))[0]; } g()"),
            "undefined")
      << "the native map() frame stops the search";
}

// ---- JSX ---------------------------------------------------------------------------------------

class jsx_syntax : public patched_engine {
 protected:
  void SetUp() override {
    patched_engine::SetUp();
    // The function returns its three arguments as an array, so the JSON text shows exactly what an
    // element passed: tag, properties and children.
    eval("globalThis.JSX = (tag, props, kids) => [tag, props, kids];");
  }
  std::string jsx(const std::string& code) { return eval("JSON.stringify(" + code + ")"); }
};

TEST_F(jsx_syntax, ElementsCompileToCallsOfTheGlobal) {
  // The rows also fix the finer rules. An attribute without a value becomes an empty string, and
  // an array in braces stays one nested child. Text loses the line breaks and indentation at its
  // ends but keeps its inner spaces, a single space between two children on one line stays, and a
  // comment in braces adds no child.
  struct row {
    const char* code;
    const char* expected;
  } rows[] = {
      {"(x => <div id=\"a\">{x}</div>)(5)", R"(["div",{"id":"a"},[5]])"},
      {"<br/>", R"(["br",{},[]])"},
      {"<p class='c' hidden data-x={1+2} b=\"2\"/>", R"(["p",{"class":"c","hidden":"","data-x":3,"b":"2"},[]])"},
      {"<>a<b/></>", R"(["",{},["a",["b",{},[]]]])"},
      {"<a {...{q: 1}} z=\"2\"/>", R"(["a",{"q":1,"z":"2"},[]])"},
      {"<ul>{[1, 2].map(i => <li key={i}>{i}</li>)}</ul>",
       R"(["ul",{},[[["li",{"key":1},[1]],["li",{"key":2},[2]]]]])"},
      {"<p>\n   hello   world\n   <i>it's</i> {/* a comment */}\n</p>",
       R"(["p",{},["hello   world",["i",{},["it's"]]," "]])"},
      {"[<a/>, (<b></b>)]", R"([["a",{},[]],["b",{},[]]])"},
      {"(<q>{'}'}</q>)", R"(["q",{},["}"]])"},
  };
  for (const row& r : rows) EXPECT_EQ(jsx(r.code), r.expected) << r.code;
}

TEST_F(jsx_syntax, CapitalisedTagsAreValues) {
  // A lower-case tag is passed as a string, but a capitalised or dotted one is evaluated: Widget
  // gives the function itself and Comp.Sub gives 7.
  EXPECT_EQ(eval("var Comp = { Sub: 7 }; function Widget() {}"
                 "(<Widget/>)[0] === Widget && (<Comp.Sub/>)[0] === 7"),
            "true");
}

TEST_F(jsx_syntax, TheGlobalCanBeReplacedAndIsLookedUpEveryTime) {
  // make is compiled before the global is replaced, so "mine" shows that the name is resolved when
  // the element is evaluated.
  EXPECT_EQ(eval("function make() { return <a/>; } globalThis.JSX = () => 'mine'; make()"), "mine");
  // With the global gone the failure is an ordinary exception, which a script can catch.
  EXPECT_EQ(eval("delete globalThis.JSX; try { <a/> } catch (e) { e.name }"), "ReferenceError");
}

TEST_F(jsx_syntax, LessThanStaysAnOperator) {
  // After an operand `<` compares, whatever the spacing: `1 <2` and `a<b` must not be read as the
  // start of a tag.
  EXPECT_EQ(eval("var a = 1, b = 2; [a < b, (a) < b, 1 <2, a<b ? 'y' : 'n'].join()"), "true,true,true,y");
}

TEST_F(jsx_syntax, MalformedElementsAreSyntaxErrors) {
  for (const char* code : {"<a></b>", "<a>", "<a b=>x</a>", "<a b='x>", "< >", "<>x</y>", "<a>{1</a>"}) {
    std::string r = eval(code);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(r.rfind("exception: SyntaxError", 0), 0u) << code << " -> " << r;
  }
}

// ---- storage tags ------------------------------------------------------------------------------

// A fake storage: loading fills the object with {loaded: id} (or fails when told to); releasing
// records the id and state and reads a property of the dying object.
struct fake_storage {
  static inline fake_storage* current = nullptr;
  int loads = 0;
  bool fail = false;
  std::string released;  // "id:state:value of 'v'" per release

  static int load(JSContext* ctx, JSValueConst obj, void* storage, uint32_t id) {
    // The pointer is the one given to JS_SetStorageTag, which lets a static hook reach its own
    // storage.
    auto* self = static_cast<fake_storage*>(storage);
    ++self->loads;
    if (self->fail) {
      JS_ThrowInternalError(ctx, "storage unavailable");
      // -1 tells the engine that an exception is pending, and the script's access then throws it.
      return -1;
    }
    // The loader's own reads and writes load nothing and change nothing.
    JSValue seen = JS_GetPropertyStr(ctx, obj, "loaded");
    JS_FreeValue(ctx, seen);
    return JS_SetPropertyStr(ctx, obj, "loaded", JS_NewInt32(ctx, int32_t(id))) < 0 ? -1 : 0;
  }
  static void release(JSRuntime*, JSValueConst obj, void* storage, uint32_t id, int state) {
    auto* self = static_cast<fake_storage*>(storage);
    // The hook receives a runtime but no context, so it reads through the one the fixture stored.
    JSValue v = JS_GetPropertyStr(current_ctx, obj, "v");
    // Stays -1 when the object has no numeric `v`.
    int32_t n = -1;
    if (JS_IsNumber(v)) JS_ToInt32(current_ctx, &n, v);
    JS_FreeValue(current_ctx, v);
    self->released += std::to_string(id) + ":" + std::to_string(state) + ":" + std::to_string(n) + " ";
  }
  static inline JSContext* current_ctx = nullptr;
};

class storage_tags : public patched_engine {
 protected:
  void SetUp() override {
    patched_engine::SetUp();
    fake_storage::current_ctx = ctx;
    JSStorageTagHooks hooks{&fake_storage::load, &fake_storage::release};
    JS_SetStorageTagHooks(rt, &hooks);
  }
  void TearDown() override {
    // Must come before the context is freed, because the release hook reads properties through
    // that context.
    JS_SetStorageTagHooks(rt, nullptr);  // what the context still holds goes without the hooks
    patched_engine::TearDown();
  }
  // Makes `code`'s value the global `o`, tagged with the state.
  void tag(const char* code, int state, uint32_t id = 7) {
    JSValue v = JS_Eval(ctx, code, strlen(code), "<tag>", JS_EVAL_TYPE_GLOBAL);
    // 1 means that the value took the tag; 0 would mean that its kind cannot carry one.
    ASSERT_EQ(JS_SetStorageTag(ctx, v, &storage, id, state), 1);
    // Hands over the only reference, so setting `o` to null in a script frees the object at once
    // unless it is part of a cycle.
    set_global("o", v);
  }
  int state_of_o() {
    JSValue global = JS_GetGlobalObject(ctx);
    // This reads a property of the global object and none of `o` itself, so asking for the state
    // does not trigger a load.
    JSValue o = JS_GetPropertyStr(ctx, global, "o");
    int st = JS_GetStorageTag(rt, o, nullptr, nullptr);
    JS_FreeValue(ctx, o);
    JS_FreeValue(ctx, global);
    return st;
  }
  fake_storage storage;
};

TEST_F(storage_tags, AccessLoadsAStoredObjectOnceAndWritesMarkItChanged) {
  // The loader adds `loaded` with the id, here 7, to what the object already holds. So 7 + 1 gives
  // 8 in the row that writes x, and 7 plus the array length 2 gives 9. Reading leaves the state at
  // loaded, while adding, redefining or deleting a property, or changing an array, moves it to
  // changed.
  struct row {
    const char* object;
    const char* access;
    const char* result;
    int state_after;
  } rows[] = {
      {"({})", "o.loaded", "7", JS_STORAGE_TAG_LOADED},
      {"({})", "Object.keys(o).join()", "loaded", JS_STORAGE_TAG_LOADED},
      {"({})", "'loaded' in o", "true", JS_STORAGE_TAG_LOADED},
      {"({})", "o.hasOwnProperty('loaded')", "true", JS_STORAGE_TAG_LOADED},
      {"({})", "JSON.stringify(o)", "{\"loaded\":7}", JS_STORAGE_TAG_LOADED},
      {"({})", "o.x = 1; o.loaded + o.x", "8", JS_STORAGE_TAG_CHANGED},
      {"({})", "Object.defineProperty(o, 'y', {value: 2}); o.y", "2", JS_STORAGE_TAG_CHANGED},
      {"({})", "delete o.loaded; String(o.loaded)", "undefined", JS_STORAGE_TAG_CHANGED},
      {"[1, 2]", "o.loaded + o.length", "9", JS_STORAGE_TAG_LOADED},
      {"[1, 2]", "o[0]", "1", JS_STORAGE_TAG_LOADED},
      {"[1, 2]", "o.push(3); o.join()", "1,2,3", JS_STORAGE_TAG_CHANGED},
      {"[1, 2]", "o[1] = 5; o.join()", "1,5", JS_STORAGE_TAG_CHANGED},
      {"[1, 2]", "o.length = 1; o.join()", "1", JS_STORAGE_TAG_CHANGED},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.object) + " / " + r.access);
    // One storage serves all rows, so the count starts again for each.
    storage.loads = 0;
    tag(r.object, JS_STORAGE_TAG_STORED);
    EXPECT_EQ(eval(r.access), r.result);
    EXPECT_EQ(eval("Object.keys(o).length >= 0"), "true");  // loaded already: no second load
    EXPECT_EQ(storage.loads, 1);
    EXPECT_EQ(state_of_o(), r.state_after);
  }
}

TEST_F(storage_tags, OnlyStoredObjectsLoadAndOtherClassesTakeNoTag) {
  tag("({a: 1})", JS_STORAGE_TAG_LOADED);
  // The object is tagged as loaded already, so reading it must not call the loader.
  EXPECT_EQ(eval("o.a"), "1");
  EXPECT_EQ(storage.loads, 0);
  JSValue fn = JS_Eval(ctx, "(function () {})", 16, "<t>", JS_EVAL_TYPE_GLOBAL);
  // A function, like the number below, is refused with 0 and stays untagged.
  EXPECT_EQ(JS_SetStorageTag(ctx, fn, &storage, 1, JS_STORAGE_TAG_STORED), 0);
  EXPECT_EQ(JS_GetStorageTag(rt, fn, nullptr, nullptr), JS_STORAGE_TAG_NONE);
  EXPECT_EQ(JS_SetStorageTag(ctx, JS_NewInt32(ctx, 3), &storage, 1, JS_STORAGE_TAG_STORED), 0);
  JS_FreeValue(ctx, fn);
  void* where = nullptr;
  uint32_t id = 0;
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue o = JS_GetPropertyStr(ctx, global, "o");
  EXPECT_EQ(JS_GetStorageTag(rt, o, &where, &id), JS_STORAGE_TAG_LOADED);
  EXPECT_EQ(where, &storage);
  EXPECT_EQ(id, 7u);
  // State 0 removes the tag: the object is ordinary again and its release is not reported.
  EXPECT_EQ(JS_SetStorageTag(ctx, o, nullptr, 0, JS_STORAGE_TAG_NONE), 1);
  EXPECT_EQ(JS_GetStorageTag(rt, o, nullptr, nullptr), JS_STORAGE_TAG_NONE);
  // This reference must go before the script clears `o`, or the object would live on and the check
  // of the release hook would prove nothing.
  JS_FreeValue(ctx, o);
  JS_FreeValue(ctx, global);
  eval("o = null");
  EXPECT_EQ(storage.released, "");
}

TEST_F(storage_tags, AFailedLoadFailsTheAccessAndIsTriedAgain) {
  storage.fail = true;
  tag("({})", JS_STORAGE_TAG_STORED);
  EXPECT_EQ(eval("o.loaded"), "exception: InternalError: storage unavailable");
  // The failed load leaves the state at stored, which is why the next access tries again.
  EXPECT_EQ(state_of_o(), JS_STORAGE_TAG_STORED);
  storage.fail = false;
  EXPECT_EQ(eval("o.loaded"), "7");
  // One failed load and one that worked.
  EXPECT_EQ(storage.loads, 2);
}

TEST_F(storage_tags, FreeingATaggedObjectHandsItToTheReleaseHook) {
  tag("({v: 1})", JS_STORAGE_TAG_LOADED, 3);
  // The write moves the tag to changed before the last reference goes, so the hook sees the new
  // state and the new value.
  eval("o.v = 2; o = null");
  tag("({v: 5})", JS_STORAGE_TAG_LOADED, 4);
  eval("o = null");
  // A tagged object inside a cycle is released when the collector frees the cycle.
  tag("({v: 6})", JS_STORAGE_TAG_LOADED, 5);
  eval("o.self = o; o = null");
  // An object that refers to itself is never freed by reference counting, so the collector has to
  // run before the check.
  JS_RunGC(rt);
  // Each entry is id, state and `v`. The first object was written to, giving state 3 and value 2;
  // the second was only loaded, giving state 2. In the third, storing `self` was the write, so it
  // also has state 3.
  EXPECT_EQ(storage.released, "3:3:2 4:2:5 5:3:6 ");
}

// ---- the engine's own test scripts -------------------------------------------------------------

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
  // which the caller checks for.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(QuickJSOwnTests, PassWithThePatches) {
  // The package ships these scripts beside the sources; each throws on a failed assertion.
  for (const char* name : {"test_bignum.js", "test_op_overloading.js", "test_language.js", "test_builtin.js",
                           "test_closure.js", "test_loop.js"}) {
    std::string path = std::string(QUICKJS_TESTS_DIR) + "/" + name;
    std::string code = read_file(path);
    // An empty script would evaluate without an error and look like a pass.
    ASSERT_FALSE(code.empty()) << path;
    // Each script gets its own runtime, so globals and changed prototypes do not reach the next
    // one.
    JSRuntime* rt = JS_NewRuntime();
    JSContext* ctx = JS_NewContext(rt);
    // As the engine's own shell runs them with --bignum.
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    JS_AddIntrinsicOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
    // The script's name becomes the file name in the stack text that a failure shows.
    JSValue v = JS_Eval(ctx, code.c_str(), code.size(), name, JS_EVAL_TYPE_GLOBAL);
    std::string failure;
    if (JS_IsException(v)) {
      JSValue ex = JS_GetException(ctx);
      const char* s = JS_ToCString(ctx, ex);
      JSValue stack = JS_GetPropertyStr(ctx, ex, "stack");
      const char* st = JS_ToCString(ctx, stack);
      // Copies both texts, so the message outlives the values, the context and the runtime freed
      // below.
      failure = std::string(s ? s : "?") + "\n" + (st ? st : "");
      JS_FreeCString(ctx, st);
      JS_FreeCString(ctx, s);
      JS_FreeValue(ctx, stack);
      JS_FreeValue(ctx, ex);
    }
    JS_FreeValue(ctx, v);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    // Checked only after everything is freed, and without stopping, so one failing script does not
    // keep the others from running.
    EXPECT_EQ(failure, "") << name;
  }
}

}  // namespace
