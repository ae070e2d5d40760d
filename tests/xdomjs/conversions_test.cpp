// Values between the engine and scripts, script objects held by native code, printf and the
// script URL helpers.
#include <gtest/gtest.h>
#include "base/value_text.h"
#include "script_fixture.h"
#include "dom/ports/request.h"
#include "style/sheets/style_engine.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_loader.h"
#include "xdomjs/script_url.h"

using script_test::script_fixture;

namespace {

class conversions : public script_fixture {
 protected:
  tool::value eval_value(const std::string& code) {
    JSValue r = JS_UNDEFINED;
    EXPECT_TRUE(cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("conv.js"), &r)) << out.text;
    tool::value v = qjs::script_to_value(ctx(), r);
    // The script reference is dropped here, so a returned object or function has to keep its
    // script object alive by itself; the proxy test goes on using such values after this free.
    JS_FreeValue(ctx(), r);
    return v;
  }
  // The value through a script: JSON of value_to_script's result.
  std::string through_script(const tool::value& v) {
    JSValue s = qjs::value_to_script(ctx(), v);
    JSValue global = JS_GetGlobalObject(ctx());
    // JS_SetPropertyStr takes over the reference to s, so only global is freed. The value stays
    // behind as the global 'given', which later run calls in the same test read again.
    JS_SetPropertyStr(ctx(), global, "given", s);
    JS_FreeValue(ctx(), global);
    return run("JSON.stringify(given)");
  }
};

TEST_F(conversions, ScriptValuesBecomeEngineValues) {
  EXPECT_TRUE(eval_value("undefined").is_undefined());
  EXPECT_TRUE(eval_value("null").is_null());
  EXPECT_EQ(eval_value("true"), tool::value(true));
  EXPECT_EQ(eval_value("42"), tool::value(42));
  EXPECT_EQ(eval_value("2.5"), tool::value(2.5));
  EXPECT_EQ(eval_value("'h\\u00e9\\u4e2d'").get_string(), tool::ustring(u"h\u00e9\u4e2d"));
  EXPECT_EQ(eval_value("2n ** 40n").big_int(), int64_t(1) << 40);
  tool::value arr = eval_value("[1, 'two', [3]]");
  ASSERT_TRUE(arr.is_array());
  EXPECT_EQ(arr.size(), 3);
  EXPECT_EQ(arr.get_item(1).get_string(), tool::ustring(u"two"));
  EXPECT_EQ(arr.get_item(2).get_item(0), tool::value(3));
  // A view that starts at offset 1 of a three-byte buffer: just 2 and 250 may arrive, so the
  // conversion has to respect the view's offset and length.
  tool::value bytes = eval_value("new Uint8Array([1, 2, 250]).subarray(1)");
  ASSERT_TRUE(bytes.is_bytes());
  EXPECT_EQ(bytes.get_bytes().length, 2u);
  EXPECT_EQ(bytes.get_bytes()[1], 250);
  tool::value date = eval_value("new Date(Date.UTC(1970, 0, 2))");
  ASSERT_TRUE(date.is_date());
  // Ticks are 100-nanosecond units counted from 1601. 11644473600000 ms lead up to 1970, one more
  // day adds 86400000 ms (script months count from 0, so the date is 2 January), and 10000 ticks
  // make a millisecond.
  EXPECT_EQ(date.date_ticks(), (11644473600000LL + 86400000LL) * 10000);
}

TEST_F(conversions, EngineValuesBecomeScriptValues) {
  tool::value map = tool::value::make_map();
  map.set_prop("a", tool::value(1));
  map.set_prop("b", tool::value(u"x\u00e9"));
  tool::value list = tool::value::make_array(0);
  list.push(tool::value(true));
  list.push(tool::value::make_null());
  list.push(map);
  EXPECT_EQ(through_script(list), R"([true,null,{"a":1,"b":"xé"}])");
  EXPECT_EQ(through_script(tool::value::make_date((11644473600000LL + 1000) * 10000, 0)),
            R"("1970-01-01T00:00:01.000Z")");
  uint8_t raw[] = {9, 8};
  // An ArrayBuffer has no enumerable properties of its own, so JSON shows only {}. The next check
  // therefore looks into 'given' itself, where byte 1 of {9, 8} is 8.
  EXPECT_EQ(through_script(tool::value::make_bytes(tool::bytes(raw, 2))), "{}");
  EXPECT_EQ(run("given instanceof ArrayBuffer && new Uint8Array(given)[1]"), "8");
}

