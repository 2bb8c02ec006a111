#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>

namespace vexa::geo {

// One HTTP(S) GET through libcurl: redirects followed (to http or https only),
// bounded time and size. The body of a 200 answer, or absent for any failure,
// another status, a body over `maxBytes` or a stop request.
std::optional<std::string> httpGet(const std::string& url, const std::string& userAgent, std::stop_token stop,
                                   std::size_t maxBytes);

} // namespace vexa::geo
