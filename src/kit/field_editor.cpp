// The field editor: one field of a screen edited in place, or on a plain
// caller's terminal a line typed after its default.
#include <algorithm>
#include <string>

#include "kit/caller_window.h"
#include "kit/colour_attribute.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

bool Typeable(const FieldOptions& options, unsigned char ch) {
  if (ch < 32 || ch == 127) return false;
  if (!options.allowed.empty() && options.allowed.find(static_cast<char>(ch)) == std::string::npos) return false;
  return !options.accepts || options.accepts(ch);
}

// The field on a screen that can be drawn on by position.
class ScreenField {
 public:
  ScreenField(const FieldOptions& options, int column, int row, int length)
      : options_(options), column_(column), row_(row), length_(length), insert_(!options.overwrite) {
    for (const char ch : options.initial) {
      if (static_cast<int>(text_.size()) == length_) break;
      if (Typeable(options, static_cast<unsigned char>(ch))) text_ += ch;
    }
    pos_ = static_cast<int>(text_.size());
  }

  std::optional<std::string> Edit() {
    // The field's colour once for the whole edit, the door's again after it.
    const rt::kit::KeepAttribute keep;
    rt::kit::SetAttribute(rt::kit::Attribute(options_.foreground, options_.background));
    Draw(0, length_);
    for (;;) {
      PlaceCursor();
      const Key key = ReadKeyPress();
      if (key.Is(kEnter)) return text_;
      if (key.Is(kEscape)) {
        if (options_.escapeCancels) return std::nullopt;
        continue;
      }
      if (key.extended) {
        Move(key);
      } else if (key.code == kBackspace) {
        if (pos_ == 0) continue;
        text_.erase(static_cast<std::size_t>(--pos_), 1);
        Draw(pos_, static_cast<int>(text_.size()) + 1);
      } else if (Typeable(options_, key.code)) {
        Type(static_cast<char>(key.code));
      }
    }
  }

 private:
  void Move(const Key& key) {
    const int size = static_cast<int>(text_.size());
    if (key.Is(ExtendedKey::Left)) {
      pos_ = std::max(0, pos_ - 1);
    } else if (key.Is(ExtendedKey::Right)) {
      pos_ = std::min(size, pos_ + 1);
    } else if (key.Is(ExtendedKey::Home)) {
      pos_ = 0;
    } else if (key.Is(ExtendedKey::End)) {
      pos_ = size;
    } else if (key.Is(ExtendedKey::Insert)) {
      insert_ = !insert_;
    } else if (key.Is(ExtendedKey::Delete) && pos_ < size) {
      text_.erase(static_cast<std::size_t>(pos_), 1);
      Draw(pos_, size);
    }
  }

  void Type(char ch) {
    const int size = static_cast<int>(text_.size());
    if (insert_ || pos_ == size) {
      if (size == length_) return;  // full: it takes no more
      text_.insert(static_cast<std::size_t>(pos_), 1, ch);
    } else {
      text_[static_cast<std::size_t>(pos_)] = ch;
    }
    Draw(pos_, insert_ ? static_cast<int>(text_.size()) : pos_ + 1);
    ++pos_;
  }

  // Draws places from to before end (clipped to the field): the text (or
  // its mask) and the fill beyond it.
  void Draw(int from, int end) {
    end = std::min(end, length_);
    if (from >= end) return;
    GoTo(from);
    std::string shown;
    for (int i = from; i < end; ++i) {
      if (i >= static_cast<int>(text_.size())) {
        shown += static_cast<char>(options_.fill);
      } else {
        shown += options_.mask != 0 ? static_cast<char>(options_.mask) : text_[static_cast<std::size_t>(i)];
      }
    }
    WriteText(shown);
    // Past the screen's last column the cursor's place is the terminal's
    // business: it is set again before the next key.
    cursor_ = column_ + end <= lastColumn_ ? end : -1;
  }

  void GoTo(int place) {
    if (cursor_ == place) return;
    MoveCursor(column_ + place, row_);
    cursor_ = place;
  }

  // The cursor stands on the place the next character goes to (on the
  // last place of a full field).
  void PlaceCursor() { GoTo(std::min(pos_, length_ - 1)); }

  const FieldOptions& options_;
  const int column_, row_, length_;
  // The caller's window's last column, or the door's 80th.
  const int lastColumn_ = rt::kit::WidgetArea().columns;
  bool insert_;
  std::string text_;
  int pos_ = 0;
  int cursor_ = -1;  // the place the cursor stands on, -1 unknown
};

// The line form for a plain caller's terminal.
std::optional<std::string> EditLine(const FieldOptions& options, int length) {
  std::string initial;
  for (const char ch : options.initial)
    if (static_cast<int>(initial.size()) < length && Typeable(options, static_cast<unsigned char>(ch))) initial += ch;
  const auto shown = [&](const std::string& text) {
    return options.mask != 0 ? std::string(text.size(), static_cast<char>(options.mask)) : text;
  };
  if (!initial.empty()) WriteText("[" + shown(initial) + "] ");
  std::string text;
  for (;;) {
    const Key key = ReadKeyPress();
    if (key.Is(kEnter)) {
      WriteLine();
      return text.empty() ? initial : text;
    }
    if (key.Is(kEscape)) {
      if (!options.escapeCancels) continue;
      WriteLine();
      return std::nullopt;
    }
    if (key.extended) continue;
    if (key.code == kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      Write("\b \b");
    } else if (Typeable(options, key.code) && static_cast<int>(text.size()) < length) {
      text += static_cast<char>(key.code);
      WriteText(shown(std::string(1, static_cast<char>(key.code))));
    }
  }
}

}  // namespace

std::optional<std::string> EditField(const FieldOptions& options) {
  rt::kit::CallGoesOn();
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const int column = options.column > 0 ? std::min(options.column, area.columns) : CursorColumn();
  const int row = options.row > 0 ? std::min(options.row, area.fewerRows ? area.rows : 25) : CursorRow();
  const int length = std::clamp(std::min(options.length, area.columns + 1 - column), 1, 255);
  if (CurrentCaller().emulation == Emulation::Plain) return EditLine(options, length);
  return ScreenField(options, column, row, length).Edit();
}

}  // namespace qova
