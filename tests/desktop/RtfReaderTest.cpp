/*
 * Feeds UTF-16 RTF strings to desk::ReadRtf and checks the QTextDocument it fills, either as plain
 * text or as per-fragment character formats collected by Runs. Each test calls desktest::EnsureApp
 * before building a document. The cases cover fonts, sizes and colours from the tables, escapes
 * and skipped destinations, unbalanced and very deep group nesting, and backgrounds set and
 * cleared.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "DesktopTestSupport.h"
#include "desktop/RtfReader.h"

namespace {

// One fragment's text with the format it carries.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

// Walks every block and every fragment in order, so adjacent text with an identical format comes
// back as a single run, not one run per RTF group.
std::vector<TextRun> Runs(const QTextDocument& doc) {
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            if (f.isValid()) runs.push_back({f.text(), f.charFormat()});
        }
    }
    return runs;
}

}  // namespace

TEST(RtfReader, TextFormatsColoursAndFonts) {
    desktest::EnsureApp();
    QTextDocument doc;
    desk::ReadRtf(uR"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}}{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}
\f0\fs20 Plain {\b bold} {\i italic} {\ul under\ulnone line}\par
\cf1 red\cf2  blue\cf0  auto\par
\f1\fs30 mono}")",
                  doc);
    // The two \par words split the text into three blocks.
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.begin().text(), QStringLiteral("Plain bold italic underline"));
    auto runs = Runs(doc);
    auto find = [&](const QString& t) -> const TextRun* {
        for (const TextRun& r : runs)
            if (r.text == t) return &r;
        return nullptr;
    };
    ASSERT_TRUE(find(QStringLiteral("bold")));
    EXPECT_EQ(find(QStringLiteral("bold"))->format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(find(QStringLiteral("italic"))->format.fontItalic());
    EXPECT_TRUE(find(QStringLiteral("under"))->format.fontUnderline());
    EXPECT_FALSE(find(QStringLiteral("line"))->format.fontUnderline());
    // \fs counts half-points: \fs20 gives 10.0 here and \fs30 gives 15.0 below.
    EXPECT_EQ(find(QStringLiteral("Plain "))->format.fontPointSize(), 10.0);
    EXPECT_EQ(find(QStringLiteral("red"))->format.foreground().color(), QColor(255, 0, 0));
    // The space after \cf2 only ends the control word; the second space is text, hence " blue".
    EXPECT_EQ(find(QStringLiteral(" blue"))->format.foreground().color(), QColor(0, 0, 255));
    // The expected family is not the font table's name for \f1.
    EXPECT_EQ(find(QStringLiteral("mono"))->format.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(find(QStringLiteral("mono"))->format.fontPointSize(), 15.0);
}

TEST(RtfReader, EscapesAndSkippedWords) {
    desktest::EnsureApp();
    struct Case {
        const char16_t* rtf;
        const char16_t* text;
    };
    const Case cases[] = {
        {uR"({\rtf1 a\'e9b})", u"a\u00E9b"},                       // code page 1252 byte
        {uR"({\rtf1 \u8364?x})", u"\u20ACx"},                      // \u with its replacement skipped
        {uR"({\rtf1\uc2 \u-3913??y})", u"\uF0B7y"},                // negative \u, two replacements
        {uR"({\rtf1 \{braces\} \\ back})", u"{braces} \\ back"},
        {uR"({\rtf1 \frobnicate42 kept {\*\unknowndest hidden} shown})", u"kept  shown"},
        {uR"({\rtf1{\info{\title T}} body})", u" body"},
        {uR"({\rtf1 tab\tab end})", u"tab\tend"},
        {uR"({\rtf1 cut {\b short)", u"cut short"},                // unbalanced: ends quietly
        {uR"({\rtf1 a\emdash b})", u"a\u2014b"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        desk::ReadRtf(c.rtf, doc);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf16(c.text)) << doc.toPlainText().toStdString();
    }
    EXPECT_TRUE(desk::LooksLikeRtf(u"  {\\rtf1 x}"));
    EXPECT_FALSE(desk::LooksLikeRtf(u"plain"));
}

// 100000 groups are opened and never closed; the test passes if ReadRtf returns at all.
TEST(RtfReader, DeepNestingDoesNotOverflow) {
    desktest::EnsureApp();
    std::u16string deep = u"{\\rtf1 ";
    for (int i = 0; i < 100000; ++i) deep += u'{';
    deep += u"x";
    QTextDocument doc;
    desk::ReadRtf(deep, doc);
    SUCCEED();
}

// \highlight (and \cb) give the text a background from the colour table;
// 0 and \plain take it away.
TEST(RtfReader, HighlightIsTheBackground) {
    desktest::EnsureApp();
    QTextDocument doc;
    desk::ReadRtf(uR"({\rtf1\ansi{\colortbl;\red0\green128\blue0;\red215\green215\blue215;}
{\cf1\highlight2 note}{\b\cb2 mark}{\highlight2 a\highlight0 b}{\highlight2\plain c}})",
                  doc);
    auto runs = Runs(doc);
    // \highlight0 and \plain both leave no background, so "b" and "c" merge.
    ASSERT_EQ(runs.size(), 4u);  // "b" and "c" share a format: one run
    const QColor grey(215, 215, 215);
    EXPECT_EQ(runs[0].text, QStringLiteral("note"));
    EXPECT_EQ(runs[0].format.background().color(), grey);
    EXPECT_EQ(runs[0].format.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(runs[1].text, QStringLiteral("mark"));
    EXPECT_EQ(runs[1].format.background().color(), grey);
    EXPECT_EQ(runs[2].format.background().color(), grey);
    EXPECT_EQ(runs[3].text, QStringLiteral("bc"));
    // A removed background shows as no brush, not as a white or transparent colour.
    EXPECT_EQ(runs[3].format.background().style(), Qt::NoBrush);
}
