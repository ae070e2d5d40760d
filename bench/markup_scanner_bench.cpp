// Scanning a large HTML document into tokens, in each input encoding, against libxml2's HTML
// parser driven through SAX callbacks that build nothing.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/markup/scanner.h"
#ifdef HALVIR_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#endif

namespace {

using html::markup::scanner;

// About 1 MB of markup: nested blocks with attributes and shorthands, text with references,
// tables, comments, scripts and styles. Text parts are ASCII or Cyrillic.
std::u16string sample_document(bool cyrillic) {
  const char16_t* words =
      cyrillic ? u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440 \u0442\u0435\u043a\u0441\u0442 "
               : u"Lorem ipsum dolor sit amet ";
  // The style and script hold bare >, < and && characters, which is why scan_all has to read their
  // contents as raw text.
  std::u16string s =
      u"<!DOCTYPE html>\n<html lang=en><head><title>Benchmark</title>\n"
      u"<style>div.card > p { margin: 0 } a:hover { color: red }</style>\n"
      u"<script>function f(a, b) { return a < b && b > 0 ? a : b; }</script></head><body>\n";
  // The limit counts UTF-16 units and is checked before each card, so the last card and the
  // closing tags go past it. The encoded size depends on the encoding.
  for (int i = 0; s.size() < 1024 * 1024; ++i) {
    std::string n = std::to_string(i);
    // Decimal digits are ASCII, so copying each char into a char16_t is a correct conversion.
    std::u16string id(n.begin(), n.end());
    // Each card carries double-quoted, unquoted and single-quoted attribute values, so the scanner
    // goes through all three forms.
    s += u"<div class=\"card item-" + id + u"\" id=\"c" + id + u"\" data-index=" + id + u" title='Card " + id +
         u"'>\n  <h2>" + words + id + u"</h2>\n  <p>" + words + words + u"&amp; " + words + u"&copy; &#169; " +
         words + u"<b>" + words + u"</b> <a href=\"/page/" + id + u"?a=1&amp;b=2\">" + words + u"</a></p>\n";
    // The different periods vary the mix from card to card: card 0 gets the table, the comment and
    // the input, card 4 only the table, card 5 only the comment.
    if (i % 4 == 0) s += u"  <table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>\n";
    if (i % 5 == 0) s += u"  <!-- card " + id + u" ends here -->\n";
    if (i % 7 == 0) s += u"  <input type=checkbox name=c" + id + u" checked><br>\n";
    s += u"</div>\n";
  }
  return s + u"</body></html>\n";
}

// "utf-8" and "ansi" give the same UTF-8 bytes and differ only in the leading byte order mark. A
// name that matches none of the tests falls through to windows-1251.
std::vector<uint8_t> encode(const std::u16string& text, const char* encoding) {
  std::vector<uint8_t> out;
  std::string e = encoding;
  if (e == "utf-8" || e == "ansi") {
    if (e == "utf-8") out = {0xEF, 0xBB, 0xBF};
    tool::string u = tool::u8::from_utf16(tool::wchars(text.data(), text.size()));
    out.insert(out.end(), u.begin(), u.end());
  } else if (e == "utf-16") {
    // The mark FF FE announces little-endian order, so the low byte of each unit follows first:
    // U+041F becomes 1F 04.
    out = {0xFF, 0xFE};
    for (char16_t c : text) {
      out.push_back(uint8_t(c));
      out.push_back(uint8_t(c >> 8));
    }
  } else {  // windows-1251: ASCII and the Cyrillic letters of the sample
    // U+0410 to U+044F lie in one run that starts at 0xC0, so U+041F becomes 0xCF. U+0451 and
    // U+0401 fall outside the run and have their own codes. Other characters have no mapping here,
    // so the sample must keep to ASCII and these letters.
    for (char16_t c : text)
      out.push_back(c < 0x80      ? uint8_t(c)
                    : c == 0x0451 ? 0xB8
                    : c == 0x0401 ? 0xA8
                                  : uint8_t(c - 0x0410 + 0xC0));
  }
  return out;
}

long scan_all(const std::vector<uint8_t>& bytes, const char* charset) {
  html::istream in(tool::bytes(bytes.data(), bytes.size()), "bench.htm");
  // The code page is set before the scanner is made, so it is in force from the first character.
  // With null the stream is left to settle the encoding itself.
  if (charset) in.set_code_page(charset);
  scanner s(in);
  long tokens = 0;
  // Remembers from the start of a tag to the end of its head that the element holds raw text,
  // since attribute tokens can come in between. The next tag start sets it afresh.
  bool raw = false;
  for (int kind; (kind = s.next_token()) != scanner::tk_end; ++tokens) {
    if (kind == scanner::tk_tag_start) {
      tool::chars name = s.tag_name();
      raw = name == tool::chars("script") || name == tool::chars("style");
    } else if (kind == scanner::tk_head_end && raw) {
      // Raw text is read only once the head has ended, up to the matching closing tag. The second
      // letter is enough to choose it, because raw is set only for "script" and "style".
      s.read_raw_text(s.tag_name()[1] == 'c' ? tool::wchars(u"</script>") : tool::wchars(u"</style>"));
    }
  }
  return tokens;
}

const std::u16string& sample(bool cyrillic) {
  static const std::u16string latin = sample_document(false), cyrillic_text = sample_document(true);
  return cyrillic ? cyrillic_text : latin;
}

void run(benchmark::State& state, bool cyrillic, const char* encoding, const char* charset) {
  // Encoding happens before the loop, so the timing covers the stream and the scanner but not the
  // making of the bytes.
  const std::vector<uint8_t> bytes = encode(sample(cyrillic), encoding);
  for (auto _ : state) benchmark::DoNotOptimize(scan_all(bytes, charset));
  // The rate is per encoded byte, so the Latin sample counts about twice as many bytes in UTF-16
  // as in UTF-8. Compare times as well as rates across encodings.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ScanUtf8Marked(benchmark::State& state) { run(state, false, "utf-8", nullptr); }
void BM_ScanAnsi(benchmark::State& state) { run(state, false, "ansi", nullptr); }
void BM_ScanUtf16(benchmark::State& state) { run(state, false, "utf-16", nullptr); }
void BM_ScanCyrillicUtf8Marked(benchmark::State& state) { run(state, true, "utf-8", nullptr); }
void BM_ScanCyrillicAnsi(benchmark::State& state) { run(state, true, "ansi", nullptr); }
// These bytes carry no mark that names their encoding, so this is the one run that passes a
// charset.
void BM_ScanCyrillicWindows1251(benchmark::State& state) { run(state, true, "windows-1251", "windows-1251"); }
BENCHMARK(BM_ScanUtf8Marked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCyrillicUtf8Marked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCyrillicAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCyrillicWindows1251)->Unit(benchmark::kMillisecond);

#ifdef HALVIR_BENCH_LIBXML2
// libxml2 decodes and tokenizes the same bytes; its SAX callbacks receive names, attributes and
// text, and nothing is built from them.
void run_libxml2(benchmark::State& state, bool cyrillic) {
  const std::vector<uint8_t> bytes = encode(sample(cyrillic), "utf-8");
  // Handlers left null are not called, so events other than these four cost no callback.
  htmlSAXHandler sax = {};
  sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
  sax.endElement = [](void*, const xmlChar*) {};
  sax.characters = [](void*, const xmlChar*, int) {};
  sax.comment = [](void*, const xmlChar*) {};
  for (auto _ : state) {
    // The 3 skips the byte order mark that encode() wrote. The handler table is then copied into
    // the one the context owns, so freeing the context leaves the local table alone.
    htmlParserCtxtPtr ctx =
        htmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(bytes.data()) + 3, int(bytes.size()) - 3);
    *ctx->sax = sax;
    // The callbacks ignore their first argument, so they need no user data.
    ctx->userData = nullptr;
    htmlCtxtUseOptions(ctx, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    // With the mark skipped, the encoding has to be given explicitly, and before parsing begins.
    xmlSwitchEncoding(ctx, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(ctx);
    htmlFreeParserCtxt(ctx);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
void BM_Libxml2Utf8(benchmark::State& state) { run_libxml2(state, false); }
void BM_Libxml2CyrillicUtf8(benchmark::State& state) { run_libxml2(state, true); }
BENCHMARK(BM_Libxml2Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2CyrillicUtf8)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
