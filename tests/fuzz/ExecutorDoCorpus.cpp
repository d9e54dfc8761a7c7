// The ordinary build's stand-in for libFuzzer: feeds the target every file of the folders (or
// the files) named on the command line, in name order, so that each input a fuzzing run kept
// (a finding among them, once mended) is read again by every `make test`.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<fs::path> arquivos;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        std::error_code erro;
        if (fs::is_directory(p, erro)) {
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    arquivos.push_back(e.path());
        } else if (fs::is_regular_file(p, erro)) {
            arquivos.push_back(p);
        } else {
            std::fprintf(stderr, "%s: não existe\n", argv[i]);
            return 2;
        }
    }
    if (arquivos.empty()) {
        std::fprintf(stderr, "uso: %s <pasta ou arquivo do corpus>...: nenhuma entrada encontrada\n", argv[0]);
        return 2;
    }
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto& a : arquivos) {
        std::ifstream f(a, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "%s: não foi possível ler\n", a.c_str());
            return 2;
        }
        // Exactly the file's size, as libFuzzer hands it: a read past the end is caught.
        const std::vector<char> conteudo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        std::vector<std::uint8_t> dados(conteudo.begin(), conteudo.end());
        std::fprintf(stderr, "%s\n", a.c_str());
        LLVMFuzzerTestOneInput(dados.data(), dados.size());
    }
    std::fprintf(stderr, "%zu entradas lidas\n", arquivos.size());
    return 0;
}
