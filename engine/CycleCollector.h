// Reclaiming reference cycles among containers.
//
// Sequences and dictionaries are shared by reference counts, and the
// language lets a container hold itself, directly or through others
// (`s := [ 1 ] ; ( s + s ) ;` or `put 1 s s ;`). Counting never frees such a
// group once nothing else holds it. Every live sequence and dictionary is
// therefore on one registry (two pointers set when it is made and when it
// goes; nothing on the paths that use containers), and mivCollectCycles
// looks for the groups that only their own members hold:
//   1. each container's count, less the references that elements of
//      registered containers hold to it, is what holds it from outside
//      (stacks, dictionary stack, link table, hosts, libraries, objects in
//      native code, payloads of custom types);
//   2. whatever is held from outside, and whatever it leads to through
//      elements, is reachable; the walk keeps its own list (no recursion);
//   3. the rest is garbage: the collector holds each of those containers,
//      clears their elements (which ends the references inside the group
//      and those to reachable data), then lets them go, so they are freed.
// Nothing reachable is changed. References the collector cannot see (a
// custom payload's objects) count as outside holders, which can only keep
// more alive, never free too much.
//
// An interpreter collects when it is destroyed, after its stacks and
// tables are gone; a host that resets an interpreter by emptying its
// stacks calls mivCollectCycles itself. The registry is the process's: one
// collection looks at the containers of every interpreter, and those that
// are in use are held from outside. Like the rest of the engine, the
// registry belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

class mivCollectable {
public:
    mivCollectable(const mivCollectable&) = delete;
    mivCollectable& operator=(const mivCollectable&) = delete;

protected:
    // Joins the registry.
    explicit mivCollectable(bool dictionary) noexcept;
    // Leaves it.
    ~mivCollectable();

private:
    friend class mivCycleCollector;
    mivCollectable* previous_ = nullptr;
    mivCollectable* next_ = nullptr;
    int64_t outside_ = 0;   // during a collection: references from outside
    bool dictionary_;       // a mivDictionary, else a mivSequence
    bool reachable_ = false;
};

// Frees the containers that only reference cycles among themselves keep
// alive; answers how many were freed.
size_t mivCollectCycles();

// The number of live sequences and dictionaries.
size_t mivLiveContainers() noexcept;
