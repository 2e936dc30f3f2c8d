#pragma once
// The two packers as rows of typed tests: how to make one, the extension of
// its archives and the words its own lines begin with.

#include "tornivo/core/pacote/TnCompactador.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/pacote/TnZipBackup.h"

#include <QLatin1Char>
#include <QStringList>

#include <memory>
#include <string>

namespace tnt {

struct PacoteZipBase {
    static constexpr const char* kNome = "Zip";
    static constexpr const char* kExtensao = ".zip";
    static constexpr const char* kPrefixo = "CompactarZip: ";
    // A source line naming a link stores it under the name the line gives.
    static constexpr bool kLinkNomeadoComoEscrito = true;
    static std::unique_ptr<tn::tornivo::TnCompactador> Criar(const QStringList& exclusoes) {
        auto zip = std::make_unique<tn::tornivo::TnZipBackup>();
        zip->DefinirExclusoes(exclusoes.join(QLatin1Char('\n')));
        return zip;
    }
};

struct Pacote7ZipBase {
    static constexpr const char* kNome = "SevenZip";
    static constexpr const char* kExtensao = ".7z";
    static constexpr const char* kPrefixo = "Compactar7Zip: ";
    // 7-Zip is given the line's real path (it refuses paths through links
    // once links are stored as links).
    static constexpr bool kLinkNomeadoComoEscrito = false;
    static std::unique_ptr<tn::tornivo::TnCompactador> Criar(const QStringList& exclusoes) {
        auto z = std::make_unique<tn::tornivo::TnCompactador7Zip>();
        z->Localizar7Zip();
        z->Exclusoes = exclusoes;
        return z;
    }
};

struct NomesPacotes {
    template <typename T> static std::string GetName(int) { return T::kNome; }
};

} // namespace tnt
