// The texts of the pattern table that the translator matches as patterns
// (the others are rewrite templates), for the tests that check each
// pattern against what the translator does without it.
#pragma once

#include "engine/TranslatorPatterns.h"

namespace translatortest {

// Each test in the shortcut file walks this whole array at every node it visits: it fetches the
// text with mivTranslatorText, calls MatchPattern once with that table pointer and once with a
// std::u16string copy of it, and expects both calls to give the same success flag, stop node and
// increase in leftTree. WorkedOutPatternsMatchAsTheirTexts expects its comparison count to equal
// visited nodes times std::size of this array. Adding an entry therefore adds checks without any
// change to the tests.
inline constexpr mivXT kPatterns[] = {
    mivXT::AssignmentOperators, mivXT::PathTarget,          mivXT::ValueIsCharAccess,
    mivXT::VoidNotAssigned,     mivXT::IncDecNotAfterPath,  mivXT::Dot1Pattern,
    mivXT::Dot2Pattern,         mivXT::Dot3Pattern,         mivXT::Dot4Pattern,
    mivXT::Dot5Pattern,         mivXT::Dot6Pattern,         mivXT::ElementNotAssigned,
    mivXT::CharNotAssigned,     mivXT::LastCharNotAssigned, mivXT::DoShape,
    mivXT::TargetNotElement,    mivXT::AssignedNext,        mivXT::CheckSizeArgument,
    mivXT::CheckSizeShape,      mivXT::CheckData,           mivXT::CheckFunction,
    mivXT::CheckPath,           mivXT::CheckCall,           mivXT::CheckElement,
    mivXT::CheckCallElement,    mivXT::CheckChar,           mivXT::CheckLastChar,
    mivXT::CheckNeg,            mivXT::CheckIf,             mivXT::CheckWhen,
    mivXT::CheckDo,             mivXT::CheckExit,           mivXT::CheckExitIf,
    mivXT::CheckInsertion,      mivXT::AppendedNext,        mivXT::CheckTarget,
    mivXT::CheckSequence,       mivXT::CheckCharAssign,     mivXT::LastCharAssignedNext,
    mivXT::GenPathSteps,        mivXT::GenPathAfterStep,    mivXT::GenPathIsCall,
    mivXT::GenPathIsInc,        mivXT::GenPathIsDec,        mivXT::GenCondNotPattern,
    mivXT::GenCondRestPattern,  mivXT::GenWhenKeysPattern,  mivXT::GenRepeat,
    mivXT::GenFrom,             mivXT::GenTo,               mivXT::GenStep,
    mivXT::GenWith,             mivXT::GenWhile,            mivXT::IsName,
    mivXT::IsBlock,             mivXT::PrepEndsBlock,       mivXT::PrepPlainSequence,
    mivXT::PrepUnquoted,
};

}  // namespace translatortest
