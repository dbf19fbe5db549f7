// List-directed and formatted output statements, to channels and into text
// variables.
#include <string>  // records

#include "edit.h"
#include "failure.h"
#include "textio.h"
#include "units.h"

namespace textio {
namespace {

constexpr std::size_t kLineLength = 80;

// Where finished records go: a channel, or a text variable that holds one.
class Sink {
 public:
  explicit Sink(int unit) : unit_(unit) {}
  Sink(std::string& var, const char* internal_name) : var_(&var), name_(internal_name) {}

  std::size_t line_length() const { return var_ ? var_->size() : kLineLength; }

  void put(std::string_view record) {
    if (!var_) {
      units::put_record(unit_, record);
      return;
    }
    if (records_ > 0 || record.size() > var_->size()) fail(message::kRecordOverflow, kInternal, name_);
    var_->replace(0, record.size(), record);
    std::fill(var_->begin() + static_cast<std::ptrdiff_t>(record.size()), var_->end(), ' ');
    ++records_;
  }

 private:
  int unit_ = 0;
  std::string* var_ = nullptr;
  const char* name_ = "";
  int records_ = 0;
};

void list_directed(Sink& sink, std::span<const Item> items) {
  const std::size_t len = sink.line_length();
  thread_local std::string rec;
  rec.clear();
  bool last_text = false;
  for (const Item& it : items) {
    if (it.kind != Item::Kind::Text) {
      std::size_t w = it.kind == Item::Kind::Integer ? 12 : 24;
      if (!rec.empty() && w > len - std::min(len, rec.size())) {
        sink.put(rec);
        rec.clear();
      }
      if (it.kind == Item::Kind::Integer)
        edit::list_integer(rec, it.i);
      else
        edit::list_double(rec, it.kind == Item::Kind::Double ? it.d : static_cast<double>(it.f));
      last_text = false;
      continue;
    }
    std::string_view t = it.text;
    if (!rec.empty()) {
      std::size_t need = t.size() + (last_text ? 0 : 1);
      std::size_t room = len - std::min(len, rec.size());
      if (need <= room) {
        if (!last_text) rec += ' ';
        rec.append(t);
        last_text = true;
        continue;
      }
      sink.put(rec);
      rec.clear();
    }
    // At record start: a blank, then the text, split into pieces of
    // len - 1 characters when it does not fit.
    if (len < 2) fail(message::kRecordOverflow, kInternal, "Internal List-Directed Write");
    while (t.size() > len - 1) {
      rec = ' ';
      rec.append(t.substr(0, len - 1));
      sink.put(rec);
      t.remove_prefix(len - 1);
    }
    rec = ' ';
    rec.append(t);
    last_text = true;
  }
  sink.put(rec);
}

void render_data(std::string& rec, const Edit& e, const Item& it) {
  // An item of another kind than its edit fills the field: stars for a
  // number, blanks for a text.
  const auto field_of = [&](char c) { rec.append(static_cast<std::size_t>(e.w), c); };
  switch (e.op) {
    case Edit::Op::I:
      if (it.kind != Item::Kind::Integer) return field_of('*');
      edit::int_w(rec, it.i, e.w);
      break;
    case Edit::Op::F:
      if (it.kind == Item::Kind::Double) return edit::fixed(rec, it.d, e.w, e.d);
      if (it.kind != Item::Kind::Single) return field_of('*');
      edit::fixed(rec, static_cast<double>(it.f), e.w, e.d);
      break;
    case Edit::Op::A:
      if (it.kind == Item::Kind::Text) rec.append(it.text);
      break;
    case Edit::Op::Aw:
      if (it.kind != Item::Kind::Text) return field_of(' ');
      edit::text_w(rec, it.text, e.w);
      break;
    default:
      break;
  }
}

// Runs the edits of a format over the items, with the reversion rule.
class Formatted {
 public:
  Formatted(const Format& f, std::span<const Item> items, Sink& sink)
      : f_(f), items_(items), sink_(sink), rec_(record_buffer()) {}

  void run() {
    rec_.clear();
    const auto& e = f_.edits();
    int start = 0;
    for (;;) {
      std::size_t before = next_;
      if (!span(start, static_cast<int>(e.size()))) break;  // items exhausted at a data edit
      if (next_ >= items_.size()) break;                   // the closing parenthesis, nothing left
      if (next_ == before && start == f_.reversion()) break;  // no data edit to take what is left
      sink_.put(rec_);
      rec_.clear();
      skip_ = 0;
      start = f_.reversion();
    }
    sink_.put(rec_);
  }

