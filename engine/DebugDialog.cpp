/*
 * Holds the debugger's state, which the engine changes through the hook methods and the user
 * changes through the command handlers. OnAction filters each action by the silent, skip and
 * show-only-EXEC flags, writes a trace line to a bounded deque, notifies the trace viewer through
 * notifyChannel, refreshes the stack text and enters PauseLoop. PauseLoop pumps the presenter
 * until a handler requests a step, clears paused_, or an abort is seen. The handlers only change
 * flags, so their effect shows when the loop condition is next tested. OnDo runs one command line
 * with the debug slot emptied and restores the interpreter's source indexes afterwards.
 */
#include "engine/DebugDialog.h"

#include <cstdio>
#include <string>

#include "engine/CompileContext.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/LinkTable.h"
#include "engine/Object.h"
#include "engine/ObjectText.h"
#include "engine/Vocabulary.h"
#include "foundation/FatalError.h"
#include "foundation/Utilities.h"

namespace {

// Widens each byte to one char16_t without decoding, so only ASCII text, such as snprintf's
// digits, comes through unchanged.
plat::String Ascii(const char* text) {
    plat::String out;
    for (; *text != 0; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

// An action without a word here, such as ERROR_REPORT, gets an empty word; its trace line keeps
// all the other fields.
const char16_t* ActionWord(int32_t action) {
    switch (action) {
    case mivDebugAction::CREA: return u"CREA";
    case mivDebugAction::EXEC: return u"EXEC";
    case mivDebugAction::PUSH: return u"PUSH";
    case mivDebugAction::PULL: return u"PULL";
    case mivDebugAction::BREAK: return u"*** BREAK";
    default: return u"";
    }
}

}  // namespace

// The return code reads SUCCESS until SetReturnCode is first called.
mivDebugDialog::mivDebugDialog() : returnCodeText_(u"SUCCESS") {}

mivDebugDialog::~mivDebugDialog() {
    // Empties the slot only while it still points here, so a dialog that was already closed or
    // replaced leaves the current occupant alone.
    if (mivDebugSlot == this) mivDebugSlot = nullptr;
}

// Neither pointer is owned; the destructor frees neither.
void mivDebugDialog::Attach(mivInterpreter* interpreter, mivDebugView* view) {
    interpreter_ = interpreter;
    view_ = view;
}

// ------------------------------------------------------------ the hooks

void mivDebugDialog::OnAction(const mivObject& object, int32_t action) {
    // A signal-handler interrupt is consumed at the next action: it pauses and cancels silent
    // running and any skip, so this action reaches the pause loop.
    if (interrupt_ != 0) {
        interrupt_ = 0;
        paused_ = true;
        silent_ = false;
        skipDepth_ = -1;
    }
    // IsRunningSilently needs silent_, no pause and no skip; then only BREAK gets past this point.
    if (IsRunningSilently() && action != mivDebugAction::BREAK) return;
    if (view_ == nullptr) return;  // detached: no trace, no pause
    // With showOnlyExec_, which starts true, only EXEC and BREAK are traced and can pause; CREA,
    // PUSH and PULL are dropped.
    const bool shown = action == mivDebugAction::EXEC || action == mivDebugAction::BREAK ||
                       !showOnlyExec_;
    if (!shown || IsAborting()) return;

    // The end of a skip: pause again once the call depth is back.
    if (skipDepth_ != -1 && skipDepth_ >= depth_) {
        // A skip recorded at depth 3 ends at the first shown action at depth 3 or less. An action
        // without a source index returns here untraced, with skipDepth_ still set and paused_ now
        // true.
        paused_ = true;
        stepRequest_ = false;
        silent_ = false;
        if (object.GetSourceIndex() == -1) return;  // the next positioned object pauses
        skipDepth_ = -1;
    }
    // While skipping, silent_ is true, so deeper actions are neither traced nor paused on.
    if (!silent_) {
        WriteTraceLine(object, action, depth_, marker);
        if (object.GetSourceIndex() != -1) NotifyAction(object, action);
    }
    // A non-silent continuing run also enters PauseLoop: its do-while pumps once and exits because
    // paused_ is false, so the presenter still handles input at every traced action.
    if (paused_ || !silent_) {
        RefreshStack();
        PauseLoop();
    }
}

void mivDebugDialog::PauseLoop() {
    // The flag is read before the loop, so a single pump of a continuing run never toggles the
    // PAUSED label.
    const bool label = paused_;
    if (label && view_ != nullptr) view_->PausedChanged(*this, true);
    // Counts nested loops, because a handler run by Pump may run script that reaches OnAction
    // again.
    ++pauseDepth_;
    do {
        // A presenter detached during Pump ends the loop at once.
        if (view_ == nullptr) break;
        view_->Pump(*this, kPumpMilliseconds);
    } while (!stepRequest_ && paused_ && !IsAborting());
    // Clearing the request here means each OnStep lets the loop end once; the next paused action
    // waits again.
    stepRequest_ = false;
    --pauseDepth_;
    if (label && view_ != nullptr) view_->PausedChanged(*this, false);
    // A close requested during the pause takes effect once no loop is left.
    if (closeRequested_ && pauseDepth_ == 0 && mivDebugSlot == this) mivDebugSlot = nullptr;
}

void mivDebugDialog::SetReturnCode(mivResult code) {
    returnCodeText_ = mivResultCodeName(code);
    // Any code other than SUCCESS marks the text as an error.
    returnCodeError_ = code != mivRC::SUCCESS;
    if (view_ != nullptr) view_->ReturnCodeChanged(*this);
}

void mivDebugDialog::Send(uintptr_t code, uintptr_t first, uintptr_t second) {
    // The pair is local, so the pointer sent to the channel is valid only until Send returns.
    uintptr_t pair[2] = {first, second};
    notifyChannel.SendNotify(code, reinterpret_cast<uintptr_t>(pair));
}

void mivDebugDialog::NotifyAction(const mivObject& object, int32_t action) {
    Send(kNotifyAction, reinterpret_cast<uintptr_t>(&object),
         static_cast<uintptr_t>(static_cast<intptr_t>(action)));
    // Only an ERROR_REPORT with a line compiler shows a line, which is found from the object's
    // text offset; every other action hides the line field.
    if (action == mivDebugAction::ERROR_REPORT && lineCompiler_ != nullptr) {
        ShowLine(lineCompiler_->LineAtOffset(static_cast<uint32_t>(object.GetTextOffset())), true);
    } else {
        ShowLine(0, false);
    }
}

void mivDebugDialog::ShowLine(int32_t line, bool show) {
    // Hiding keeps line_ at its last value and changes only lineShown_.
    if (show) line_ = line;
    lineShown_ = show;
    if (view_ != nullptr) view_->LineChanged(*this);
}

// Returns the previous flag; pausing or continuing this way also ends silent running.
bool mivDebugDialog::SetPaused(bool paused) {
    const bool previous = paused_;
    paused_ = paused;
    silent_ = false;
    return previous;
}

void mivDebugDialog::ReportInclusions(const mivInclusionTable* table, int32_t sourceIndex) {
    // The table is kept as a plain pointer for GetInclusions.
    inclusions_ = table;
    Send(kNotifyInclusions, reinterpret_cast<uintptr_t>(table),
         static_cast<uintptr_t>(static_cast<intptr_t>(sourceIndex)));
}

void mivDebugDialog::ReportSource(const char16_t* text, int32_t sourceIndex) {
    // A name is stored only for a non-negative index while the line compiler has a sourceName. The
    // vector grows to fit, so index 5 on an empty vector leaves entries 0 to 4 empty.
    if (sourceIndex >= 0 && lineCompiler_ != nullptr && !lineCompiler_->sourceName.IsEmpty()) {
        const auto at = static_cast<size_t>(sourceIndex);
        if (sourceNames_.size() <= at) sourceNames_.resize(at + 1);
        sourceNames_[at] = lineCompiler_->sourceName;
    }
    Send(kNotifySource, reinterpret_cast<uintptr_t>(text),
         static_cast<uintptr_t>(static_cast<intptr_t>(sourceIndex)));
}

plat::String mivDebugDialog::GetSourceName(int32_t sourceIndex) const {
    // Negative indexes, unreported indexes and gaps left by resize all give an empty name.
    if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= sourceNames_.size()) return {};
    return sourceNames_[static_cast<size_t>(sourceIndex)];
}

void mivDebugDialog::SetCompiler(mivCompileContext* compiler) {
    // Both are set, so Do compiles through this compiler until SetCommandCompiler replaces it.
    lineCompiler_ = compiler;
    commandCompiler_ = compiler;
}

// ------------------------------------------------------------ commands

void mivDebugDialog::OnStep() {
    // paused_ stays set, so the action after the step pauses again.
    paused_ = true;
    stepRequest_ = true;
    silent_ = false;
}

void mivDebugDialog::OnContinue() {
    // silent_ is false, so a continued run still traces and pumps once per shown action.
    paused_ = false;
    silent_ = false;
}

void mivDebugDialog::OnSilentContinue() {
    // Clearing the skip lets IsRunningSilently hold, so actions return at the top of OnAction.
    paused_ = false;
    silent_ = true;
    skipDepth_ = -1;
}

void mivDebugDialog::OnSkip() {
    // Actions deeper than the recorded depth run untraced; the first shown action at that depth or
    // shallower pauses.
    skipDepth_ = depth_;
    paused_ = false;
    silent_ = true;
}

void mivDebugDialog::OnAbort() {
    SetAbort(true);
    silent_ = false;
}

void mivDebugDialog::RequestClose() {
    closeRequested_ = true;
    paused_ = false;
    silent_ = true;
    skipDepth_ = -1;
    // Inside a pause loop, PauseLoop empties the slot when the outermost loop unwinds.
    if (pauseDepth_ == 0 && mivDebugSlot == this) mivDebugSlot = nullptr;
}

// ------------------------------------------------------------ texts

plat::String mivDebugDialog::FormatTraceLine(const mivObject& object, int32_t action,
                                             int32_t depth, char16_t markerChar) {
    char head[32];
    // Depth is right-aligned in three columns: depth 7 and an INT of 42 give "  7  EXEC: INT:42"
    // when the marker is a space.
    std::snprintf(head, sizeof head, "%3ld", static_cast<long>(depth));
    plat::String line = Ascii(head);
    line += markerChar;
    line += u' ';
    line += ActionWord(action);
    line += u": ";
    // A BREAK omits the type name and prints the object's string, giving "  0  *** BREAK: :text".
    if (action != mivDebugAction::BREAK) line += mivTypeName(object.GetType());
    line += u':';
    if (action == mivDebugAction::BREAK) {
        line += object.GetString();
        return line;
    }
    char number[32];
    switch (object.GetType()) {
    case mivType::INT:
    case mivType::MARK:
    case mivType::EXE:
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(object.GetInt()));
        line += Ascii(number);
        break;
    case mivType::DEC: line += qelUtilities::FormatNumber(object.GetDec(), 15); break;
    case mivType::STR:
        line += u'"';
        line += object.GetString();
        line += u'"';
        break;
    case mivType::SEQ:
    case mivType::PROC:
    case mivType::MEM:
        // Shows the low 32 bits of the raw value as eight hexadecimal digits.
        std::snprintf(number, sizeof number, "0x%08lX",
                      static_cast<unsigned long>(object.GetValue().raw & 0xFFFFFFFFu));
        line += Ascii(number);
        break;
    case mivType::CMD:
    case mivType::OPR: line += object.GetString(); break;
    case mivType::CMDL:
    case mivType::OPRL:
        // Without an interpreter or a resolved entry, the value part stays empty.
        if (interpreter_ != nullptr) {
            if (const mivDictEntry* entry = interpreter_->GetLinkTable().Resolve(object.GetUInt()))
                line += entry->GetName();
        }
        break;
    case mivType::CMDI:
    case mivType::OPRI:
        if (const char16_t* name = mivOperatorName(object.GetUInt())) line += name;
        break;
    case mivType::DICT:
        if (const mivDictionary* dictionary = object.GetDictionary()) line += dictionary->name;
        break;
    default: break;  // NIL, NULL and the custom types: no value text
    }
    return line;
}

