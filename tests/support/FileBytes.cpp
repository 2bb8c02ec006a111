#include "support/FileBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vexa::test {

template <typename Bytes> Bytes readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

template std::vector<uint8_t> readFile(const std::filesystem::path& file);
template std::string readFile(const std::filesystem::path& file);

} // namespace vexa::test