TEST_F(conversions, ObjectsAreHeldThroughProxies) {
  tool::value obj = eval_value("globalThis.original = { n: 1 }");
  ASSERT_TRUE(obj.is_object());
  through_script(obj);
  EXPECT_EQ(run("given === original"), "true") << "the same script object goes back";
  tool::value n;
  ASSERT_TRUE(obj.get_object()->get_by_key(n, tool::value(u"n")));
  EXPECT_EQ(n, tool::value(1));
  tool::value getter = eval_value("({ get bad() { throw 1; } })");
  EXPECT_FALSE(getter.get_object()->get_by_key(n, tool::value(u"bad"))) << "a throwing getter answers false";
  EXPECT_TRUE(obj.get_object()->set_by_key(tool::value(u"n"), tool::value(10)));
  tool::value fn = eval_value("(function (x) { return this.n * x; })");
  tool::value result, arg(3);
  // obj is passed as 'this'. Its n was just set to 10 through the proxy, so 10 * 3 gives 30 only
  // if that write reached the script object.
  ASSERT_TRUE(fn.get_object()->invoke(result, obj, 1, &arg));
  EXPECT_EQ(result, tool::value(30));
  tool::value thrower = eval_value("(() => { throw new Error('in call') })");
  EXPECT_FALSE(thrower.get_object()->invoke(result, tool::value(), 0, nullptr));
  EXPECT_NE(out.text.find("in call"), std::string::npos);
  tool::value plain;
  ASSERT_TRUE(obj.get_object()->isolate(plain));
  EXPECT_TRUE(plain.is_map());
  // The context goes; the proxies stay harmless.
  unload();
  // obj and fn outlive the context here, and each operation has its own empty answer for that:
  // false for get and invoke, 0 for length.
  EXPECT_FALSE(obj.get_object()->get_by_key(n, tool::value(u"n")));
  EXPECT_FALSE(fn.get_object()->invoke(result, tool::value(), 1, &arg));
  EXPECT_EQ(obj.get_object()->length(), 0);
}

TEST_F(conversions, StringFormsFallBackWhenConversionThrows) {
  JSValue v = JS_UNDEFINED;
  ASSERT_TRUE(cx->eval(tool::chars("({ toString() { throw new Error('no') } })"), tool::chars("x.js"), &v));
  // toString throws, so both conversions fall back to the fixed text and swallow the error they
  // met. One left pending could surface in a later, unrelated script call.
  EXPECT_EQ(qjs::value_to_wstring(ctx(), v), tool::ustring(u"[object]"));
  EXPECT_EQ(qjs::value_to_string(ctx(), v), tool::string("[object]"));
  EXPECT_TRUE(JS_IsNull(JS_GetException(ctx()))) << "no exception is left pending";
  JS_FreeValue(ctx(), v);
  double d = 0;
  EXPECT_TRUE(qjs::script_number(JS_NewInt32(ctx(), 3), d));
  EXPECT_EQ(d, 3);
  EXPECT_FALSE(qjs::script_number(JS_NewBool(ctx(), 1), d));
  EXPECT_EQ(qjs::xml_escape(u"<a href=\"x\">&'"), tool::ustring(u"&lt;a href=&quot;x&quot;&gt;&amp;&apos;"));
}

