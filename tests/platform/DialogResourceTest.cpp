/*
 * Checks the dialog template reader and the resource walk on byte images built by dlgbytes. Both
 * template forms must read into caption, font and typed controls, and a template without a font
 * block keeps the default font. Every truncation, an item count beyond the bytes and a caption
 * without its terminator must be refused. FindDialogResource must return only the entry of the
 * dialog type with the asked name, and return nothing when the image is cut or its header or size
 * values are bad.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../DialogTemplateBytes.h"
#include "platform/DialogResource.h"

using namespace plat;

namespace {

// The eleven items in this order give the kinds array of the first test. Item 2 carries id 101 at
// x 10 with width 80, item 1 carries the text "Cancel", and item 4's style must include WS_GROUP.
dlgbytes::Dialog Sample(bool extended) {
    dlgbytes::Dialog d;
    d.extended = extended;
    d.caption = u"Sample";
    d.items = {
        {0x50010001, 10, 90, 50, 14, 1, 0x80, u"", u"OK"},
        {0x50010000, 70, 90, 50, 14, 2, 0x80, u"", u"Cancel"},
        {0x50810080, 10, 10, 80, 12, 101, 0x81, u"", u""},
        {0x50010003, 10, 30, 80, 10, 102, 0x80, u"", u"Check"},
        {0x50030009, 10, 45, 80, 10, 103, 0x80, u"", u"One"},
        {0x50010009, 10, 55, 80, 10, 104, 0x80, u"", u"Two"},
        {0x50010000, 100, 10, 80, 20, 105, -1, u"msctls_trackbar32", u""},
        {0x50210003, 100, 35, 80, 50, 106, 0x85, u"", u""},
        {0x50A10001, 100, 60, 80, 30, 107, 0x83, u"", u""},
        {0x50000007, 5, 5, 190, 80, 108, -1, u"BUTTON", u"Group"},
        {0x50000000, 5, 100, 40, 8, 109, 0x82, u"", u"Label"},
    };
    return d;
}

TEST(DialogResource, ReadsBothFormsWithFontAndItems) {
    // The same sample is built in plain and in extended form; SCOPED_TRACE tags each failure with
    // the form that failed.
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        auto bytes = dlgbytes::Template(Sample(extended));
        DialogTemplate t;
        ASSERT_TRUE(ReadDialogTemplate(bytes.data(), bytes.size(), t));
        EXPECT_EQ(t.caption, String(u"Sample"));
        EXPECT_EQ(t.fontName, String(u"MS Shell Dlg"));
        EXPECT_EQ(t.fontSize, 8);
        EXPECT_EQ(t.cx, 200);
        ASSERT_EQ(t.controls.size(), 11u);
        const ControlKind kinds[] = {ControlKind::Button,      ControlKind::Button,   ControlKind::Edit,
                                     ControlKind::CheckBox,    ControlKind::RadioButton,
                                     ControlKind::RadioButton, ControlKind::Trackbar, ControlKind::ComboBox,
                                     ControlKind::ListBox,     ControlKind::GroupBox, ControlKind::Static};
        for (size_t i = 0; i < 11; ++i) EXPECT_EQ(t.controls[i].kind, kinds[i]) << i;
        EXPECT_EQ(t.controls[2].id, 101);
        EXPECT_EQ(t.controls[1].text, String(u"Cancel"));
        EXPECT_TRUE(t.controls[4].style & WS_GROUP);
        EXPECT_EQ(t.controls[2].x, 10);
        EXPECT_EQ(t.controls[2].cx, 80);
    }
}

TEST(DialogResource, WithoutFontBlockKeepsDefaultFont) {
    dlgbytes::Dialog d;
    // This style replaces the default one, and the test expects it to give a template with no font
    // block, so the reader must leave fontName at its default.
    d.style = 0x80C80000;
    d.items = {{0x50010000, 1, 2, 3, 4, 1, 0x80, u"", u"OK"}};
    auto bytes = dlgbytes::Template(d);
    DialogTemplate t;
    ASSERT_TRUE(ReadDialogTemplate(bytes.data(), bytes.size(), t));
    EXPECT_EQ(t.fontName, String(u"MS Shell Dlg"));
    ASSERT_EQ(t.controls.size(), 1u);
}

TEST(DialogResource, EveryCutOfATemplateIsRefused) {
    for (bool extended : {false, true}) {
        auto bytes = dlgbytes::Template(Sample(extended));
        // The last item's padding is not needed; every shorter cut is.
        for (size_t n = 0; n + 1 < bytes.size(); ++n) {
            // The iterator offset is cast to long because vector iterators take a signed
            // difference.
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            DialogTemplate t;
            EXPECT_FALSE(ReadDialogTemplate(cut.data(), cut.size(), t)) << n;
        }
    }
}

TEST(DialogResource, InconsistentCountsAndStringsAreRefused) {
    auto bytes = dlgbytes::Template(Sample(false));
    // An item count far beyond the bytes.
    auto big = bytes;
    big[8] = 0xFF;
    big[9] = 0xFF;
    DialogTemplate t;
    EXPECT_FALSE(ReadDialogTemplate(big.data(), big.size(), t));
    // A caption without its terminating zero.
    dlgbytes::Dialog d;
    d.style = 0x80C80000;
    d.caption = u"x";
    auto noZero = dlgbytes::Template(d);
    // Two bytes are one UTF-16 unit; removing them from the end leaves the caption without the
    // zero the reader looks for.
    noZero.resize(noZero.size() - 2);
    EXPECT_FALSE(ReadDialogTemplate(noZero.data(), noZero.size(), t));
    // A null pointer with length zero is refused as well.
    EXPECT_FALSE(ReadDialogTemplate(nullptr, 0, t));
}

TEST(DialogResource, WalkFindsDialogEntriesOnly) {
    auto tmpl = dlgbytes::Template(Sample(false));
    std::vector<uint8_t> image;
    // An empty entry with type 0 and name 0 comes first, so the walk must step over it.
    dlgbytes::AddEntry(image, 0, 0, {});
    dlgbytes::AddEntry(image, 4, 7, {1, 2, 3});  // a menu under the same name
    // Only this type-5 entry named 7 may match, and the span returned must be exactly the
    // template's bytes.
    dlgbytes::AddEntry(image, 5, 7, tmpl);
    ByteSpan s = FindDialogResource(image.data(), image.size(), 7);
    ASSERT_NE(s.data, nullptr);
    EXPECT_EQ(s.size, tmpl.size());
    EXPECT_EQ(s.data[0], tmpl[0]);
    EXPECT_EQ(FindDialogResource(image.data(), image.size(), 8).data, nullptr);
    // Name 7 + 65536 must not match 7, so names are not cut to 16 bits before they are compared;
    // -1 also finds nothing.
    EXPECT_EQ(FindDialogResource(image.data(), image.size(), 7 + 65536).data, nullptr);
    EXPECT_EQ(FindDialogResource(image.data(), image.size(), -1).data, nullptr);
}

TEST(DialogResource, WalkStopsAtCutOrBadEntries) {
    auto tmpl = dlgbytes::Template(Sample(false));
    auto image = dlgbytes::Image(7, tmpl);
    // Every cut of the image that loses part of the dialog entry finds nothing.
    for (size_t n = 0; n < image.size(); ++n) {
        // Cuts are tried only below 32 + 32 + template bytes, the length this test takes to hold
        // the whole dialog entry; every shorter image must give a null span.
        if (n >= 32 + 32 + tmpl.size()) break;
        EXPECT_EQ(FindDialogResource(image.data(), n, 7).data, nullptr) << n;
    }
    // A header size below 16, and a data size reaching past the end.
    auto bad = image;
    bad[4] = 8;
    EXPECT_EQ(FindDialogResource(bad.data(), bad.size(), 7).data, nullptr);
    bad = image;
    bad[32 + 3] = 0x7F;
    EXPECT_EQ(FindDialogResource(bad.data(), bad.size(), 7).data, nullptr);
    bad = image;
    // With the first eight bytes all set to 0xFF, the walk must still give a null span.
    bad[0] = 0xFF;
    bad[1] = 0xFF;
    bad[2] = 0xFF;
    bad[3] = 0xFF;
    bad[4] = 0xFF;
    bad[5] = 0xFF;
    bad[6] = 0xFF;
    bad[7] = 0xFF;
    EXPECT_EQ(FindDialogResource(bad.data(), bad.size(), 7).data, nullptr);
}

}  // namespace
