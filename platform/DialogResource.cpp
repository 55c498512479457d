/*
 * Finds a dialog template by numeric ID in compiled resource data and reads it into the dialog
 * model. Every read goes through a bounded reader that marks itself failed instead of reading past
 * the end, so the parsing code checks once after each group of fields. FindDialogResource returns
 * the span that ReadDialogTemplate parses, and ControlKindOfClass turns each control's class and
 * style into a kind. The template is built in a local copy and moved into the caller's only on
 * success, so a refused template leaves the caller's untouched.
 */
#include "platform/DialogResource.h"

#include <cstring>

namespace plat {

namespace {

// A bounded little-endian reader: a read past the end sets failed and
// answers 0, so a caller checks once after a group of reads.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint16_t Word() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // The low word comes first. Once the reader has failed, both words read as 0, so the result is
    // 0.
    uint32_t Dword() {
        uint32_t lo = Word();
        uint32_t hi = Word();
        return lo | (hi << 16);
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    uint8_t Byte() {
        if (!Need(1)) return 0;
        return data_[pos_++];
    }
    // A zero-terminated UTF-16 string.
    String Sz() {
        std::u16string text;
        for (;;) {
            if (!Need(2)) return String();
            uint16_t c = Word();
            if (c == 0) break;
            text.push_back(static_cast<char16_t>(c));
        }
        return String(std::u16string_view(text));
    }
    // A string or an ordinal (0xFFFF then the number; 0 alone: none).
    void SzOrOrd(String& text, int& ordinal) {
        ordinal = -1;
        if (!Need(2)) return;
        // Looks at the first word without advancing, so that for a string its first character is
        // still there for Sz to read.
        uint16_t first = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        if (first == 0xFFFF) {
            Word();
            ordinal = Word();
            return;
        }
        text = Sz();
    }
    void Skip(size_t n) {
        if (Need(n)) pos_ += n;
    }
    void AlignDword() {
        // Rounds up to a multiple of four, counted from the start of the data; for example,
        // position 13 becomes 16.
        size_t aligned = (pos_ + 3) & ~size_t{3};
        if (aligned > size_) {
            // Padding after the last item may be missing at the very end.
            pos_ = size_;
            return;
        }
        pos_ = aligned;
    }
    bool Failed() const { return failed_; }
    size_t Pos() const { return pos_; }

private:
    bool Need(size_t n) {
        // Written as a subtraction so that pos_ + n cannot wrap; this holds because pos_ never
        // passes size_. After one failure, every later read fails too.
        if (failed_ || n > size_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool EqualsNoCase(const String& a, std::u16string_view b) {
    auto v = a.View();
    if (v.size() != b.size()) return false;
    for (size_t i = 0; i < v.size(); ++i) {
        char16_t x = v[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

ByteSpan FindDialogResource(const uint8_t* data, size_t size, int64_t id) {
    if (data == nullptr || id < 0 || id > 0xFFFF) return {};
    size_t offset = 0;
    while (offset < size) {
        // Each entry header holds the data size and header size, then type and name as 0xFFFF
        // followed by an ordinal at offsets 8 to 15. Entries with string types or names never
        // match.
        if (size - offset < 16) return {};
        const uint8_t* entry = data + offset;
        const uint64_t dataSize = Le32(entry);
        const uint64_t headerSize = Le32(entry + 4);
        if (headerSize < 16) return {};
        // Summed in 64 bits so that a huge dataSize cannot wrap around and seem to fit.
        const uint64_t end = uint64_t{offset} + headerSize + dataSize;
        if (end > size) return {};
        if (Le16(entry + 8) == 0xFFFF && Le16(entry + 10) == RT_DIALOG && Le16(entry + 12) == 0xFFFF &&
            Le16(entry + 14) == id) {
            return {entry + headerSize, static_cast<size_t>(dataSize)};
        }
        // The next entry starts on a four-byte boundary; for example, an end of 37 moves to 40.
        // The header size is at least 16, so the walk always advances.
        offset = static_cast<size_t>((end + 3) & ~uint64_t{3});
    }
    return {};
}

ControlKind ControlKindOfClass(const String& className, int ordinal, uint32_t style) {
    // Ordinals of the predefined classes, numbered from 0x80 in this order.
    enum { kButton = 0x80, kEdit, kStatic, kListBox, kScrollBar, kComboBox };
    int cls = ordinal;
    // The name is looked at only when there is no ordinal. An unknown name leaves cls at -1, which
    // falls to the default Static.
    if (cls < 0) {
        if (EqualsNoCase(className, u"Button")) cls = kButton;
        else if (EqualsNoCase(className, u"Edit")) cls = kEdit;
        else if (EqualsNoCase(className, u"Static")) cls = kStatic;
        else if (EqualsNoCase(className, u"ListBox")) cls = kListBox;
        else if (EqualsNoCase(className, u"ComboBox")) cls = kComboBox;
        else if (EqualsNoCase(className, u"msctls_trackbar32")) return ControlKind::Trackbar;
    }
    switch (cls) {
    case kButton:
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case 0x5:  // three-state
        case 0x6:  // automatic three-state
            return ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ControlKind::RadioButton;
        case BS_GROUPBOX:
            return ControlKind::GroupBox;
        default:
            return ControlKind::Button;
        }
    case kEdit: return ControlKind::Edit;
    case kListBox: return ControlKind::ListBox;
    case kComboBox: return ControlKind::ComboBox;
    case kStatic: return (style & SS_TYPEMASK) == SS_ICON ? ControlKind::Icon : ControlKind::Static;
    default: return ControlKind::Static;
    }
}

bool ReadDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& tmpl) {
    if (data == nullptr) return false;
    Reader r(data, size);
    DialogTemplate t;
    // The extended form starts with version 1 and then 0xFFFF; anything else is read as the plain
    // form.
    const bool extended = size >= 4 && Le16(data) == 1 && Le16(data + 2) == 0xFFFF;
    uint32_t count = 0;
    if (extended) {
        r.Dword();  // version and signature
        r.Dword();  // help id
        r.Dword();  // extended style (the model has none for dialogs)
        // The field order differs between forms: extended puts help id, extended style, then
        // style; plain puts style first.
        t.style = r.Dword();
    } else {
        t.style = r.Dword();
        r.Dword();  // extended style (the model has none for dialogs)
    }
    count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    String text;
    int ordinal = -1;
    r.SzOrOrd(text, ordinal);  // menu
    // Reset because SzOrOrd leaves the text unchanged when it reads an ordinal. Neither the menu
    // nor the class is kept.
    text = String();
    r.SzOrOrd(text, ordinal);  // window class
    t.caption = r.Sz();
    if (t.style & DS_SETFONT || (extended && (t.style & DS_SHELLFONT) == DS_SHELLFONT)) {
        t.fontSize = r.Short();
        if (extended) {
            r.Word();  // weight
            r.Byte();  // italic
            r.Byte();  // character set
        }
        t.fontName = r.Sz();
    }
    if (r.Failed()) return false;
    // Each item takes at least 18 (plain) or 24 (extended) bytes plus its
    // class and title: a count the bytes cannot hold is refused before
    // anything is reserved.
    const size_t minItem = extended ? 26 : 22;
    // Dividing avoids overflow in count * minItem. For example, 100 bytes left in plain form hold
    // 100 / 22 = 4 items, so a count of 5 is refused.
    if (count > 0 && (size - r.Pos()) / minItem < count) return false;
    t.controls.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Every item starts on a four-byte boundary.
        r.AlignDword();
        ControlTemplate c;
        if (extended) {
            r.Dword();  // help id
            c.exStyle = r.Dword();
            c.style = r.Dword();
        } else {
            c.style = r.Dword();
            c.exStyle = r.Dword();
        }
        c.x = r.Short();
        c.y = r.Short();
        c.cx = r.Short();
        c.cy = r.Short();
        // The control id is a word in the plain form and a dword in the extended form.
        c.id = extended ? static_cast<int32_t>(r.Dword()) : static_cast<int>(r.Word());
        String className;
        int classOrdinal = -1;
        r.SzOrOrd(className, classOrdinal);
        int titleOrdinal = -1;
        r.SzOrOrd(c.text, titleOrdinal);
        // The byte count of creation data that follows; those bytes are skipped unread.
        const uint16_t extra = r.Word();
        r.Skip(extra);
        if (r.Failed()) return false;
        c.kind = ControlKindOfClass(className, classOrdinal, c.style);
        t.controls.push_back(std::move(c));
    }
    // The template carries no id, so the caller's id is kept across the move.
    t.id = tmpl.id;
    tmpl = std::move(t);
    return true;
}

}  // namespace plat
