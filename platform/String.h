// The system's UTF-16 string: one pointer wide, reference-counted and
// copy-on-write. The object holds nothing but a pointer to its characters, so
// containers may move it as raw bytes (memcpy) provided the moved-from bytes
// are not destroyed afterwards.
//
// The system runs on one thread; the reference count is therefore a plain
// 32-bit counter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plat {

class String {
public:
    String() noexcept;
    String(const char16_t* text);  // NOLINT: implicit like the platform string it replaces
    String(const char16_t* text, int length);
    String(std::u16string_view text);  // NOLINT
    String(char16_t ch, int count);
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const char16_t* text);
    String& operator=(std::u16string_view text);
    String& operator=(char16_t ch);
    // The copy assignment done inline, where a step's every instruction
    // counts; only the release of the last reference to the old
    // characters is out of line.
    void ShareOf(const String& other) noexcept {
        if (char16_t* const last = ShareOfLeavingLast(other)) Release(last);
    }
    // ShareOf that leaves the release of the old characters' last reference
    // to its caller (Drop, once it is done with the string): answers those
    // characters, or null where no release is due.
    [[nodiscard]] char16_t* ShareOfLeavingLast(const String& other) noexcept {
        char16_t* const chars = other.chars_;
        if (chars == chars_) return nullptr;
        Rep* const rep = other.Header();
        if (rep->refs != kForever) ++rep->refs;
        Rep* const old = Header();
        char16_t* last = nullptr;
        if (old->refs == 1)
            last = chars_;
        else if (old->refs != kForever)
            --old->refs;
        chars_ = chars;
        return last;
    }

    // UTF-8 at the system boundary (file names, terminals, catalogue files).
    // A byte that is not valid UTF-8 becomes U+DC80..U+DCFF and maps back.
    static String FromUtf8(std::string_view text);
    std::string ToUtf8() const;
    // Latin-1 text such as literals in C sources: each byte is one unit.
    static String FromLatin1(std::string_view text);

    int GetLength() const noexcept { return static_cast<int>(Header()->length); }
    bool IsEmpty() const noexcept { return Header()->length == 0; }
    void Empty() noexcept;

    // Zero-terminated characters; valid until the string changes.
    const char16_t* c_str() const noexcept { return chars_; }
    std::u16string_view View() const noexcept {
        return std::u16string_view(chars_, Header()->length);
    }
    std::u16string ToStd() const { return std::u16string(View()); }

    char16_t operator[](int index) const noexcept { return chars_[index]; }
    char16_t GetAt(int index) const noexcept { return chars_[index]; }
    void SetAt(int index, char16_t ch);

    String& operator+=(const String& text);
    String& operator+=(const char16_t* text);
    String& operator+=(std::u16string_view text);
    String& operator+=(char16_t ch);
    String& Append(const char16_t* text, int length);

    // Exact comparison of every unit over the whole length.
    int Compare(const String& other) const noexcept;
    int Compare(std::u16string_view other) const noexcept;
    // Comparison with simple case folding of each unit.
    int CompareNoCase(std::u16string_view other) const noexcept;

    String Mid(int first) const;
    String Mid(int first, int count) const;
    String Left(int count) const;
    String Right(int count) const;

    int Find(char16_t ch, int start = 0) const noexcept;
    int Find(std::u16string_view text, int start = 0) const noexcept;
    int ReverseFind(char16_t ch) const noexcept;

    // Inserts at index (clamped to 0..length); returns the new length.
    int Insert(int index, std::u16string_view text);
    int Insert(int index, char16_t ch);
    // Removes count units from index (clamped); returns the new length.
    int Delete(int index, int count = 1);
    // Replaces every occurrence; returns how many were replaced.
    int Replace(std::u16string_view what, std::u16string_view with);
    int Replace(char16_t what, char16_t with);

    void MakeUpper();
    void MakeLower();
    String& TrimLeft();   // white space
    String& TrimRight();  // white space
    String& Trim();

    // Direct access to a private, writable buffer of at least minLength
    // units (plus a terminator). ReleaseBuffer sets the length: -1 takes
    // everything up to the first zero unit.
    char16_t* GetBuffer(int minLength);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    // Keeps at least this many units of room without changing the text.
    void Reserve(int capacity);

    // Number of strings sharing these characters (for tests).
    uint32_t RefCount() const noexcept;

    // A note kept in the text's header for the readers of characters by
    // position: the count plus one of leading units found to hold no
    // surrogate (0: none noted). Every change of the characters or the
    // length forgets it; the shared empty text keeps none.
    uint32_t PlainUnitsNote() const noexcept { return Header()->reserved; }
    void NotePlainUnits(uint32_t note) const noexcept {
        Rep* const rep = Header();
        if (rep->refs != kForever) rep->reserved = note;
    }

    // Characters held without a String object (a parse node keeps its
    // token's text in its value field). Detach hands this string's hold on
    // its characters to the caller and leaves the string empty; Share makes
    // a string that holds such characters once more; ViewOf reads them;
    // Drop gives one such hold up. chars must come from Detach.
    static const char16_t* Detach(String&& text) noexcept;
    // Detach of a copy, inline (a parse node takes one for every token it
    // holds text for): one hold more on text's characters, for the caller.
    static const char16_t* Hold(const String& text) noexcept {
        Rep* const rep = text.Header();
        if (rep->refs != kForever) ++rep->refs;
        return text.chars_;
    }
    static String Share(const char16_t* chars) noexcept;
    static std::u16string_view ViewOf(const char16_t* chars) noexcept {
        return std::u16string_view(chars, reinterpret_cast<const Rep*>(
                                              reinterpret_cast<const char*>(chars) - sizeof(Rep))->length);
    }
    static void Drop(const char16_t* chars) noexcept { Release(const_cast<char16_t*>(chars)); }

    template <typename... Args>
    static String Format(const char16_t* format, const Args&... args);

