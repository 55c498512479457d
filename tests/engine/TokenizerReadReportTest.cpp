// The tokenizer tells a subclass how far it has read (TextRead) at the
// first place at or past readReportAt_ where its loop begins a step: the
// start of a token or of a run of separators, or the text's end. It takes
// the separators after a token without another step where no report falls
// due at their start; the places reported must stay those of a step per
// run. Texts of tokens between runs of TABs of several lengths, reported
// at every distance, against the places worked out from the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/Definitions.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"

namespace {

class ReadRecorder : public mivCompileContext {
public:
    std::vector<uint32_t> Tokenize(const std::u16string& text, uint32_t first, uint32_t step) {
        offsets_.clear();
        step_ = step;
        mivParseList list;
        mivDefinitions defs;
        statementList_ = &list;
        readText_ = text.c_str();
        readReportAt_ = first;
        const mivResult result = TokenizeText(&list, text.c_str(), defs);
        EXPECT_EQ(result, mivRC::SUCCESS) << "at " << errorOffset;
        statementList_ = nullptr;
        readText_ = nullptr;
        readReportAt_ = UINT32_MAX;
        return offsets_;
    }

protected:
    void TextRead(mivParseList* /*list*/, uint32_t offset) override {
        offsets_.push_back(offset);
        readReportAt_ = offset + step_;
    }

private:
    std::vector<uint32_t> offsets_;
    uint32_t step_ = 1;
};

struct Text {
    std::u16string units;
    // Where a step of the tokenizer's loop begins: each token, each run of
    // TABs, the end.
    std::vector<uint32_t> steps;
};

Text MakeText(const std::vector<std::u16string>& tokens, uint32_t seed) {
    Text text;
    for (size_t k = 0; k < tokens.size(); ++k) {
        // Runs of 1 to 4 TABs, none before the first token of some texts.
        const uint32_t tabs = k == 0 ? seed % 2 : 1 + (seed + 3 * static_cast<uint32_t>(k)) % 4;
        if (tabs > 0) {
            text.steps.push_back(static_cast<uint32_t>(text.units.size()));
            text.units.append(tabs, u'\t');
        }
        text.steps.push_back(static_cast<uint32_t>(text.units.size()));
        text.units += tokens[k];
    }
    text.steps.push_back(static_cast<uint32_t>(text.units.size()));
    return text;
}

std::vector<uint32_t> Expected(const Text& text, uint32_t first, uint32_t step) {
    std::vector<uint32_t> reports;
    uint32_t at = first;
    for (const uint32_t place : text.steps) {
        if (place < at) continue;
        reports.push_back(place);
        at = place + step;
    }
    return reports;
}

TEST(TokenizerReadReport, ReportsAtTheStepsOfTheLoopAfterEveryKindOfToken) {
    // Names (new and met before), numbers, symbols, brackets, commas,
    // strings, labels, marks and ";" (after which the group hook runs).
    const std::vector<std::u16string> tokens = {
        u"x", u":=", u"1", u";", u"name", u"(", u"2", u"+", u"3.5", u")", u"name", u"[", u"1", u",",
        u"\"s t\"", u"]", u"{", u"x", u"}", u";", u"`add", u"!", u"?", u"&add", u"-", u"x", u"<=",
        u"12345", u";", u"x", u"y", u"z", u"name", u";"};
    ReadRecorder recorder;
    for (uint32_t seed = 0; seed < 5; ++seed) {
        const Text text = MakeText(tokens, seed);
        for (uint32_t step = 1; step <= 24; ++step) {
            for (uint32_t first = 0; first <= 12; ++first) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " first " +
                             std::to_string(first));
                EXPECT_EQ(recorder.Tokenize(text.units, first, step), Expected(text, first, step));
            }
        }
    }
}

}  // namespace
