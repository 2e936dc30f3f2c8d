#!/usr/bin/env python3
"""Write one large semi-compressible file resembling a database dump.
usage: gerar_grande.py OUT [MIB] [SEED]
Records of mixed text and binary fields drawn from a pool, with about one
megabyte in seven of already-compressed bytes (pictures, zipped blobs), so
Deflate gets to roughly a third of the size, as with a real dump. Deterministic.
"""
import random, struct, sys

out = sys.argv[1]
mib = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
WORDS = ("cliente fatura entrega pedido produto quantidade preco desconto pagamento "
         "vencimento estoque remessa total valor conta banco contrato servico nota "
         "Silva Souza Oliveira Santos Pereira Costa Rodrigues Almeida Lima Gomes "
         "Sao Paulo Rio Curitiba Recife Salvador Porto Alegre Manaus Belem Goiania").split()

def record():
    k = rnd.random()
    if k < 0.45:
        name = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(2, 6)))
        return struct.pack("<IIHq", rnd.randint(1, 10**7), rnd.randint(0, 99999),
                           rnd.randint(0, 4000), rnd.randint(0, 10**12)) + name.encode() + b"\0" * rnd.randint(0, 24)
    if k < 0.75:
        return ("%d;%04d-%02d-%02d;%s;%.2f;%d\n" % (rnd.randint(1, 10**6), rnd.randint(2000, 2025),
                rnd.randint(1, 12), rnd.randint(1, 28), rnd.choice(WORDS), rnd.random() * 10**4,
                rnd.randint(0, 500))).encode()
    if k < 0.9:
        return bytes(rnd.randint(0, 255) if rnd.random() < 0.3 else 0 for _ in range(rnd.randint(16, 64)))
    return rnd.randbytes(rnd.randint(8, 40))

pool = [record() for _ in range(6000)]
blob = rnd.randbytes(1 << 20)
with open(out, "wb") as f:
    for i in range(mib):
        if i % 10 == 3:
            # Shifted slices of one random megabyte: incompressible to Deflate's 32 KiB window.
            s = rnd.randrange(1 << 20)
            f.write((blob[s:] + blob[:s]))
            continue
        parts, size = [], 0
        while size < (1 << 20):
            chunk = rnd.choices(pool, k=2048)
            parts.extend(chunk)
            size += sum(map(len, chunk))
        data = b"".join(parts)[: 1 << 20]
        f.write(data)
