// The RTF reader.
#include "desktop/RtfReader.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <vector>

#include "desktop/QtDC.h"
#include "platform/Chars.h"

namespace desk {

namespace {

bool Eq(std::u16string_view a, std::u16string_view b) { return a.compare(b) == 0; }

// Dest says where the characters read next go: the text, nowhere, or one of the two tables.
enum class Dest { Text, Skip, FontTable, ColorTable };

// The state of one brace group. "{" pushes a copy, so an inner group inherits its formatting, and
// "}" restores the outer state by popping.
struct GroupState {
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;
    int background = 0;  // \highlight or \cb: an index of the colour table, 0 none
    // Half-points as in \fs: 24 is 12 points.
    int halfPoints = 24;
    int font = -1;
    int ucSkip = 1;
    // Cleared on every "{", since \* applies only to the group it opens.
    bool starred = false;  // "\*" seen: an unknown destination is skipped
};

class Reader {
public:
    Reader(std::u16string_view rtf, QTextDocument& doc) : s_(rtf), doc_(doc), cursor_(&doc) {}

    void Run() {
        // Reading replaces the document's content rather than adding to it.
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        // One edit block: the document is laid out once, when it is read,
        // not after every run of text.
        cursor_.beginEditBlock();
        stack_.push_back(GroupState{});
        while (pos_ < s_.size()) {
            char16_t c = s_[pos_++];
            if (c == u'{') {
                Flush();
                // Past 1000 levels, reading stops and the text so far is kept.
                if (stack_.size() > 1000) break;  // nesting that deep is no document of ours
                stack_.push_back(stack_.back());
                stack_.back().starred = false;
            } else if (c == u'}') {
                // The pending run is flushed before the pop, so it keeps the group's format.
                Flush();
                EndGroup();
                // The stack still holds the base state plus the "{\rtf" group, so that group's own
                // "}" pops normally. Only an unmatched "}" stops reading.
                if (stack_.size() <= 1) break;
                stack_.pop_back();
            } else if (c == u'\\') {
                Control();
            } else if (c == u'\r' || c == u'\n') {
                // Raw line breaks are not text in RTF; only \par and a backslash before a break
                // start a paragraph.
                continue;
            } else {
                Char(c);
            }
        }
        Flush();
        cursor_.endEditBlock();
    }

private:
    GroupState& St() { return stack_.back(); }

    void EndGroup() {
        // A font-table entry ends with its group.
        if (St().dest == Dest::FontTable && fontIndex_ >= 0 && !fontName_.empty()) {
            StoreFont();
        }
    }

    void StoreFont() {
        // Trailing ";" and spaces are trimmed, and the face is mapped through FamilyFor. Gaps in
        // the table stay empty, and Format treats an empty family as none.
        std::u16string name = fontName_;
        while (!name.empty() && (name.back() == u';' || name.back() == u' ')) name.pop_back();
        if (fontIndex_ >= static_cast<int>(fonts_.size())) fonts_.resize(fontIndex_ + 1);
        if (fontIndex_ >= 0 && fontIndex_ < 4096) fonts_[fontIndex_] = FamilyFor(name);
        fontName_.clear();
        fontIndex_ = -1;
    }

    void Char(char16_t c) {
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (St().dest) {
            case Dest::Text: run_ += QChar(c); break;
            case Dest::FontTable:
                if (c == u';') StoreFont();
                else fontName_ += c;
                break;
            case Dest::ColorTable:
                // ";" ends a colour entry. An entry with no \red, \green or \blue stays invalid,
                // so in "{\colortbl;\red255\green0\blue0;}" index 0 is invalid and \cf1 is red.
                if (c == u';') {
                    colors_.push_back(haveColor_ ? QColor(red_, green_, blue_) : QColor());
                    red_ = green_ = blue_ = 0;
                    haveColor_ = false;
                }
                break;
            case Dest::Skip: break;
        }
    }

