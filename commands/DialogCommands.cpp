// Script dialogs: 170 sets the handler names, 171 creates and operates a
// dialog made from a template in the script's resource data, 172 works on
// one of its controls (enable, show, focus, the standard controls'
// messages, slider range, combo and list box strings).
//
// Handles are small integers from the dialog table; a handle that names no
// live dialog, and a control id the dialog does not have, answer
// BAD_OBJ_VAL. A template that is cut off or inconsistent answers
// BAD_OBJ_VAL and makes no dialog; a template the data does not hold throws
// fatal error 18. Where the window service cannot make windows (terminal,
// batch) a modal run ends with -1 and a modeless one with 0.
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/ScriptDialog.h"
#include "engine/ObjectStack.h"
#include "foundation/FatalError.h"
#include "foundation/StringList.h"
#include "foundation/TextBuffer.h"
#include "platform/DialogResource.h"
#include "platform/Path.h"

namespace {

using plat::ControlKind;
using plat::Window;

// Window, button, combo box, list box and trackbar messages.
enum : int32_t {
    // Message numbers that operation 10 of command 172 takes as INT and that SendControlMessage
    // matches. The 6xx and 7xx operations are mapped onto the CB_ and LB_ values through the
    // kCombo and kList tables.
    WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
    BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1,
    CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_DIR = 0x0145, CB_GETCOUNT = 0x0146,
    CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A,
    CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E,
    CB_FINDSTRINGEXACT = 0x0158,
    LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
    LB_SETCURSEL = 0x0186, LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B, LB_SELECTSTRING = 0x018C, LB_DIR = 0x018D, LB_FINDSTRING = 0x018F,
    LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194, LB_FINDSTRINGEXACT = 0x01A2,
    TBM_GETPOS = 0x0400, TBM_GETRANGEMIN = 0x0401, TBM_GETRANGEMAX = 0x0402, TBM_SETPOS = 0x0405,
    TBM_SETRANGE = 0x0406, TBM_SETRANGEMIN = 0x0407, TBM_SETRANGEMAX = 0x0408,
};
// kErr is the general failure answer of the string messages. kErrSpace is answered only by
// CB_GETLBTEXT/LB_GETTEXT when the MEM cannot hold the item and its zero.
constexpr int32_t kErr = -1, kErrSpace = -2;
// Style bits read by Sorted. A set bit makes AddString insert in case-insensitive order instead of
// handing index -1 to InsertRow.
constexpr uint32_t CBS_SORT = 0x100, LBS_SORT = 0x2;
// Attribute bits of CB_DIR/LB_DIR, passed as wParam. DDL_DIRECTORY adds folders. DDL_EXCLUSIVE
// together with it leaves files out.
constexpr uint32_t DDL_DIRECTORY = 0x10, DDL_EXCLUSIVE = 0x8000;

// The lParam of a message: an INT, or a MEM whose bytes the message reads
// or writes (never past its length).
struct LParam {
    // Read by the trackbar messages, e.g. TBM_SETRANGE packs min in the low word and max in the
    // high word.
    int32_t value = 0;
    // Null for an INT lParam. Every text message then answers 0 or kErr instead of touching
    // memory.
    qelTextBuffer* mem = nullptr;
};

// A zero-terminated UTF-16 text in the MEM (up to its length).
bool TextOf(const LParam& lp, plat::String& text) {
    // Without a MEM there is no text; callers turn false into 0 (WM_SETTEXT) or kErr.
    if (lp.mem == nullptr) return false;
    const uint8_t* b = lp.mem->GetBytes();
    // Only whole units are read, so a MEM of 5 bytes gives at most 2 units and its last byte is
    // ignored. A text without a zero ends at the MEM's length.
    const uint32_t n = lp.mem->GetLength() / 2;
    std::u16string s;
    for (uint32_t i = 0; i < n && b != nullptr; ++i) {
        const char16_t c = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        if (c == 0) break;
        s.push_back(c);
    }
    text = plat::String(std::u16string_view(s));
    return true;
}

// Copies the text and its zero into the MEM, at most `room` units and
// never past its length; the units copied without the zero (-1 when
// there is no room at all).
int32_t CopyOut(const plat::String& text, const LParam& lp, int64_t room) {
    // kErr only for a missing MEM. A MEM or room of zero units answers 0 below, not -1.
    if (lp.mem == nullptr) return kErr;
    // Example: room 5 and a MEM of 8 bytes (4 units) give fits 4. For "hello" copied is min(5, 3)
    // = 3, so "hel" and a zero are written and 3 is answered.
    const int64_t fits = std::min<int64_t>(room, lp.mem->GetLength() / 2);
    if (fits <= 0) return 0;
    const auto v = text.View();
    const int64_t copied = std::min<int64_t>(static_cast<int64_t>(v.size()), fits - 1);
    uint8_t* b = lp.mem->GetBytes();
    for (int64_t i = 0; i < copied; ++i) {
        b[2 * i] = static_cast<uint8_t>(v[static_cast<size_t>(i)]);
        b[2 * i + 1] = static_cast<uint8_t>(v[static_cast<size_t>(i)] >> 8);
    }
    // The zero always fits: copied is at most fits - 1, and fits is at least 1 here.
    b[2 * copied] = 0;
    b[2 * copied + 1] = 0;
    return static_cast<int32_t>(copied);
}

plat::String ItemText(const Window& w, int index) {
    // An index outside the rows, or a row without cells, reads as an empty text. Only the first
    // cell is the item's text.
    if (index < 0 || index >= static_cast<int>(w.Rows().size())) return plat::String();
    const auto& cells = w.Rows()[static_cast<size_t>(index)].cells;
    return cells.empty() ? plat::String() : cells[0];
}

bool Sorted(const Window& w) {
    return (w.Kind() == ControlKind::ComboBox && (w.Style() & CBS_SORT)) ||
           (w.Kind() == ControlKind::ListBox && (w.Style() & LBS_SORT));
}

int32_t AddString(Window& w, const plat::String& text) {
    // The new row's place is the first item that compares greater, ignoring case. Example: items
    // "a", "c" and text "B" give index 1. With no greater item the index is the row count; an
    // unsorted control passes -1.
    Window::Row row;
    row.cells.push_back(text);
    int index = -1;
    if (Sorted(w)) {
        const auto& rows = w.Rows();
        index = static_cast<int>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            if (ItemText(w, static_cast<int>(i)).CompareNoCase(text.View()) > 0) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    return w.InsertRow(index, std::move(row));
}

int32_t InsertString(Window& w, int32_t index, const plat::String& text) {
    // Accepts -1 up to the row count; anything else is kErr before any change. Unlike AddString it
    // ignores the sort style.
    if (index < -1 || index > static_cast<int32_t>(w.Rows().size())) return kErr;
    Window::Row row;
    row.cells.push_back(text);
    return w.InsertRow(index, std::move(row));
}

// Prefix or exact search (case-insensitive) after the start index,
// wrapping around; -1 for start searches from the beginning.
int32_t FindString(const Window& w, int32_t start, const plat::String& text, bool exact) {
    // The search starts at the item after start and visits every item once. Example: 4 items and
    // start 2 check 3, 0, 1, 2. An out-of-range start is treated as -1, giving 0, 1, 2, 3.
    const int count = static_cast<int>(w.Rows().size());
    if (count == 0) return kErr;
    if (start < -1 || start >= count) start = -1;
    for (int k = 1; k <= count; ++k) {
        const int i = (start + k) % count;
        const plat::String item = ItemText(w, i);
        const auto v = item.View();
        if (exact) {
            if (item.CompareNoCase(text.View()) == 0) return i;
        } else if (v.size() >= text.View().size() &&
                   plat::String(v.substr(0, text.View().size())).CompareNoCase(text.View()) == 0) {
            return i;
        }
    }
    return kErr;
}

// Uses prefix search. A combo box also takes the found item as its edit text; on no match nothing
// changes and kErr is answered.
int32_t SelectString(Window& w, int32_t start, const plat::String& text) {
    const int32_t i = FindString(w, start, text, false);
    if (i >= 0) {
        w.SetSelection(i);
        if (w.Kind() == ControlKind::ComboBox) w.SetText(ItemText(w, i));
    }
    return i;
}

// Adds the names that match a path with wildcards: files unless only
// folders are asked for, folders as "[name]" with DDL_DIRECTORY. The index
// of the last name added, or -1. A "\" in the path is read as "/".
int32_t AddDirectory(Window& w, uint32_t attributes, const plat::String& path) {
    namespace fs = std::filesystem;
    // The path is split at its last "/": "a/b*.txt" gives folder "a" and pattern "b*.txt". A name
    // without "/" searches "." and "/x" searches "/".
    const std::string full = plat::PathToNative(path);
    const size_t slash = full.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
    std::error_code ec;
    std::vector<std::string> names;
    // An error while listing stops the loop and answers kErr below without adding any name.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // fnmatch with FNM_CASEFOLD matches the wildcard pattern ignoring case.
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        std::error_code e2;
        const bool dir = it->is_directory(e2);
        if (dir) {
            if (attributes & DDL_DIRECTORY) names.push_back("[" + name + "]");
        } else if (!(attributes & DDL_EXCLUSIVE) || !(attributes & DDL_DIRECTORY)) {
            names.push_back(name);
        }
    }
    if (ec) return kErr;
    // Names are sorted byte-wise first, then each goes through AddString, so a sorted control
    // still places them by its own order. The answer is the index of the last name added.
    std::sort(names.begin(), names.end());
    int32_t last = kErr;
    for (const std::string& n : names) last = AddString(w, plat::String::FromUtf8(n));
    return last;
}

// The widest item plus the average character width (0 for an empty list),
// measured with the dialog font's base units.
void SetListBoxExtent(mvDialog& dialog, const Window& w) {
    // Example: average 8 and a longest item of 10 units give 10 * 8 + 8 = 88. The value is stored
    // per control id in the dialog's extent table; an empty list stores 0.
    const int average = plat::DialogBaseUnits().cx;
    int widest = 0;
    for (size_t i = 0; i < w.Rows().size(); ++i)
        widest = std::max(widest, static_cast<int>(ItemText(w, static_cast<int>(i)).GetLength()) * average + average);
    dialog.Extents()[w.Id()] = widest;
}

// The messages of the standard control classes; any other answers 0.
int32_t SendControlMessage(mvDialog& dialog, Window& w, int32_t msg, int32_t wp, const LParam& lp) {
    plat::String text;
    const bool combo = w.Kind() == ControlKind::ComboBox;
    const bool list = w.Kind() == ControlKind::ListBox;
    switch (msg) {
    case WM_SETTEXT:
        if (!TextOf(lp, text)) return 0;
        w.SetText(text);
        return 1;
    // wParam is the room in units. max turns the kErr of a missing MEM into 0.
    case WM_GETTEXT: return std::max(0, CopyOut(w.GetText(), lp, wp));
    case WM_GETTEXTLENGTH: return static_cast<int32_t>(w.GetText().GetLength());
    case BM_GETCHECK:
        return w.Kind() == ControlKind::CheckBox || w.Kind() == ControlKind::RadioButton ? w.GetCheck() : 0;
    case BM_SETCHECK:
        // wParam is the new check state. Other kinds ignore the message and every kind answers 0.
        if (w.Kind() == ControlKind::CheckBox || w.Kind() == ControlKind::RadioButton) w.SetCheck(wp);
        return 0;
    case TBM_GETPOS: return w.Kind() == ControlKind::Trackbar ? w.Position() : 0;
    case TBM_GETRANGEMIN: return w.Kind() == ControlKind::Trackbar ? w.RangeLow() : 0;
    case TBM_GETRANGEMAX: return w.Kind() == ControlKind::Trackbar ? w.RangeHigh() : 0;
    case TBM_SETPOS:
        if (w.Kind() == ControlKind::Trackbar) w.SetPosition(lp.value);
        return 0;
    case TBM_SETRANGE:
        if (w.Kind() == ControlKind::Trackbar) {
            // Both halves are read as signed 16-bit values, so 0x00640000 sets min 0 and max 100.
            // The current position is then handed back to SetPosition under the new range.
            w.SetRange(static_cast<int16_t>(lp.value & 0xFFFF), static_cast<int16_t>((lp.value >> 16) & 0xFFFF));
            w.SetPosition(w.Position());
        }
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        if (w.Kind() == ControlKind::Trackbar) {
            if (msg == TBM_SETRANGEMIN) w.SetRange(lp.value, w.RangeHigh());
            else w.SetRange(w.RangeLow(), lp.value);
            w.SetPosition(w.Position());
        }
        return 0;
    default: break;
    }
    // Every message below needs a combo or list box; other kinds answer 0.
    if (!(combo || list)) return 0;
    // Combo box and list box messages share their meaning.
    auto is = [&](int32_t cb, int32_t lb) { return combo ? msg == cb : msg == lb; };
    if (is(CB_ADDSTRING, LB_ADDSTRING)) return TextOf(lp, text) ? AddString(w, text) : kErr;
    if (is(CB_INSERTSTRING, LB_INSERTSTRING)) return TextOf(lp, text) ? InsertString(w, wp, text) : kErr;
    if (is(CB_DELETESTRING, LB_DELETESTRING))
        return w.RemoveRow(wp) ? static_cast<int32_t>(w.Rows().size()) : kErr;
    if (is(CB_RESETCONTENT, LB_RESETCONTENT)) {
        w.ClearRows();
        if (combo) w.SetText(plat::String());
        return 0;
    }
    if (is(CB_GETCOUNT, LB_GETCOUNT)) return static_cast<int32_t>(w.Rows().size());
    if (is(CB_GETCURSEL, LB_GETCURSEL)) return w.Selection();
    // A combo box also copies the selected item into its edit text. The answer is wParam only when
    // the selection took it and it is not negative, otherwise kErr.
    if (is(CB_SETCURSEL, LB_SETCURSEL)) {
        w.SetSelection(wp);
        if (combo) w.SetText(ItemText(w, w.Selection()));
        return w.Selection() == wp && wp >= 0 ? wp : kErr;
    }
    if (is(CB_GETLBTEXT, LB_GETTEXT)) {
        if (wp < 0 || wp >= static_cast<int32_t>(w.Rows().size())) return kErr;
        const plat::String item = ItemText(w, wp);
        // The MEM must hold more units than the item has, for its zero. A 5-unit item needs at
        // least 12 bytes, else kErrSpace.
        if (lp.mem == nullptr || lp.mem->GetLength() / 2 <= item.View().size()) return kErrSpace;
        return CopyOut(item, lp, static_cast<int64_t>(item.GetLength()) + 1);
    }
    if (is(CB_GETLBTEXTLEN, LB_GETTEXTLEN)) {
        if (wp < 0 || wp >= static_cast<int32_t>(w.Rows().size())) return kErr;
        return static_cast<int32_t>(ItemText(w, wp).GetLength());
    }
    if (is(CB_FINDSTRING, LB_FINDSTRING)) return TextOf(lp, text) ? FindString(w, wp, text, false) : kErr;
    if (is(CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT)) return TextOf(lp, text) ? FindString(w, wp, text, true) : kErr;
    if (is(CB_SELECTSTRING, LB_SELECTSTRING)) return TextOf(lp, text) ? SelectString(w, wp, text) : kErr;
    if (is(CB_DIR, LB_DIR)) return TextOf(lp, text) ? AddDirectory(w, static_cast<uint32_t>(wp), text) : kErr;
    // Extents are kept per control id in the dialog; SetListBoxExtent and this setter write the
    // same entry.
    if (list && msg == LB_GETHORIZONTALEXTENT) return dialog.Extents()[w.Id()];
    if (list && msg == LB_SETHORIZONTALEXTENT) {
        dialog.Extents()[w.Id()] = wp;
        return 0;
    }
    return 0;
}

// Positional parameters of an operation's SEQ (position from 0).
class Params {
public:
    // Holds only a pointer into the SEQ, so the popped object must outlive the Params, as paramSeq
    // does in both commands.
    explicit Params(const mivObject& seq) : seq_(seq.GetSequence()) {}
    mivResult Get(int32_t position, uint8_t type, const mivObject*& out) const {
        // A missing SEQ or a position past the end is FEW_SEQ_ELMS. A wrong type is BAD_OBJ_TYPE;
        // out is set even then.
        if (seq_ == nullptr || position >= seq_->GetCount()) return mivRC::FEW_SEQ_ELMS;
        out = seq_->At(position);
        return out->GetType() == type ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
    }
    mivResult Int(int32_t position, int32_t& value) const {
        const mivObject* o = nullptr;
        const mivResult rc = Get(position, mivType::INT, o);
        if (rc == mivRC::SUCCESS) value = o->GetInt();
        return rc;
    }
    mivResult Text(int32_t position, plat::String& text) const {
        const mivObject* o = nullptr;
        const mivResult rc = Get(position, mivType::STR, o);
        if (rc == mivRC::SUCCESS) text = o->GetString();
        return rc;
    }
    int32_t Count() const { return seq_ ? seq_->GetCount() : 0; }

private:
    const mivSequence* seq_;
};

// Encodes the text as 16-bit units, low byte first, plus a zero unit into scratch. The LParam
// points at scratch, so scratch must live until the message returns.
LParam TextParam(const plat::String& text, qelTextBuffer& scratch) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text.View()) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    scratch.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    return LParam{0, &scratch};
}

