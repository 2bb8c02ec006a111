/*
 * Reads and writes whole files in binary mode, turning stream failures into exceptions.
 */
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

// The template bodies are visible only here, so a further byte type needs its own instantiation,
// and its extern declaration in the header.
template std::vector<uint8_t> readFile(const std::filesystem::path& file);
template std::string readFile(const std::filesystem::path& file);

template <typename Bytes> void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors of buffered writes, which the stream's destructor would swallow;
    // a failed open shows up here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

template void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
template void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace vexa::test
