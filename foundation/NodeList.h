// Doubly linked lists of typed nodes. Each node carries a type below 256 (the
// token code), a pointer-sized value and a partner link that ties an
// opening node (a bracket) to its closing node and back, so that a whole
// bracketed block can be skipped in one step. The compilers' parse lists
// and the translator's token trees derive from these classes.
#pragma once

#include <cassert>
#include <cstdint>
#include <climits>

#include "foundation/Object.h"

class qelNodeList;

// Link part of a node; the lists embed two of these as head and tail
// sentinels (the head's previous link and the tail's next link are null).
// Nodes have no virtual functions (no table pointer: parse lists hold one
// node per token); a list that owns its nodes deletes them through its
// DestroyNode.
class qelNodeBase {
public:
    qelNodeBase() noexcept = default;
    qelNodeBase(const qelNodeBase&) = delete;
    qelNodeBase& operator=(const qelNodeBase&) = delete;
    ~qelNodeBase() = default;

    qelNodeBase* GetNextLink() const noexcept { return m_pNext; }
    qelNodeBase* GetPrevLink() const noexcept { return m_pPrev; }

protected:
    friend class qelNode;
    friend class qelNodeListBase;
    friend class qelNodeList;

    qelNodeBase* m_pNext = nullptr;
    qelNodeBase* m_pPrev = nullptr;
};

class qelNode : public qelNodeBase {
public:
    // Inline, as are SetupNode and Append: parse lists make a node per
    // token, and three calls per node were a good part of the tokenizer.
    qelNode() noexcept = default;
    ~qelNode() {
        if ((m_nPartnerSide & kAside) != 0) [[unlikely]]
            DropAside();
    }

    // Back to the state of a new node: no links, self partners, type 0,
    // value 0.
    void Init() noexcept;
    void ClearLinks() noexcept {
        m_pNext = nullptr;
        m_pPrev = nullptr;
    }

    // Neighbours; null at either end of the list (or when not linked).
    qelNode* Next() const noexcept {
        qelNodeBase* next = m_pNext;
        // The tail sentinel is the one link part whose next link is null.
        if (next == nullptr || next->m_pNext == nullptr) return nullptr;
        return static_cast<qelNode*>(next);
    }
    qelNode* Prev() const noexcept {
        qelNodeBase* prev = m_pPrev;
        if (prev == nullptr || prev->m_pPrev == nullptr) return nullptr;
        return static_cast<qelNode*>(prev);
    }
    // The node after the whole block this node opens / before the whole
    // block this node closes; null at the end / start.
    qelNode* NextAfterPartner() const noexcept;
    qelNode* PrevBeforePartner() const noexcept;

    // Link an unlinked node directly after / before this one; return it.
    // Null (nothing done) when the node is null or linked already, or when
    // this node is itself in no list.
    qelNode* InsertAfter(qelNode* node) noexcept {
        if (node == nullptr || node == this || node->m_pNext != nullptr || node->m_pPrev != nullptr ||
            m_pNext == nullptr) [[unlikely]]
            return nullptr;
        node->m_pPrev = this;
        node->m_pNext = m_pNext;
        m_pNext->m_pPrev = node;
        m_pNext = node;
        return node;
    }
    qelNode* InsertBefore(qelNode* node) noexcept {
        if (node == nullptr || node == this || node->m_pNext != nullptr || node->m_pPrev != nullptr ||
            m_pPrev == nullptr) [[unlikely]]
            return nullptr;
        node->m_pNext = this;
        node->m_pPrev = m_pPrev;
        m_pPrev->m_pNext = node;
        m_pPrev = node;
        return node;
    }
    // Removes this node from its list; null when it is in none.
    qelNode* Unlink() noexcept {
        if (m_pNext == nullptr || m_pPrev == nullptr) [[unlikely]]
            return nullptr;
        m_pPrev->m_pNext = m_pNext;
        m_pNext->m_pPrev = m_pPrev;
        ClearLinks();
        return this;
    }
    // Move all nodes of another list, in order, directly after / before this
    // node. The other list becomes empty. Return the last / first moved node,
    // or null when the other list was empty (or this node is in no list).
    qelNode* SpliceAfter(qelNodeList& other) noexcept;
    qelNode* SpliceBefore(qelNodeList& other) noexcept;

    // True when the type is one of the zero-terminated set.
    bool HasTypeIn(const uint16_t* types) const noexcept;

