// getIcon over every key of the card and header catalogues against a bare
// QHash<QString, QImage>::value of the same keys, in the same run, with the
// allocations made inside each side's timed loop.
//
// Allocations are counted by replaced allocation functions: operator new and,
// since Qt's strings and containers allocate through malloc, the malloc family
// (glibc's own functions do the work). Only the benchmark thread is counted,
// and only while a timed side runs.

#include "PairedTiming.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/HeaderIconModel.h"

#include <QGuiApplication>
#include <QHash>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local long long t_allocations = 0;

void countOne()
{
    if (t_counting)
        ++t_allocations;
}

} // namespace

#ifdef __GLIBC__
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);

void *malloc(size_t size)
{
    countOne();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size)
{
    countOne();
    return __libc_realloc(p, size);
}
void free(void *p)
{
    __libc_free(p);
}
}
#endif

void *operator new(std::size_t size)
{
#ifndef __GLIBC__
    countOne(); // glibc: counted by malloc below
#endif
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return ::operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
#ifndef __GLIBC__
    countOne();
#endif
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return ::operator new(size, tag);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Lookups per timed side: enough passes over the keys that the clock's own
// cost does not count.
constexpr int PASSES = 200;

struct Keys
{
    QList<QVariant> asVariants;
    QList<QString> asStrings;
    QHash<QString, QImage> bare;
};

template <typename Model> Keys keysOf(const Model &model)
{
    Keys keys;
    for (const auto &row : Model::DEFINITION.keys) {
        const QString key = QLatin1StringView(row.key);
        keys.asVariants << QVariant(key);
        keys.asStrings << key;
        keys.bare.insert(key, model.getIcon(key));
    }
    return keys;
}

template <typename Model, bool ByVariant> void BM_GetIcon(benchmark::State &state)
{
    const Model &model = Model::getInstance();
    const Keys keys = keysOf(model);
    long long ourAllocations = 0;
    long long referenceAllocations = 0;
    qint64 sink = 0;
    PairedTiming::compare(
        state,
        [&] {
            t_allocations = 0;
            t_counting = true;
            for (int pass = 0; pass < PASSES; ++pass) {
                for (qsizetype i = 0; i < keys.asStrings.size(); ++i) {
                    if constexpr (ByVariant)
                        sink += model.getIcon(keys.asVariants[i]).width();
                    else
                        sink += model.getIcon(keys.asStrings[i]).width();
                }
            }
            t_counting = false;
            ourAllocations += t_allocations;
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            t_allocations = 0;
            t_counting = true;
            for (int pass = 0; pass < PASSES; ++pass) {
                for (const QString &key : keys.asStrings)
                    sink += keys.bare.value(key).width();
            }
            t_counting = false;
            referenceAllocations += t_allocations;
            benchmark::DoNotOptimize(sink);
        });
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["keys"] = double(keys.asStrings.size());
    state.counters["allocs"] = double(ourAllocations) / n;
    state.counters["ref_allocs"] = double(referenceAllocations) / n;
}

// The counter must see what it is meant to see, or a zero means nothing.
bool counterWorks()
{
    t_allocations = 0;
    t_counting = true;
    const QString made = QString::number(1234567);
    auto *boxed = new int(3);
    t_counting = false;
    delete boxed;
    return !made.isEmpty() && t_allocations >= 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!counterWorks()) {
        std::fprintf(stderr, "allocation counter sees nothing; allocs would be meaningless\n");
        return 1;
    }
    // The last row of every density table: the longest way to the set.
    AppModel::getInstance().deviceRes = QStringLiteral("VERY_VERY_HIGH");

    PairedTiming::paired(
        benchmark::RegisterBenchmark("CardIconModel/QVariant", BM_GetIcon<CardIconModel, true>))
        ->Unit(benchmark::kMicrosecond);
    PairedTiming::paired(
        benchmark::RegisterBenchmark("HeaderIconModel/QVariant", BM_GetIcon<HeaderIconModel, true>))
        ->Unit(benchmark::kMicrosecond);
    PairedTiming::paired(
        benchmark::RegisterBenchmark("HeaderIconModel/QString", BM_GetIcon<HeaderIconModel, false>))
        ->Unit(benchmark::kMicrosecond);
    return PairedTiming::runBenchmarks(argc, argv,
        "ours = getIcon over every key, 200 passes; reference = QHash<QString, QImage>::value "
        "of the same keys; allocs, ref_allocs = allocations inside each timed side per "
        "iteration (goal: none)");
}
