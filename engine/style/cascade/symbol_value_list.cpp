/*
 * Keeps entries in a plain array and searches it from the front, comparing symbols only after
 * folding. A change drops the cached hash, which hash() rebuilds on demand and equality uses for a
 * quick rejection. Entry order counts for both hash and equality.
 */
#include "style/cascade/symbol_value_list.h"
#include "style/cascade/style_kinds.h"

namespace html {

int symbol_value_list::index_of(uint32_t symbol) const {
  uint32_t s = fold_symbol(symbol);
  for (int i = 0; i < entries_.length(); ++i)
    if (fold_symbol(entries_[i].symbol) == s) return i;
  return -1;
}

tool::value symbol_value_list::get(uint32_t symbol) const {
  int i = index_of(symbol);
  return i < 0 ? tool::value() : entries_[i].value;
}

bool symbol_value_list::set(uint32_t symbol, const tool::value& v) {
  int i = index_of(symbol);
  if (i >= 0) {
    if (entries_[i].value == v) return false;
    // Only the value changes: the entry keeps its stored symbol and its position.
    entries_[i].value = v;
  } else {
    entries_.push(symbol_value{symbol, v});
  }
  hash_ = 0;
  return true;
}

void symbol_value_list::merge(const symbol_value_list& source) {
  if (&source == this) return;
  // Walking backwards reverses what is appended: merging [A, B] into an empty list gives [B, A].
  for (int i = source.length(); i-- > 0;) {
    const symbol_value& e = source.entries_[i];
    int at = index_of(e.symbol);
    if (at >= 0)
      entries_[at].value = e.value;
    else
      entries_.push(e);
  }
  hash_ = 0;
}

void symbol_value_list::resize(int n) {
  entries_.size(n < 0 ? 0 : n);
  hash_ = 0;
}

uint32_t symbol_value_list::hash() const {
  if (hash_) return hash_;
  uint32_t v = uint32_t(entries_.length());
  for (const symbol_value& e : entries_) {
    v = hash_combine(v, fold_symbol(e.symbol));
    v = hash_combine(v, e.value.hash());
  }
  hash_ = v ? v : 1;  // 0 means "not computed"
  return hash_;
}

bool operator==(const symbol_value_list& a, const symbol_value_list& b) {
  if (&a == &b) return true;
  // Differing hashes settle the answer, but matching ones do not, so the entries are still
  // compared.
  if (a.hash_ && b.hash_ && a.hash_ != b.hash_) return false;
  if (a.length() != b.length()) return false;
  for (int i = a.length(); i-- > 0;)
    if (fold_symbol(a.entries_[i].symbol) != fold_symbol(b.entries_[i].symbol) ||
        !(a.entries_[i].value == b.entries_[i].value))
      return false;
  return true;
}

}  // namespace html
