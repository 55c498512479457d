// mvDialog: bindings and their exchange, handler calls through the
// interpreter, the re-entrancy guard of the command handler and the
// deletion that waits for running handlers.
#include "commands/ScriptDialog.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ResultCodes.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "foundation/FatalError.h"
#include "foundation/StringList.h"
#include "platform/MessageBox.h"
#include "platform/ProcessExit.h"
#include "platform/Program.h"
#include "platform/WindowService.h"

namespace {

// Every trackbar notification reaches the command handler with this one code, whatever the
// platform sent, so a script sees the same code for any scroll.
constexpr int kSbEndScroll = 8;

// Live dialogs by handle; handles are never reused within a process.
std::map<int32_t, mvDialog*>& Table() {
    // Maps each live dialog's handle to the dialog. The constructor adds the entry, and Retire or
    // the destructor removes it. A dialog whose deletion was requested stays here until it is
    // retired, but mvFindDialog hides it.
    static std::map<int32_t, mvDialog*> table;
    return table;
}
// Handles start at 1 and only ever count up, so 0 never names a dialog.
int32_t g_nextHandle = 1;
// Owns retired dialogs until mvFreeRetiredDialogs deletes them. Retire usually runs inside one of
// the dialog's own members (LeaveHandler, Destroy), so deleting it there would free the object
// while its code is still running.
std::vector<std::unique_ptr<mvDialog>>& Retired() {
    static std::vector<std::unique_ptr<mvDialog>> retired;
    return retired;
}

// Strips spaces and tabs, and nothing else, from both ends: u" 42\t" gives u"42", and an all-blank
// text gives an empty string.
std::u16string Trimmed(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    return std::u16string(text.substr(b, e - b));
}

// Accepts a base-10 integer with an optional sign and surrounding blanks. "12abc" fails because
// end stops at 'a', and "3000000000" fails because it is above INT32_MAX. On failure out keeps its
// old value.
bool ParseInt(const plat::String& text, int32_t& out) {
    const std::string s = plat::String(Trimmed(text.View())).ToUtf8();
    if (s.empty()) return false;
    char* end = nullptr;
    // Cleared first, so that an errno left by an earlier call cannot reject a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Like ParseInt, but for a decimal number. Trailing text, and any result strtod reports through
// ERANGE, are rejected and leave out unchanged.
bool ParseDec(const plat::String& text, double& out) {
    const std::string s = plat::String(Trimmed(text.View())).ToUtf8();
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno == ERANGE || *end != 0) return false;
    out = v;
    return true;
}

// The item texts of a list or combo box.
int FindExact(const plat::Window& w, const plat::String& text) {
    // Compares the first cell of each row without regard to case, and returns the index of the
    // first match or -1. A row with no cells compares as an empty string.
    const auto& rows = w.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const plat::String item = rows[i].cells.empty() ? plat::String() : rows[i].cells[0];
        if (item.CompareNoCase(text.View()) == 0) return static_cast<int>(i);
    }
    return -1;
}

plat::String ItemText(const plat::Window& w, int index) {
    // A selection of -1, or any index past the rows, yields an empty string rather than failing.
    if (index < 0 || index >= static_cast<int>(w.Rows().size())) return plat::String();
    const auto& cells = w.Rows()[static_cast<size_t>(index)].cells;
    return cells.empty() ? plat::String() : cells[0];
}

// The radio buttons of the group that begins at the control with the id.
std::vector<plat::Window*> RadioGroup(plat::Dialog& d, int id) {
    std::vector<plat::Window*> group;
    const auto& children = d.Children();
    size_t i = 0;
    while (i < children.size() && children[i]->Id() != id) ++i;
    // The id must name a child that starts a group (WS_GROUP); otherwise the result is empty.
    if (i == children.size() || !(children[i]->Style() & plat::WS_GROUP)) return group;
    // Collects radio buttons from the group's first control up to the next WS_GROUP child. Other
    // kinds of control in between are skipped, so the index of a radio button counts radio buttons
    // only.
    for (size_t j = i; j < children.size(); ++j) {
        if (j > i && (children[j]->Style() & plat::WS_GROUP)) break;
        if (children[j]->Kind() == plat::ControlKind::RadioButton) group.push_back(children[j].get());
    }
    return group;
}

}  // namespace

