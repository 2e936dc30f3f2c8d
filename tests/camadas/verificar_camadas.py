#!/usr/bin/env python3
"""Checks the include rules between the rooms of the sources (CONTRIBUTING.md).

A room may include only the rooms listed for it; a violation names the file,
the line and the rule, so that a misplaced include fails the tests instead of
slowly tying the rooms together."""
import os
import re
import sys

RAIZ = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
SRC = os.path.join(RAIZ, 'src')

ETAPAS = ('dump', 'pacote', 'entrega', 'aviso', 'prova', 'conferencia', 'alerta')
SHARED = ('shared/',)


def permitidos(arquivo):
    """Include prefixes allowed for a file (path relative to src/)."""
    partes = arquivo.split('/')
    if partes[0] == 'shared':
        if len(partes) > 2 and partes[1] == 'gui':
            return SHARED
        return tuple('shared/' + d + '/' for d in os.listdir(os.path.join(SRC, 'shared'))
                     if d != 'gui' and os.path.isdir(os.path.join(SRC, 'shared', d)))
    if partes[0] == 'zip':
        return ('zip/',)
    programa = partes[0]
    if partes[1] == 'gui':
        return SHARED + ('zip/', programa + '/core/', programa + '/gui/')
    if partes[1] == 'main.cpp':
        return SHARED + (programa + '/core/', programa + '/gui/')
    sala = partes[2]
    nucleo = programa + '/core/'
    if programa == 'tornivo':
        if sala in ETAPAS:
            return SHARED + ('zip/', nucleo + 'etapa/', nucleo + 'trabalho/', nucleo + sala + '/')
        if sala in ('etapa', 'trabalho'):
            return SHARED + (nucleo + 'etapa/', nucleo + 'trabalho/')
        if sala == 'historico':
            return SHARED + (nucleo + 'etapa/', nucleo + 'trabalho/', nucleo + 'historico/')
        if sala == 'retencao':
            return SHARED + tuple(nucleo + s + '/' for s in
                                  ('etapa', 'trabalho', 'historico', 'entrega', 'retencao'))
        if sala == 'execucao':
            return SHARED + ('zip/',) + tuple(nucleo + s + '/' for s in
                                              ETAPAS + ('etapa', 'trabalho', 'historico',
                                                        'retencao', 'execucao'))
        return SHARED + ('zip/', nucleo)
    if programa == 'fendral' and sala == 'ferramenta':
        return SHARED + (nucleo + 'ferramenta/',)
    if programa == 'fendral' and sala == 'resgate':
        return SHARED + (nucleo + 'banco/', nucleo + 'resgate/')
    return SHARED + (nucleo,)


def main():
    falhas = []
    inclusao = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for pasta, _, arquivos in os.walk(SRC):
        for nome in arquivos:
            if not nome.endswith(('.h', '.cpp')):
                continue
            caminho = os.path.join(pasta, nome)
            relativo = os.path.relpath(caminho, SRC)
            regra = permitidos(relativo)
            with open(caminho, encoding='utf-8') as f:
                for numero, linha in enumerate(f, 1):
                    m = inclusao.match(linha)
                    if m and '/' in m.group(1) and not m.group(1).startswith(regra):
                        falhas.append('%s:%d: includes %s; allowed here: %s'
                                      % (relativo, numero, m.group(1), ', '.join(regra)))
    for f in falhas:
        print(f)
    return 1 if falhas else 0


if __name__ == '__main__':
    sys.exit(main())