// 3.14159 with %5.2f is rounded to 3.14 and padded to five characters. Missing arguments print as
// undefined for %s and 0 for %d, and directives that printf does not know, such as %q or a lone %
// at the end, are printed as written.
TEST_F(conversions, PrintfUsesTheEnginesConversions) {
  struct row {
    const char* args;
    const char* expected;
  } rows[] = {
      {"'%d items', 3", "3 items"},
      {"'%5.2f|%-4s|', 3.14159, 'ab'", " 3.14|ab  |"},
      {"'%x %X %o', 255, 255, 8", "ff FF 10"},
      {"'100%% %s', {}", "100% [object Object]"},
      {"'%s and %d'", "undefined and 0"},
      {"'%q %'", "%q %"},
  };
  for (const row& r : rows) {
    out.text.clear();
    run(std::string("printf(") + r.args + ")");
    EXPECT_EQ(out.text, r.expected) << r.args;
  }
}

// A '..' removes the segment before it if there is one and otherwise stays: in a/b/../../.. the
// first two cancel b and a, and the third is left over. Doubled and trailing slashes are kept.
TEST(script_urls, PathsNormalise) {
  struct row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {
      {u"a/./b/../c", u"a/c"},  {u"../x", u"../x"}, {u"/a//b/", u"/a//b/"},
      {u"a/b/../../..", u".."}, {u"", u""},
  };
  for (const row& r : rows) EXPECT_EQ(qjs::normalize_path(r.in), tool::ustring(r.out));
}

// The last segment of the base is replaced, so index.html gives way to lib/a.js. A data: URL
// yields an empty string, and the module name @env comes back as it is, whereas ./n.js is placed
// beside m.js.
TEST(script_urls, ScriptUrlsResolveAgainstTheDocument) {
  EXPECT_EQ(qjs::resolve_script_url("http://h/app/index.html", "lib/a.js"),
            tool::string("http://h/app/lib/a.js"));
  EXPECT_EQ(qjs::resolve_script_url("file:///app/index.html", "x/../b.js"), tool::string("file:///app/b.js"));
  EXPECT_EQ(qjs::resolve_script_url("http://h/", "data:text/javascript,1"), tool::string(""));
  EXPECT_EQ(qjs::resolve_module_name("http://h/app/m.js", "@env"), tool::string("@env"));
  EXPECT_EQ(qjs::resolve_module_name("http://h/app/m.js", "./n.js"), tool::string("http://h/app/n.js"));
}

}  // namespace

namespace {

bool answer_host_load(html::request* rq) {
  if (rq->url() != tool::string("http://example.com/app/served.js") || rq->data_type() != html::DATA_SCRIPT)
    return false;
  const char text[] = "var served = 1;";
  // sizeof counts the closing zero of the literal, so one is subtracted; the 15 characters left
  // are the length the test expects.
  rq->data = tool::array<uint8_t>(tool::bytes(reinterpret_cast<const uint8_t*>(text), sizeof(text) - 1));
  return true;
}

TEST(script_loader, LoadsThroughTheEnginesRequests) {
  html::set_host_load_callback(&answer_host_load);
  tool::array<uint8_t> data;
  EXPECT_TRUE(qjs::load_script_by_request(nullptr, tool::string("http://example.com/app/served.js"), data));
  EXPECT_EQ(data.length(), 15);
  EXPECT_FALSE(qjs::load_script_by_request(nullptr, tool::string("http://example.com/app/other.js"), data));
  // The callback is not tied to a document, so it is taken away again here; otherwise it could
  // answer the loads of later tests.
  html::set_host_load_callback(nullptr);
}

}  // namespace

