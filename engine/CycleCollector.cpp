#include "engine/CycleCollector.h"

#include <vector>

#include "engine/Dictionary.h"
#include "engine/Sequence.h"

namespace {

// The registry: a list through the containers themselves, newest first.
// Plain pointers, zero-initialised, so containers made or freed during
// static construction and destruction find it in order.
mivCollectable* g_first = nullptr;
size_t g_live = 0;

}  // namespace

mivCollectable::mivCollectable(bool dictionary) noexcept : dictionary_(dictionary) {
    next_ = g_first;
    if (g_first != nullptr) g_first->previous_ = this;
    g_first = this;
    ++g_live;
}

mivCollectable::~mivCollectable() {
    if (previous_ != nullptr)
        previous_->next_ = next_;
    else
        g_first = next_;
    if (next_ != nullptr) next_->previous_ = previous_;
    --g_live;
}

size_t mivLiveContainers() noexcept { return g_live; }

class mivCycleCollector {
public:
    size_t Collect();

private:
    static mivSequence* AsSequence(mivCollectable* c) { return static_cast<mivSequence*>(c); }
    static mivDictionary* AsDictionary(mivCollectable* c) { return static_cast<mivDictionary*>(c); }

    static uint32_t CountOf(mivCollectable* c) {
        return c->dictionary_ ? AsDictionary(c)->GetRefCount() : AsSequence(c)->GetRefCount();
    }
    // The registered container an object holds a reference to, or null.
    static mivCollectable* Held(const mivObject& object) {
        switch (object.GetType()) {
        case mivType::SEQ:
        case mivType::PROC: return object.GetSequence();
        case mivType::DICT: return object.GetDictionary();
        default: return nullptr;
        }
    }
    // Calls f with every object that is an element of the container; with
    // `change`, to change it (a sequence's change count moves on).
    template <bool change = false, class F>
    static void ForEachElement(mivCollectable* c, F&& f) {
        if (c->dictionary_) {
            mivDictionary* d = AsDictionary(c);
            for (int32_t i = 0, n = d->GetCount(); i < n; ++i) f(d->EntryAt(i)->object);
        } else {
            mivSequence* s = AsSequence(c);
            for (int32_t i = 0, n = s->GetCount(); i < n; ++i) {
                if constexpr (change)
                    f(*s->EditAt(i));
                else
                    f(*s->At(i));
            }
        }
    }
};

size_t mivCycleCollector::Collect() {
    // 1. References from outside: the count less those held by elements.
    for (mivCollectable* c = g_first; c != nullptr; c = c->next_) {
        c->outside_ = CountOf(c);
        c->reachable_ = false;
    }
    for (mivCollectable* c = g_first; c != nullptr; c = c->next_) {
        ForEachElement(c, [](const mivObject& element) {
            if (mivCollectable* held = Held(element)) --held->outside_;
        });
    }
    // 2. What is held from outside, and all it leads to, is reachable.
    std::vector<mivCollectable*> pending;
    for (mivCollectable* c = g_first; c != nullptr; c = c->next_) {
        if (c->outside_ > 0) {
            c->reachable_ = true;
            pending.push_back(c);
        }
    }
    while (!pending.empty()) {
        mivCollectable* c = pending.back();
        pending.pop_back();
        ForEachElement(c, [&pending](const mivObject& element) {
            mivCollectable* held = Held(element);
            if (held != nullptr && !held->reachable_) {
                held->reachable_ = true;
                pending.push_back(held);
            }
        });
    }
    // 3. The rest only holds itself: hold each, clear the elements, let go.
    std::vector<mivCollectable*> garbage;
    for (mivCollectable* c = g_first; c != nullptr; c = c->next_)
        if (!c->reachable_) garbage.push_back(c);
    for (mivCollectable* c : garbage) {
        if (c->dictionary_)
            AsDictionary(c)->AddRef();
        else
            AsSequence(c)->AddRef();
    }
    for (mivCollectable* c : garbage) {
        ForEachElement<true>(c, [](mivObject& element) { element.Clear(); });
    }
    for (mivCollectable* c : garbage) {
        if (c->dictionary_)
            AsDictionary(c)->Release();
        else
            AsSequence(c)->Release();
    }
    return garbage.size();
}

size_t mivCollectCycles() {
    mivCycleCollector collector;
    return collector.Collect();
}