mvDialog::mvDialog(mivAppInterpreter& interpreter) : interpreter_(interpreter), handle_(g_nextHandle++) {
    // Registered at once, so the handle can be found before Prepare or any showing.
    Table()[handle_] = this;
}

// Erasing here is harmless if Retire already erased the entry. The model's callbacks capture this,
// so they are cleared so they cannot call into a deleted dialog.
mvDialog::~mvDialog() {
    Table().erase(handle_);
    if (model_) {
        model_->onInit = nullptr;
        model_->onCommand = nullptr;
        model_->onNotify = nullptr;
    }
}

mvDialog* mvFindDialog(int32_t handle) {
    auto it = Table().find(handle);
    // Unknown handles and dialogs waiting for their running handlers to finish both give nullptr.
    if (it == Table().end() || (it->second->Flags() & mvDialog::kDeleteRequested)) return nullptr;
    return it->second;
}

void mvFreeRetiredDialogs() {
    // Moved out before anything is destroyed, so a dialog destructor that retires another dialog
    // appends to the fresh vector, not to the one being cleared.
    auto retired = std::move(Retired());
    Retired().clear();
    retired.clear();
}

size_t mvLiveDialogCount() { return Table().size(); }

// Each callback routes into this object. Trackbar notifications go to OnScroll, and every other
// notification goes to OnCommand with its code.
void mvDialog::Prepare(const plat::DialogTemplate& tmpl) {
    model_ = std::make_unique<plat::Dialog>(tmpl);
    model_->onInit = [this](plat::Dialog&) { return OnInitDialog(); };
    model_->onCommand = [this](plat::Dialog&, int id, int code) { return OnCommand(id, code); };
    model_->onNotify = [this](plat::Dialog& d, int id, int code) {
        const plat::Window* w = d.Item(id);
        if (w && w->Kind() == plat::ControlKind::Trackbar) OnScroll(id);
        else OnCommand(id, code);
    };
}

// A control's handle is its 1-based position among the children: the third child gives 3. No
// model, or no child with the id, gives 0.
int32_t mvDialog::ControlHandle(int id) const {
    if (!model_) return 0;
    const auto& children = model_->Children();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->Id() == id) return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t mvDialog::RunModal() {
    // -1 when there is no model or the platform makes no windows.
    if (!model_ || !plat::Windows().MakesWindows()) return -1;
    shown_ = true;
    const int result = plat::Windows().RunModal(*model_);
    shown_ = false;
    return result;
}

bool mvDialog::ShowModeless() {
    if (!model_ || !plat::Windows().MakesWindows()) return false;
    shown_ = true;
    if (!plat::Windows().ShowModeless(*model_)) {
        shown_ = false;
        return false;
    }
    return true;
}

void mvDialog::EndModal(int32_t code) {
    if (HasWindow()) model_->EndDialog(code);
}

// Ends a running dialog and retires it only when no handler is on the stack. Otherwise the last
// LeaveHandler retires it.
void mvDialog::Destroy() {
    flags_ |= kDeleteRequested;
    if (model_ && !model_->Ended()) model_->EndDialog(0);
    shown_ = false;
    if (busy_ == 0) Retire();
}

void mvDialog::LeaveHandler() {
    // Every EnterHandler must be paired with this call. The leave that brings busy_ back to 0 on a
    // dialog marked for deletion hands it to Retire.
    if (--busy_ == 0 && (flags_ & kDeleteRequested)) Retire();
}

void mvDialog::Retire() {
    // Removed from the table first, so lookups and mvLiveDialogCount stop seeing it; the actual
    // delete happens in mvFreeRetiredDialogs.
    Table().erase(handle_);
    Retired().push_back(std::unique_ptr<mvDialog>(this));
}

plat::String mvDialog::GetHandlerName(int position) const {
    // Handler names come from the string list in command state 170: position 0 is the init handler
    // and position 1 the command handler. A missing list or position gives an empty name.
    auto* names = static_cast<qelStringList*>(interpreter_.GetCommandState(170));
    if (names == nullptr || position < 0 || position >= names->GetCount()) return plat::String();
    return names->GetString(position);
}

