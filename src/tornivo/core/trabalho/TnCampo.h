#pragma once
// One stored field of a job record: the key it has in the settings file (the
// name of the control that edits it), what kind of value it is, and where it
// lives in the record. The settings file and the window both walk these
// tables, so a field is named in one place only.

#include <QString>

#include <vector>

namespace tn::tornivo {

enum class TnTipoCampo {
    Texto, // one line or several, stored as it stands
    Senha, // text stored encrypted
    Marca, // check box: 1 or 0
    Pagina // index of the visible page
};

template <class T> struct TnCampo {
    const char* Nome;
    TnTipoCampo Tipo;
    QString T::*Texto = nullptr; // Texto and Senha
    bool T::*Marca = nullptr;
    int T::*Pagina = nullptr;
};

template <class T> TnCampo<T> CampoTexto(const char* nome, QString T::*m) {
    return {nome, TnTipoCampo::Texto, m, nullptr, nullptr};
}
template <class T> TnCampo<T> CampoSenha(const char* nome, QString T::*m) {
    return {nome, TnTipoCampo::Senha, m, nullptr, nullptr};
}
template <class T> TnCampo<T> CampoMarca(const char* nome, bool T::*m) {
    return {nome, TnTipoCampo::Marca, nullptr, m, nullptr};
}
template <class T> TnCampo<T> CampoPagina(const char* nome, int T::*m) {
    return {nome, TnTipoCampo::Pagina, nullptr, nullptr, m};
}

} // namespace tn::tornivo
