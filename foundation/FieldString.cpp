#include "foundation/FieldString.h"

#include "foundation/StringOps.h"

qelFieldString::qelFieldString() : delimiters(kDefaultDelimiters) {}

qelFieldString::qelFieldString(const char16_t* text)
    : plat::String(text ? text : u""), delimiters(kDefaultDelimiters) {}

qelFieldString::qelFieldString(const plat::String& text)
    : plat::String(text), delimiters(kDefaultDelimiters) {}

qelFieldString::qelFieldString(std::u16string_view text)
    : plat::String(text), delimiters(kDefaultDelimiters) {}

qelFieldString::qelFieldString(const qelFieldString& other)
    : plat::String(other.Text()), delimiters(other.delimiters) {}

qelFieldString::~qelFieldString() = default;

qelFieldString& qelFieldString::operator=(const qelFieldString& other) {
    Text() = other.Text();
    delimiters = other.delimiters;
    return *this;
}

qelFieldString& qelFieldString::operator=(const plat::String& text) {
    Text() = text;
    return *this;
}

qelFieldString& qelFieldString::operator=(const char16_t* text) {
    Text() = plat::String(text ? text : u"");
    return *this;
}

qelFieldString& qelFieldString::operator=(std::u16string_view text) {
    Text() = text;
    return *this;
}

void qelFieldString::SetDefaultDelimiters() { delimiters = kDefaultDelimiters; }

namespace {

// Walks the fields of text (runs between members of the delimiter set):
// returns the start of field n (1-based), or -1 when there is none (n of 0
// or below walks the whole text); `counter` receives the fields met.
int WalkFields(std::u16string_view text, std::u16string_view set, int n, int& counter) {
    const int length = static_cast<int>(text.size());
    bool inside = false;
    counter = 0;
    int units = 1;
    for (int i = 0; i < length; i += units) {
        if (qelIsSetMember(text, i, set, units)) {
            inside = false;
        } else {
            if (!inside && ++counter == n) return i;
            inside = true;
        }
    }
    return -1;
}

}  // namespace

int qelFieldString::FieldStart(int n) const {
    if (n <= 0) return -1;
    int counter;
    return WalkFields(View(), delimiters.View(), n, counter);
}

int qelFieldString::CountFields() const {
    int counter;
    WalkFields(View(), delimiters.View(), 0, counter);
    return counter;
}

qelFieldString qelFieldString::GetFields(int first, int count) const {
    const int start = FieldStart(first);
    if (start < 0) return qelFieldString();
    // first + count in 64 bits: a field number beyond the int range does
    // not exist.
    const int64_t next = static_cast<int64_t>(first) + count;
    int end = -1;
    if (next >= INT32_MIN && next <= INT32_MAX) end = FieldStart(static_cast<int>(next));
    if (end < 0) end = GetLength();
    qelFieldString result;
    result.delimiters = delimiters;
    if (end > start) result.Text() = Mid(start, end - start);
    result.TrimDelimiters(u'R');
    return result;
}

void qelFieldString::RemoveFields(int first, int count) {
    const int start = FieldStart(first);
    if (start < 0) return;
    qelStringDelete(*this, start, GetFields(first, count).GetLength());
}

void qelFieldString::ReplaceFields(const plat::String& text, int first, int count) {
    const int start = FieldStart(first);
    if (start < 0) return;
    // The text may be this string itself: keep its characters.
    const plat::String replacement = text;
    RemoveFields(first, count);
    qelStringInsert(*this, replacement, start, -1, u' ');
}

namespace {

// Calls visit(field) for each field of text in order until it answers true;
// returns the number of that field, or 0 when none did.
template <typename Visit>
int VisitFields(std::u16string_view all, std::u16string_view set, Visit&& visit) {
    const int length = static_cast<int>(all.size());
    int number = 0;
    int units = 1;
    int i = 0;
    while (i < length) {
        if (qelIsSetMember(all, i, set, units)) {
            i += units;
            continue;
        }
        const int begin = i;
        while (i < length && !qelIsSetMember(all, i, set, units)) i += units;
        ++number;
        if (visit(all.substr(static_cast<size_t>(begin), static_cast<size_t>(i - begin))))
            return number;
    }
    return 0;
}

}  // namespace

int qelFieldString::FindField(const plat::String& text) const {
    const std::u16string_view wanted = text.View();
    return VisitFields(View(), delimiters.View(),
                       [&](std::u16string_view field) { return field == wanted; });
}

std::vector<std::u16string_view> qelFieldString::Fields() const {
    std::vector<std::u16string_view> fields;
    VisitFields(View(), delimiters.View(), [&](std::u16string_view field) {
        fields.push_back(field);
        return false;
    });
    return fields;
}

qelFieldString& qelFieldString::TrimDelimiters(char16_t mode) {
    qelStringTrim(*this, mode, delimiters);
    return *this;
}
