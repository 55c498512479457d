// mvDialog: a dialog that a script defines. Its template comes from the
// script's resource data, its values from a sequence of bindings the script
// owns (control id, exchange kind, value), and its events go to the two
// script procedures named in command state 170 (init and command handler).
//
// Contract: scripts see a dialog as a small integer handle from a table
// (never an address); a handle that is gone is not found. A dialog is never
// deleted while one of its handlers runs: a deletion asked for meanwhile
// waits until the outermost handler has returned, and the object (with its
// model) is retired, then freed at the next dialog command, so no model
// callback returns into freed memory. A handler that fails, or a binding
// that is malformed, is reported and ends the process with status 1.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "commands/AppInterpreter.h"
#include "engine/Object.h"
#include "platform/Window.h"

class mvDialog {
public:
    enum Flags : uint32_t { kInInit = 1, kModal = 2, kDeleteRequested = 4, kInCommand = 8 };

    explicit mvDialog(mivAppInterpreter& interpreter);
    ~mvDialog();
    mvDialog(const mvDialog&) = delete;
    mvDialog& operator=(const mvDialog&) = delete;

    int32_t Handle() const { return handle_; }
    bool IsModal() const { return (flags_ & kModal) != 0; }
    uint32_t Flags() const { return flags_; }
    // The dialog model; null before it is made from the template.
    plat::Dialog* Model() const { return model_.get(); }
    // Whether the window exists (shown, not ended or destroyed).
    bool HasWindow() const { return shown_ && model_ && !model_->Ended(); }

    // Set up by command 171.
    void SetBindings(const mivObject& bindings) { bindings_ = bindings; }
    void SetResourceData(const mivObject& mem, int32_t templateId) {
        resource_ = mem;
        templateId_ = templateId;
    }
    bool HasResourceData() const { return resource_.GetType() == mivType::MEM; }
    const mivObject& ResourceData() const { return resource_; }
    int32_t TemplateId() const { return templateId_; }
    void ReleaseResourceData() { resource_.Clear(); }
    void SetModal(bool modal) { flags_ = modal ? (flags_ | kModal) : (flags_ & ~uint32_t{kModal}); }
    // Makes the model from a template and connects its events.
    void Prepare(const plat::DialogTemplate& tmpl);

    // Runs a modal dialog; its end code (-1 when no window can be made).
    int32_t RunModal();
    // Shows a modeless dialog; false when no window can be made.
    bool ShowModeless();
    // Ends a modal run with the code.
    void EndModal(int32_t code);
    // Destroys a modeless dialog's window and deletes the object (at once,
    // or when its running handler returns).
    void Destroy();

    // Data exchange: to the controls (false) or from them (true). A
    // malformed binding ends the process; typed text that is not a number
    // shows the exchange's message and takes nothing (false).
    bool UpdateData(bool fromControls);

    // The control that has the focus (0 none) and moving it.
    int FocusId() const { return focusId_; }
    void SetFocusId(int id) { focusId_ = id; }
    // The horizontal extent of list boxes, by control id.
    std::map<int, int>& Extents() { return extents_; }

    // Handler calls; each answers the interpreter's result code.
    mivResult CallInitHandler(bool& platformFocus);
    mivResult CallCommandHandler(int id, int code, bool& handled);
    plat::String GetHandlerName(int position) const;
    // Shows the error of a handler call, then ends the process with status 1.
    void ReportHandlerError(mivResult code);

    // The control's handle as scripts see it (its position in the dialog,
    // from 1); 0 for none.
    int32_t ControlHandle(int id) const;

private:
    bool OnInitDialog();
    bool OnCommand(int id, int code);
    void OnScroll(int id);
    void DefaultCommand(int id);
    void OnOK();
    void OnCancel();
    mivResult Exchange(bool fromControls, bool& valid);
    mivResult RunHandler(const plat::String& name);
    // Handler bracket: deletion waits while any handler runs.
    void EnterHandler() { ++busy_; }
    void LeaveHandler();
    void Retire();

    mivAppInterpreter& interpreter_;
    int32_t handle_;
    int32_t templateId_ = 0;
    uint32_t flags_ = 0;
    int32_t depth_ = 0;
    int32_t busy_ = 0;
    bool shown_ = false;
    bool failed_ = false;
    int focusId_ = 0;
    std::map<int, int> extents_;
    plat::String errorText_;
    mivObject bindings_;
    mivObject resource_;
    std::unique_ptr<plat::Dialog> model_;
};

// The live dialog with the handle; null for a handle that is gone.
mvDialog* mvFindDialog(int32_t handle);
// Frees the dialogs retired since the last call.
void mvFreeRetiredDialogs();
// Number of live dialogs (tests).
size_t mvLiveDialogCount();