 private:
  // Processes edits [from, to); false when a data edit finds no item left.
  bool span(int from, int to) {
    const auto& e = f_.edits();
    for (int i = from; i < to; ++i) {
      const Edit& ed = e[static_cast<std::size_t>(i)];
      switch (ed.op) {
        case Edit::Op::X:
          skip_ += static_cast<std::size_t>(ed.w);
          break;
        case Edit::Op::Group:
          for (int k = 0; k < ed.w; ++k)
            if (!span(i + 1, ed.match)) return false;
          i = ed.match;
          break;
        case Edit::Op::GroupEnd:
          break;
        default:
          if (next_ >= items_.size()) return false;
          if (skip_ > 0) {
            rec_.append(skip_, ' ');
            skip_ = 0;
          }
          render_data(rec_, ed, items_[next_++]);
      }
    }
    return true;
  }

  // One buffer for every statement: no allocation per record. A statement
  // never starts while another is running.
  static std::string& record_buffer() {
    thread_local std::string buf;
    return buf;
  }

  const Format& f_;
  std::span<const Item> items_;
  Sink& sink_;
  std::string& rec_;
  std::size_t next_ = 0;
  std::size_t skip_ = 0;
};

}  // namespace

void write_list(int unit, std::initializer_list<Item> items) {
  write_list(unit, std::span<const Item>(items.begin(), items.size()));
}

void write_list(int unit, std::span<const Item> items) {
  Sink sink(unit);
  list_directed(sink, items);
}

void write_list(std::string& var, std::initializer_list<Item> items) {
  Sink sink(var, "Internal List-Directed Write");
  list_directed(sink, std::span<const Item>(items.begin(), items.size()));
}

void write_formatted(int unit, const Format& fmt, std::initializer_list<Item> items) {
  write_formatted(unit, fmt, std::span<const Item>(items.begin(), items.size()));
}

void write_formatted(int unit, const Format& fmt, std::span<const Item> items) {
  if (fmt.one_text() && items.size() == 1 && items[0].kind == Item::Kind::Text) {
    units::put_record(unit, items[0].text);
    return;
  }
  // One item of a real kind per plain Fw.d edit: one record of those
  // fields, built at the end of the channel's buffer when it has one.
  if (fmt.all_fixed() && items.size() == fmt.edits().size()) {
    bool reals = true;
    for (const Item& it : items) reals = reals && (it.kind == Item::Kind::Double || it.kind == Item::Kind::Single);
    if (reals) {
      std::string* buf = units::record_buffer(unit);
      thread_local std::string local;
      std::string& rec = buf != nullptr ? *buf : local;
      if (buf == nullptr) rec.clear();
      // Each field is stored in place at the end of the record (with the
      // room of 32 characters that fixed_field may use), never copied.
      const Edit* e = fmt.edits().data();
      for (const Item& it : items) {
        const double v = it.kind == Item::Kind::Double ? it.d : static_cast<double>(it.f);
        const std::size_t at = rec.size();
        rec.resize(at + 32);
        if (e->w <= 32 && edit::fixed_field(rec.data() + at, v, e->w, e->d)) {
          rec.resize(at + static_cast<std::size_t>(e->w));
        } else {
          rec.resize(at);
          edit::fixed(rec, v, e->w, e->d);
        }
        ++e;
      }
      if (buf != nullptr)
        units::end_record(unit);
      else
        units::put_record(unit, rec);
      return;
    }
  }
  Sink sink(unit);
  Formatted(fmt, items, sink).run();
}

void write_formatted(std::string& var, const Format& fmt, std::initializer_list<Item> items) {
  Sink sink(var, "Internal Formatted Write");
  Formatted(fmt, std::span<const Item>(items.begin(), items.size()), sink).run();
}

void write_lines(int unit, std::string_view text) {
  const std::size_t whole = text.rfind('\n') + 1;  // 0 when there is no line feed
  if (whole > 0) units::put_records(unit, text.substr(0, whole));
  if (whole < text.size()) units::put_record(unit, text.substr(whole));
}

std::string trim(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

}  // namespace textio