// The dialog template with the id in the MEM's bytes: BAD_OBJ_VAL when it
// is cut off or inconsistent, found false when the data has none.
mivResult LoadTemplate(const mivObject& mem, int32_t id, plat::DialogTemplate& tmpl, bool& found) {
    // Three outcomes: found false with SUCCESS when the MEM has no bytes or no template with this
    // id; found true with BAD_OBJ_VAL when the template cannot be read; found true with SUCCESS
    // and tmpl filled.
    const qelTextBuffer* buffer = mem.GetTextBuffer();
    found = false;
    if (buffer == nullptr || buffer->GetBytes() == nullptr) return mivRC::SUCCESS;
    const plat::ByteSpan span = plat::FindDialogResource(buffer->GetBytes(), buffer->GetLength(), id);
    if (span.data == nullptr) return mivRC::SUCCESS;
    found = true;
    tmpl.id = id;
    return plat::ReadDialogTemplate(span.data, span.size, tmpl) ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}

mivResult PushPosition(mivObjectStack& stack, const mvDialog& dialog) {
    mivObject seq;
    mivMakeSequence(seq);
    // Without a model the SEQ stays empty; otherwise it is [left, top] of the model's rectangle.
    if (dialog.Model()) {
        mivAppendInt(*seq.GetSequence(), dialog.Model()->GetRect().left);
        mivAppendInt(*seq.GetSequence(), dialog.Model()->GetRect().top);
    }
    return stack.Push(seq);
}

}  // namespace