mivResult mvDialog::RunHandler(const plat::String& name) {
    // A name no dictionary holds may raise the lookup's fatal error: it
    // is the lookup failure, reported with the error's own text.
    mivResult rc = mivRC::NO_DICT_ITEM;
    // Without a fatal error, rc is Run's own result. With one, its display text is kept in
    // errorText_ for ReportHandlerError, not-found becomes NO_DICT_ITEM, and any other code
    // becomes GENERAL_ERR.
    qelGuardedEntry([&] { rc = interpreter_.Run(mivCreate::CMD, mivValue(name.c_str())); },
                    [&](qelFatalError& error) {
                        error.GetMessageText();
                        errorText_ = error.displayText;
                        rc = error.code == qelErrNotFound ? mivRC::NO_DICT_ITEM : mivRC::GENERAL_ERR;
                    });
    return rc;
}

// Pushes the dialog handle, runs handler 0 and pops an INT answer. Only -1 lets the platform
// choose the focus, and an answer that is not an INT fails with the pop's error.
mivResult mvDialog::CallInitHandler(bool& platformFocus) {
    mivObjectStack& stack = interpreter_.GetObjectStack();
    mivResult rc = mivPushInt(stack, handle_);
    if (rc != mivRC::SUCCESS) return rc;
    const plat::String name = GetHandlerName(0);
    if ((rc = RunHandler(name)) != mivRC::SUCCESS) return rc;
    int32_t answer = 0;
    rc = mivPopInt(stack, answer);
    if (rc != mivRC::SUCCESS) return rc;
    platformFocus = answer == -1;
    return mivRC::SUCCESS;
}

mivResult mvDialog::CallCommandHandler(int id, int code, bool& handled) {
    mivObjectStack& stack = interpreter_.GetObjectStack();
    const plat::String name = GetHandlerName(1);
    mivResult rc = mivRC::SUCCESS;
    const int32_t control = ControlHandle(id);
    // Id 2, which DefaultCommand treats as Cancel, gets -1 in the control slot. An id that no
    // child has gets NUL. The dialog handle is pushed last, so it is on top for the handler.
    if (id == 2) {
        rc = mivPushInt(stack, -1);
    } else if (control == 0) {
        mivObject null;
        null.Set(mivCreate::NUL, mivValue(0));
        rc = stack.Push(null);
    } else {
        rc = mivPushInt(stack, control);
    }
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, code);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, id);
    if (rc == mivRC::SUCCESS) rc = mivPushInt(stack, handle_);
    if (rc != mivRC::SUCCESS) return rc;
    if ((rc = RunHandler(name)) != mivRC::SUCCESS) return rc;
    int32_t answer = 0;
    rc = mivPopInt(stack, answer);
    if (rc != mivRC::SUCCESS) return rc;
    // Any nonzero answer counts as handled and suppresses the default action.
    handled = answer != 0;
    return mivRC::SUCCESS;
}

void mvDialog::ReportHandlerError(mivResult code) {
    // Setting failed_ makes every later handler entry and UpdateData return at once.
    failed_ = true;
    plat::String text = errorText_;
    if (!text.IsEmpty() || mivFormatErrorMessage(text, code)) {
        plat::ShowMessageBox(text, plat::GetApplicationName(),
                             plat::MB_ICONERROR | plat::MB_TASKMODAL | plat::MB_TOPMOST);
    } else {
        // A code without a message (a control code such as EXIT_APP, or a
        // library's own): a fatal error of code -(1000 + facility) with
        // the low 16 bits as its text, reported once.
        const int32_t facility = static_cast<int32_t>((code >> 16) & 0xFFF);
        qelGuardedEntry(
            [&] {
                // Facility is bits 16 to 27 of the code. For 0x80041234 the facility is 4, so the
                // fatal error is -1004 with the text "4660", which is 0x1234.
                qelFatalError::Raise(-(1000 + facility), 0,
                                     plat::String::Format(u"%ld", static_cast<long>(code & 0xFFFF)));
            },
            [&](qelFatalError& error) {
                error.GetMessageText();
                text = error.displayText;
                error.Report();
            });
    }
    // The text shown to the user is also recorded as the reason for the process exit.
    plat::SetExitReason(text);
    plat::ExitProcess(1);
    // Only an exit hook returns here: the dialog ends so nothing runs on.
    if (model_ && !model_->Ended()) model_->EndDialog(-1);
}

