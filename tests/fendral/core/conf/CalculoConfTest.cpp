/*
 * Checks the arithmetic that turns a machine's memory, the share given to Firebird, page size,
 * users and processors into configuration values. The inputs are text, as typed, and one that
 * cannot be used yields an empty optional instead of a proposal. A table covers whole proposals
 * line by line; the smaller tests pin down rounding, the processor mask and the names made from
 * it.
 */
#include "fendral/core/conf/CalculoConf.h"

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::fendral;

namespace {

struct Caso {
    const char* nome;
    TnEntradaCalculo entrada;
    QStringList proposta; // empty: the computation stops
    // Compared only in rows that expect a proposal, since a stopped computation has no result to
    // look at.
    bool algumaCpu = true;
};

QList<bool> Cpus(std::initializer_list<bool> l) {
    return QList<bool>(l);
}

// The name counts processors from 1 and the list from 0: the first is left out, the second to
// fourth are ticked.
const QList<bool> Cpus2a4 = Cpus({false, true, true, true});

} // namespace

TEST(CalcularValores, TableOfMachines) {
    // First row: half of 4096 MB is L = 2147483648 bytes. Eight ninths, rounded, are 1908874354
    // for sorting; the remaining ninth holds 29127 whole pages of 8192. The lock table is 1 MB
    // plus 1 MB per full ten users, so 20 users give 3145728. The last line adds up again: 29127 ×
    // 8192 + 1908874354 = 2147482738. Under Classic each user has a share, 1456 pages and 95443717
    // bytes, and the total is that share times 20.
    const Caso casos[] = {
        {"SuperServer 4 GB half, 20 users",
         {"4096", "50", "8192", "20", false, Cpus2a4},
         {"DefaultDbCachePages = 29127", "TempBlockSize = 1048576", "TempCacheLimit = 1908874354",
          "LockMemSize = 3145728", "#Memoria Maxima: 2147482738 2047 MB"}},
        {"Classic divides cache and temp space by the users",
         {"4096", "50", "8192", "20", true, Cpus2a4},
         {"DefaultDbCachePages = 1456", "TempBlockSize = 1048576", "TempCacheLimit = 95443717",
          "LockMemSize = 3145728", "#Memoria Maxima: 2147425380 2047 MB"}},
        {"Classic with 0 users divides by zero", {"4096", "50", "8192", "0", true, Cpus2a4}, {}},
        {"SuperServer with 0 users is fine",
         {"4096", "50", "4096", "0", false, Cpus({true})},
         {"DefaultDbCachePages = 58254", "TempBlockSize = 1048576", "TempCacheLimit = 1908874354",
          "LockMemSize = 1048576", "#Memoria Maxima: 2147482738 2047 MB"}},
        {"9 users keep the smallest lock table, 10 add one MB",
         {"1024", "80", "16384", "19", false, Cpus({true, true})},
         {"DefaultDbCachePages = 5825", "TempBlockSize = 1048576", "TempCacheLimit = 763549741",
          "LockMemSize = 2097152", "#Memoria Maxima: 858986541 819 MB"}},
        {"Não sei is no page size", {"4096", "50", "Não sei", "20", false, Cpus2a4}, {}},
        {"no page size selected", {"4096", "50", "", "20", false, Cpus2a4}, {}},
        {"empty memory", {"", "50", "8192", "20", false, Cpus2a4}, {}},
        {"memory not a number", {"4 GB", "50", "8192", "20", false, Cpus2a4}, {}},
        {"share not a number", {"4096", "x", "8192", "20", false, Cpus2a4}, {}},
        {"users not a number", {"4096", "50", "8192", "vinte", false, Cpus2a4}, {}},
        {"negative users would write negative pages",
         {"4096", "50", "8192", "-20", true, Cpus2a4},
         {}},
        {"negative memory", {"-4096", "50", "8192", "20", false, Cpus2a4}, {}},
        {"a decimal share with a point",
         {"4096", "50.0", "8192", "20", false, Cpus2a4},
         {"DefaultDbCachePages = 29127", "TempBlockSize = 1048576", "TempCacheLimit = 1908874354",
          "LockMemSize = 3145728", "#Memoria Maxima: 2147482738 2047 MB"}},
        // 256 GB: 67108864 × L no longer fits in 64 bits; the result must
        // still be eight ninths of L, not a wrapped number.
        {"a 256 GB server",
         {"262144", "80", "8192", "100", false, Cpus2a4},
         {"DefaultDbCachePages = 2982616", "TempBlockSize = 1048576",
          "TempCacheLimit = 195468733827", "LockMemSize = 11534336",
          "#Memoria Maxima: 219902324099 209715 MB"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto v = CalcularValores(c.entrada);
        // The loop must move on here, because the checks further down dereference the optional.
        if (c.proposta.isEmpty()) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(LinhasProposta(*v), c.proposta);
        EXPECT_EQ(v->algumaCpu, c.algumaCpu);
    }
}

TEST(CalcularValores, NoProcessorTickedComputesButProposesNothing) {
    const auto v = CalcularValores({"4096", "50", "8192", "20", false, Cpus({false, false})});
    ASSERT_TRUE(v.has_value());
    // Having a value is not enough to go ahead: a caller must also look at algumaCpu, which is
    // false both for unticked processors and for an empty list.
    EXPECT_FALSE(v->algumaCpu);
    EXPECT_EQ(v->CpuAffinityMask, 0);
    EXPECT_FALSE(CalcularValores({"4096", "50", "8192", "20", false, {}})->algumaCpu);
}

TEST(CalcularValores, FirebirdShareRoundsHalvesToEven) {
    // 1 MB at these shares gives exactly 1.5 and 2.5 bytes: both become 2,
    // and eight ninths of 2 rounds to 2 (3 would give 3).
    for (const char* perc : {"0.0001430511474609375", "0.0002384185791015625"}) {
        SCOPED_TRACE(perc);
        const auto v = CalcularValores({"1", perc, "4096", "1", false, Cpus({true})});
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->SortMemUpperLimit, 2);
    }
}

TEST(CalcularValores, MaskHasABitPerTickedProcessor) {
    // Bit 0 stands for the first processor, so ticking the second to fourth sets bits 1, 2 and 3.
    EXPECT_EQ(CalcularValores({"4096", "50", "8192", "20", false, Cpus2a4})->CpuAffinityMask,
              0b1110);
    // Past 64 processors the mask is full but the proposal still stands.
    const auto v = CalcularValores({"4096", "50", "8192", "20", false, QList<bool>(70, true)});
    ASSERT_TRUE(v.has_value());
    // All 64 bits set read as -1 in a signed number.
    EXPECT_EQ(v->CpuAffinityMask, -1);
    EXPECT_TRUE(v->algumaCpu);
}

TEST(ListaCPUs, NamesTheSetBitsLowestFirst) {
    EXPECT_EQ(ListaCPUs(0), QString());
    EXPECT_EQ(ListaCPUs(1), QStringLiteral("CPU 1"));
    EXPECT_EQ(ListaCPUs(0b1110), QStringLiteral("CPU 2, CPU 3, CPU 4"));
    // Bit 63 is the sign bit, so the argument is negative; the listing has to test bits and not
    // rely on the number being positive.
    EXPECT_EQ(ListaCPUs(qint64(quint64(1) << 63)), QStringLiteral("CPU 64"));
}

TEST(ChavesTemp, BuiltFromThePrefix) {
    EXPECT_EQ(ChaveTempBlockSize(), QStringLiteral("TempBlockSize"));
    EXPECT_EQ(ChaveTempCacheLimit(), QStringLiteral("TempCacheLimit"));
}
