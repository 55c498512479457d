// mivDictLinkTable: the dictionaries that links refer to.
//
// A link is a 32-bit value: (position in this table + 1) << 24 | (entry
// index + 1). The high 8 bits select the dictionary (1..255), the low 24 bits
// the entry; 0 in either field, and the value 0, mean "no link". The table
// holds one reference to each dictionary in it; dictionaries are only added,
// and a dictionary's position never changes while the table lives.
//
// What the interpreter provides for the members that take one (the
// interpreter is defined in engine/Interpreter.h, with execution):
//   mivDictStack& mivInterpreter::GetDictStack();
//   mivDictLinkTable& mivInterpreter::GetLinkTable();
// and mivObject::Execute. Every linking operation also has a form that takes
// the dictionary stack and the link table directly.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"
#include "foundation/PtrList.h"

class mivDictionary;
class mivDictEntry;

class mivDictLinkTable : public qelOwnerPtrList {
public:
    static constexpr uint32_t kMaxDictionaries = 255;

    // Empty.
    mivDictLinkTable();
    // Releases every dictionary in the table.
    ~mivDictLinkTable() override;

    // The link to entry `entryIndex` of the dictionary, which joins the
    // table (with a new reference) when it is not yet there. 0 when the
    // dictionary's position is 255 or more (it stays in the table all the
    // same) or the entry index does not fit 24 bits.
    uint32_t MakeLink(mivDictionary* dictionary, int32_t entryIndex);
    // The entry a link refers to, or null when either field lies outside
    // the table or the dictionary.
    mivDictEntry* Resolve(uint32_t link) const;
    // Executes a copy (operator=) of the entry's object, with the debugger's
    // call depth raised meanwhile; NO_DICT_ITEM when the link does not
    // resolve.
    [[nodiscard]] mivResult Execute(uint32_t link, mivInterpreter& interpreter);
    // The dictionary at a table position, or null.
    mivDictionary* At(int32_t position) const;
    // The dictionary of a link's dictionary field, or null.
    mivDictionary* DictionaryOf(uint32_t link) const;
    // Position of the first dictionary with that name, or -1.
    int32_t FindByName(std::u16string_view name) const;
    // Position of the dictionary (by identity), or -1.
    int32_t PositionOf(const mivDictionary* dictionary) const;
    // Releases all dictionaries; then, with another table, takes each of
    // its dictionaries with a new reference.
    void Assign(const mivDictLinkTable* other);

    // --- pointer-list item operations ---
    void DestroyItem(Item* slot) override;
    Item CopyItem(Item item) override;

private:
    // Identity index of the positions (kept with the list's own items).
    mutable std::unordered_map<const mivDictionary*, int32_t> positions_;
};
