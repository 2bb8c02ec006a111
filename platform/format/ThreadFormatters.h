#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace vexa::format {

// ICU formatters and iterators take a millisecond or more to make and microseconds to use,
// and text views format hundreds of values at a time. Each thread keeps the few it has made,
// so nothing is shared between threads. The cache is bounded: keys are locales and patterns,
// and a stream of distinct ones only costs what making each one costs anyway.
template <typename Formatter>
std::unordered_map<std::string, std::unique_ptr<Formatter>>& threadFormatters() {
    thread_local std::unordered_map<std::string, std::unique_ptr<Formatter>> made;
    return made;
}

template <typename Formatter, typename Make> Formatter* threadFormatter(const std::string& key, Make&& make) {
    auto& made = threadFormatters<Formatter>();
    if (auto found = made.find(key); found != made.end()) return found->second.get();
    std::unique_ptr<Formatter> formatter = std::forward<Make>(make)();
    if (!formatter) return nullptr;
    if (made.size() >= 32) made.clear();
    return made.emplace(key, std::move(formatter)).first->second.get();
}

} // namespace vexa::format