bool mvDialog::OnInitDialog() {
    if (failed_) return true;
    // The busy count is held for the whole call, so a Destroy from inside the handler defers
    // deletion to LeaveHandler.
    EnterHandler();
    // While kInInit is set, any command raised during initialisation takes the default path
    // instead of the script's handler.
    flags_ |= kInInit;
    focusId_ = 0;
    bool platformFocus = true;
    // The handler runs only if pushing the bound values into the controls succeeded.
    if (UpdateData(false) && !failed_) {
        const mivResult rc = CallInitHandler(platformFocus);
        if (rc != mivRC::SUCCESS) ReportHandlerError(rc);
    }
    // Focus goes to the first child that is visible, enabled and a tab stop, and stays 0 if there
    // is none.
    if (platformFocus && model_) {
        focusId_ = 0;
        for (const auto& c : model_->Children()) {
            if (c->IsVisible() && c->IsEnabled() && (c->Style() & plat::WS_TABSTOP)) {
                focusId_ = c->Id();
                break;
            }
        }
    }
    flags_ &= ~uint32_t{kInInit};
    LeaveHandler();
    return platformFocus;
}

bool mvDialog::OnCommand(int id, int code) {
    if (failed_) return true;
    EnterHandler();
    ++depth_;
    // A command raised while a command handler is running (depth_ above 1), or during init, skips
    // the script and gets only the OK/Cancel default, so handlers never nest.
    if ((flags_ & kInInit) || depth_ > 1) {
        DefaultCommand(id);
    } else {
        flags_ |= kInCommand;
        bool handled = false;
        const mivResult rc = CallCommandHandler(id, code, handled);
        if (rc != mivRC::SUCCESS) ReportHandlerError(rc);
        else if (!handled && code == 0) DefaultCommand(id);
        flags_ &= ~uint32_t{kInCommand};
    }
    --depth_;
    LeaveHandler();
    return true;
}

void mvDialog::OnScroll(int id) {
    if (failed_) return;
    EnterHandler();
    bool handled = false;
    // The handler's answer is ignored here, and a scroll has no default action.
    const mivResult rc = CallCommandHandler(id, kSbEndScroll, handled);
    if (rc != mivRC::SUCCESS) ReportHandlerError(rc);
    LeaveHandler();
}

void mvDialog::DefaultCommand(int id) {
    if (id == 1) OnOK();
    else if (id == 2) OnCancel();
}

void mvDialog::OnOK() {
    if (!IsModal() || !model_) return;
    // Invalid input keeps the dialog open, because EndDialog runs only after the controls' values
    // were checked and copied back.
    if (UpdateData(true)) model_->EndDialog(1);
}

void mvDialog::OnCancel() {
    if (!IsModal() || !model_) return;
    model_->EndDialog(2);
}

bool mvDialog::UpdateData(bool fromControls) {
    if (!model_ || failed_) return false;
    bool valid = true;
    const mivResult rc = Exchange(fromControls, valid);
    if (rc != mivRC::SUCCESS) {
        ReportHandlerError(rc);
        return false;
    }
    return valid;
}