// 170: [SEQ of STR] -> (nothing)
[[nodiscard]] mivResult mivCmdDialogSetHandlers(mivAppInterpreter& interpreter) {
    // Takes a SEQ whose every element must be STR. A non-STR element answers BAD_OBJ_TYPE with the
    // SEQ already popped and the stored names unchanged.
    mivObject names;
    mivResult rc = mivPopTyped(interpreter.GetObjectStack(), names, mivType::SEQ);
    if (rc != mivRC::SUCCESS) return rc;
    qelStringList list;
    const mivSequence& seq = *names.GetSequence();
    for (int32_t i = 0; i < seq.GetCount(); ++i) {
        if (seq.At(i)->GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
        const plat::String& name = seq.At(i)->GetString();
        list.Append(name.c_str(), static_cast<int32_t>(name.GetLength()));
    }
    // An empty SEQ clears the names kept under command state 170; otherwise the new list is handed
    // to SetCommandState.
    if (list.GetCount() == 0) static_cast<qelStringList*>(interpreter.GetCommandState(170))->Clear();
    else interpreter.SetCommandState(170, &list);
    return mivRC::SUCCESS;
}

// 171: [SEQ params] [INT handle | NULL] [INT operation] -> by operation
[[nodiscard]] mivResult mivCmdDialogOperate(mivAppInterpreter& interpreter) {
    // Dialogs retired since the last call are freed first, before any handle is looked up.
    mvFreeRetiredDialogs();
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t op = 0;
    mivResult rc = mivPopInt(stack, op);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t type = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    int32_t handle = 0;
    // A NULL in the handle's place is dropped and leaves handle 0, which every operation but 1
    // rejects as BAD_OBJ_TYPE.
    if (type == mivType::NUL) {
        mivObject dropped;
        (void)stack.Pop(dropped);
    } else if ((rc = mivPopInt(stack, handle)) != mivRC::SUCCESS) {
        return rc;
    }
    mivObject paramSeq;
    if ((rc = mivPopTyped(stack, paramSeq, mivType::SEQ)) != mivRC::SUCCESS) return rc;
    const Params params(paramSeq);

    // Operation 1 creates a dialog from [INT template id, MEM resource data, SEQ bindings, INT
    // modal] and pushes its handle.
    if (op == 1) {
        int32_t id = 0, modal = 0;
        const mivObject* mem = nullptr;
        const mivObject* bindings = nullptr;
        if ((rc = params.Int(0, id)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Get(1, mivType::MEM, mem)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Get(2, mivType::SEQ, bindings)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Int(3, modal)) != mivRC::SUCCESS) return rc;
        plat::DialogTemplate tmpl;
        bool found = false;
        // The template is read before the dialog is made, so a bad one answers BAD_OBJ_VAL and
        // makes nothing; one the data lacks raises fatal error 18.
        if ((rc = LoadTemplate(*mem, id, tmpl, found)) != mivRC::SUCCESS) return rc;
        if (!found) qelFatalError::Raise(18, 0, plat::String::Format(u"dialog template (ID: %i) in resource data", id));
        auto* dialog = new mvDialog(interpreter);
        dialog->SetBindings(*bindings);
        dialog->SetModal(modal != 0);
        // The dialog keeps the resource data alive until its window is made.
        dialog->SetResourceData(*mem, id);
        // Only a modal dialog is prepared now. A modeless one reads its template again from the
        // kept resource data at operation 2.
        if (modal != 0) dialog->Prepare(tmpl);
        return mivPushInt(stack, dialog->Handle());
    }
    const bool known = (op >= 2 && op <= 5) || (op >= 20 && op <= 23);
    // Operations outside 2..5 and 20..23 succeed doing nothing, with their arguments already
    // popped.
    if (!known) return mivRC::SUCCESS;
    if (handle == 0) return mivRC::BAD_OBJ_TYPE;
    mvDialog* dialog = mvFindDialog(handle);
    if (dialog == nullptr) return mivRC::BAD_OBJ_VAL;
    plat::Dialog* model = dialog->Model();

    switch (op) {
    case 2:
        if (dialog->IsModal()) {
            // A modal dialog whose window exists answers -1. Otherwise it runs to its end, is
            // deleted, and its handle then finds no dialog.
            if (dialog->HasWindow()) return mivPushInt(stack, -1);  // already running
            dialog->ReleaseResourceData();
            const int32_t result = dialog->RunModal();
            delete dialog;
            return mivPushInt(stack, result);
        } else {
            // A modeless dialog shows once: without resource data, or with a model already made,
            // it answers 0. The data is released whether or not the template loads.
            if (!dialog->HasResourceData() || model != nullptr) return mivPushInt(stack, 0);
            plat::DialogTemplate tmpl;
            bool found = false;
            const mivResult loaded = LoadTemplate(dialog->ResourceData(), dialog->TemplateId(), tmpl, found);
            dialog->ReleaseResourceData();
            if (loaded != mivRC::SUCCESS || !found) return mivPushInt(stack, 0);
            dialog->Prepare(tmpl);
            return mivPushInt(stack, dialog->ShowModeless() ? -1 : 0);
        }
    case 3:
    case 4:
        // 3 passes true to UpdateData and 4 false; a dialog without a window ignores both.
        if (dialog->HasWindow()) dialog->UpdateData(op == 3);
        return mivRC::SUCCESS;
    case 5:
        // Operation 5 ends a modal run with the INT code of params[0], or destroys a modeless
        // dialog and needs no parameter.
        if (dialog->IsModal()) {
            int32_t code = 0;
            if ((rc = params.Int(0, code)) != mivRC::SUCCESS) return rc;
            dialog->EndModal(code);
        } else {
            dialog->Destroy();
        }
        return mivRC::SUCCESS;
    case 20: {
        int32_t flag = 0;
        if ((rc = params.Int(0, flag)) != mivRC::SUCCESS) return rc;
        // Enables or disables the dialog by params[0] and pushes its earlier state as -1 (enabled)
        // or 0.
        const bool before = model && model->IsEnabled();
        if (model) model->Enable(flag != 0);
        return mivPushInt(stack, before ? -1 : 0);
    }
    case 21: return mivPushInt(stack, model && model->IsEnabled() ? -1 : 0);
    case 22: {
        // With no parameters, or no model, only the current position is pushed; otherwise the old
        // position is pushed before moving.
        if (params.Count() == 0 || model == nullptr) return PushPosition(stack, *dialog);
        int32_t x = 0, y = 0;
        if ((rc = params.Int(0, x)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Int(1, y)) != mivRC::SUCCESS) return rc;
        if ((rc = PushPosition(stack, *dialog)) != mivRC::SUCCESS) return rc;
        const plat::Rect r = model->GetRect();
        // Width and height are kept. Example: (10, 20, 110, 70) moved to x 50, y 60 gives (50, 60,
        // 150, 110).
        model->SetRect(plat::Rect{x, y, x + r.Width(), y + r.Height()});
        return mivRC::SUCCESS;
    }
    case 23: {
        int32_t show = 0;
        if ((rc = params.Int(0, show)) != mivRC::SUCCESS) return rc;
        const bool visible = dialog->HasWindow() && model->IsVisible();
        // A show value of -1 only asks; any other value shows (non-zero) or hides (0). The pushed
        // value is the earlier visibility.
        if (show != -1 && model) model->Show(show != 0);
        return mivPushInt(stack, visible ? -1 : 0);
    }
    default: return mivRC::SUCCESS;
    }
}

// 172: [SEQ params] [INT control id] [INT handle] [INT operation] -> by operation
[[nodiscard]] mivResult mivCmdDialogControl(mivAppInterpreter& interpreter) {
    mvFreeRetiredDialogs();
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t op = 0, handle = 0, id = 0;
    mivResult rc = mivPopInt(stack, op);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, handle);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, id);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject paramSeq;
    if ((rc = mivPopTyped(stack, paramSeq, mivType::SEQ)) != mivRC::SUCCESS) return rc;
    const Params params(paramSeq);

    // Operations outside these ranges succeed doing nothing. Known ones need a dialog whose model
    // exists, else BAD_OBJ_VAL.
    const bool known = (op >= 1 && op <= 5) || op == 10 || op == 500 || (op >= 600 && op <= 607) ||
                       (op >= 700 && op <= 707);
    if (!known) return mivRC::SUCCESS;
    mvDialog* dialog = mvFindDialog(handle);
    if (dialog == nullptr || dialog->Model() == nullptr) return mivRC::BAD_OBJ_VAL;
    if (op == 5) {
        // Id 0 asks for the focused control's id. Any other id must name a control; it takes the
        // focus and the former focus id is pushed.
        if (id == 0) return mivPushInt(stack, dialog->FocusId());
        if (dialog->Model()->Item(id) == nullptr) return mivRC::BAD_OBJ_VAL;
        const int before = dialog->FocusId();
        dialog->SetFocusId(id);
        return mivPushInt(stack, before);
    }
    Window* w = dialog->Model()->Item(id);
    if (w == nullptr) return mivRC::BAD_OBJ_VAL;
    int32_t a = 0, b = 0;
    plat::String text;
    qelTextBuffer scratch;
    const bool combo = op >= 600 && op < 700;
    // The last two digits pick the string operation: 703 gives n 3, LB_FINDSTRINGEXACT on a list
    // box. Only 600..607 and 700..707 reach the tables.
    const int32_t n = op % 100;
    switch (op) {
    case 1:
    case 3: {
        if ((rc = params.Int(0, a)) != mivRC::SUCCESS) return rc;
        const bool before = op == 1 ? w->IsEnabled() : w->IsVisible();
        if (op == 1) w->Enable(a != 0);
        else w->Show(a != 0);
        return mivPushInt(stack, before ? -1 : 0);
    }
    case 2: return mivPushInt(stack, w->IsEnabled() ? -1 : 0);
    case 4: return mivPushInt(stack, w->IsVisible() ? -1 : 0);
    case 10: {
        if ((rc = params.Int(0, a)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Int(1, b)) != mivRC::SUCCESS) return rc;
        const mivObject* lpObject = nullptr;
        // Operation 10 sends [INT message, INT wParam, INT or MEM lParam]. The first two are
        // checked before the count, so a missing message reports through Params.
        if (paramSeq.GetSequence()->GetCount() < 3) return mivRC::FEW_SEQ_ELMS;
        lpObject = paramSeq.GetSequence()->At(2);
        LParam lp;
        if (lpObject->GetType() == mivType::INT) lp.value = lpObject->GetInt();
        else if (lpObject->GetType() == mivType::MEM) lp.mem = lpObject->GetTextBuffer();
        else return mivRC::BAD_OBJ_TYPE;
        // The MEM stays referenced by the parameter SEQ while the message runs.
        return mivPushInt(stack, SendControlMessage(*dialog, *w, a, b, lp));
    }
    case 500:
        if ((rc = params.Int(0, a)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Int(1, b)) != mivRC::SUCCESS) return rc;
        // Operation 500 sets a trackbar's range from [INT min, INT max]; other controls ignore it.
        // Nothing is pushed.
        if (w->Kind() == ControlKind::Trackbar) {
            w->SetRange(a, b);
            w->SetPosition(w->Position());
        }
        return mivRC::SUCCESS;
    default: break;
    }
    // Combo box (6xx) and list box (7xx) string operations.
    static constexpr int32_t kCombo[] = {CB_ADDSTRING,  CB_INSERTSTRING, CB_FINDSTRING,   CB_FINDSTRINGEXACT,
                                         CB_SELECTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_DIR};
    static constexpr int32_t kList[] = {LB_ADDSTRING,  LB_INSERTSTRING, LB_FINDSTRING,   LB_FINDSTRINGEXACT,
                                        LB_SELECTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_DIR};
    const int32_t msg = combo ? kCombo[n] : kList[n];
    int32_t result = 0;
    // n 0 (add) takes [STR]. n 1, 2, 3, 4 and 7 take [INT, STR]: insert index, search start, or
    // DIR attributes. n 5 (delete) takes [INT index]; n 6 (reset) takes nothing.
    switch (n) {
    case 0:
        if ((rc = params.Text(0, text)) != mivRC::SUCCESS) return rc;
        result = SendControlMessage(*dialog, *w, msg, 0, TextParam(text, scratch));
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
        if ((rc = params.Int(0, a)) != mivRC::SUCCESS) return rc;
        if ((rc = params.Text(1, text)) != mivRC::SUCCESS) return rc;
        result = SendControlMessage(*dialog, *w, msg, a, TextParam(text, scratch));
        break;
    case 5:
        if ((rc = params.Int(0, a)) != mivRC::SUCCESS) return rc;
        result = SendControlMessage(*dialog, *w, msg, a, LParam{});
        break;
    case 6: result = SendControlMessage(*dialog, *w, msg, 0, LParam{}); break;
    default: break;
    }
    // The horizontal extent is measured again after the list operations that change items (add,
    // insert, delete, reset, DIR). Searches leave it.
    if (!combo && w->Kind() == ControlKind::ListBox && (n == 0 || n == 1 || n == 5 || n == 6 || n == 7))
        SetListBoxExtent(*dialog, *w);
    // Reset pushes nothing; every other string operation pushes the message's answer.
    if (n == 6) return mivRC::SUCCESS;
    return mivPushInt(stack, result);
}
