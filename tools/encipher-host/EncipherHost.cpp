// encipher_host: writes the header with the program's stored texts, enciphered under the
// cipher key. Runs on the build machine.
//
//   encipher_host OUT.h KEY Name=plain Name=plain ...
//
// All nine stored texts must be given. The file is rewritten only when its text changes.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "StoredTextsWriter.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: encipher_host OUT.h KEY Name=plain [Name=plain ...]\n";
        return 2;
    }
    try {
        const std::string outPath = argv[1];
        std::vector<grinpad::TStoredText> texts;
        for (int i = 3; i < argc; ++i) texts.push_back(grinpad::ParseStoredTextArgument(argv[i]));
        const std::string header = grinpad::StoredTextsHeader(argv[2], texts);
        if (ReadFile(outPath) == header) return 0;
        std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << "encipher_host: Unable to create file \"" << outPath << "\"\n";
            return 1;
        }
        out << header;
        out.close();
        if (!out) {
            std::cerr << "encipher_host: Unable to write file \"" << outPath << "\"\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "encipher_host: " << e.what() << '\n';
        return 1;
    }
}