    uint16_t GetType() const noexcept { return m_nType; }
    // Types are below 256 (kept in a byte: a parse node is 32 bytes).
    void SetType(uint16_t type) noexcept {
        assert(type <= UINT8_MAX);
        m_nType = static_cast<uint8_t>(type);
    }
    intptr_t GetValue() const noexcept {
        if (!InShared()) [[likely]] return m_nValue;
        return PairedValue();
    }
    void SetValue(intptr_t value) noexcept {
        if (!InShared()) [[likely]] {
            m_nValue = value;
            return;
        }
        if (FitsPaired(value)) [[likely]] {
            SetShared(Partner(), value);
            return;
        }
        MoveAside(value);
    }
    // A node is its own partner unless it is linked to one: an opener to
    // its closer (forward), a closer to its opener (backward). A node has
    // at most one partner link, in one direction (debug builds assert that
    // no node is linked in both; a release build keeps the last link).
    qelNode* GetForwardPartner() const noexcept {
        if (m_nPartnerSide == kForwardPartner) return Partner();
        if (m_nPartnerSide == (kForwardPartner | kAside)) [[unlikely]]
            return PartnerAside();
        return const_cast<qelNode*>(this);
    }
    qelNode* GetBackwardPartner() const noexcept {
        if (m_nPartnerSide == kBackwardPartner) return Partner();
        if (m_nPartnerSide == (kBackwardPartner | kAside)) [[unlikely]]
            return PartnerAside();
        return const_cast<qelNode*>(this);
    }
    void SetForwardPartner(qelNode* node) noexcept { SetPartner(node, kForwardPartner); }
    void SetBackwardPartner(qelNode* node) noexcept { SetPartner(node, kBackwardPartner); }
    void ResetPartners() noexcept {
        if (m_nPartnerSide != kNoPartner) Unpair();
    }
    bool IsLinked() const noexcept { return m_pNext != nullptr && m_pPrev != nullptr; }

protected:
    // kAside is the byte's sign bit, so that "the value is in the paired
    // field" (a link, not aside) is one signed test of the byte.
    enum : uint8_t { kNoPartner = 0, kForwardPartner = 1, kBackwardPartner = 2, kAside = 0x80 };
    void SetPartner(qelNode* node, uint8_t side) noexcept {
        if (node == nullptr || node == this) {
            // Back to itself: only the link of this direction goes.
            if ((m_nPartnerSide & ~kAside) == side) Unpair();
            return;
        }
        assert(m_nPartnerSide == kNoPartner || (m_nPartnerSide & ~kAside) == side);
        if (m_nPartnerSide == kNoPartner) {
            if (!FitsPaired(m_nValue)) [[unlikely]] {
                SetPartnerAside(node, side);
                return;
            }
            SetShared(node, m_nValue);
        } else if ((m_nPartnerSide & kAside) != 0) [[unlikely]] {
            SetPartnerAside(node, side);
            return;
        } else {
            SetShared(node, PairedValue());
        }
        m_nPartnerSide = side;
    }

    // A node's value and its partner link share one field: a node without
    // a partner keeps its value there; a linked one (brackets and grouping
    // markers, whose values are small codes) keeps its partner's address in
    // the field's low 48 bits and its value in the top 16 (user-space
    // addresses of Linux on x86-64 and AArch64 have at most 48 significant
    // bits). A linked node whose value does not fit keeps the value and its
    // partner link in a table aside (kAside). Parse lists hold one node per
    // token: the value and the link in one field make a node 32 bytes.
    static constexpr unsigned kPairedShift = 48;
    static constexpr uintptr_t kAddressMask = (uintptr_t{1} << kPairedShift) - 1;
    static bool FitsPaired(intptr_t value) noexcept { return value >= INT16_MIN && value <= INT16_MAX; }
    qelNode* Partner() const noexcept {
        return reinterpret_cast<qelNode*>(static_cast<uintptr_t>(m_nValue) & kAddressMask);
    }
    intptr_t PairedValue() const noexcept { return m_nValue >> kPairedShift; }
    void SetShared(qelNode* partner, intptr_t value) noexcept {
        m_nValue = static_cast<intptr_t>((static_cast<uintptr_t>(value) << kPairedShift) |
                                         reinterpret_cast<uintptr_t>(partner));
    }
    // The partner and the value are in the shared field.
    bool InShared() const noexcept { return static_cast<int8_t>(m_nPartnerSide) > 0; }
    void Unpair() noexcept {
        if ((m_nPartnerSide & kAside) != 0) [[unlikely]] {
            DropAside();
        } else {
            m_nValue = PairedValue();
        }
        m_nPartnerSide = kNoPartner;
    }
    // The slow ways of the above, for a link kept aside.
    [[gnu::cold]] void SetPartnerAside(qelNode* node, uint8_t side) noexcept;
    [[gnu::cold]] void MoveAside(intptr_t value) noexcept;
    [[gnu::cold]] void DropAside() noexcept;
    [[gnu::cold]] qelNode* PartnerAside() const noexcept;

    intptr_t m_nValue = 0;
    // Last, so that a derived node's small fields fill the padding after
    // them (parse lists hold one node per token).
    uint8_t m_nType = 0;
    uint8_t m_nPartnerSide = kNoPartner;
};

