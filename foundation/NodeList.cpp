/*
 * Carries out the node and list operations declared for the parse lists. A linked node whose value
 * does not fit in 16 bits beside its partner's address keeps the link in a process-wide,
 * mutex-guarded map keyed by the node; SetPartnerAside and MoveAside enter it, and DropAside
 * removes it when the node is unpaired or destroyed. Lists link their nodes between two sentinels,
 * so insertions and removals need no list pointer. qelNodeList keeps a search position that
 * FindByType, StepFromPosition and FindClosing start from and move. PairNodes builds the opener
 * and closer links that the jumping modes follow.
 */
#include "foundation/NodeList.h"

#include <mutex>
#include <unordered_map>
#include <vector>

// -------------------------------------------------------------------- qelNode

namespace {

// The partner links of linked nodes whose values do not fit a node's
// paired-value field (no bracket or marker of a parse list has one; any
// node may).
struct FarLinks {
    std::mutex lock;
    std::unordered_map<const qelNode*, qelNode*> partners;
};

FarLinks& Far() {
    // Never deleted, so a node destroyed late in the process's teardown still finds the map when
    // its destructor calls DropAside.
    static FarLinks* far = new FarLinks;  // lives to the process's end
    return *far;
}

}  // namespace

void qelNode::Init() noexcept {
    m_pNext = nullptr;
    m_pPrev = nullptr;
    // Unpairing comes first, so that any map entry kept for this node is erased before the value
    // field is cleared.
    ResetPartners();
    m_nType = 0;
    m_nValue = 0;
}

void qelNode::SetPartnerAside(qelNode* node, uint8_t side) noexcept {
    // The value stays in the shared field (moved back there when it was
    // in the paired field); the link goes aside.
    if (InShared()) m_nValue = PairedValue();
    {
        FarLinks& far = Far();
        const std::lock_guard<std::mutex> hold(far.lock);
        far.partners[this] = node;
    }
    // With kAside set InShared is false, so GetValue reads m_nValue directly while the link is
    // answered from the map.
    m_nPartnerSide = static_cast<uint8_t>(side | kAside);
}

void qelNode::MoveAside(intptr_t value) noexcept {
    // A linked node takes a value that does not fit the paired field.
    qelNode* partner = Partner();
    const uint8_t side = m_nPartnerSide;
    // The partner is read before m_nValue is overwritten. The side is cleared before the new value
    // is stored, so that SetPartnerAside does not take a paired value out of the field the new
    // value now fills.
    m_nPartnerSide = kNoPartner;
    m_nValue = value;
    SetPartnerAside(partner, side);
}

void qelNode::DropAside() noexcept {
    {
        FarLinks& far = Far();
        const std::lock_guard<std::mutex> hold(far.lock);
        far.partners.erase(this);
    }
    m_nPartnerSide = kNoPartner;
}

qelNode* qelNode::PartnerAside() const noexcept {
    FarLinks& far = Far();
    const std::lock_guard<std::mutex> hold(far.lock);
    const auto it = far.partners.find(this);
    // A node without an entry answers itself, the same as a node without a link.
    return it != far.partners.end() ? it->second : const_cast<qelNode*>(this);
}

qelNode* qelNode::NextAfterPartner() const noexcept {
    // For a node with no forward link the partner is the node itself, so this is plain Next; for
    // an opener it is the node after its closer.
    return GetForwardPartner()->Next();
}

qelNode* qelNode::PrevBeforePartner() const noexcept {
    return GetBackwardPartner()->Prev();
}

qelNode* qelNode::SpliceAfter(qelNodeList& other) noexcept {
    if (other.IsEmpty() || m_pNext == nullptr) {
        return nullptr;
    }
    qelNodeBase* first = other.m_head.m_pNext;
    qelNodeBase* last = other.m_tail.m_pPrev;
    // MakeEmpty resets the other list's sentinels and its search position. The moved nodes keep
    // their links to each other and their partner links, and are stitched in between this node and
    // its old next.
    other.MakeEmpty();
    first->m_pPrev = this;
    last->m_pNext = m_pNext;
    m_pNext->m_pPrev = last;
    m_pNext = first;
    return static_cast<qelNode*>(last);
}

qelNode* qelNode::SpliceBefore(qelNodeList& other) noexcept {
    if (other.IsEmpty() || m_pPrev == nullptr) {
        return nullptr;
    }
    qelNodeBase* first = other.m_head.m_pNext;
    qelNodeBase* last = other.m_tail.m_pPrev;
    other.MakeEmpty();
    last->m_pNext = this;
    first->m_pPrev = m_pPrev;
    m_pPrev->m_pNext = first;
    m_pPrev = last;
    return static_cast<qelNode*>(first);
}