void mivDebugDialog::WriteTraceLine(const mivObject& object, int32_t action, int32_t depth,
                                    char16_t markerChar) {
    plat::String line = FormatTraceLine(object, action, depth, markerChar);
    // At kTraceLines the oldest line is dropped, so the deque stays bounded and each append costs
    // constant time.
    if (trace_.size() >= kTraceLines) trace_.pop_front();
    trace_.push_back(line);
    // The presenter gets the stored line, not the local copy.
    if (view_ != nullptr) view_->TraceLine(*this, trace_.back());
}

plat::String mivDebugDialog::GetTraceText() const {
    plat::String text;
    for (const plat::String& line : trace_) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

void mivDebugDialog::RefreshStack() {
    // For a presenter that reads the stack only when asked, the text is emptied and flagged;
    // GetStackText formats it at first read.
    stackPending_ = false;
    if (view_ != nullptr && !view_->ReadsStackAtEveryChange()) {
        stackText_ = plat::String();
        stackPending_ = true;
    } else {
        FormatStack();
    }
    if (view_ != nullptr) view_->StackChanged(*this);
}

const plat::String& mivDebugDialog::GetStackText() const {
    // stackText_ and stackPending_ are mutable, so this const read can format.
    if (stackPending_) {
        FormatStack();
        stackPending_ = false;
    }
    return stackText_;
}

void mivDebugDialog::FormatStack() const {
    stackText_ = plat::String();
    if (interpreter_ == nullptr) return;
    mivObjectStack& stack = interpreter_->GetObjectStack();
    const int32_t count = stack.GetCount();
    // Index 0 comes first; null entries are skipped.
    for (int32_t depth = 0; depth < count; ++depth) {
        const mivObject* object = stack.At(depth);
        if (object == nullptr) continue;
        interpreter_->DisplayCounter() = 0;
        plat::String line;
        mivDisplayText(*interpreter_, line, *object);
        stackText_ += line;
        stackText_ += u"\r\n";
    }
}

// ------------------------------------------------------------ Do

mivResult mivDebugDialog::RunHook(const char16_t* name, plat::String& text) {
    // The text is emptied first, so an undefined hook adds nothing. A defined hook must leave a
    // string on the stack; any other type popped gives BAD_OBJ_TYPE.
    text = plat::String();
    mivDictStack& dictionaries = interpreter_->GetDictStack();
    bool defined = false;
    for (int32_t n = 0; n < dictionaries.GetCount() && !defined; ++n) {
        const mivObject* object = dictionaries.At(n);
        if (object != nullptr && object->GetType() == mivType::DICT &&
            object->GetDictionary() != nullptr && object->GetDictionary()->Find(name) != nullptr)
            defined = true;
    }
    if (!defined) return mivRC::SUCCESS;
    mivObject command;
    command.SetString(mivCreate::CMD, plat::String(name));
    mivResult result = command.Execute(*interpreter_);
    if (result != mivRC::SUCCESS) return result;
    mivObject popped;
    result = interpreter_->GetObjectStack().Pop(popped);
    if (result != mivRC::SUCCESS) return result;
    if (popped.GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
    text = popped.GetString();
    return mivRC::SUCCESS;
}

mivResult mivDebugDialog::RunCommand() {
    plat::String prefix;
    plat::String suffix;
    mivResult result = RunHook(u"_@DB@_PRECMD", prefix);
    // POSTCMD runs only after PRECMD succeeds. Prefix "a ", line "1 2" and suffix " b" compile as
    // "a 1 2; b".
    if (result == mivRC::SUCCESS) result = RunHook(u"_@DB@_POSTCMD", suffix);
    if (result != mivRC::SUCCESS) return result;
    // The caret's line, blank lines counted.
    const std::u16string_view text = commandText.View();
    size_t start = 0;
    // CR LF counts as one break, a lone CR or LF as one each. For "x\r\ny" with caretLine 1, start
    // is 3 and the line is "y". With too few lines, start passes the end and the line stays empty.
    for (int32_t n = 0; n < caretLine && start <= text.size(); ++n) {
        const size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            start = text.size() + 1;
            break;
        }
        start = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
    }
    std::u16string_view line;
    if (start <= text.size()) {
        line = text.substr(start);
        line = line.substr(0, line.find_first_of(u"\r\n"));
    }
    plat::String source = prefix;
    source += line;
    source += u";";
    source += suffix;
    result = commandCompiler_->Compile(source.c_str());
    RefreshStack();
    return result;
}

void mivDebugDialog::OnDo() {
    if (commandCompiler_ == nullptr || interpreter_ == nullptr) {
        if (view_ != nullptr)
            view_->ShowMessage(*this, u"Debug command execution is not available.", false);
        return;
    }
    // The stack text of the pause is made before the command changes the
    // stack (a command that fails leaves it as it was).
    GetStackText();
    mivResult result = mivRC::SUCCESS;
    plat::String failure;
    {
    // The command runs without debugging.
    mivScopedDebugSlot quiet(nullptr);
    // The command compiles into the dialog's interpreter; the previous target and both source
    // indexes are saved and restored below.
    mivInterpreter* const savedTarget = commandCompiler_->GetInterpreter();
    commandCompiler_->SetInterpreter(interpreter_);
    const int32_t savedSourceIndex = interpreter_->GetSourceIndex();
    const int32_t savedDebugIndex = interpreter_->GetDebugSourceIndex();
    // A qelFatalError goes to the second callable, which restores the source index and keeps a
    // message, using a default text when it is empty.
    qelGuardedEntry([&] { result = RunCommand(); },
                    [&](qelFatalError& error) {
                        interpreter_->SetSourceIndex(savedSourceIndex);
                        error.GetMessageText();
                        failure = error.displayText;
                        if (failure.IsEmpty()) failure = u"Debug command failed.";
                    });
    // Runs after success and failure alike; the compiler's previous target is restored only when
    // it had one.
    interpreter_->SetDebugSourceIndex(savedDebugIndex);
    commandCompiler_->sourceIndex = savedDebugIndex;
    if (savedTarget != nullptr) commandCompiler_->SetInterpreter(savedTarget);
    }
    if (view_ == nullptr) return;
    // A fatal error's message takes precedence over a failing result code.
    if (!failure.IsEmpty()) {
        view_->ShowMessage(*this, failure, true);
    } else if (result != mivRC::SUCCESS) {
        plat::String text = u"Debug Command Error: ";
        text += mivResultCodeName(result);
        view_->ShowMessage(*this, text, true);
    }
}