private:
    struct Rep {
        uint32_t refs;
        uint32_t length;
        uint32_t capacity;
        uint32_t reserved;
    };
    static_assert(sizeof(Rep) % alignof(char16_t) == 0);
    // The count of characters never freed (the shared empty string; as
    // String.cpp counts it).
    static constexpr uint32_t kForever = 0xFFFFFFFFu;

    Rep* Header() const noexcept {
        return reinterpret_cast<Rep*>(reinterpret_cast<char*>(chars_) - sizeof(Rep));
    }
    static char16_t* Allocate(uint32_t capacity);
    static void Release(char16_t* chars) noexcept;
    void MakeUnique(uint32_t capacity);
    void Assign(const char16_t* text, uint32_t length);

    char16_t* chars_;
};

static_assert(sizeof(String) == sizeof(void*), "String must stay one pointer wide");

inline bool operator==(const String& a, const String& b) noexcept { return a.Compare(b) == 0; }
inline bool operator==(const String& a, std::u16string_view b) noexcept {
    return a.Compare(b) == 0;
}
inline bool operator==(const String& a, const char16_t* b) noexcept {
    return a.Compare(std::u16string_view(b ? b : u"")) == 0;
}
inline bool operator<(const String& a, const String& b) noexcept { return a.Compare(b) < 0; }

String operator+(const String& a, const String& b);
String operator+(const String& a, std::u16string_view b);
String operator+(std::u16string_view a, const String& b);
String operator+(const String& a, const char16_t* b);
String operator+(const char16_t* a, const String& b);
String operator+(const String& a, char16_t b);

// One argument of the formatter. The system's format texts name explicit
// 32-bit integers ("%ld", "%u", "%0.8X"), doubles ("%f", "%g", "%e"),
// characters ("%c") and strings ("%s").
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Text, Narrow };
    FormatArg(int32_t v) : kind_(Kind::Signed), i_(v) {}                 // NOLINT
    FormatArg(int64_t v) : kind_(Kind::Signed), i_(v) {}                 // NOLINT
    FormatArg(uint32_t v) : kind_(Kind::Unsigned), u_(v) {}              // NOLINT
    FormatArg(uint64_t v) : kind_(Kind::Unsigned), u_(v) {}              // NOLINT
    FormatArg(char16_t v) : kind_(Kind::Unsigned), u_(v) {}              // NOLINT
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}                  // NOLINT
    FormatArg(const char16_t* v) : kind_(Kind::Text), text_(v ? v : u"") {}  // NOLINT
    FormatArg(std::u16string_view v) : kind_(Kind::Text), text_(v) {}    // NOLINT
    FormatArg(const String& v) : kind_(Kind::Text), text_(v.View()) {}   // NOLINT
    FormatArg(const char* v) : kind_(Kind::Narrow), narrow_(v ? v : "") {}  // NOLINT
    template <typename T>
    FormatArg(T v) = delete;  // every other type must be converted explicitly

    Kind kind() const { return kind_; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    double AsDouble() const;
    std::u16string_view AsText() const { return text_; }
    std::string_view AsNarrow() const { return narrow_; }

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
    };
    std::u16string_view text_;
    std::string_view narrow_;
};

// printf-style formatting, independent of any locale. Conversions: d i u x X
// o c s f F e E g G and %%; flags - + blank # 0; width and precision (also
// "*" taken from the arguments); length modifiers h l ll I64 are accepted and
// ignored since every argument carries its own type. A missing argument
// formats as nothing; a surplus one is ignored.
String FormatList(std::u16string_view format, const FormatArg* args, int count);

template <typename... Args>
String String::Format(const char16_t* format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatList(format ? format : u"", nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatList(format ? format : u"", list, static_cast<int>(sizeof...(Args)));
    }
}

// UTF-16 <-> UTF-8 with the lossless mapping of stray bytes described above.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace plat