// Literal characters in the format must match the input: 'x=7,y=oops' passes 'x=', reads 7, passes
// ',y=' and stops at 'oops', keeping [7]. %s ends at white space and keeps a surrogate pair whole.
// Empty input gives an empty array, but a missing format is a TypeError.
TEST_F(conversions, ScanfCollectsItemsUntilTheFirstMismatch) {
  struct row {
    const char* code;
    const char* expected;
  } rows[] = {
      {"scanf('12 3.5 abc', '%d %f %s')", "[12,3.5,\"abc\"]"},
      {"scanf('x=7,y=oops', 'x=%d,y=%d')", "[7]"},
      {"scanf('ff', '%x')", "[255]"},
      {"scanf('', '%d')", "[]"},
      {"scanf('\\u00e9t\\u00e9 \\ud83d\\ude00 9', '%s %s %d')",
       "[\"\xC3\xA9t\xC3\xA9\",\"\xF0\x9F\x98\x80\",9]"},
  };
  for (const row& r : rows)
    EXPECT_EQ(run(std::string("JSON.stringify(") + r.code + ")"), r.expected) << r.code;
  EXPECT_EQ(run("try { scanf('1') } catch (e) { e.name }"), "TypeError");
}

// Each token is written as kind:value@start. Strings lose their quotes and a unit stays with its
// number, while comments, parentheses and '!' come with an empty value. White space gives no token
// but counts in the starts, so 12px begins at 5.
TEST_F(conversions, TokenizerGivesKindsTextsAndStarts) {
  EXPECT_EQ(run(R"(
    const t = new Tokenizer('a-b: 12px "s" /* c */ (x) += !');
    const out = [];
    for (let k = t.token(); k != 'end'; k = t.token()) out.push(k + ':' + t.value + '@' + t.tokenStart);
    out.join(' ')
  )"),
            "name:a-b@0 operator::@3 number-unit:12px@5 string:s@10 comment:@14 (:@22 name:x@23 ):@24 "
            "operator:+=@26 !:@29");
  EXPECT_EQ(run("const u = new Tokenizer('\"open\\n'); u.token() + ':' + u.value"),
            "unterminated-string:open");
  EXPECT_EQ(run("try { new Tokenizer(5) } catch (e) { e.name }"), "TypeError");
}

TEST_F(conversions, CssSupportsReadsConditionsAndPairs) {
  html::install_style();
  // Two arguments are a property and a value, one is a condition. 'not (display: nope)' holds
  // because the inner test fails, a bare declaration needs no parentheses, and unclosed ones
  // answer false instead of throwing.
  struct row {
    const char* args;
    const char* expected;
  } rows[] = {
      {"'display', 'block'", "true"},
      {"'display', 'no-such-value'", "false"},
      {"'no-such-property', '1px'", "false"},
      {"'(display: block) and not (display: nope)'", "true"},
      {"'display: block'", "true"},
      {"'(display: block'", "false"},
      {"'((((('", "false"},
  };
  for (const row& r : rows) EXPECT_EQ(run(std::string("CSS.supports(") + r.args + ")"), r.expected) << r.args;
}