bool qelNode::HasTypeIn(const uint16_t* types) const noexcept {
    if (types == nullptr) {
        return false;
    }
    // A type of 0 can never match, since 0 ends the set.
    for (; *types != 0; ++types) {
        if (*types == m_nType) {
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ qelNodeListBase

qelNodeListBase::qelNodeListBase() noexcept {
    m_head.m_pNext = &m_tail;
    m_tail.m_pPrev = &m_head;
}

void qelNodeListBase::DestroyNode(qelNode* /*node*/) noexcept {}

qelNodeListBase::~qelNodeListBase() {
    DeleteAll();
}

qelNode* qelNodeListBase::First() const noexcept {
    return IsEmpty() ? nullptr : static_cast<qelNode*>(m_head.m_pNext);
}

qelNode* qelNodeListBase::Last() const noexcept {
    return IsEmpty() ? nullptr : static_cast<qelNode*>(m_tail.m_pPrev);
}

qelNode* qelNodeListBase::Prepend(qelNode* node) noexcept {
    if (node == nullptr || node->m_pNext != nullptr || node->m_pPrev != nullptr) {
        return nullptr;
    }
    node->m_pPrev = &m_head;
    node->m_pNext = m_head.m_pNext;
    m_head.m_pNext->m_pPrev = node;
    m_head.m_pNext = node;
    return node;
}

qelNode* qelNodeListBase::NodeAt(uint32_t n) const noexcept {
    qelNode* node = First();
    // Counting starts at 1 on the first node, so n of 0 or 1 takes no step and n of 3 takes two.
    for (uint32_t i = 1; node != nullptr && i < n; ++i) {
        node = node->Next();
    }
    return node;
}

void qelNodeListBase::MakeEmpty() noexcept {
    // The released nodes keep their old next and previous links, so they still count as linked and
    // Append or InsertAfter refuse them.
    m_head.m_pNext = &m_tail;
    m_tail.m_pPrev = &m_head;
    OnNodesReleased();
}

void qelNodeListBase::DeleteAll() {
    if (IsEmpty()) {
        return;
    }
    // The position must not survive the nodes it may point at.
    OnNodesReleased();
    while (!IsEmpty()) {
        qelNode* node = static_cast<qelNode*>(m_head.m_pNext);
        // Each node is unlinked before DestroyNode sees it, so a node the base version leaves
        // alone ends with null links and can be linked again.
        node->Unlink();
        DestroyNode(node);
    }
    MakeEmpty();
}

void qelNodeListBase::TakeNodes(qelNodeListBase& other) {
    if (&other == this) {
        return;
    }
    // This list's own nodes are disposed of first. MakeEmpty on the other list also clears its
    // search position, which is why TakeAll reads that position before calling here.
    DeleteAll();
    if (other.IsEmpty()) {
        return;
    }
    qelNodeBase* first = other.m_head.m_pNext;
    qelNodeBase* last = other.m_tail.m_pPrev;
    other.MakeEmpty();
    m_head.m_pNext = first;
    first->m_pPrev = &m_head;
    m_tail.m_pPrev = last;
    last->m_pNext = &m_tail;
}

// ---------------------------------------------------------------- qelNodeList

qelNodeList::~qelNodeList() {
    m_pSearchPos = nullptr;
}

void qelNodeList::TakeAll(qelNodeList& other) {
    if (&other == this) {
        return;
    }
    qelNode* position = other.m_pSearchPos;
    TakeNodes(other);
    m_pSearchPos = position;
}

qelNode* qelNodeList::Step(const qelNode* node, int32_t mode) noexcept {
    if (node == nullptr) {
        return nullptr;
    }
    switch (mode) {
        case kNext:
            return node->Next();
        case kPrev:
            return node->Prev();
        case kNextAfterPartner:
            return node->NextAfterPartner();
        case kPrevBeforePartner:
            return node->PrevBeforePartner();
        default:
            return nullptr;
    }
}

qelNode* qelNodeList::FindByType(const uint16_t* types, int32_t mode, const qelNode* stop) noexcept {
    const bool forward = mode == kNext || mode == kNextAfterPartner;
    qelNode* node;
    if (m_pSearchPos != nullptr) {
        if (!forward && mode != kPrev && mode != kPrevBeforePartner) {
            return nullptr;
        }
        // The first step is a plain one: a search from an opener looks inside
        // its block (the jumps apply to the nodes the walk meets after it).
        node = forward ? m_pSearchPos->Next() : m_pSearchPos->Prev();
    } else if (forward) {
        node = First();
    } else if (mode == kPrev || mode == kPrevBeforePartner) {
        node = Last();
    } else {
        return nullptr;
    }
    // The stop node ends the walk before it is examined. A node found becomes the search position;
    // a failed search leaves the position as it was.
    for (; node != nullptr && node != stop; node = Step(node, mode)) {
        if (node->HasTypeIn(types)) {
            m_pSearchPos = node;
            return node;
        }
    }
    return nullptr;
}

qelNode* qelNodeList::StepFromPosition(uint32_t n, int32_t mode) noexcept {
    if (mode < kNext || mode > kPrevBeforePartner) {
        return nullptr;
    }
    // An n of 0 answers the starting node and makes it the search position; stepping off the end
    // answers null and leaves the position unchanged.
    qelNode* node = m_pSearchPos != nullptr ? m_pSearchPos : First();
    for (uint32_t i = 0; node != nullptr && i < n; ++i) {
        node = Step(node, mode);
    }
    if (node != nullptr) {
        m_pSearchPos = node;
    }
    return node;
}

qelNode* qelNodeList::FindClosing(uint16_t closingType, int32_t mode) noexcept {
    qelNode* start = m_pSearchPos != nullptr ? m_pSearchPos : First();
    if (start == nullptr || mode < kNext || mode > kPrevBeforePartner) {
        return nullptr;
    }
    const uint16_t openingType = start->GetType();
    if (openingType == closingType) {
        return nullptr;  // the depth could never come back to 0
    }
    // The start node itself is counted, so its own block is measured.
    uint32_t depth = 0;
    // From an opener over ( ( ) ) the depth runs 1, 2, 1, 0, and the fourth node is answered; a
    // block left open runs to the end and answers null.
    for (qelNode* node = start; node != nullptr; node = Step(node, mode)) {
        const uint16_t type = node->GetType();
        if (type == openingType) {
            ++depth;
        } else if (type == closingType) {
            --depth;
        }
        if (depth == 0) {
            m_pSearchPos = node;
            return node;
        }
    }
    return nullptr;
}

qelNode* qelNodeList::PairNodes(uint16_t openType, intptr_t openValue, uint16_t closeType,
                                intptr_t closeValue) {
    // A stack of the openers not yet closed, in which each closer pairs with the most recent. A
    // closer with none open stops the walk at once and keeps the links already made. At the end
    // the first opener left is the outermost unclosed one: ( ( ) answers the first (.
    std::vector<qelNode*> open;
    for (qelNode* node = First(); node != nullptr; node = node->Next()) {
        const uint16_t type = node->GetType();
        const intptr_t value = node->GetValue();
        if (type == openType && value == openValue) {
            open.push_back(node);
        } else if (type == closeType && value == closeValue) {
            if (open.empty()) {
                return node;
            }
            qelNode* opener = open.back();
            open.pop_back();
            node->SetBackwardPartner(opener);
            opener->SetForwardPartner(node);
        }
    }
    return open.empty() ? nullptr : open.front();
}

qelNode* qelNodeList::PairNodesOfTypes(const uint16_t (&types)[3], intptr_t openValue,
                                       intptr_t closeValue) {
    // A first walk only checks (a depth per type); links are made by a
    // second walk when everything matches. A mismatch, which ends the
    // caller's work, takes the type-by-type way so that the links made
    // before it stops are exactly those of PairNodes.
    int64_t depth[3] = {0, 0, 0};
    bool bad = false;
    for (qelNode* node = First(); node != nullptr && !bad; node = node->Next()) {
        const uint16_t type = node->GetType();
        const int k = type == types[0] ? 0 : type == types[1] ? 1 : type == types[2] ? 2 : -1;
        if (k < 0) continue;
        const intptr_t value = node->GetValue();
        if (value == openValue) ++depth[k];
        else if (value == closeValue && --depth[k] < 0) bad = true;
    }
    if (bad || depth[0] != 0 || depth[1] != 0 || depth[2] != 0) {
        for (const uint16_t type : types)
            if (qelNode* failed = PairNodes(type, openValue, type, closeValue)) return failed;
        return nullptr;
    }
    std::vector<qelNode*> open[3];
    for (qelNode* node = First(); node != nullptr; node = node->Next()) {
        const uint16_t type = node->GetType();
        const int k = type == types[0] ? 0 : type == types[1] ? 1 : type == types[2] ? 2 : -1;
        if (k < 0) continue;
        const intptr_t value = node->GetValue();
        if (value == openValue) {
            open[k].push_back(node);
        } else if (value == closeValue) {
            // The first walk proved that each closer has an open opener of its type, so the stack
            // here is never empty.
            qelNode* opener = open[k].back();
            open[k].pop_back();
            node->SetBackwardPartner(opener);
            opener->SetForwardPartner(node);
        }
    }
    return nullptr;
}

// The base version does nothing and answers 0.
int32_t qelNodeList::Translate(int32_t /*mode*/, intptr_t /*argument*/) {
    return 0;
}