class qelNodeListBase : public qelObject {
public:
    qelNodeListBase() noexcept;
    ~qelNodeListBase() override;
    qelNodeListBase(const qelNodeListBase&) = delete;
    qelNodeListBase& operator=(const qelNodeListBase&) = delete;

    qelNode* First() const noexcept;
    qelNode* Last() const noexcept;
    bool IsEmpty() const noexcept { return m_head.m_pNext == &m_tail; }
    // Link an unlinked node at the end / front; return it (null, nothing
    // done, for a null or already linked node).
    qelNode* Append(qelNode* node) noexcept {
        if (node == nullptr || node->m_pNext != nullptr || node->m_pPrev != nullptr) [[unlikely]]
            return nullptr;
        node->m_pNext = &m_tail;
        node->m_pPrev = m_tail.m_pPrev;
        m_tail.m_pPrev->m_pNext = node;
        m_tail.m_pPrev = node;
        return node;
    }
    qelNode* Prepend(qelNode* node) noexcept;
    // The n-th node counted from 1 (0 also gives the first); null beyond the
    // end or when empty.
    qelNode* NodeAt(uint32_t n) const noexcept;
    // Links the sentinels to each other; the nodes are not touched.
    void MakeEmpty() noexcept;
    // Unlinks every node and hands it to DestroyNode.
    void DeleteAll();
    // DeleteAll, then the other list's nodes become this list's, in order,
    // and the other list is made empty.
    void TakeNodes(qelNodeListBase& other);

protected:
    friend class qelNode;
    // Called whenever the list lets go of its nodes (MakeEmpty, DeleteAll),
    // so that derived lists drop pointers into them.
    virtual void OnNodesReleased() noexcept {}
    // Disposes of a node that DeleteAll lets go of (unlinked already). The
    // base does nothing (its nodes belong to someone else); a list whose
    // nodes live on the heap deletes them here, and calls DeleteAll in its
    // own destructor (the base destructor reaches only this base version).
    virtual void DestroyNode(qelNode* node) noexcept;

    qelNodeBase m_head;
    qelNodeBase m_tail;
};

class qelNodeList : public qelNodeListBase {
public:
    qelNodeList() noexcept = default;
    ~qelNodeList() override;

    // TakeNodes, then the other list's search position.
    void TakeAll(qelNodeList& other);
    // Sets the node's value and type; does not link it. Returns the node.
    qelNode* SetupNode(qelNode* node, intptr_t value, uint16_t type) noexcept {
        if (node != nullptr) {
            node->SetValue(value);
            node->SetType(type);
        }
        return node;
    }

    // Direction modes of the searches.
    enum : int32_t {
        kNext = 1,             // the next node
        kPrev = 2,             // the previous node
        kNextAfterPartner = 3, // jump over the block a node opens
        kPrevBeforePartner = 4 // jump over the block a node closes
    };

    // From the node after (modes 1, 3) or before (modes 2, 4) the search
    // position, or from the first / last node without one, up to the stop
    // node (not examined) or the end: the first node whose type is in the
    // zero-terminated set becomes the search position and is returned. The
    // step away from the search position is always a plain one, so a search
    // from an opener in mode 3 walks its block, jumping over nested blocks.
    qelNode* FindByType(const uint16_t* types, int32_t mode, const qelNode* stop = nullptr) noexcept;
    // n steps from the search position (or the first node); the node
    // reached becomes the search position.
    qelNode* StepFromPosition(uint32_t n, int32_t mode) noexcept;
    // From the search position (or the first node), whose type is the
    // opening type: the node at which the nesting depth returns to 0.
    qelNode* FindClosing(uint16_t closingType, int32_t mode) noexcept;
    // Links every opening node (type and value) to its closing node both
    // ways. Null when all pairs match, else the first closing node without
    // an opener or the outermost opener left open.
    qelNode* PairNodes(uint16_t openType, intptr_t openValue, uint16_t closeType, intptr_t closeValue);
    // PairNodes(type, openValue, type, closeValue) for each of the three
    // types in turn, up to the first that fails, with the same result and
    // links; in two walks of the list instead of three when all pairs match.
    qelNode* PairNodesOfTypes(const uint16_t (&types)[3], intptr_t openValue, intptr_t closeValue);

    virtual int32_t Translate(int32_t mode, intptr_t argument);

    qelNode* GetSearchPosition() const noexcept { return m_pSearchPos; }
    void SetSearchPosition(qelNode* node) noexcept { m_pSearchPos = node; }

    // One step from a node in a direction mode; null at the end, for a null
    // node or for an unknown mode.
    static qelNode* Step(const qelNode* node, int32_t mode) noexcept;

protected:
    void OnNodesReleased() noexcept override { m_pSearchPos = nullptr; }

    qelNode* m_pSearchPos = nullptr;
};
