#!/usr/bin/python3
"""Damages a Firebird 3 (ODS 12) database file the way failing disks do.

usage: danificar.py FILE KIND [RELATION]
KIND: sobrescrever-dados | zerar-dados | zerar-ponteiro | truncar | inverter-indice |
      duplicar-chave | zerar-cabecalho
RELATION: the relation id of the table to hit (default: the user table with most data pages)

duplicar-chave rewrites the stored integer 0x11223345 into 0x11223344 in a data page,
behind the unique index's back: insert rows with those two keys first.
"""
import os, struct, sys

def paginas(d, ps):
    for p in range(0, len(d) - ps + 1, ps):
        yield p, d[p]

def main():
    arq, tipo = sys.argv[1], sys.argv[2]
    with open(arq, 'r+b') as f:
        d = bytearray(f.read())
        ps = struct.unpack_from('<H', d, 16)[0]
        dados = {}
        for p, t in paginas(d, ps):
            if t == 5:
                rel = struct.unpack_from('<H', d, p + 20)[0]
                if rel >= 128:
                    dados.setdefault(rel, []).append(p)
        rel = int(sys.argv[3]) if len(sys.argv) > 3 else max(dados, key=lambda r: len(dados[r]))
        alvo = dados[rel][len(dados[rel]) // 2]
        if tipo == 'sobrescrever-dados':
            for i in range(24, ps):
                d[alvo + i] = (0xA5 ^ i) & 0xFF
        elif tipo == 'zerar-dados':
            d[alvo:alvo + ps] = bytes(ps)
        elif tipo == 'zerar-ponteiro':
            for p, t in paginas(d, ps):
                if t == 4 and struct.unpack_from('<H', d, p + 26)[0] == rel:
                    d[p:p + ps] = bytes(ps)
                    break
        elif tipo == 'truncar':
            d = d[:(len(d) // ps * 9 // 10) * ps]
        elif tipo == 'inverter-indice':
            n = 0
            # User tables' index pages only (btr_relation at offset 28):
            # a system index that cannot be read hides the catalogue itself.
            for p, t in paginas(d, ps):
                if t == 7 and struct.unpack_from('<H', d, p + 28)[0] >= 128:
                    n += 1
                    if n % 3 == 0:
                        for i in range(64, ps, 7):
                            d[p + i] ^= 0x5A
        elif tipo == 'duplicar-chave':
            de, para = struct.pack('<i', 0x11223345), struct.pack('<i', 0x11223344)
            achou = False
            for p, t in paginas(d, ps):
                if t == 5:
                    i = d.find(de, p, p + ps)
                    if i >= 0:
                        d[i:i + 4] = para
                        achou = True
                        break
            if not achou:
                sys.exit('chave 0x11223345 não encontrada')
        elif tipo == 'zerar-cabecalho':
            d[0:ps] = bytes(ps)
        else:
            sys.exit('tipo desconhecido: ' + tipo)
        f.seek(0)
        f.write(d)
        f.truncate(len(d))
    print(f'{tipo}: relação {rel}')

main()
