/*
 * Builds name tables from the vocabulary lists and maps operator, intrinsic, type and action codes
 * to their names. Compile-time checks hold each table to the size its codes need, so a list with a
 * gap or an extra entry fails the build instead of shifting every later name.
 */
#include "engine/Vocabulary.h"

#include <iterator>

namespace {

// Names indexed by code - 1, code - 100, type and action; the lists are
// dense, which the checks below hold.
#define MIV_VOCABULARY_NAME(name, code) u## #name,
// Each entry expands to +1, so 0 followed by the expanded list counts the entries without relying
// on the table built from them.
#define MIV_VOCABULARY_COUNT(name, code) +1

constexpr const char16_t* kOperatorNames[] = {MIV_OPERATORS(MIV_VOCABULARY_NAME)};
constexpr const char16_t* kIntrinsicNames[] = {MIV_INTRINSICS(MIV_VOCABULARY_NAME)};
// Operator codes start at 1, so the table holds COMBINE entries and index 0 is ADD.
static_assert(std::size(kOperatorNames) == mivOp::COMBINE);
static_assert(std::size(kIntrinsicNames) == mivIntrinsic::LAST - mivIntrinsic::FIRST + 1);

// The type NUL is named "NULL".
constexpr const char16_t* kTypeNames[] = {MIV_TYPES(MIV_VOCABULARY_NAME)};
static_assert(std::size(kTypeNames) == mivType::LAST_BUILTIN + 1);
static_assert(0 MIV_TYPES(MIV_VOCABULARY_COUNT) == mivType::LAST_BUILTIN + 1);

constexpr const char16_t* kActionNames[] = {MIV_ACTIONS(MIV_VOCABULARY_NAME)};
static_assert(std::size(kActionNames) == mivAction::EXCUST + 1);

#undef MIV_VOCABULARY_NAME
#undef MIV_VOCABULARY_COUNT

}  // namespace

const char16_t* mivOperatorName(uint32_t code) noexcept {
    // Operators are indexed by code - 1: ADD (1) reads index 0 and COMBINE (14) reads index 13.
    if (code >= mivOp::ADD && code <= mivOp::COMBINE) return kOperatorNames[code - 1];
    if (code >= mivIntrinsic::FIRST && code <= mivIntrinsic::LAST)
        return kIntrinsicNames[code - mivIntrinsic::FIRST];
    return nullptr;
}

const char16_t* mivTypeName(uint32_t type) noexcept {
    // NUL is tested before the table lookup so that it reads "NULL" rather than the identifier
    // stored at index 15.
    if (type == mivType::NUL) return u"NULL";
    return type < std::size(kTypeNames) ? kTypeNames[type] : u"???";
}

const char16_t* mivActionName(uint32_t action) noexcept {
    return action < std::size(kActionNames) ? kActionNames[action] : nullptr;
}
