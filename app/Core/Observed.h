#pragma once

#include <utility>

namespace vexa::app {

// The announcement rule of the model's objects: an equal value is stored
// without a word, a different one is stored and announced.
template <class Owner, class T, class U>
bool assignCompared(Owner* owner, T& field, U&& value, void (Owner::*changed)()) {
    if (field == value) {
        return false;
    }
    field = std::forward<U>(value);
    (owner->*changed)();
    return true;
}

// For values that cannot be compared (and in-place changes): every write announces.
template <class Owner, class T, class U>
void assignAlways(Owner* owner, T& field, U&& value, void (Owner::*changed)()) {
    field = std::forward<U>(value);
    (owner->*changed)();
}

} // namespace vexa::app
