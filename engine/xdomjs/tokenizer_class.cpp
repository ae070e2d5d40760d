// The script class Tokenizer: the engine's source tokenizer over a script string. token() answers
// the next token's kind as a string, `value` its text and `tokenStart` where it began.
#include <memory>
#include "base/text/tokenizer.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

// The tokenizer with the text it reads; the text lives as long as the tokenizer.
struct xtokenizer_source {
  // The members depend on each other in declaration order: source reads the characters of text,
  // and lexer reads from source. Reordering the fields would construct one from another that does
  // not exist yet, and the record must stay at one address because the handler below captures
  // this.
  explicit xtokenizer_source(tool::ustring t) : text(std::move(t)), source(text()), lexer(source, true) {
    // Called by the lexer while it reads a token. By then the first character has been consumed,
    // so the start lies one position back.
    lexer.token_start = [this](int) { token_start = int32_t(source.pos) - 1; };
  }
  tool::ustring text;
  tool::tokenizer::text_source source;
  tool::tokenizer lexer;
  int32_t token_start = 0;
  // Until the first token() call there is no token text to show, and value reads as an empty
  // string.
  bool started = false;
};

// Declared ahead because the class record needs the finalizer's address while the finalizer needs
// the class id.
void finalize_tokenizer(JSRuntime*, JSValue val);

script_class tokenizer_class{"Tokenizer", &finalize_tokenizer};

void finalize_tokenizer(JSRuntime*, JSValue val) {
  delete static_cast<xtokenizer_source*>(JS_GetOpaque(val, tokenizer_class.id));
}

xtokenizer_source& native_of(JSContext* ctx, JSValueConst this_val) {
  auto* t = static_cast<xtokenizer_source*>(JS_GetOpaque2(ctx, this_val, tokenizer_class.id));
  // JS_GetOpaque2 has already raised a TypeError for an object of another class; js_error passes
  // that pending exception on.
  if (!t) throw om::js_error();
  return *t;
}

JSValue construct_tokenizer(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    // The argument has to be a string already; numbers and objects are refused, not converted.
    if (argc < 1 || !JS_IsString(argv[0])) throw om::type_error("Tokenizer: text expected");
    // Taking the prototype from new_target lets a script class that extends Tokenizer get its own
    // methods.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, tokenizer_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    // From here the script object owns the record, and finalize_tokenizer deletes it together with
    // the object.
    JS_SetOpaque(obj, new xtokenizer_source(value_to_wstring(ctx, argv[0])));
    return obj;
  });
}

// The kind names of the token codes; single characters answer themselves.
const char* kind_name(int32_t code) {
  switch (code) {
    case tool::tokenizer::END:
      return "end";
    case tool::tokenizer::NUMBER:
      return "number";
    case tool::tokenizer::DIMENSION:
      return "number-unit";
    case tool::tokenizer::STRING:
      return "string";
    case tool::tokenizer::NAME:
      return "name";
    case tool::tokenizer::COMMENT:
      return "comment";
    case tool::tokenizer::OPERATOR:
      return "operator";
    case tool::tokenizer::OPEN_PAREN:
      return "(";
    case tool::tokenizer::CLOSE_PAREN:
      return ")";
    case tool::tokenizer::UNTERMINATED_STRING:
      return "unterminated-string";
    case tool::tokenizer::SOURCE_FAILURE:
      return "error";
    default:
      // Null tells next_token that the code is a character to be returned as it is.
      return nullptr;
  }
}

JSValue next_token(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    xtokenizer_source& t = native_of(ctx, this_val);
    t.started = true;
    int32_t code = t.lexer.next_token();
    // At the end the start is placed just past the last character, so for the text "ab" tokenStart
    // reads 2.
    if (code == tool::tokenizer::END) t.token_start = int32_t(t.text.length());
    if (const char* name = kind_name(code)) return JS_NewString(ctx, name);
    char16_t c = char16_t(code);
    return new_string_from_wide(ctx, tool::wchars(&c, 1));
  });
}

JSValue get_value(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] {
    xtokenizer_source& t = native_of(ctx, this_val);
    return new_string_from_wide(ctx, t.started ? t.lexer.token_text() : tool::wchars());
  });
}

JSValue get_token_start(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_NewInt32(ctx, native_of(ctx, this_val).token_start); });
}

// The null setters make value and tokenStart read-only. Both describe the token that the latest
// token() call delivered.
const JSCFunctionListEntry tokenizer_functions[] = {
    function_entry("token", 0, next_token),
    getset_entry("value", get_value, nullptr),
    getset_entry("tokenStart", get_token_start, nullptr),
};

}  // namespace

void define_tokenizer(JSContext* ctx, JSValueConst global) {
  define_class(ctx, tokenizer_class, tokenizer_functions, int(std::size(tokenizer_functions)), construct_tokenizer, 1,
               global);
}

}  // namespace qjs
