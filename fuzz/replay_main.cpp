// Feeds files to a fuzz target without libFuzzer, so the normal (g++) test build replays the
// seed corpora and the reproducers: `fuzz_nrbf corpus/nrbf reproducers/nrbf` runs the target
// once per file below the given folders (or on the given files). A folder that must hold inputs
// is given with a leading "+" (the corpus): an empty or missing one fails the run, so a moved
// corpus cannot pass by testing nothing. The test checks the count it prints against the files
// there are, and replay_target.cpp that each of them reached the target.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern std::size_t velunorFuzzTargetCalls;  // replay_target.cpp

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(path, ec)) {
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t total = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool required = !arg.empty() && arg.front() == '+';
        if (required) arg.erase(0, 1);
        auto files = InputsOf(arg);
        if (required && files.empty()) {
            std::fprintf(stderr, "%s: no inputs (a corpus must hold at least one file)\n",
                         arg.c_str());
            return 1;
        }
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
                return 1;
            }
            // A copy of exactly the file's size, so the sanitizers see a read past its end.
            auto* data = new std::uint8_t[bytes.size() ? bytes.size() : 1];
            std::copy(bytes.begin(), bytes.end(), data);
            LLVMFuzzerTestOneInput(data, bytes.size());
            delete[] data;
            ++total;
        }
    }
    if (velunorFuzzTargetCalls != total) {
        std::fprintf(stderr, "%zu inputs read but the target ran %zu times\n", total,
                     velunorFuzzTargetCalls);
        return 1;
    }
    std::printf("%zu inputs replayed\n", total);
    return 0;
}
