#pragma once

namespace vexa::app {

// A part as a new model has it, but with `from`'s value of each field named:
// how a part starts a new project while the user's choices in it stay.
template <class Part, class... Types> Part freshKeeping(const Part& from, Types Part::*... kept) {
    Part next;
    ((next.*kept = from.*kept), ...);
    return next;
}

} // namespace vexa::app
