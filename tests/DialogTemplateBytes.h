// Builds dialog templates (plain and extended form) and compiled resource
// images byte by byte, for the tests of the template reader and the script
// dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dlgbytes {

struct Item {
    uint32_t style = 0x50010000;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
    int16_t x = 0, y = 0, cx = 40, cy = 12;
    uint32_t id = 0;
    int classOrdinal = 0x80;  // -1: className
    std::u16string className;
    std::u16string title;
};

struct Dialog {
    bool extended = false;
    uint32_t style = 0x80C80040;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
    int16_t x = 0, y = 0, cx = 200, cy = 120;
    std::u16string caption = u"Test";
    std::u16string font = u"MS Shell Dlg";
    int16_t pointSize = 8;
    std::vector<Item> items;
};

class Bytes {
public:
    std::vector<uint8_t> b;
    void W(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void D(uint32_t v) {
        W(static_cast<uint16_t>(v));
        W(static_cast<uint16_t>(v >> 16));
    }
    void Sz(const std::u16string& s) {
        for (char16_t c : s) W(c);
        W(0);
    }
    void Align() {
        while (b.size() % 4) b.push_back(0);
    }
};

inline std::vector<uint8_t> Template(const Dialog& d) {
    Bytes o;
    if (d.extended) {
        o.W(1);
        o.W(0xFFFF);
        o.D(0);
        o.D(0);
        o.D(d.style);
    } else {
        o.D(d.style);
        o.D(0);
    }
    o.W(static_cast<uint16_t>(d.items.size()));
    o.W(static_cast<uint16_t>(d.x));
    o.W(static_cast<uint16_t>(d.y));
    o.W(static_cast<uint16_t>(d.cx));
    o.W(static_cast<uint16_t>(d.cy));
    o.W(0);  // no menu
    o.W(0);  // default class
    o.Sz(d.caption);
    if (d.style & 0x40) {
        o.W(static_cast<uint16_t>(d.pointSize));
        if (d.extended) {
            o.W(400);
            o.b.push_back(0);
            o.b.push_back(1);
        }
        o.Sz(d.font);
    }
    for (const Item& it : d.items) {
        o.Align();
        if (d.extended) {
            o.D(0);
            o.D(0);
            o.D(it.style);
        } else {
            o.D(it.style);
            o.D(0);
        }
        o.W(static_cast<uint16_t>(it.x));
        o.W(static_cast<uint16_t>(it.y));
        o.W(static_cast<uint16_t>(it.cx));
        o.W(static_cast<uint16_t>(it.cy));
        if (d.extended) o.D(it.id);
        else o.W(static_cast<uint16_t>(it.id));
        if (it.classOrdinal >= 0) {
            o.W(0xFFFF);
            o.W(static_cast<uint16_t>(it.classOrdinal));
        } else {
            o.Sz(it.className);
        }
        o.Sz(it.title);
        o.W(0);  // no creation data
    }
    return o.b;
}

// A resource entry with a numeric type and name.
inline void AddEntry(std::vector<uint8_t>& image, uint16_t type, uint16_t name, const std::vector<uint8_t>& data) {
    Bytes o;
    o.b = image;
    o.D(static_cast<uint32_t>(data.size()));
    o.D(32);
    o.W(0xFFFF);
    o.W(type);
    o.W(0xFFFF);
    o.W(name);
    o.D(0);   // data version
    o.W(0);   // memory flags
    o.W(0);   // language
    o.D(0);   // version
    o.D(0);   // characteristics
    o.b.insert(o.b.end(), data.begin(), data.end());
    o.Align();
    image = o.b;
}

// A resource image: the empty leading entry, then the dialog under the id.
inline std::vector<uint8_t> Image(uint16_t id, const std::vector<uint8_t>& tmpl) {
    std::vector<uint8_t> image;
    AddEntry(image, 0, 0, {});
    AddEntry(image, 5, id, tmpl);
    return image;
}

}  // namespace dlgbytes
