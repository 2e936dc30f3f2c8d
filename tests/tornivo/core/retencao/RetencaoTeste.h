#pragma once
// What the retention tests of one place share: the moment they run at, the
// simplest rule, and a sorted list of names.

#include "tornivo/core/retencao/TnRetencao.h"

#include <QDateTime>
#include <QStringList>

#include <initializer_list>

namespace tnt {

inline const QDateTime kAgoraRetencao(QDate(2021, 12, 31), QTime(15, 30));

// The default mask, one group, the newest backup kept; daExecucao: the
// archives the run made.
inline tn::tornivo::TnRetencao ManterUltimo(QStringList daExecucao = {}) {
    return tn::tornivo::TnRetencao({1, 0},
                                   tn::tornivo::TnPadraoBackup(QStringLiteral("YYMMDDHHNN"),
                                                               {QString()},
                                                               {QStringLiteral(".zip")}),
                                   {}, kAgoraRetencao, std::move(daExecucao));
}

inline QStringList L(std::initializer_list<const char*> nomes) {
    QStringList l;
    for (const char* n : nomes) {
        l << QString::fromUtf8(n);
    }
    l.sort();
    return l;
}

} // namespace tnt