    QTextCharFormat Format() {
        const GroupState& g = St();
        QTextCharFormat f;
        f.setFontWeight(g.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(g.italic);
        f.setFontUnderline(g.underline);
        // The size is floored at one half-point: 24 gives 12.0 points, and 0 or less gives 0.5.
        f.setFontPointSize(std::max(1, g.halfPoints) / 2.0);
        if (g.font >= 0 && g.font < static_cast<int>(fonts_.size()) && !fonts_[g.font].isEmpty())
            f.setFontFamilies({fonts_[g.font]});
        else
            f.setFontFamilies({QStringLiteral("DejaVu Sans")});
        if (g.color > 0 && g.color < static_cast<int>(colors_.size()) && colors_[g.color].isValid())
            f.setForeground(colors_[g.color]);
        if (g.background > 0 && g.background < static_cast<int>(colors_.size()) && colors_[g.background].isValid())
            f.setBackground(colors_[g.background]);
        return f;
    }

    // Text is gathered in run_ and inserted with one format. Every change of format or destination
    // flushes first, so earlier text keeps the format it was read with.
    void Flush() {
        if (run_.isEmpty()) return;
        cursor_.insertText(run_, Format());
        run_.clear();
    }

    void Control() {
        // A backslash at the very end of the input is dropped.
        if (pos_ >= s_.size()) return;
        char16_t c = s_[pos_];
        if (!IsAsciiLetter(c)) {
            ++pos_;
            switch (c) {
                case u'\\': case u'{': case u'}': Char(c); break;
                // \~ is a non-breaking space and \_ a non-breaking hyphen; \- (an optional hyphen)
                // adds nothing.
                case u'~': Char(u'\u00A0'); break;
                case u'_': Char(u'\u2011'); break;
                case u'-': break;
                case u'*': St().starred = true; break;
                case u'\r': case u'\n': Word(u"par", false, 0); break;
                case u'\'': {
                    int v = 0, n = 0;
                    while (n < 2 && pos_ < s_.size() && HexValue(s_[pos_]) >= 0) v = v * 16 + HexValue(s_[pos_++]), ++n;
                    if (n == 2) Char(plat::Cp1252ToUnicode(static_cast<uint8_t>(v)));
                    break;
                }
                default: break;
            }
            return;
        }
        size_t start = pos_;
        while (pos_ < s_.size() && IsAsciiLetter(s_[pos_]) && pos_ - start < 32) ++pos_;
        std::u16string word(s_.substr(start, pos_ - start));
        bool has = false, negative = false;
        long value = 0;
        if (pos_ < s_.size() && s_[pos_] == u'-') {
            negative = true;
            ++pos_;
        }
        size_t digits = 0;
        while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9' && digits < 10) {
            value = value * 10 + (s_[pos_++] - u'0');
            has = true;
            ++digits;
        }
        if (negative) value = -value;
        if (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
        Word(word, has, value);
    }

    void Word(std::u16string_view w, bool has, long v) {
        GroupState& g = St();
        // The table destinations are set on the current group only, so they end when the table's
        // group closes.
        if (Eq(w, u"fonttbl")) { Flush(); g.dest = Dest::FontTable; return; }
        if (Eq(w, u"colortbl")) { Flush(); g.dest = Dest::ColorTable; return; }
        if (g.dest == Dest::ColorTable) {
            // Inside the colour table only the three components count, each masked to a byte:
            // \red300 gives 44.
            if (Eq(w, u"red")) red_ = static_cast<int>(v) & 0xFF, haveColor_ = true;
            else if (Eq(w, u"green")) green_ = static_cast<int>(v) & 0xFF, haveColor_ = true;
            else if (Eq(w, u"blue")) blue_ = static_cast<int>(v) & 0xFF, haveColor_ = true;
            return;
        }
        if (g.dest == Dest::FontTable) {
            if (Eq(w, u"f") && has) {
                // \fN starts a new entry; a pending entry that had no ";" is stored first.
                if (fontIndex_ >= 0 && !fontName_.empty()) StoreFont();
                fontIndex_ = static_cast<int>(v);
            }
            return;
        }
        static const std::u16string_view skipped[] = {u"stylesheet", u"info", u"pict", u"header", u"footer",
                                                      u"object", u"themedata", u"latentstyles", u"listtable",
                                                      u"listoverridetable", u"rsidtbl", u"generator",
                                                      u"xmlnstbl", u"datastore", u"colorschememapping",
                                                      u"fldinst", u"bkmkstart", u"bkmkend", u"footnote",
                                                      u"headerl", u"headerr", u"footerl", u"footerr"};
        for (auto s : skipped) {
            // A skipped destination hides its whole group, and nested groups inherit Skip from the
            // copied state.
            if (Eq(w, s)) {
                Flush();
                g.dest = Dest::Skip;
                return;
            }
        }
        if (g.dest == Dest::Skip) return;
        // Any control word after \* that reaches this point makes the group skipped.
        if (g.starred) {
            // An ignorable destination this reader does not know.
            Flush();
            g.dest = Dest::Skip;
            return;
        }
        if (Eq(w, u"par")) {
            Flush();
            cursor_.insertBlock();
        } else if (Eq(w, u"line")) {
            // U+2028 is shown by QTextDocument as a line break inside the paragraph.
            Char(u'\u2028');
        } else if (Eq(w, u"tab")) {
            Char(u'\t');
        } else if (Eq(w, u"b") || Eq(w, u"i") || Eq(w, u"ul") || Eq(w, u"ulnone") || Eq(w, u"cf") || Eq(w, u"fs") ||
                   Eq(w, u"f") || Eq(w, u"plain") || Eq(w, u"highlight") || Eq(w, u"cb")) {
            Flush();
            if (Eq(w, u"b")) g.bold = !has || v != 0;
            else if (Eq(w, u"i")) g.italic = !has || v != 0;
            else if (Eq(w, u"ul")) g.underline = !has || v != 0;
            else if (Eq(w, u"ulnone")) g.underline = false;
            else if (Eq(w, u"cf")) g.color = has ? static_cast<int>(v) : 0;
            else if (Eq(w, u"highlight") || Eq(w, u"cb")) g.background = has ? static_cast<int>(v) : 0;
            else if (Eq(w, u"fs")) g.halfPoints = has && v > 0 && v < 2000 ? static_cast<int>(v) : 24;
            else if (Eq(w, u"f")) g.font = has ? static_cast<int>(v) : -1;
            else {
                // \plain resets the character formatting but keeps the font index.
                g.bold = g.italic = g.underline = false;
                g.color = 0;
                g.background = 0;
                g.halfPoints = 24;
            }
        } else if (Eq(w, u"uc")) {
            g.ucSkip = has && v >= 0 && v < 10 ? static_cast<int>(v) : 1;
        } else if (Eq(w, u"u") && has) {
            long u = v < 0 ? v + 65536 : v;
            if (u >= 0 && u <= 0xFFFF) Char(static_cast<char16_t>(u));
            skipCount_ = g.ucSkip;
        } else if (Eq(w, u"emdash")) {
            Char(u'\u2014');
        } else if (Eq(w, u"endash")) {
            Char(u'\u2013');
        } else if (Eq(w, u"bullet")) {
            Char(u'\u2022');
        } else if (Eq(w, u"lquote")) {
            Char(u'\u2018');
        } else if (Eq(w, u"rquote")) {
            Char(u'\u2019');
        } else if (Eq(w, u"ldblquote")) {
            Char(u'\u201C');
        } else if (Eq(w, u"rdblquote")) {
            Char(u'\u201D');
        }
        // Every other control word changes nothing that is shown here.
    }

    static bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static int HexValue(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    std::u16string_view s_;
    size_t pos_ = 0;
    QTextDocument& doc_;
    QTextCursor cursor_;
    std::vector<GroupState> stack_;
    QString run_;
    std::vector<QString> fonts_;
    std::vector<QColor> colors_;
    int fontIndex_ = -1;
    std::u16string fontName_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool haveColor_ = false;
    int skipCount_ = 0;
};

}  // namespace

void ReadRtf(std::u16string_view rtf, QTextDocument& document) {
    Reader(rtf, document).Run();
}

bool LooksLikeRtf(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\r' || text[i] == u'\n' || text[i] == u'\t')) ++i;
    // Leading spaces, tabs and line breaks are skipped. Text shorter than "{\rtf" after them gives
    // a shorter view and fails the compare.
    return Eq(text.substr(i, 5), u"{\\rtf");
}

}  // namespace desk