// The host is lower-cased, search and hash keep their leading sign, and origin leaves out the user
// and password but keeps a port that is not the scheme's default. Port 80 is the default of http
// and so reads as empty.
TEST_F(conversions, UrlPartsAndResolution) {
  EXPECT_EQ(run(R"(
    const u = new URL('https://user:pw@Example.com:8443/a/b.html?q=1#top');
    [u.protocol, u.username, u.host, u.hostname, u.port, u.pathname, u.search, u.hash, u.origin].join('|')
  )"),
            "https:|user|example.com:8443|example.com|8443|/a/b.html|?q=1|#top|https://example.com:8443");
  EXPECT_EQ(run("new URL('http://example.com:80/x').port"), "");
  EXPECT_EQ(run("String(new URL('../c.css', 'http://example.com/a/b/index.html'))"),
            "http://example.com/a/c.css");
  EXPECT_EQ(run("JSON.stringify({u: new URL('http://example.com/')})"), "{\"u\":\"http://example.com/\"}");
  EXPECT_EQ(run("try { new URL('no scheme here') } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: Invalid URL");
}

namespace {

class int_arrays : public script_fixture {
 protected:
  // script_to_int_array of the script value: the items joined, or the exception's name and message.
  std::string read(const std::string& code) {
    JSValue v = JS_UNDEFINED;
    EXPECT_TRUE(cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("ints.js"), &v)) << out.text;
    // script_to_int_array returns the array itself, so a refusal reaches the test through guarded,
    // as an exception value in r with the error pending in the context. v is freed only afterwards
    // because the lambda still reads it.
    JSValue r = qjs::om::guarded(ctx(), [&] {
      tool::array<int32_t> items = qjs::script_to_int_array(ctx(), v);
      return qjs::int_array_to_script(ctx(), items);
    });
    JS_FreeValue(ctx(), v);
    std::string text;
    if (JS_IsException(r)) {
      JSValue ex = JS_GetException(ctx());
      JSValue name = JS_GetPropertyStr(ctx(), ex, "name");
      JSValue msg = JS_GetPropertyStr(ctx(), ex, "message");
      text = std::string(qjs::value_to_string(ctx(), name).c_str()) + ": " + qjs::value_to_string(ctx(), msg).c_str();
      JS_FreeValue(ctx(), name);
      JS_FreeValue(ctx(), msg);
      JS_FreeValue(ctx(), ex);
    } else {
      JSValue json = JS_JSONStringify(ctx(), r, JS_UNDEFINED, JS_UNDEFINED);
      text = qjs::value_to_string(ctx(), json).c_str();
      JS_FreeValue(ctx(), json);
    }
    JS_FreeValue(ctx(), r);
    return text;
  }
};

// Items are converted to numbers and lose their fraction, so '2' gives 2 and 3.9 gives 3. Holes
// become 0: setting a[3] after [7] makes the length 4 and gives [7,0,0,1]. Array-like objects and
// strings are refused, and an error thrown by an item's valueOf arrives unchanged.
TEST_F(int_arrays, ScriptArraysBecomeIntegerArraysAndBack) {
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"[1, '2', 3.9]", "[1,2,3]"},
      {"[]", "[]"},
      {"var a = [7]; a[3] = 1; a", "[7,0,0,1]"},
      {"({length: 2, 0: 1})", "TypeError: Array expected"},
      {"'12'", "TypeError: Array expected"},
      {"[{ valueOf() { throw new RangeError('no number') } }]", "RangeError: no number"},
      // A sparse array that states the largest length is refused before anything is allocated.
      {"var a = []; a[4294967294] = 1; a", "RangeError: array is too long"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.code), c.expected) << c.code;
}

// html_escape also writes control characters as decimal character references, 9 for a tab and 31
// for 0x1f, while letters beyond ASCII stay as they are.
TEST_F(int_arrays, MarkupEscapesAndTextProperties) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a<b & \"c\" 'd'", u"a&lt;b &amp; &quot;c&quot; &apos;d&apos;"},
      {u"\t\x1f", u"&#9;&#31;"},
      {u"\u00e9\u4e2d", u"\u00e9\u4e2d"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(qjs::html_escape(tool::wchars(c.in)), tool::ustring(c.out));
  // xml_escape leaves control characters alone.
  EXPECT_EQ(qjs::xml_escape(tool::wchars(u"\t<")), tool::ustring(u"\t&lt;"));
  JSValue obj = JS_UNDEFINED;
  ASSERT_TRUE(cx->eval(tool::chars("({u: undefined, n: null, s: 'x', k: 5})"), tool::chars("p.js"), &obj));
  // The default stands in for a property that is undefined or missing, but not for null, which
  // becomes the text 'null'. Other values are converted, so 5 gives '5'.
  EXPECT_EQ(qjs::get_wstring_property(ctx(), obj, "u", u"def"), tool::ustring(u"def"));
  EXPECT_EQ(qjs::get_wstring_property(ctx(), obj, "missing", u"def"), tool::ustring(u"def"));
  EXPECT_EQ(qjs::get_wstring_property(ctx(), obj, "n", u"def"), tool::ustring(u"null"));
  EXPECT_EQ(qjs::get_wstring_property(ctx(), obj, "k", u"def"), tool::ustring(u"5"));
  JS_FreeValue(ctx(), obj);
}

}  // namespace