// Bindings are a SEQ or PROC of triples [INT id, INT kind, slot]; any other bindings_ type is a
// no-op. Triples whose id has no control are skipped. Values read from controls are gathered first
// and written to the slots only after every binding has passed, so invalid input or an error
// partway leaves all slots as they were.
mivResult mvDialog::Exchange(bool fromControls, bool& valid) {
    valid = true;
    if (bindings_.GetType() != mivType::SEQ && bindings_.GetType() != mivType::PROC) return mivRC::SUCCESS;
    // Keeps the sequence alive even when a handler replaces the bindings.
    mivObject hold;
    hold = bindings_;
    mivSequence& list = *hold.GetSequence();
    struct Taken {
        mivObject* slot;
        mivObject value;
    };
    std::vector<Taken> taken;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const mivObject* binding = list.At(i);
        if (binding == nullptr) return mivRC::FEW_SEQ_ELMS;
        if (!binding->IsSequence()) return mivRC::BAD_OBJ_TYPE;
        mivSequence& b = *binding->GetSequence();
        if (b.GetCount() < 3) return mivRC::FEW_SEQ_ELMS;
        if (b.At(0)->GetType() != mivType::INT || b.At(1)->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
        const int id = b.At(0)->GetInt();
        const int kind = b.At(1)->GetInt();
        mivObject* slot = b.EditAt(2);
        // The slot's current type chooses the conversion. An INT 5 with kind 1 shows "5", and the
        // read back is parsed as an integer. Slots of other types are left alone.
        const uint8_t type = slot->GetType();
        plat::Window* w = model_->Item(id);
        if (w == nullptr) continue;
        mivObject out;
        bool exchanged = false;
        switch (kind) {
        case 1:
        case 2:
            if (!fromControls) {
                if (type == mivType::INT) w->SetText(plat::String::FromUtf8(std::to_string(slot->GetInt())));
                else if (type == mivType::DEC) w->SetText(mivObject::DecText(slot->GetDec()));
                else if (type == mivType::STR) w->SetText(slot->GetString());
            } else if (type == mivType::INT) {
                int32_t v = 0;
                if (!ParseInt(w->GetText(), v)) {
                    plat::ShowMessageBox(u"Please enter an integer.", plat::GetApplicationName(), plat::MB_ICONERROR);
                    focusId_ = id;
                    valid = false;
                    // SUCCESS with valid false: UpdateData returns false without a second report,
                    // and focusId_ names the control to fix.
                    return mivRC::SUCCESS;
                }
                out.SetInt(v);
                exchanged = true;
            } else if (type == mivType::DEC) {
                double v = 0;
                if (!ParseDec(w->GetText(), v)) {
                    plat::ShowMessageBox(u"Please enter a number.", plat::GetApplicationName(), plat::MB_ICONERROR);
                    focusId_ = id;
                    valid = false;
                    return mivRC::SUCCESS;
                }
                out.Set(mivCreate::DEC, mivValue(&v));
                exchanged = true;
            } else if (type == mivType::STR) {
                out.SetString(mivCreate::STR, w->GetText());
                exchanged = true;
            }
            break;
        case 3:
            if (type != mivType::INT) break;
            if (!fromControls) w->SetCheck(slot->GetInt());
            else {
                out.SetInt(w->GetCheck());
                exchanged = true;
            }
            break;
        case 4: {
            if (type != mivType::INT) break;
            // The slot holds an index among the group's radio buttons. 1 checks the second button
            // and clears the rest, and an out-of-range index clears them all. Reading back gives
            // the last checked index, or -1 when none is checked.
            auto group = RadioGroup(*model_, id);
            if (group.empty()) break;
            if (!fromControls) {
                for (size_t k = 0; k < group.size(); ++k)
                    group[k]->SetCheck(static_cast<int>(k) == slot->GetInt() ? plat::BST_CHECKED : plat::BST_UNCHECKED);
            } else {
                int index = -1;
                for (size_t k = 0; k < group.size(); ++k)
                    if (group[k]->GetCheck() == plat::BST_CHECKED) index = static_cast<int>(k);
                out.SetInt(index);
                exchanged = true;
            }
            break;
        }
        case 5:
            if (type != mivType::INT) break;
            if (!fromControls) w->SetPosition(slot->GetInt());
            else {
                out.SetInt(w->Position());
                exchanged = true;
            }
            break;
        case 6:
        case 7:
            if (type == mivType::INT) {
                if (!fromControls) {
                    const int index = slot->GetInt();
                    // An out-of-range index clears the selection instead of passing the bad index
                    // on.
                    w->SetSelection(index >= 0 && index < static_cast<int>(w->Rows().size()) ? index : -1);
                } else {
                    out.SetInt(w->Selection());
                    exchanged = true;
                }
            } else if (type == mivType::STR) {
                if (!fromControls) {
                    // A STR slot selects the item that matches it without regard to case. With no
                    // match, kind 6 puts the text in the edit part, and kind 7 leaves the
                    // selection unchanged.
                    const int index = FindExact(*w, slot->GetString());
                    if (index >= 0) w->SetSelection(index);
                    else if (kind == 6) w->SetText(slot->GetString());
                } else {
                    plat::String text = ItemText(*w, w->Selection());
                    // With nothing selected, kind 6 reads back the typed text and kind 7 an empty
                    // string.
                    if (w->Selection() < 0 && kind == 6) text = w->GetText();
                    out.SetString(mivCreate::STR, text);
                    exchanged = true;
                }
            }
            break;
        default:
            break;
        }
        if (exchanged) taken.push_back({slot, std::move(out)});
    }
    // Slots are written only here, after the loop has finished without an early return.
    for (Taken& t : taken) t.slot->TakeFrom(t.value);
    return mivRC::SUCCESS;
}
